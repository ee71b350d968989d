// The main window's template as a bare dialog for handler tests: created offscreen, the
// main log recorded, control writes of the link layer applied to the dialog, handlers
// mapped by the main message map. At the end every link is shut down (threads joined)
// and the shared link settings are back at their start values.
#pragma once

#include <gtest/gtest.h>

#include "console/MainDialogTemplate.h"
#include "console/MainMessageMap.h"
#include "link/LinkActions.h"
#include "link/LinkState.h"
#include "platform/HandlerTable.h"
#include "platform/ui/ControlAccess.h"
#include "platform/ui/Dialog.h"
#include "tests/core/RecordingSinks.h"

namespace vesko::test {

class MainWindowKit {
 public:
  MainWindowKit() : dlg(MainDialogTemplate()) {
    SetAppLog(&log);
    SetAppControls(&UiControls());
    dlg.Create();
  }
  ~MainWindowKit() {
    ShutdownLinks();
    dlg.EndDialog(kIdCancel);
    SetAppLog(nullptr);
    SetAppControls(nullptr);
    g_nConnType = kConnNetwork;
    g_nLinkState = kLinkStart;
    g_nDebugPort = 4002;
    g_bUseDebugPort = 1;
    g_bUseDataPort = 1;
  }

  // Maps every handler of the table onto the dialog by the message map's rows.
  void Bind() {
    for (const MessageMapEntry& e : MainMessageMap()) {
      const auto it = table.find(e.handler);
      if (it == table.end()) continue;
      if (e.event == MainEvent::Clicked) dlg.Map(Event::Clicked, e.control, it->second);
      if (e.event == MainEvent::SelChange) dlg.Map(Event::SelChange, e.control, it->second);
    }
  }
  void Click(int id) { ASSERT_TRUE(dlg.Send(Event::Clicked, id)) << id; }
  void Choose(int combo, int index) {
    dlg.Select(combo, index);
    ASSERT_TRUE(dlg.Send(Event::SelChange, combo)) << combo;
  }

  RecordingLog log;
  Dialog dlg;
  HandlerTable table;
};

}  // namespace vesko::test
