// The wireless configuration window (template 103), modeless. The main window keeps one
// and opens it again after it was closed; the replies reach it on the GUI thread by its
// template id (Dialog::Find), never through a pointer held by a worker.
#pragma once

#include "dialogs/wireless/DealWireConfig.h"
#include "platform/ui/Dialog.h"

namespace vesko {

class CDealWireConfig : public Dialog {
 public:
  struct Options {
    int timerMs = kWireTimerMs;
    WireCommands::Send send;  // SendFrame when empty
  };
  CDealWireConfig();
  explicit CDealWireConfig(Options options);

  // The replies' changes, applied on the GUI thread.
  void ShowLinkUp(bool linkUp);
  void ListDevices();

 protected:
  bool OnInitDialog() override;
  void OnTimer(int id) override;

 private:
  void OnBnClickedConnect();
  void OnClickDeviceList();

  Options options_;
  WireCommands commands_;
  std::vector<WireDeviceTable::Entry> listed_;  // what the list shows, row by row
};

// Installs the sink through which the wireless replies reach the open dialog.
void InstallWireDialogSink();

}  // namespace vesko
