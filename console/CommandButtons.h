// The main window's command buttons bound to the command table.
#pragma once

#include "console/HandlerTable.h"
#include "platform/ui/Dialog.h"

namespace vesko {

// Adds a handler for every command row of the main window under its message-map name:
// inputs are read from the dialog, frames go out through SendFrame, lines go to the
// main log.
void AddCommandHandlers(HandlerTable& table, Dialog& dlg);

}  // namespace vesko
