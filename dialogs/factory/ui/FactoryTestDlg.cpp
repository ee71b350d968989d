#include "dialogs/factory/ui/FactoryTestDlg.h"

#include <QPointer>

#include "dialogs/common/DialogLaunch.h"
#include "dialogs/common/ui/CommandButtons.h"
#include "link/SendPath.h"
#include "platform/Controls.h"
#include "platform/ui/ControlAccess.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/UiServices.h"
#include "protocol/Shared.h"

namespace vesko {

namespace {

// The one-key worker's lines: written while the dialog shows, dropped from its close on
// (a close waits for a write under way).
class ShowingLog : public LogSink {
 public:
  explicit ShowingLog(std::mutex& closing) : closing_(closing) {}
  void Write(LogTarget target, std::string text) override {
    std::lock_guard lock(closing_);
    if (g_bFactoryDlgOpen.load() == 1)
      AppLog().Write(target, std::move(text));
    else
      dropped_ = true;
  }
  bool Dropped() const { return dropped_; }

 private:
  std::mutex& closing_;
  bool dropped_ = false;
};

}  // namespace

CFactoryTestDlg::CFactoryTestDlg(QWidget* parent, std::chrono::milliseconds replyWait)
    : Dialog(FactoryTestTemplate(), parent), inputs_(*this) {
  MapRows<CFactoryTestDlg>(this, {
                                     {Event::Clicked, fac::kBtnClearLog, &CFactoryTestDlg::OnBnClickedClearLog},
                                     {Event::Clicked, fac::kBtnExit, &CFactoryTestDlg::OnBnClickedExit},
                                     {Event::Clicked, fac::kBtnOneKey, &CFactoryTestDlg::OnBnClickedOneKeyTest},
                                 });
  MapCommandRows(*this, FactoryCommandRows());
  // The one-key worker's effects: lines through the log sink, the button through a
  // posted write; its frames go through the send path like the buttons' own.
  oneKey_.runStep = [this](int button) { return RunStep(button); };
  oneKey_.log = [this](std::string text) { ShowingLog(closing_).Write(LogTarget::Factory, std::move(text)); };
  oneKey_.enableButton = [](bool on) { ui::Enable(kFactoryDlg, fac::kBtnOneKey, on); };
  oneKey_.answered = CreateNamedEvent(kEvtFactoryTest, true).get();  // lives for the process
  oneKey_.wait = replyWait;
}

CFactoryTestDlg::~CFactoryTestDlg() { worker_.Stop(); }

bool CFactoryTestDlg::RunStep(int button) {
  // A step whose start line came after the close sends nothing; one that began while
  // the dialog showed sends its frame, and its later lines are dropped.
  ShowingLog log(closing_);
  CommandEnv env{log, inputs_,
                 [&log](const uint8_t* f, uint32_t n) { return log.Dropped() ? kSendNotOpen : SendFrame(f, n); },
                 LogTarget::Factory};
  RunCommand(*FindCommand(FactoryCommandRows(), kFactoryDlg, button), env);
  return !log.Dropped();
}

bool CFactoryTestDlg::OnInitDialog() {
  SetCheck(fac::kRadioZero, true);
  StartLogPane(kFactoryDlg, fac::kLog, kFactoryBanner);
  return true;
}

void CFactoryTestDlg::OnBnClickedClearLog() { ClearLogPane(kFactoryDlg, fac::kLog, kFactoryBanner); }

void CFactoryTestDlg::Close(int result) {
  std::lock_guard lock(closing_);
  // What a step wrote before the close goes into this pane, not the main one.
  UiLog().Flush();
  EndDialog(result);
}

void CFactoryTestDlg::OnOK() { Close(kIdOk); }

void CFactoryTestDlg::OnCancel() { Close(kIdCancel); }

void CFactoryTestDlg::OnBnClickedExit() { OnCancel(); }

void CFactoryTestDlg::OnBnClickedOneKeyTest() {
  g_bOneKeyRequest.store(1);
  request_.Set();
}

bool CFactoryTestDlg::Launch() {
  if (g_bCmdThreadRun.load() == 0) {
    AppUi().MessageBox(kNoDeviceText);
    return true;
  }
  const auto shown =
      worker_.RunModal(*this, [this](std::stop_token stop) { OneKeyTestThread(stop, request_, oneKey_); });
  if (!shown) {
    AppUi().MessageBox(kOneKeyThreadFailedText);
    return false;
  }
  return true;
}

void AddFactoryTestHandlers(HandlerTable& table, QWidget* parent) {
  auto dlg = std::make_shared<QPointer<CFactoryTestDlg>>();
  table["OnBtnFactoryTest"] = [dlg, parent] {
    if (!*dlg) *dlg = new CFactoryTestDlg(parent);
    (*dlg)->Launch();
  };
}

}  // namespace vesko
