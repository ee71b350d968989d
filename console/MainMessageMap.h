// The main window's message map as data: which handler answers which event of which
// control. The window binds the names to its handlers.
#pragma once

#include <span>
#include <string_view>

namespace vesko {

enum class MainEvent {
  SysCommand,     // system menu
  Paint,
  QueryDragIcon,
  Close,          // title bar, system menu
  CtlColor,
  Timer,          // timer 1
  Alarming,       // registered message "ALARMING", posted by the status display
  ScanData,       // WM_USER + 100, posted by the scan thread
  Click,          // NM_CLICK
  DblClick,       // NM_DBLCLK
  SelChange,      // CBN_SELCHANGE
  Clicked,        // BN_CLICKED
};

struct MessageMapEntry {
  MainEvent event;
  int control;  // -1 for window messages
  std::string_view handler;
};

// In map order. Each (event, control) occurs once.
std::span<const MessageMapEntry> MainMessageMap();

// The handler of an event, or an empty view when nothing answers it. When the map named
// an event twice, the first entry would count.
std::string_view FindMainHandler(MainEvent event, int control);

}  // namespace vesko
