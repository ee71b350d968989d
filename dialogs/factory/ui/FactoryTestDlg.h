// The factory-test dialog (template 138) and its launcher, "出厂测试" (1305) of the main
// window. Its frame buttons are the command rows of dialogs/factory/FactoryTest.h; a
// one-key test worker runs for each showing.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "dialogs/factory/FactoryTest.h"
#include "platform/HandlerTable.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogControlReader.h"
#include "platform/ui/DialogWorker.h"

namespace vesko {

class CFactoryTestDlg : public Dialog {
 public:
  explicit CFactoryTestDlg(QWidget* parent = nullptr, std::chrono::milliseconds replyWait = std::chrono::seconds(2));
  ~CFactoryTestDlg() override;

  // The launcher: refuses without a device, else shows the dialog with its one-key
  // worker. False when the worker could not be started (the dialog did not open).
  bool Launch();
  ShowingWorker& Worker() { return worker_; }

 protected:
  bool OnInitDialog() override;
  // Both close the dialog once a write of the one-key worker under way is done.
  void OnOK() override;
  void OnCancel() override;

 private:
  void OnBnClickedClearLog();
  void OnBnClickedExit();
  void OnBnClickedOneKeyTest();
  // A one-key step: false when the dialog has begun to close (the run ends there).
  bool RunStep(int button);
  void Close(int result);

  DialogControlReader inputs_;
  OneKeyTest oneKey_;
  ManualResetEvent request_;  // raised with g_bOneKeyRequest by "一键检测"
  // Held by each write of the one-key worker and by the closing: the worker writes
  // into the dialog while it shows, and nothing from its close on.
  std::mutex closing_;
  ShowingWorker worker_;
};

// Adds "OnBtnFactoryTest" for the main window: the dialog is made on first use as a
// child of `parent`.
void AddFactoryTestHandlers(HandlerTable& table, QWidget* parent);

}  // namespace vesko
