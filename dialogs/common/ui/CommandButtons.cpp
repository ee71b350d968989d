#include "dialogs/common/ui/CommandButtons.h"

#include <memory>
#include <string>

#include "link/Discovery.h"
#include "link/SendPath.h"
#include "platform/ui/DialogControlReader.h"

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

}  // namespace vesko
