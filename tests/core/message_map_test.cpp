/*
 * Checks the main window's message map against its dialog template. The map must have 88 entries,
 * with no (event, control) pair repeated. No handler name may be shared, except by the log pane's
 * two entries. Every control other than -1 must exist in the template. Sample rows are then looked
 * up through FindMainHandler, and a set of buttons, plus a click on 1041, must find no handler.
 */
#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <utility>

#include "console/MainDialogTemplate.h"
#include "console/MainMessageMap.h"

namespace vesko {
namespace {

TEST(MainMessageMap, RowsMatchTheWindow) {
  const auto map = MainMessageMap();
  EXPECT_EQ(map.size(), 88u);
  std::set<std::pair<MainEvent, int>> seen;
  std::set<std::string_view> handlers;
  for (const MessageMapEntry& e : map) {
    // A false second from insert means the pair was already seen; the failure prints that entry's
    // control and handler.
    EXPECT_TRUE(seen.insert({e.event, e.control}).second) << e.control << " " << e.handler;
    // One handler per event, except the log pane's click and double click.
    if (e.handler != "OnClearLog") {
      EXPECT_TRUE(handlers.insert(e.handler).second) << e.handler;
    }
    // Control -1 goes with entries tied to no control, such as ScanData and Alarming below, so
    // only real IDs are looked up.
    if (e.control != -1) { EXPECT_NE(MainDialogTemplate().Find(e.control), nullptr) << e.control; }
  }
  struct Row {
    MainEvent event;
    int control;
    std::string_view handler;
  };
  const Row rows[] = {
      {MainEvent::ScanData, -1, "OnScanData"},      {MainEvent::Alarming, -1, "OnAlarming"},
      {MainEvent::Click, 1005, "OnClearLog"},       {MainEvent::DblClick, 1005, "OnClearLog"},
      {MainEvent::SelChange, 1172, "OnSelchangeConnType"},
      {MainEvent::Clicked, 1092, "OnRadioXy"},      {MainEvent::Clicked, 1253, "OnRadio3d"},
      {MainEvent::Clicked, 1003, "OnBtnClearChart"}, {MainEvent::Clicked, 1173, "OnBtnNetConnect"},
      {MainEvent::Clicked, 1416, "OnBtnPrepareSockets"},
      {MainEvent::Clicked, 1387, "OnBtnSetScanRange"},
      {MainEvent::Clicked, 1474, "OnBtnActiveRequest"},
      {MainEvent::Clicked, 1419, "OnBtnZoneEditor"},
  };
  for (const Row& r : rows) EXPECT_EQ(FindMainHandler(r.event, r.control), r.handler) << r.control;
  // Controls without a handler.
  for (int id : {1147, 1134, 1144, 1473, 1458, 1115, 1300, 1082})
    EXPECT_TRUE(FindMainHandler(MainEvent::Clicked, id).empty()) << id;
  EXPECT_TRUE(FindMainHandler(MainEvent::Click, 1041).empty());
}

}  // namespace
}  // namespace vesko
