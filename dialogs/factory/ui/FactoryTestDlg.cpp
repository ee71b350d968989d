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
  oneKey_.runStep = [this](int button) { RunStep(button); };
  oneKey_.log = [](std::string text) { AppLog().Write(LogTarget::Factory, std::move(text)); };
  oneKey_.enableButton = [](bool on) { ui::Enable(kFactoryDlg, fac::kBtnOneKey, on); };
  oneKey_.answered = CreateNamedEvent(kEvtFactoryTest, true).get();  // lives for the process
  oneKey_.wait = replyWait;
}

CFactoryTestDlg::~CFactoryTestDlg() { worker_.Stop(); }

void CFactoryTestDlg::RunStep(int button) {
  CommandEnv env{AppLog(), inputs_, [](const uint8_t* f, uint32_t n) { return SendFrame(f, n); }, LogTarget::Factory};
  RunCommand(*FindCommand(FactoryCommandRows(), kFactoryDlg, button), env);
}

bool CFactoryTestDlg::OnInitDialog() {
  SetCheck(fac::kRadioZero, true);
  StartLogPane(kFactoryDlg, fac::kLog, kFactoryBanner);
  return true;
}

void CFactoryTestDlg::OnBnClickedClearLog() { ClearLogPane(kFactoryDlg, fac::kLog, kFactoryBanner); }

void CFactoryTestDlg::OnBnClickedExit() { EndDialog(kIdCancel); }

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
