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

// The main window's command buttons, and its hidden "配置" (OnBtnPrepareSockets).
void AddCommandHandlers(HandlerTable& table, Dialog& dlg, CommandHooks hooks = {});

// The two TCP sockets "配置" (1416) prepares. The link makes its own sockets when it
// connects, so these are used by nothing; a new press closes the old ones first, and
// the window's way out closes them.
class PreparedSockets {
 public:
  ~PreparedSockets() { Close(); }
  // Reads nothing itself: the address is the four fields of 1415.
  void Prepare(uint32_t address);
  void Close();
  int Debug() const { return debug_; }
  int Data() const { return data_; }

 private:
  int debug_ = -1, data_ = -1;
};
PreparedSockets& AppPreparedSockets();

}  // namespace vesko
