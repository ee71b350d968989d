#include "dialogs/common/ui/CommandButtons.h"

#include <sys/socket.h>

#include <memory>
#include <string>

#include "console/ConnectionPanel.h"
#include "platform/ui/DialogControlReader.h"
#include "link/Discovery.h"
#include "link/Fd.h"
#include "link/LinkState.h"
#include "link/SendPath.h"
#include "protocol/DeviceSettings.h"

namespace vesko {

namespace {

// The handler of one row: reads the dialog's inputs when it runs.
std::function<void()> RowHandler(const CommandRow& row, std::shared_ptr<const ControlReader> inputs,
                                 const CommandHooks& hooks) {
  auto send = hooks.send ? hooks.send : std::function<int(const uint8_t*, uint32_t)>(SendFrame);
  Discovery* discovery = hooks.discovery;
  return [&row, inputs, send, discovery] {
    CommandEnv env{AppLog(), *inputs, send, OwnPaneTarget(row.dialog)};
    env.startDiscovery = [discovery] { (discovery ? *discovery : AppDiscovery()).Begin(); };
    RunCommand(row, env);
  };
}

}  // namespace

void BindCommandRows(HandlerTable& table, Dialog& dlg, std::span<const CommandRow> rows, CommandHooks hooks) {
  // One reader for every button; the handlers share it and live as long as the table.
  auto inputs = std::make_shared<DialogControlReader>(dlg);
  for (const CommandRow& row : rows)
    if (row.dialog == dlg.Id()) table[std::string(row.handler)] = RowHandler(row, inputs, hooks);
}

void MapCommandRows(Dialog& dlg, std::span<const CommandRow> rows, CommandHooks hooks) {
  auto inputs = std::make_shared<DialogControlReader>(dlg);
  for (const CommandRow& row : rows)
    if (row.dialog == dlg.Id()) dlg.Map(Event::Clicked, row.button, RowHandler(row, inputs, hooks));
}

void AddCommandHandlers(HandlerTable& table, Dialog& dlg, CommandHooks hooks) {
  BindCommandRows(table, dlg, MainCommandRows(), std::move(hooks));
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
  static PreparedSockets sockets;
  return sockets;
}

}  // namespace vesko
