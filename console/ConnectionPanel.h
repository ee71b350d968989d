// The connection panel of the main window: link type, serial port open and close,
// network connect and disconnect.
#pragma once

#include <functional>

#include "console/HandlerTable.h"
#include "platform/ui/Dialog.h"

namespace vesko {

// What the panel needs of the window around it.
struct PanelHooks {
  // Starts the command-reply and scan threads when they are not running.
  std::function<void()> ensureWorkers = [] {};
  // Empties series 0 of the chart.
  std::function<void()> clearChart = [] {};
  // Sets the window title back to the company name.
  std::function<void()> resetTitle = [] {};
};

class ConnectionPanel {
 public:
  ConnectionPanel(Dialog& dlg, PanelHooks hooks) : dlg_(dlg), hooks_(std::move(hooks)) {}
  // Adds the panel's handlers under their message-map names.
  void AddHandlers(HandlerTable& table);

 private:
  Dialog& dlg_;
  PanelHooks hooks_;
};

}  // namespace vesko
