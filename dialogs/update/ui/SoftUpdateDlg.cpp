#include "dialogs/update/ui/SoftUpdateDlg.h"

#include <QLineEdit>
#include <QPointer>
#include <vector>

#include "dialogs/update/SoftUpdateTemplate.h"
#include "link/LinkState.h"
#include "link/SendPath.h"
#include "platform/Controls.h"
#include "platform/ui/ControlAccess.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/UiServices.h"
#include "protocol/Shared.h"

namespace vesko {

// What a pass shows, carried out on the GUI thread: control writes are posted, the file
// dialog and the message boxes are blocking calls that a stop request ends.
class SoftUpdateDlg::View : public UpdatePassView {
 public:
  View(SoftUpdateDlg& dlg, std::stop_token stop) : dlg_(dlg), stop_(stop) {}
  bool ChooseNewFile() override { return ui::Checked(kUpdateDlg, upd::kRadioNewPath); }
  std::string AskFile() override {
    return CallOnGui<std::string>(stop_, [] { return AppUi().OpenFile(FileRequest{}); }, std::string());
  }
  void ShowPath(const std::string& path) override { ui::SetText(kUpdateDlg, upd::kEditPath, path); }
  void SetBusy(bool busy) override {
    ui::Enable(kUpdateDlg, upd::kBtnUpgrade, !busy);
    ui::Enable(kUpdateDlg, upd::kBtnExit, !busy);
    if (!busy) dlg_.passRunning_.store(false);
  }
  void SetProgressRange(int count) override { ui::SetRange(kUpdateDlg, upd::kProgress, 0, count); }
  void SetProgress(int done) override { ui::SetPosition(kUpdateDlg, upd::kProgress, done); }
  void SetStatus(const std::string& text) override { ui::SetText(kUpdateDlg, upd::kEditStatus, text); }
  void Message(const std::string& text) override {
    CallOnGui<int>(stop_, [text] {
      AppUi().MessageBox(text, {}, MsgButtons::Ok, MsgIcon::Information);
      return 0;
    }, 0);
  }
  void Log(const std::string& text) override { AppendLog(text); }

 private:
  SoftUpdateDlg& dlg_;
  std::stop_token stop_;
};

namespace {

// Every upgrade dialog that exists, open or not: one just closed may still be ending its
// pass (its modal loop has not returned yet). GUI thread.
std::vector<SoftUpdateDlg*>& Existing() {
  static std::vector<SoftUpdateDlg*> dialogs;
  return dialogs;
}

// The exchange over the program's link; the rest of its dependencies are the program's own.
UpdateExchange::Deps LinkDeps() {
  UpdateExchange::Deps deps;
  deps.send = SendFrame;
  return deps;
}

}  // namespace

SoftUpdateDlg::SoftUpdateDlg(QWidget* parent, UpdateExchange::Options options)
    : Dialog(SoftUpdateTemplate(), parent), exchange_(LinkDeps(), options) {
  Existing().push_back(this);
  MapRows<SoftUpdateDlg>(this, {
                                   {Event::Clicked, upd::kBtnExit, &SoftUpdateDlg::OnButtonExit},
                                   {Event::Clicked, upd::kBtnUpgrade, &SoftUpdateDlg::OnButtonUpgrade},
                                   {Event::Clicked, upd::kRadioSoftCore, &SoftUpdateDlg::OnRadioSoftCore},
                               });
}

SoftUpdateDlg::~SoftUpdateDlg() {
  worker_.Stop();
  std::erase(Existing(), this);
}

bool SoftUpdateDlg::OnInitDialog() {
  SetCheck(upd::kRadioNewPath, true);
  SetPosition(upd::kProgress, 0);
  if (auto* status = ControlAs<QLineEdit>(upd::kEditStatus)) status->setAlignment(Qt::AlignCenter);
  return true;
}

void SoftUpdateDlg::OnCancel() {
  // The close box and Escape close the dialog also while a pass runs; the pass then
  // ends at its next wait, cancelled with the sensor. A sensor that asks for the same
  // block again and again would otherwise hold the dialog, and the window behind it,
  // for good.
  EndDialog(kIdCancel);
}

void SoftUpdateDlg::EndShowing() {
  if (IsOpen()) EndDialog(kIdCancel);
  worker_.Stop();
}

void SoftUpdateDlg::OnButtonExit() {
  if (passRunning_.load()) return;  // disabled while a pass runs
  EndDialog(kIdCancel);
}

void SoftUpdateDlg::OnButtonUpgrade() {
  if (passRunning_.load()) return;  // one pass at a time
  SetPosition(upd::kProgress, 0);
  // The status line is the outcome of this pass: an earlier pass's verdict must not
  // stand beside a pass that is refused or fails.
  SetText(upd::kEditStatus, "");
  passRunning_.store(true);
  start_.Set();
}

void SoftUpdateDlg::OnRadioSoftCore() {
  SetCheck(upd::kRadioNewPath, true);
  SetCheck(upd::kRadioKeepPath, false);
}

bool SoftUpdateDlg::Launch() {
  // Showing already (the launcher reached under the open dialog): its pass and the state
  // of its buttons are left as they are.
  if (IsOpen()) return true;
  if (g_bCmdThreadRun.load() == 0) {
    AppUi().MessageBox(kNoDeviceText);
    return true;
  }
  if (g_nConnType.load() == kConnWireless) {
    AppUi().MessageBox(kUpdNoWirelessText);
    return true;
  }
  start_.Reset();
  passRunning_.store(false);
  const auto shown = worker_.RunModal(*this, [this](std::stop_token stop) {
    View view(*this, stop);
    FirmwareUpdateThread(stop, start_, view, exchange_);
  });
  // A press just before closing is not carried into the next showing.
  start_.Reset();
  passRunning_.store(false);
  if (!shown) {
    AppUi().MessageBox(kUpdThreadFailedText);
    return false;
  }
  return true;
}

void EndSoftUpdate() {
  // Not only the open dialog: one closed in this same turn still has its pass running.
  for (SoftUpdateDlg* dlg : std::vector<SoftUpdateDlg*>(Existing())) dlg->EndShowing();
}

void AddSoftUpdateHandlers(HandlerTable& table, QWidget* parent, std::function<void()> fatal) {
  auto dlg = std::make_shared<QPointer<SoftUpdateDlg>>();
  table["OnBtnSoftUpdate"] = [dlg, parent, fatal = std::move(fatal)] {
    if (!*dlg) *dlg = new SoftUpdateDlg(parent);
    if (!(*dlg)->Launch() && fatal) fatal();
  };
}

}  // namespace vesko
