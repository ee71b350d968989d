// Command rows bound to the buttons of a dialog (the rows themselves: link/Commands.h).
//
// A dialog with a table of handler names (the main window's message map) adds its rows
// to the table:
//   BindCommandRows(table, dlg, kMyRows);            // rows of other dialogs are skipped
// a dialog that maps its buttons itself lets them be mapped by button id:
//   MapCommandRows(dlg, kMyRows);
// Inputs are read from that dialog, frames go out through SendFrame and every line goes
// to that dialog's own log pane. The rows must outlive the dialog (static tables).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "link/Commands.h"
#include "platform/HandlerTable.h"
#include "platform/ui/Dialog.h"

namespace vesko {

class Discovery;

// What the rows need beyond the dialog's inputs.
struct CommandHooks {
  std::function<int(const uint8_t*, uint32_t)> send;  // empty: SendFrame
  Discovery* discovery = nullptr;                     // null: AppDiscovery()
};

// Adds a handler under its name for every row of dlg (row.dialog == dlg.Id()).
void BindCommandRows(HandlerTable& table, Dialog& dlg, std::span<const CommandRow> rows, CommandHooks hooks = {});
// Maps every row of dlg onto the click of its button.
void MapCommandRows(Dialog& dlg, std::span<const CommandRow> rows, CommandHooks hooks = {});

}  // namespace vesko
