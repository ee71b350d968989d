// The software-upgrade dialog (template 134) and its launcher, "软件升级" (1259) of the
// main window. A worker runs for each showing and carries out one update pass per
// press of "软件升级"; while a pass runs its buttons are disabled, and the close box or
// Escape ends the pass with the dialog: the sensor is cancelled and the main log says so.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "dialogs/common/DialogLaunch.h"
#include "dialogs/update/UpdatePass.h"
#include "platform/HandlerTable.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogWorker.h"

namespace vesko {

inline constexpr const char* kUpdNoWirelessText = "程序更新暂不支持无线方式!!";
inline constexpr const char* kUpdThreadFailedText = "程序更新线程启动失败！";

class SoftUpdateDlg : public Dialog {
 public:
  explicit SoftUpdateDlg(QWidget* parent = nullptr, UpdateExchange::Options options = {});
  ~SoftUpdateDlg() override;

  // The launcher: refuses without a device or on the wireless link, else shows the
  // dialog with its worker. False when the worker could not be started.
  bool Launch();
  // True from a press of "软件升级" until its pass has ended.
  bool PassRunning() const { return passRunning_.load(); }
  ShowingWorker& Worker() { return worker_; }
  // Closes the dialog and ends its pass before returning. GUI thread.
  void EndShowing();

 protected:
  bool OnInitDialog() override;
  void OnCancel() override;
  void OnClose() override { OnCancel(); }

 private:
  class View;
  void OnButtonExit();
  void OnButtonUpgrade();
  void OnRadioSoftCore();

  UpdateExchange exchange_;
  ManualResetEvent start_;  // the start request of a pass
  std::atomic<bool> passRunning_{false};
  ShowingWorker worker_;
};

// The program's way out: the upgrade dialog, if it shows, is closed and its pass ended
// at once (also the pass of one closed a moment ago whose loop has not returned yet),
// while the link can still carry the sensor's cancel. GUI thread.
void EndSoftUpdate();

// Adds "OnBtnSoftUpdate" for the main window: the dialog is made on first use as a child
// of `parent`. fatal() is called when the worker cannot be started (the program ends).
void AddSoftUpdateHandlers(HandlerTable& table, QWidget* parent, std::function<void()> fatal);

}  // namespace vesko
