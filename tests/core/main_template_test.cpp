/*
 * Checks the main dialog's built-in template against fixed data: its frame, unique ids and the
 * count per control kind, sample rectangles and captions, and drop-down entries. It also covers
 * initial visibility, enabled and read-only states, and radio grouping. Lookups by id go through
 * Ctl, which records a missing id as a failure but still returns a control, so each test runs to
 * its end and reports every mismatch. Hidden controls are expected stacked at one parking spot,
 * and labels without an id carry -1 and are found by caption.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "console/MainDialogTemplate.h"

namespace vesko {
namespace {

// On a miss, returns a static default-constructed template so callers can compare fields without a
// null check. EXPECT_NE has already logged the failure with the id.
const ControlTemplate& Ctl(int id) {
  const ControlTemplate* c = MainDialogTemplate().Find(id);
  EXPECT_NE(c, nullptr) << id;
  static const ControlTemplate none;
  return c ? *c : none;
}

TEST(MainTemplate, DialogFrame) {
  const DialogTemplate& t = MainDialogTemplate();
  EXPECT_EQ(t.id, 102);
  EXPECT_EQ(t.caption, "北京澜拓维科技有限公司");
  EXPECT_EQ(t.width, 789);
  EXPECT_EQ(t.height, 423);
  EXPECT_EQ(t.fontPoints, 9);
  EXPECT_EQ(t.pxPerDluX, 0);  // the units follow the font
  EXPECT_EQ(t.pxPerDluY, 0);
}

TEST(MainTemplate, IdsAreUniqueAndKindsAddUp) {
  std::set<int> ids;
  std::map<ControlKind, int> kinds;
  for (const ControlTemplate& c : MainDialogTemplate().controls) {
    // -1 marks labels without an id, which may repeat; every other id must be inserted for the
    // first time.
    if (c.id != -1) { EXPECT_TRUE(ids.insert(c.id).second) << "duplicate id " << c.id; }
    ++kinds[c.kind];
  }
  // These counts total 207 controls, so adding or removing a control in the template changes the
  // count for its kind here.
  const std::map<ControlKind, int> expected = {
      {ControlKind::Button, 70},  {ControlKind::ComboBox, 17}, {ControlKind::Edit, 33},
      {ControlKind::CheckBox, 7}, {ControlKind::Radio, 11},    {ControlKind::IpAddress, 2},
      {ControlKind::RichEdit, 1}, {ControlKind::Custom, 1},    {ControlKind::GroupBox, 14},
      {ControlKind::Static, 51},
  };
  EXPECT_EQ(kinds, expected);
}

TEST(MainTemplate, SampleRectanglesAndCaptions) {
  struct Row {
    int id;
    ControlKind kind;
    const char* caption;
    DluRect rect;
  };
  // Rect fields are x, y, width and height in dialog units.
  const Row rows[] = {
      {1172, ControlKind::ComboBox, "", {72, 20, 41, 65}},
      {1415, ControlKind::IpAddress, "", {35, 59, 80, 13}},
      {1173, ControlKind::Button, "连接", {196, 56, 27, 18}},
      {1085, ControlKind::ComboBox, "", {58, 115, 91, 115}},
      {1402, ControlKind::Button, "一键查询", {204, 160, 49, 18}},
      {1259, ControlKind::Button, "软件升级", {138, 206, 69, 19}},
      {1380, ControlKind::Edit, "", {321, 55, 55, 12}},
      {1387, ControlKind::Button, "设置", {385, 112, 49, 15}},
      {1475, ControlKind::ComboBox, "", {283, 210, 66, 50}},
      {1005, ControlKind::RichEdit, "", {447, 8, 335, 217}},
      {1082, ControlKind::Custom, "", {13, 236, 653, 175}},
      {1093, ControlKind::Radio, "极坐标", {732, 321, 40, 10}},
      {1004, ControlKind::Button, "退出", {700, 391, 60, 19}},
  };
  for (const Row& r : rows) {
    const ControlTemplate& c = Ctl(r.id);
    EXPECT_EQ(c.kind, r.kind) << r.id;
    EXPECT_EQ(c.caption, r.caption) << r.id;
    EXPECT_EQ(c.rect.x, r.rect.x) << r.id;
    EXPECT_EQ(c.rect.y, r.rect.y) << r.id;
    EXPECT_EQ(c.rect.w, r.rect.w) << r.id;
    EXPECT_EQ(c.rect.h, r.rect.h) << r.id;
    EXPECT_TRUE(c.visible) << r.id;
  }
  // Labels without ids, found by caption.
  int notes = 0;
  for (const ControlTemplate& c : MainDialogTemplate().controls)
    if (c.caption == "注：网络和串口连接不能同时使用") {
      ++notes;
      EXPECT_EQ(c.id, -1);
      EXPECT_EQ(c.rect.x, 127);
      EXPECT_EQ(c.rect.w, 123);
    }
  EXPECT_EQ(notes, 1);
}

TEST(MainTemplate, DropDownEntriesInOrder) {
  using V = std::vector<std::string>;
  // 1083 is a drop-down with no preset entries. These 16 ids plus 1447, checked apart below, match
  // the 17 ComboBox controls counted above. The closing loop fails on any drop-down outside them.
  const std::map<int, V> lists = {
      {1172, {"网络", "串口", "无线"}},
      {1083, {}},
      {1085, {"9600", "19200", "38400", "57600", "115200", "230400", "1382400"}},
      {1376, {"Norvane", "SICK-BIN", "SICK-ASCII"}},
      {1377, {"主动传输", "被动传输"}},
      {1382, {"禁止", "使能"}},
      {1481, {"网络传输", "串口传输", "CAN 传输"}},
      {1475, {"澜拓维协议", "SICK-BIN协议", "SICK-ASCII协议"}},
      {1350, {"禁止", "使能"}},
      {1352, {"禁止", "使能"}},
      {1431, {"导航", "区域检测"}},
      {1448, {"9600", "14400", "19200", "38400", "56000", "57600", "115200", "230400"}},
      {1451, {"不上传", "串口", "网口", "CAN"}},
      {1454, {"网络", "串口", "CAN"}},
      {1460, {"125KB", "250KB", "500KB", "1000KB"}},
      {1471, {"澜拓维&SICK", "澜拓维", "SICK"}},
  };
  for (const auto& [id, entries] : lists) EXPECT_EQ(Ctl(id).entries, entries) << id;
  // The COM list is checked by its size and its first and last names rather than all fifteen.
  const V& com = Ctl(1447).entries;
  ASSERT_EQ(com.size(), 15u);
  EXPECT_EQ(com.front(), "COM1");
  EXPECT_EQ(com.back(), "COM15");
  // Every drop-down of the window is in the table above.
  for (const ControlTemplate& c : MainDialogTemplate().controls)
    if (c.kind == ControlKind::ComboBox) { EXPECT_TRUE(lists.count(c.id) || c.id == 1447) << c.id; }
}

TEST(MainTemplate, InitialStates) {
  struct Row {
    int id;
    bool visible, enabled, readOnly;
  };
  // Columns are visible, enabled and read-only; a hidden control may still be enabled, as 1094 and
  // 1115 are.
  const Row rows[] = {
      {1158, true, false, true},    {1159, true, false, true},    {1005, true, true, true},
      {1147, true, true, false},    {1090, false, false, false},  {1094, false, true, false},
      {1095, false, false, false},  {1115, false, true, false},   {1117, false, false, false},
      {1121, false, false, true},   {1142, false, false, false},  {1207, false, true, false},
      {1208, false, true, true},    {1209, false, false, true},   {1211, false, true, false},
      {1253, false, false, false},  {1144, false, false, false},  {1300, false, true, false},
      {1340, false, true, false},   {1416, false, true, false},   {1418, false, false, false},
      {1419, false, false, false},  {1457, false, true, false},   {1458, false, false, false},
      {1476, false, false, false},  {1305, false, false, false},
  };
  for (const Row& r : rows) {
    const ControlTemplate& c = Ctl(r.id);
    EXPECT_EQ(c.visible, r.visible) << r.id;
    EXPECT_EQ(c.enabled, r.enabled) << r.id;
    EXPECT_EQ(c.readOnly, r.readOnly) << r.id;
  }
  EXPECT_TRUE(Ctl(1005).multiLine);
  // Hidden controls are parked on top of one another; the only enabled hidden label is
  // the upload baud rate's.
  for (const ControlTemplate& c : MainDialogTemplate().controls) {
    if (c.visible) continue;
    EXPECT_EQ(c.rect.x, kHiddenParkX) << c.id << c.caption;
    EXPECT_EQ(c.rect.y, kHiddenParkY) << c.id << c.caption;
    // Among hidden labels, enabled must be true exactly when the caption is the upload baud
    // label's.
    if (c.kind == ControlKind::Static) { EXPECT_EQ(c.enabled, c.caption == "串口上传波特率：") << c.caption; }
  }
}

// The radios of one group follow its first one; the four view radios are one group.
TEST(MainTemplate, RadioGroups) {
  // Walks radios in template order, starting a new group number at each radio flagged startsGroup;
  // a radio before any flag stays in group 0.
  std::map<int, int> groupOf;
  int group = 0;
  for (const ControlTemplate& c : MainDialogTemplate().controls) {
    if (c.kind != ControlKind::Radio) continue;
    if (c.startsGroup) ++group;
    groupOf[c.id] = group;
  }
  EXPECT_EQ(groupOf[1092], groupOf[1093]);
  EXPECT_EQ(groupOf[1092], groupOf[1253]);
  EXPECT_EQ(groupOf[1092], groupOf[1144]);
  EXPECT_EQ(groupOf[1115], groupOf[1117]);
  EXPECT_EQ(groupOf[1150], groupOf[1151]);
  EXPECT_EQ(groupOf[1300], groupOf[1301]);
  // Four distinct numbers show the four groups are separate, not one run that never restarted.
  const std::set<int> distinct = {groupOf[1092], groupOf[1115], groupOf[1150], groupOf[1300]};
  EXPECT_EQ(distinct.size(), 4u);
}

}  // namespace
}  // namespace vesko
