// The parameter dialog's template against its named control ids.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dialogs/param/LaserParamTemplate.h"
#include "protocol/LaserParamIds.h"

namespace vesko {
namespace {

using namespace param;
using K = ControlKind;

// Looks up a control by id in the template. A missing id records a non-fatal failure naming that
// id, then returns a default-constructed static control. Callers can go on reading fields without
// dereferencing null, and their later checks compare against defaults instead of crashing.
const ControlTemplate& Ctl(int id) {
  const ControlTemplate* c = LaserParamTemplate().Find(id);
  EXPECT_NE(c, nullptr) << id;
  static const ControlTemplate none;
  return c ? *c : none;
}

// Pins the template's own id, caption and size exactly as stored, so any change to the frame shows
// up here.
TEST(ParamTemplate, DialogFrame) {
  const DialogTemplate& t = LaserParamTemplate();
  EXPECT_EQ(t.id, 130);
  EXPECT_EQ(t.caption, "参数配置和查询窗口");
  EXPECT_EQ(t.width, 566);
  EXPECT_EQ(t.height, 421);
}

// Pins the kind of each named id and whether it starts visible. The table is meant to be complete:
// a control with an id added to the template without a row here fails the reverse loop below.
TEST(ParamTemplate, EveryNamedIdIsOneControlOfItsKindAndShowing) {
  struct Row {
    int id;
    K kind;
    bool visible;
  };
  // Rows marked false are controls the template keeps hidden. The layout test below checks that
  // each of them lies within the log pane's horizontal span.
  const Row rows[] = {
      {kLogPane, K::RichEdit, true},           {kBtnClearLog, K::Button, true},
      {kBtnExit, K::Button, true},             {kComboProtocol, K::ComboBox, true},
      {kBtnSetProtocol, K::Button, true},      {kComboTransferMode, K::ComboBox, true},
      {kBtnSetTransferMode, K::Button, true},  {kBtnQueryTransfer, K::Button, true},
      {kEditInterval, K::Edit, true},          {kBtnButton1, K::Button, true},
      {kComboSpare, K::ComboBox, true},        {kBtnButton2, K::Button, true},
      {kIpDevice, K::IpAddress, true},         {kBtnSetIp, K::Button, true},
      {kEditMac1, K::Edit, true},              {kEditMac2, K::Edit, true},
      {kEditMac3, K::Edit, true},              {kEditMac4, K::Edit, true},
      {kEditMac5, K::Edit, true},              {kEditMac6, K::Edit, true},
      {kBtnSetMac, K::Button, true},           {kEditPort, K::Edit, true},
      {kBtnSetPort, K::Button, true},          {kBtnQueryNetwork, K::Button, true},
      {kEditScanStart, K::Edit, true},         {kEditScanEnd, K::Edit, true},
      {kBtnSetScanRange, K::Button, true},     {kBtnQueryScanRange, K::Button, true},
      {kComboPulseWidth, K::ComboBox, false},  {kBtnSetPulseWidth, K::Button, false},
      {kBtnQueryPulseWidth, K::Button, false}, {kComboTriggerMode, K::ComboBox, false},
      {kBtnSetTriggerMode, K::Button, false},  {kBtnQueryTriggerMode, K::Button, false},
      {kComboSendEnable, K::ComboBox, false},  {kBtnSetSendEnable, K::Button, false},
      {kBtnQuerySendEnable, K::Button, false}, {kEditBaseAngle, K::Edit, false},
      {kBtnSetBaseAngle, K::Button, false},    {kBtnQueryBaseAngle, K::Button, false},
      {kComboReceiveEnable, K::ComboBox, false}, {kBtnSetReceiveEnable, K::Button, false},
      {kBtnQueryReceiveEnable, K::Button, false}, {kComboReceiveSource, K::ComboBox, false},
      {kBtnSetReceiveSource, K::Button, false}, {kBtnQueryReceiveSource, K::Button, false},
      {kBtnQueryAllScan, K::Button, false},    {kBtnQueryPid, K::Button, false},
      {kEditP, K::Edit, false},                {kEditI, K::Edit, false},
      {kEditD, K::Edit, false},                {kEditTargetSpeed, K::Edit, false},
      {kBtnSetP, K::Button, false},            {kBtnSetI, K::Button, false},
      {kBtnSetD, K::Button, false},            {kBtnSetTargetSpeed, K::Button, false},
      {kEditDutyCycle, K::Edit, false},        {kBtnSetDutyCycle, K::Button, false},
      {kComboMotorReport, K::ComboBox, false}, {kBtnSetMotorReport, K::Button, false},
      {kComboPwmOutput, K::ComboBox, false},   {kBtnSetPwmOutput, K::Button, false},
      {kBtnStatistics, K::Button, false},      {kComboSignalSource, K::ComboBox, false},
      {kBtnSetSignalSource, K::Button, false}, {kComboSimSignal, K::ComboBox, false},
      {kBtnSetSimSignal, K::Button, false},    {kComboAbnormalIrq, K::ComboBox, false},
      {kBtnSetAbnormalIrq, K::Button, false},  {kEditRisingEdges, K::Edit, false},
      {kEditFallingEdges, K::Edit, false},     {kBtnSetTargetEdges, K::Button, false},
      {kBtnQueryEncoder, K::Button, false},    {kComboEdgeType, K::ComboBox, false},
      {kBtnCountEdges, K::Button, false},      {kEditEdgeCount, K::Edit, false},
      {kEditPeriod, K::Edit, false},           {kEditPeriodSpeed, K::Edit, false},
      {kEditPeriodMax, K::Edit, false},        {kEditPeriodMin, K::Edit, false},
      {kEditHighTime, K::Edit, false},         {kEditHighSpeed, K::Edit, false},
      {kEditHighMax, K::Edit, false},          {kEditHighMin, K::Edit, false},
      {kEditLowTime, K::Edit, false},          {kEditLowSpeed, K::Edit, false},
      {kEditLowMax, K::Edit, false},           {kEditLowMin, K::Edit, false},
      {kEditDuty, K::Edit, false},             {kEditTargetPeriod, K::Edit, false},
      {kEditMotorSpeed, K::Edit, false},       {kEditMotorMax, K::Edit, false},
      {kEditMotorMin, K::Edit, false},
  };
  // insert returns false as its second member on a repeat. That catches a constant listed twice,
  // or two constants that share one value.
  std::set<int> named;
  for (const Row& r : rows) {
    EXPECT_TRUE(named.insert(r.id).second) << "named twice " << r.id;
    // Ctl itself fails for a named id the template lacks, so a missing control is reported even
    // before kind and visibility are compared.
    const ControlTemplate& c = Ctl(r.id);
    EXPECT_EQ(c.kind, r.kind) << r.id;
    EXPECT_EQ(c.visible, r.visible) << r.id;
  }
  // Every control with an id is named, once.
  std::set<int> inTemplate;
  // Walks every template control in the opposite direction, skipping those with id -1, which this
  // check treats as carrying no id.
  for (const ControlTemplate& c : LaserParamTemplate().controls) {
    if (c.id == -1) continue;
    // A second control reusing an id would make Find ambiguous, so repeats are flagged here as
    // well as on the table side.
    EXPECT_TRUE(inTemplate.insert(c.id).second) << "duplicate id " << c.id;
    EXPECT_TRUE(named.count(c.id)) << "unnamed id " << c.id;
  }
  // Neither side has duplicates and every template id is in named, so equal sizes mean the two
  // sets match one for one.
  EXPECT_EQ(inTemplate.size(), named.size());
}

// Checks caption, rectangle and enabled state for a sample of visible controls. Each coordinate is
// compared separately, so a failure names the field that differs.
TEST(ParamTemplate, VisibleControlsWhereTheLayoutPutsThem) {
  struct Row {
    int id;
    const char* caption;
    DluRect rect;
  };
  // Each rect is x, y, w, h. For example, the log pane starts at x 310 and is 240 wide, so it
  // spans 310 to 550, the band every hidden control must fall in.
  const Row rows[] = {
      {kComboProtocol, "", {66, 29, 81, 64}},      {kBtnSetProtocol, "设置", {174, 27, 37, 14}},
      {kComboTransferMode, "", {66, 47, 81, 138}}, {kBtnQueryTransfer, "查询", {239, 25, 35, 75}},
      {kEditInterval, "", {68, 67, 67, 11}},       {kBtnButton2, "Button2", {170, 85, 50, 14}},
      {kIpDevice, "", {47, 127, 100, 15}},         {kEditMac1, "", {46, 160, 30, 14}},
      {kEditMac6, "", {223, 160, 30, 14}},         {kBtnSetMac, "设置", {258, 159, 37, 14}},
      {kEditPort, "", {55, 191, 35, 14}},          {kBtnQueryNetwork, "一键查询", {225, 187, 70, 19}},
      {kEditScanStart, "", {64, 242, 40, 14}},     {kBtnQueryScanRange, "查询", {183, 270, 54, 21}},
      {kLogPane, "", {310, 20, 240, 389}},         {kBtnClearLog, "清列表框", {56, 377, 61, 20}},
      {kBtnExit, "退出", {169, 377, 61, 20}},
  };
  for (const Row& r : rows) {
    const ControlTemplate& c = Ctl(r.id);
    EXPECT_EQ(c.caption, r.caption) << r.id;
    EXPECT_EQ(c.rect.x, r.rect.x) << r.id;
    EXPECT_EQ(c.rect.y, r.rect.y) << r.id;
    EXPECT_EQ(c.rect.w, r.rect.w) << r.id;
    EXPECT_EQ(c.rect.h, r.rect.h) << r.id;
    EXPECT_TRUE(c.enabled) << r.id;
  }
  // The log pane is output only; its text must not be editable.
  EXPECT_TRUE(Ctl(kLogPane).readOnly);
  // The visible groups and the range note; hidden controls lie behind the log pane.
  std::set<std::string> shownGroups;
  const ControlTemplate& pane = Ctl(kLogPane);
  // One pass does two jobs. It collects the captions of visible group boxes, and it checks that
  // each hidden control's left edge x and right edge x + w stay inside the pane's span. Only
  // horizontal extents are compared.
  for (const ControlTemplate& c : LaserParamTemplate().controls) {
    if (c.kind == K::GroupBox && c.visible) shownGroups.insert(c.caption);
    if (!c.visible) {
      EXPECT_GE(c.rect.x, pane.rect.x) << c.caption << " " << c.id;
      EXPECT_LE(c.rect.x + c.rect.w, pane.rect.x + pane.rect.w) << c.caption << " " << c.id;
    }
  }
  // This is an exact set match: a fourth visible group, or one of these hidden or renamed, fails.
  // Two visible groups with the same caption would collapse into one entry.
  EXPECT_EQ(shownGroups, (std::set<std::string>{"数据传输参数", "网络相关参数", "扫描参数"}));
}

TEST(ParamTemplate, ListEntriesAndDisabledPidButtons) {
  // Entries are compared in order and in full. The empty vector for kComboSpare asserts that this
  // combo has no entries at all.
  const std::map<int, std::vector<std::string>> lists = {
      {kComboProtocol, {"澜拓维协议", "SICK-二进制协议", "SICK-ASCII协议"}},
      {kComboTransferMode, {"主动传输", "被动传输", "脉宽测试", "接收焦距测试"}},
      {kComboTriggerMode, {"上升沿", "下降沿", "双沿"}},
      {kComboReceiveSource, {"RX", "TX"}},
      {kComboPwmOutput, {"不使能", "使能"}},
      {kComboAbnormalIrq, {"禁止", "使能"}},
      {kComboSignalSource, {"真实", "模拟"}},
      {kComboEdgeType, {"下降沿", "上升沿"}},
      {kComboSpare, {}},
  };
  for (const auto& [id, entries] : lists) EXPECT_EQ(Ctl(id).entries, entries) << id;
  // The pulse-width list is checked only by its size and its ends, "1" and "15"; the entries
  // between them are not compared.
  const std::vector<std::string>& widths = Ctl(kComboPulseWidth).entries;
  // ASSERT ends the test on a wrong size, so front and back are never called on an empty list.
  ASSERT_EQ(widths.size(), 15u);
  EXPECT_EQ(widths.front(), "1");
  EXPECT_EQ(widths.back(), "15");
  for (int id : {kBtnSetP, kBtnSetI, kBtnSetD}) EXPECT_FALSE(Ctl(id).enabled) << id;
  EXPECT_TRUE(Ctl(kBtnSetTargetSpeed).enabled);
  EXPECT_EQ(Ctl(kBtnStatistics).caption, "开始统计");
  // Both edits only display values, so the user cannot type into them.
  EXPECT_TRUE(Ctl(kEditEdgeCount).readOnly);
  EXPECT_TRUE(Ctl(kEditMotorMin).readOnly);
}

}  // namespace
}  // namespace vesko
