/*
 * Builds the parameter dialog's template once: its id, caption, size and the ordered list of its
 * controls. Visible controls get their own rectangles. The rest go through Hidden, which picks a
 * size by control kind and places every one of them at kParamHiddenX, kParamHiddenY. ReadOnly,
 * Disabled and MultiLine each take a control by value, set one flag and return it, so they can
 * wrap Shown, Hidden or each other. LaserParamTemplate keeps Build's result in a function-local
 * static, so Build runs on the first call only.
 */
#include "dialogs/param/LaserParamTemplate.h"

#include <string>
#include <utility>
#include <vector>

#include "protocol/LaserParamIds.h"

namespace vesko {
namespace {

using namespace param;
using K = ControlKind;
using Entries = std::vector<std::string>;

// Fills a control from its parts and leaves every other field at the ControlTemplate default. Only
// combo boxes are given entries here; a combo box built without them, such as kComboSpare, starts
// with an empty list.
ControlTemplate Shown(int id, K kind, std::string caption, DluRect rect, Entries entries = {}) {
  ControlTemplate c;
  c.id = id;
  c.kind = kind;
  c.caption = std::move(caption);
  c.rect = rect;
  c.entries = std::move(entries);
  return c;
}

// The size a hidden control gets; they all sit at one place behind the log pane.
DluRect HiddenRect(K kind) {
  // Every kind shares the one origin and differs only in size. Among the hidden controls only the
  // Static labels are of a kind not named here, so they fall to the default 40 by 8. For example,
  // Hidden(kEditBaseAngle, K::Edit, "") gets {320, 30, 40, 14}.
  switch (kind) {
    case K::Button: return {kParamHiddenX, kParamHiddenY, 37, 14};
    case K::Edit: return {kParamHiddenX, kParamHiddenY, 40, 14};
    case K::ComboBox: return {kParamHiddenX, kParamHiddenY, 60, 60};
    case K::GroupBox: return {kParamHiddenX, kParamHiddenY, 120, 60};
    default: return {kParamHiddenX, kParamHiddenY, 40, 8};
  }
}

// Built through Shown, so caption and entries are kept the same way. Only the rectangle comes from
// the kind, and visibility is cleared afterwards, so a hidden combo box still carries its list.
ControlTemplate Hidden(int id, K kind, std::string caption, Entries entries = {}) {
  ControlTemplate c = Shown(id, kind, std::move(caption), HiddenRect(kind), std::move(entries));
  c.visible = false;
  return c;
}
// Id -1 is the id every caption-only control in this template uses, visible labels and group boxes
// included, so these labels cannot be told apart by id.
ControlTemplate HiddenLabel(std::string caption) { return Hidden(-1, K::Static, std::move(caption)); }
// The three flag helpers change a copy of their argument and each sets a different flag, so
// MultiLine(ReadOnly(x)) and ReadOnly(MultiLine(x)) give the same control.
ControlTemplate ReadOnly(ControlTemplate c) {
  c.readOnly = true;
  return c;
}
ControlTemplate Disabled(ControlTemplate c) {
  c.enabled = false;
  return c;
}
ControlTemplate MultiLine(ControlTemplate c) {
  c.multiLine = true;
  return c;
}

// Makes a fresh template on each call; being in the anonymous namespace, it is reached from
// outside only through LaserParamTemplate's static.
DialogTemplate Build() {
  DialogTemplate t;
  t.id = kParamDlg;
  t.caption = "参数配置和查询窗口";
  t.width = 566;
  t.height = 421;

  // A two-entry list shared by the enable combos: index 0 is "禁止" and index 1 is "使能". The
  // pulse-width list holds the texts "1" to "15" in order, so the entry at index i reads i + 1.
  // The pulse-width command row reads that combo as a 15-entry list with an offset of 1.
  const Entries offOn = {"禁止", "使能"};
  Entries pulseWidths;
  for (int i = 1; i <= 15; ++i) pulseWidths.push_back(std::to_string(i));

  // Controls appear in this order in the template: visible ones first, each with its own
  // rectangle, then every hidden one. The log pane's rectangle {310, 20, 240, 389} spans x 310 to
  // 550 and y 20 to 409. The shared hidden origin (320, 30) therefore lies inside the pane's area.
  t.controls = {
      // Data transmission.
      Shown(-1, K::GroupBox, "数据传输参数", {13, 15, 280, 91}),
      Shown(-1, K::Static, "协议", {23, 31, 17, 8}),
      Shown(kComboProtocol, K::ComboBox, "", {66, 29, 81, 64}, {"澜拓维协议", "SICK-二进制协议", "SICK-ASCII协议"}),
      Shown(kBtnSetProtocol, K::Button, "设置", {174, 27, 37, 14}),
      Shown(-1, K::Static, "模式", {23, 49, 17, 8}),
      Shown(kComboTransferMode, K::ComboBox, "", {66, 47, 81, 138}, {"主动传输", "被动传输", "脉宽测试", "接收焦距测试"}),
      Shown(kBtnSetTransferMode, K::Button, "设置", {174, 45, 37, 14}),
      MultiLine(Shown(kBtnQueryTransfer, K::Button, "查询", {239, 25, 35, 75})),
      Shown(-1, K::Static, "间隔(ms)", {23, 67, 33, 8}),
      Shown(kEditInterval, K::Edit, "", {68, 67, 67, 11}),
      Shown(kBtnButton1, K::Button, "Button1", {169, 65, 50, 14}),
      Shown(kComboSpare, K::ComboBox, "", {72, 87, 74, 30}),
      Shown(kBtnButton2, K::Button, "Button2", {170, 85, 50, 14}),
      // Network.
      Shown(-1, K::GroupBox, "网络相关参数", {13, 111, 289, 109}),
      Shown(-1, K::Static, "IP", {23, 131, 9, 8}),
      Shown(kIpDevice, K::IpAddress, "", {47, 127, 100, 15}),
      Shown(kBtnSetIp, K::Button, "设置", {157, 128, 37, 14}),
      Shown(-1, K::Static, "MAC", {23, 162, 13, 8}),
      Shown(kEditMac1, K::Edit, "", {46, 160, 30, 14}),
      Shown(kEditMac2, K::Edit, "", {81, 160, 30, 14}),
      Shown(kEditMac3, K::Edit, "", {116, 160, 29, 14}),
      Shown(kEditMac4, K::Edit, "", {153, 160, 29, 14}),
      Shown(kEditMac5, K::Edit, "", {187, 160, 31, 14}),
      Shown(kEditMac6, K::Edit, "", {223, 160, 30, 14}),
      Shown(kBtnSetMac, K::Button, "设置", {258, 159, 37, 14}),
      Shown(-1, K::Static, "端口号", {23, 194, 25, 8}),
      Shown(kEditPort, K::Edit, "", {55, 191, 35, 14}),
      Shown(kBtnSetPort, K::Button, "设置", {100, 191, 37, 14}),
      Shown(kBtnQueryNetwork, K::Button, "一键查询", {225, 187, 70, 19}),
      // Scan range.
      Shown(-1, K::GroupBox, "扫描参数", {13, 229, 289, 75}),
      Shown(-1, K::Static, "起始角度", {24, 244, 33, 8}),
      Shown(kEditScanStart, K::Edit, "", {64, 242, 40, 14}),
      Shown(-1, K::Static, "结束角度", {129, 244, 33, 8}),
      Shown(kEditScanEnd, K::Edit, "", {170, 242, 40, 14}),
      Shown(-1, K::Static, "范围：-45°~225°", {227, 243, 69, 8}),
      Shown(kBtnSetScanRange, K::Button, "设置", {78, 270, 54, 21}),
      Shown(kBtnQueryScanRange, K::Button, "查询", {183, 270, 54, 21}),
      // Log pane.
      MultiLine(ReadOnly(Shown(kLogPane, K::RichEdit, "", {310, 20, 240, 389}))),
      Shown(kBtnClearLog, K::Button, "清列表框", {56, 377, 61, 20}),
      Shown(kBtnExit, K::Button, "退出", {169, 377, 61, 20}),

      // ---- created hidden, stacked behind the log pane ----
      // Further scan parameters.
      HiddenLabel("脉宽*20ns"),
      Hidden(kComboPulseWidth, K::ComboBox, "", pulseWidths),
      Hidden(kBtnSetPulseWidth, K::Button, "设置"),
      Hidden(kBtnQueryPulseWidth, K::Button, "查询"),
      HiddenLabel("触发模式"),
      Hidden(kComboTriggerMode, K::ComboBox, "", {"上升沿", "下降沿", "双沿"}),
      Hidden(kBtnSetTriggerMode, K::Button, "设置"),
      Hidden(kBtnQueryTriggerMode, K::Button, "查询"),
      HiddenLabel("发射脉冲"),
      Hidden(kComboSendEnable, K::ComboBox, "", offOn),
      Hidden(kBtnSetSendEnable, K::Button, "设置"),
      Hidden(kBtnQuerySendEnable, K::Button, "查询"),
      HiddenLabel("基础角度："),
      Hidden(kEditBaseAngle, K::Edit, ""),
      Hidden(kBtnSetBaseAngle, K::Button, "设置"),
      Hidden(kBtnQueryBaseAngle, K::Button, "查询"),
      HiddenLabel("接收中断"),
      Hidden(kComboReceiveEnable, K::ComboBox, "", offOn),
      Hidden(kBtnSetReceiveEnable, K::Button, "设置"),
      Hidden(kBtnQueryReceiveEnable, K::Button, "查询"),
      HiddenLabel("接收信源"),
      Hidden(kComboReceiveSource, K::ComboBox, "", {"RX", "TX"}),
      Hidden(kBtnSetReceiveSource, K::Button, "设置"),
      Hidden(kBtnQueryReceiveSource, K::Button, "查询"),
      Hidden(kBtnQueryAllScan, K::Button, "一键查询"),
      // Status group.
      Hidden(-1, K::GroupBox, "当前状态"),
      HiddenLabel("V(r/min)"),
      HiddenLabel("Vmax"),
      HiddenLabel("Vmin"),
      HiddenLabel("T(us)"),
      HiddenLabel("一整圈"),
      HiddenLabel("高电平"),
      HiddenLabel("低电平"),
      HiddenLabel("占空比"),
      HiddenLabel("目标T"),
      ReadOnly(Hidden(kEditPeriod, K::Edit, "")),
      ReadOnly(Hidden(kEditPeriodSpeed, K::Edit, "")),
      ReadOnly(Hidden(kEditPeriodMax, K::Edit, "")),
      ReadOnly(Hidden(kEditPeriodMin, K::Edit, "")),
      ReadOnly(Hidden(kEditHighTime, K::Edit, "")),
      ReadOnly(Hidden(kEditHighSpeed, K::Edit, "")),
      ReadOnly(Hidden(kEditHighMax, K::Edit, "")),
      ReadOnly(Hidden(kEditHighMin, K::Edit, "")),
      ReadOnly(Hidden(kEditLowTime, K::Edit, "")),
      ReadOnly(Hidden(kEditLowSpeed, K::Edit, "")),
      ReadOnly(Hidden(kEditLowMax, K::Edit, "")),
      ReadOnly(Hidden(kEditLowMin, K::Edit, "")),
      ReadOnly(Hidden(kEditDuty, K::Edit, "")),
      ReadOnly(Hidden(kEditTargetPeriod, K::Edit, "")),
      HiddenLabel("圈/分"),
      ReadOnly(Hidden(kEditMotorSpeed, K::Edit, "")),
      ReadOnly(Hidden(kEditMotorMax, K::Edit, "")),
      ReadOnly(Hidden(kEditMotorMin, K::Edit, "")),
      Hidden(kBtnStatistics, K::Button, "开始统计"),
      // PID control.
      Hidden(-1, K::GroupBox, "PID控制"),
      HiddenLabel("权值：0.001"),
      HiddenLabel("P"),
      HiddenLabel("I"),
      HiddenLabel("D"),
      HiddenLabel("目标"),
      Hidden(kBtnQueryPid, K::Button, "查询"),
      Hidden(kEditP, K::Edit, ""),
      Hidden(kEditI, K::Edit, ""),
      Hidden(kEditD, K::Edit, ""),
      Hidden(kEditTargetSpeed, K::Edit, ""),
      Disabled(Hidden(kBtnSetP, K::Button, "设置")),
      Disabled(Hidden(kBtnSetI, K::Button, "设置")),
      Disabled(Hidden(kBtnSetD, K::Button, "设置")),
      Hidden(kBtnSetTargetSpeed, K::Button, "设置"),
      HiddenLabel("占空比"),
      Hidden(kEditDutyCycle, K::Edit, ""),
      Hidden(kBtnSetDutyCycle, K::Button, "设置"),
      HiddenLabel("状态上报"),
      Hidden(kComboMotorReport, K::ComboBox, "", offOn),
      Hidden(kBtnSetMotorReport, K::Button, "设置"),
      HiddenLabel("PWM输出"),
      // A sorted list: "不使能" comes first.
      Hidden(kComboPwmOutput, K::ComboBox, "", {"不使能", "使能"}),
      Hidden(kBtnSetPwmOutput, K::Button, "设置"),
      // Encoder disc.
      Hidden(-1, K::GroupBox, "码盘"),
      HiddenLabel("信号来自"),
      Hidden(kComboSignalSource, K::ComboBox, "", {"真实", "模拟"}),
      Hidden(kBtnSetSignalSource, K::Button, "设置"),
      HiddenLabel("模拟信号"),
      Hidden(kComboSimSignal, K::ComboBox, "", offOn),
      Hidden(kBtnSetSimSignal, K::Button, "设置"),
      HiddenLabel("异常中断"),
      // A sorted list: "禁止" comes first.
      Hidden(kComboAbnormalIrq, K::ComboBox, "", offOn),
      Hidden(kBtnSetAbnormalIrq, K::Button, "设置"),
      Hidden(-1, K::GroupBox, "目标边沿个数"),
      HiddenLabel("上升沿"),
      Hidden(kEditRisingEdges, K::Edit, ""),
      HiddenLabel("下降沿"),
      Hidden(kEditFallingEdges, K::Edit, ""),
      Hidden(kBtnSetTargetEdges, K::Button, "设置"),
      Hidden(kBtnQueryEncoder, K::Button, "一键查询"),
      HiddenLabel("边沿类型"),
      Hidden(kComboEdgeType, K::ComboBox, "", {"下降沿", "上升沿"}),
      Hidden(kBtnCountEdges, K::Button, "查询个数"),
      ReadOnly(Hidden(kEditEdgeCount, K::Edit, "")),
  };
  return t;
}

}  // namespace

// A function-local static is initialized once, even when the first calls come from several threads
// at the same time, so every caller gets a reference to the same template.
const DialogTemplate& LaserParamTemplate() {
  static const DialogTemplate t = Build();
  return t;
}

}  // namespace vesko
