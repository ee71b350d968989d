/*
 * Builds the wireless configuration window on top of WireCommands. At opening it installs the
 * reply sink, lays out the device list, starts the two timers and sends the link-state query.
 * After that the timers keep sending the linked-device query and the scan. Replies come back
 * through UiWireDialogSink as ShowLinkUp and ListDevices calls on the GUI thread. listed_ holds
 * the table snapshot behind the rows, so a row number from the list maps straight to a device
 * entry.
 */
#include "dialogs/wireless/ui/DealWireConfigDlg.h"

#include <QLineEdit>
#include <QTreeWidget>

#include "dialogs/common/ui/CommandButtons.h"
#include "link/SendPath.h"
#include "platform/Controls.h"
#include "platform/ui/Gui.h"
#include "platform/ui/UiServices.h"

namespace vesko {

namespace {

// Posts each change to the GUI thread, where the open dialog is looked up by its id; a
// change that arrives after it closed finds nothing and is dropped.
class UiWireDialogSink : public WireDialogSink {
 public:
  void ShowLinkUp(bool linkUp) override {
    // linkUp is captured by value because the lambda runs later, on the GUI thread.
    PostToGui([linkUp] {
      if (auto* dlg = dynamic_cast<CDealWireConfig*>(Dialog::Find(kWireDlg))) dlg->ShowLinkUp(linkUp);
    });
  }
  void DevicesChanged() override {
    PostToGui([] {
      if (auto* dlg = dynamic_cast<CDealWireConfig*>(Dialog::Find(kWireDlg))) dlg->ListDevices();
    });
  }
};

}  // namespace

void InstallWireDialogSink() {
  // The function-local static lives for the whole program, so the pointer handed to SetWireDialog
  // stays valid after the dialog closes. Each opening installs the same object again.
  static UiWireDialogSink sink;
  SetWireDialog(&sink);
}

CDealWireConfig::CDealWireConfig() : CDealWireConfig(Options{}) {}

// options_ is declared before commands_, so it is built first and commands_ can read
// options_.send. An empty send falls back to SendFrame.
CDealWireConfig::CDealWireConfig(Options options)
    : Dialog(WireConfigTemplate()),
      options_(std::move(options)),
      commands_(AppLog(), options_.send ? options_.send : WireCommands::Send(SendFrame)) {
  // Its own taskbar entry, as a window of its own.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  MapRows<CDealWireConfig>(this, {
                                     {Event::Clicked, wire::kBtnConnect, &CDealWireConfig::OnBnClickedConnect},
                                     {Event::Click, wire::kListDevices, &CDealWireConfig::OnClickDeviceList},
                                 });
  // The command-table buttons ("断开连接") send through the same options_.send, so a test's sender
  // covers them too.
  MapCommandRows(*this, WireCommandRows(), CommandHooks{options_.send});
}

bool CDealWireConfig::OnInitDialog() {
  // Installed before any query goes out, so the first replies already find a sink.
  InstallWireDialogSink();
  for (int id : {wire::kEditDeviceId, wire::kEditLinkedAddress})
    if (auto* edit = ControlAs<QLineEdit>(id)) edit->setAlignment(Qt::AlignCenter);
  if (auto* list = ControlAs<QTreeWidget>(wire::kListDevices)) {
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);  // full-row select
  }
  ShowGridLines(wire::kListDevices);
  // For example, a list 404 wide gives width 400: 100 for the index column and 300 for the ID
  // column.
  const int width = ControlRect(wire::kListDevices).width() - 4;  // inside the border
  SetColumns(wire::kListDevices, {{"序号", width / 4}, {"区域内设备ID", width - width / 4}});
  if (auto* list = ControlAs<QTreeWidget>(wire::kListDevices)) {
    list->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    list->headerItem()->setTextAlignment(1, Qt::AlignCenter);
  }
  // Fills the list from the current table without waiting for the first reply or timer.
  ListDevices();
  SetTimer(kWireLinkedTimer, options_.timerMs);
  SetTimer(kWireScanTimer, options_.timerMs);
  commands_.QueryLinkState();
  return true;
}

void CDealWireConfig::OnTimer(int id) {
  // Each timer id is checked on its own; any other id is ignored.
  if (id == kWireLinkedTimer) commands_.QueryLinkedDevice();
  if (id == kWireScanTimer) commands_.ScanDevices();
}

void CDealWireConfig::ShowLinkUp(bool linkUp) {
  // Only one of Connect and Disconnect is enabled at a time.
  Enable(wire::kBtnConnect, !linkUp);
  Enable(wire::kBtnDisconnect, linkUp);
}

void CDealWireConfig::ListDevices() {
  // The marked device stays marked on whatever row it lists on now; stale devices leaving
  // move the rows behind them up.
  const int selected = Selected(wire::kListDevices);
  // Nothing is treated as marked when the selection is -1 or outside the previous snapshot.
  const bool marked = selected >= 0 && selected < static_cast<int>(listed_.size());
  const WireAddress markedAddress = marked ? listed_[static_cast<std::size_t>(selected)].address : WireAddress{};
  // listed_ is replaced before SetRows, so row r always matches listed_[r].
  listed_ = g_WireDevices.Snapshot();
  SetRows(wire::kListDevices, WireDeviceRows(listed_));
  if (auto* list = ControlAs<QTreeWidget>(wire::kListDevices)) {  // both columns centred
    for (int r = 0; r < list->topLevelItemCount(); ++r)
      for (int c = 0; c < 2; ++c) list->topLevelItem(r)->setTextAlignment(c, Qt::AlignCenter);
  }
  if (!marked) return;
  // When the marked address is no longer in the table, nothing is selected again.
  for (std::size_t r = 0; r < listed_.size(); ++r)
    if (listed_[r].address == markedAddress) Select(wire::kListDevices, static_cast<int>(r));
}

void CDealWireConfig::OnBnClickedConnect() {
  commands_.Connect(Text(wire::kEditDeviceId), [](const char* text) { AppUi().MessageBox(text); });
}

void CDealWireConfig::OnClickDeviceList() {
  // With no row selected, WirePickedId gives "" and the edit keeps its text.
  const std::string id = WirePickedId(listed_, Selected(wire::kListDevices));
  if (!id.empty()) SetText(wire::kEditDeviceId, id);
}

}  // namespace vesko
