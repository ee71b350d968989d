/*
 * Binds the main window's command rows into its handler table. It also adds a handler that records
 * the device address and opens two TCP sockets, held by one process-wide PreparedSockets.
 */
#include "console/MainCommandButtons.h"

#include <sys/socket.h>

#include <utility>

#include "console/ConnectionPanel.h"
#include "console/MainCommands.h"
#include "link/Fd.h"
#include "link/LinkState.h"
#include "protocol/DeviceSettings.h"

namespace vesko {

void AddCommandHandlers(HandlerTable& table, Dialog& dlg, CommandHooks hooks) {
  BindCommandRows(table, dlg, MainCommandRows(), std::move(hooks));
  // The handler keeps a reference to dlg, so the dialog must outlive the table.
  table["OnBtnPrepareSockets"] = [&dlg] { AppPreparedSockets().Prepare(dlg.IpAddress(kDeviceIpControl)); };
}

void PreparedSockets::Prepare(uint32_t address) {
  g_DeviceIp.Store(address);
  g_szDeviceIp.Set(g_DeviceIp.Text());
  Close();  // the sockets of an earlier press are not leaked
  debug_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  data_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

void PreparedSockets::Close() {
  CloseFd(debug_);
  CloseFd(data_);
}

PreparedSockets& AppPreparedSockets() {
  // Created on first use; its destructor closes both sockets when the program exits.
  static PreparedSockets sockets;
  return sockets;
}

}  // namespace vesko
