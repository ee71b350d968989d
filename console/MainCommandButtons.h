// The main window's command buttons bound to its message map (the rows:
// console/MainCommands.h), and the sockets its hidden "配置" prepares.
#pragma once

#include <cstdint>

#include "dialogs/common/ui/CommandButtons.h"
#include "platform/HandlerTable.h"
#include "platform/ui/Dialog.h"

namespace vesko {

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
