/*
 * Builds the error-calibration dialog's template and lists its inert buttons. CalibTemplate gives
 * the caption, size and font, then places every control in dialog units: three framed groups of
 * inputs with their set and query buttons on the left, the clear, exit and query-all buttons along
 * the bottom, and the read-only log pane on the right. Input places a labelled field from the
 * field's own rectangle alone, sizing the label from its character count. CalibInertButtons names
 * the buttons that the window binds to an empty handler.
 */
#include "dialogs/calib/AccuracyCalibrate.h"

#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/DialogTemplate.h"

namespace vesko {

namespace {

using K = ControlKind;

// Each set or query button is 31 by 14 units; only the position varies.
constexpr DluRect Button(int x, int y) { return {x, y, 31, 14}; }

// An input with its label on the left and, when given, its unit on the right.
void Input(std::vector<ControlTemplate>& out, int id, K kind, const char* label, DluRect r,
           const char* unit = nullptr, std::vector<std::string> entries = {}) {
  // About 8 dialog units a character of the dialog's font, which is room enough: a wider
  // label of the inputs at x 57 would start on their group's frame, at x 13.
  int chars = 0;
  // Counts UTF-8 characters, not bytes: a byte is skipped only when its top two bits are 10, a
  // continuation byte. "距离2:" is 8 bytes but 4 characters.
  for (const char* p = label; *p; ++p) chars += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
  // With "距离2:" the label is 4 × 8 = 32 units wide and starts at 59 − 32 − 2 = 25, two units left
  // of the field; it sits 2 units lower so the 8-high text lines up inside the 12-high field.
  const int labelWidth = chars * 8;
  out.push_back(MakeControl(-1, K::Static, label, {r.x - labelWidth - 2, r.y + 2, labelWidth, 8}));
  // The field carries the id and starts empty; entries are given only for combo boxes.
  out.push_back(MakeControl(id, kind, "", r, std::move(entries)));
  // The unit starts 3 units past the field's right edge, so "cm" beside a field at x 59, width 34,
  // starts at 96.
  if (unit) out.push_back(MakeControl(-1, K::Static, unit, {r.x + r.w + 3, r.y + 2, 12, 8}));
}

// Shared by the enable combos; index 0 is "不使能", index 1 "使能".
const std::vector<std::string> kOnOff = {"不使能", "使能"};

}  // namespace

// Built afresh on every call and returned by value.
DialogTemplate CalibTemplate() {
  using namespace calib;
  DialogTemplate t;
  t.id = kCalibDlg;
  t.caption = "误差标定";
  t.width = 478;
  t.height = 364;
  t.fontPoints = 10;
  std::vector<ControlTemplate>& c = t.controls;

  c.push_back(MakeControl(-1, K::GroupBox, "", {13, 11, 205, 181}));
  Input(c, kEditDist1, K::Edit, "固有距离：", {59, 20, 34, 12}, "cm");
  Input(c, kEditDist2, K::Edit, "距离2:", {59, 37, 34, 12}, "cm");
  Input(c, kEditDist3, K::Edit, "距离3:", {59, 54, 34, 12}, "cm");
  Input(c, kEditDist4, K::Edit, "距离4：", {59, 72, 34, 12}, "cm");
  c.push_back(MakeControl(1279, K::Button, "设置", Button(19, 89)));
  c.push_back(MakeControl(1280, K::Button, "查询", Button(59, 89)));
  Input(c, kEditPulse1, K::Edit, "固有脉宽：", {57, 111, 34, 12}, "ps");
  Input(c, kEditPulse2, K::Edit, "脉宽2：", {57, 127, 34, 12}, "ps");
  Input(c, kEditPulse3, K::Edit, "脉宽3：", {57, 142, 34, 12}, "ps");
  Input(c, kEditPulse4, K::Edit, "脉宽4：", {57, 159, 34, 12}, "ps");
  c.push_back(MakeControl(1281, K::Button, "设置", Button(19, 173)));
  c.push_back(MakeControl(1282, K::Button, "查询", Button(59, 173)));

  Input(c, kEditBaseVoltage, K::Edit, "基础电压：", {166, 18, 34, 12}, "V");
  c.push_back(MakeControl(1325, K::Button, "设置", Button(126, 36)));
  c.push_back(MakeControl(1327, K::Button, "查询", Button(168, 36)));
  Input(c, kEditBaseTemp, K::Edit, "基础温度：", {168, 58, 34, 12}, "℃");
  c.push_back(MakeControl(1289, K::Button, "设置", Button(125, 76)));
  c.push_back(MakeControl(1290, K::Button, "查询", Button(169, 76)));
  Input(c, kEditCompCoef, K::Edit, "补偿系数：", {167, 98, 34, 12}, "V");
  c.push_back(MakeControl(1329, K::Button, "设置", Button(124, 114)));
  c.push_back(MakeControl(1330, K::Button, "查询", Button(170, 114)));
  Input(c, kComboAutoSpeed, K::ComboBox, "自动调速：", {167, 134, 34, 104}, nullptr, kOnOff);
  c.push_back(MakeControl(1366, K::Button, "设置", Button(124, 154)));
  c.push_back(MakeControl(1367, K::Button, "查询", Button(170, 154)));
  // The error temperature has no unit and a 40 × 14 field, so it is placed by hand rather than
  // through Input.
  c.push_back(MakeControl(-1, K::Static, "固有误差温度：", {108, 177, 56, 8}));
  c.push_back(MakeControl(kEditErrTemp, K::Edit, "", {165, 174, 40, 14}));

  c.push_back(MakeControl(-1, K::GroupBox, "", {13, 194, 94, 135}));
  Input(c, kComboPulseComp, K::ComboBox, "脉冲补偿：", {59, 202, 45, 72}, nullptr, kOnOff);
  c.push_back(MakeControl(1292, K::Button, "设置", Button(20, 219)));
  c.push_back(MakeControl(1220, K::Button, "查询", Button(67, 219)));
  Input(c, kComboTempComp, K::ComboBox, "温度补偿：", {59, 246, 45, 71}, nullptr, kOnOff);
  c.push_back(MakeControl(1294, K::Button, "设置", Button(20, 264)));
  c.push_back(MakeControl(1295, K::Button, "查询", Button(67, 263)));
  Input(c, kComboEchoMode, K::ComboBox, "回波选择：", {59, 293, 45, 84}, nullptr,
        {"自动", "三级一次", "三级二次", "三级三次", "二级一次", ""});
  c.push_back(MakeControl(1336, K::Button, "设置", Button(21, 310)));
  c.push_back(MakeControl(1337, K::Button, "查询", Button(67, 310)));

  c.push_back(MakeControl(-1, K::GroupBox, "自动加热", {114, 194, 104, 109}));
  Input(c, kComboHeatState, K::ComboBox, "状态：", {152, 209, 40, 101}, nullptr, {"禁止", "使能"});
  c.push_back(MakeControl(1297, K::Button, "设置", Button(121, 225)));
  c.push_back(MakeControl(1298, K::Button, "查询", Button(160, 225)));
  // The heating start and stop fields sit below their labels rather than beside them, which Input
  // cannot lay out.
  c.push_back(MakeControl(-1, K::Static, "开始：℃", {120, 251, 38, 8}));
  c.push_back(MakeControl(-1, K::Static, "停止：℃", {158, 251, 38, 8}));
  c.push_back(MakeControl(kEditHeatStart, K::Edit, "", {122, 263, 32, 12}));
  c.push_back(MakeControl(kEditHeatStop, K::Edit, "", {160, 263, 32, 12}));
  c.push_back(MakeControl(1333, K::Button, "设置", Button(122, 281)));
  c.push_back(MakeControl(1334, K::Button, "查询", Button(161, 281)));

  c.push_back(MakeControl(kBtnClearLog, K::Button, "清列表框", {15, 331, 53, 18}));
  c.push_back(MakeControl(kBtnExit, K::Button, "退出", {82, 331, 53, 18}));
  c.push_back(MakeControl(kBtnQueryAll, K::Button, "一键查询", {151, 331, 53, 18}));
  // Read-only, so the pane's text comes only from the dialog's log writes.
  ControlTemplate pane = MakeControl(kLogPane, K::RichEdit, "", {230, 15, 231, 329});
  pane.readOnly = true;
  c.push_back(pane);
  return t;
}

// 23 ids: the eleven set/query pairs of the template plus 1299, "一键查询"; the clear-log and exit
// buttons are absent because they have real handlers.
std::span<const int> CalibInertButtons() {
  static constexpr int kButtons[] = {1279, 1280, 1281, 1282, 1289, 1290, 1292, 1220, 1294, 1295, 1297, 1298,
                                     1299, 1325, 1327, 1329, 1330, 1333, 1334, 1336, 1337, 1366, 1367};
  // The array is static, so the returned span stays valid after the call.
  return kButtons;
}

}  // namespace vesko
