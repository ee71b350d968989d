/*
 * Builds the main window's dialog template as a list of control entries, in the order the window
 * creates them. Visible controls are made with `Shown` and get their own rectangle. Hidden
 * controls are made with `Parked`: they all get the same place, a size chosen by their kind, and
 * their own enabled flag. `ReadOnly`, `Disabled` and `GroupStart` each take a control by value and
 * return it with one flag set, so they can wrap `Shown` or `Parked` and each other.
 * `MainDialogTemplate` builds the template on its first call and returns that same object on every
 * call after.
 */
#include "console/MainDialogTemplate.h"

#include <string>
#include <utility>
#include <vector>

namespace vesko {
namespace {

using K = ControlKind;
using Entries = std::vector<std::string>;

// A control the operator sees.
ControlTemplate Shown(int id, K kind, std::string caption, DluRect rect, Entries entries = {}) {
  // Only forwards to `MakeControl`; the caption and the item list are moved in, and the item list
  // is empty unless a combo box passes its entries.
  return MakeControl(id, kind, std::move(caption), rect, std::move(entries));
}

// The size a parked control gets, room for its caption; only its place is fixed by the
// window's layout.
DluRect ParkedRect(K kind) {
  // Only the size depends on the kind; the place is always `kHiddenParkX`, `kHiddenParkY`. For
  // example, a parked `Edit` gets width 40 and height 14. Kinds with no case of their own, such as
  // `Static`, fall to the default of 40 by 10.
  switch (kind) {
    case K::Button: return {kHiddenParkX, kHiddenParkY, 64, 14};
    case K::Edit: return {kHiddenParkX, kHiddenParkY, 40, 14};
    case K::ComboBox: return {kHiddenParkX, kHiddenParkY, 48, 60};
    case K::GroupBox: return {kHiddenParkX, kHiddenParkY, 100, 40};
    // Check boxes and radios fall through to one shared size of 64 by 10.
    case K::CheckBox:
    case K::Radio: return {kHiddenParkX, kHiddenParkY, 64, 10};
    default: return {kHiddenParkX, kHiddenParkY, 40, 10};
  }
}

// A control created hidden at the parking place.
ControlTemplate Parked(int id, K kind, std::string caption, bool enabled, Entries entries = {}) {
  // The control is built through `Shown` first and then both flags are overwritten, so whatever
  // `MakeControl` set for `visible` and `enabled` never reaches a parked control.
  ControlTemplate c = Shown(id, kind, std::move(caption), ParkedRect(kind), std::move(entries));
  c.visible = false;
  c.enabled = enabled;
  return c;
}

// These helpers take a copy and return it changed, which is what lets them nest, as in
// `Disabled(ReadOnly(Shown(1158, ...)))` for the read-only, disabled edit 1158.
ControlTemplate ReadOnly(ControlTemplate c) {
  c.readOnly = true;
  return c;
}
ControlTemplate Disabled(ControlTemplate c) {
  c.enabled = false;
  return c;
}
// Marks the first control of a group; the controls after it, up to the next control that starts a
// group, form that group. This is why the radio rows below must stay next to each other in the
// list.
ControlTemplate GroupStart(ControlTemplate c) {
  c.startsGroup = true;
  return c;
}

// Hidden labels in front of hidden inputs: hidden and disabled.
ControlTemplate Label(std::string caption) { return Parked(-1, K::Static, std::move(caption), false); }

// These name the `enabled` argument of `Parked`, so each hidden row shows plainly whether it is
// created enabled.
constexpr bool kOn = true;
constexpr bool kOff = false;

// Fills one template by value. `MainDialogTemplate` is its only caller, so it runs once.
DialogTemplate Build() {
  DialogTemplate t;
  t.id = 102;
  t.caption = "北京澜拓维科技有限公司";
  t.width = 789;
  t.height = 423;

  // One item list can feed several combo boxes: `baudRates` is used only by 1085, while `offOn`
  // feeds 1382, 1350 and 1352.
  const Entries baudRates = {"9600", "19200", "38400", "57600", "115200", "230400", "1382400"};
  const Entries offOn = {"禁止", "使能"};
  Entries comPorts;
  // Fills `comPorts` with "COM1" to "COM15", 15 entries in all. Only the hidden combo box 1447
  // receives them; the visible serial-port combo box 1083 is given no items here.
  for (int i = 1; i <= 15; ++i) comPorts.push_back("COM" + std::to_string(i));

  // The order of this list is the order of creation, and group membership follows it. A control
  // added inside a radio block, for example between 1092 and 1093, would join that block's group.
  // Every entry with id -1 shares that one id.
  t.controls = {
      // Link type.
      Shown(-1, K::GroupBox, "激光传感器连接方式", {13, 5, 248, 35}),
      Shown(-1, K::Static, "连接方式：", {18, 21, 42, 11}),
      Shown(1172, K::ComboBox, "", {72, 20, 41, 65}, {"网络", "串口", "无线"}),
      Shown(-1, K::Static, "注：网络和串口连接不能同时使用", {127, 20, 123, 12}),
      // Network link.
      Shown(-1, K::GroupBox, "网络连接", {13, 44, 248, 35}),
      Shown(-1, K::Static, "IP:", {18, 61, 13, 8}),
      Shown(1415, K::IpAddress, "", {35, 59, 80, 13}),
      Shown(-1, K::Static, "端口号：", {120, 61, 34, 8}),
      Shown(1417, K::Edit, "", {154, 59, 40, 14}),
      Shown(1173, K::Button, "连接", {196, 56, 27, 18}),
      Shown(1174, K::Button, "断开", {230, 56, 27, 18}),
      // Serial link.
      Shown(-1, K::GroupBox, "串口连接", {13, 82, 247, 53}),
      Shown(-1, K::Static, "串口号：", {18, 98, 35, 10}),
      Shown(1083, K::ComboBox, "", {58, 96, 91, 83}),
      Shown(-1, K::Static, "波特率：", {18, 116, 35, 10}),
      Shown(1085, K::ComboBox, "", {58, 115, 91, 115}, baudRates),
      Shown(1001, K::Button, "打开", {162, 103, 35, 16}),
      Shown(1002, K::Button, "关闭", {208, 103, 35, 16}),
      // The sensor's network parameters.
      Shown(-1, K::GroupBox, "网络参数", {13, 139, 247, 53}),
      Shown(-1, K::Static, "IP地址：", {18, 154, 35, 10}),
      Shown(1393, K::IpAddress, "", {58, 150, 91, 16}),
      Shown(1401, K::Button, "设置", {160, 149, 35, 15}),
      Shown(1402, K::Button, "一键查询", {204, 160, 49, 18}),
      Shown(-1, K::Static, "端口号：", {18, 174, 35, 10}),
      Shown(1413, K::Edit, "", {58, 171, 91, 15}),
      Shown(1414, K::Button, "设置", {160, 172, 35, 15}),
      // Software.
      Shown(-1, K::GroupBox, "软件信息", {13, 195, 247, 36}),
      Shown(1160, K::Button, "软件版本", {58, 206, 69, 19}),
      Shown(1259, K::Button, "软件升级", {138, 206, 69, 19}),
      // Basic scan settings.
      Shown(-1, K::GroupBox, "基础参数", {267, 5, 175, 187}),
      Shown(-1, K::Static, "传输协议：", {273, 18, 40, 12}),
      Shown(1376, K::ComboBox, "", {321, 17, 55, 69}, {"Norvane", "SICK-BIN", "SICK-ASCII"}),
      Shown(1405, K::Button, "设置", {385, 15, 49, 15}),
      Shown(-1, K::Static, "传输模式：", {273, 35, 40, 12}),
      Shown(1377, K::ComboBox, "", {321, 35, 55, 77}, {"主动传输", "被动传输"}),
      Shown(1379, K::Button, "设置", {385, 33, 49, 15}),
      Shown(-1, K::Static, "间隔(ms)：", {273, 53, 40, 12}),
      Shown(1380, K::Edit, "", {321, 55, 55, 12}),
      Shown(1381, K::Button, "设置", {385, 51, 49, 15}),
      Shown(-1, K::Static, "时间戳：", {273, 73, 40, 12}),
      Shown(1382, K::ComboBox, "", {321, 73, 55, 79}, offOn),
      Shown(1384, K::Button, "设置", {385, 70, 49, 15}),
      Shown(-1, K::GroupBox, "扫描范围", {267, 91, 175, 51}),
      Shown(-1, K::Static, "起始角度：", {273, 105, 40, 12}),
      Shown(1385, K::Edit, "", {321, 104, 55, 14}),
      Shown(-1, K::Static, "结束角度：", {273, 124, 40, 12}),
      Shown(1386, K::Edit, "", {321, 124, 55, 12}),
      Shown(1387, K::Button, "设置", {385, 112, 49, 15}),
      Shown(-1, K::Static, "上报通道：", {273, 148, 40, 12}),
      Shown(1481, K::ComboBox, "", {321, 147, 55, 54}, {"网络传输", "串口传输", "CAN 传输"}),
      Shown(1482, K::Button, "设置", {385, 146, 49, 15}),
      Shown(1403, K::Button, "一键查询", {294, 168, 53, 20}),
      Shown(1470, K::Button, "时间信息", {365, 168, 53, 20}),
      // Scan-data request.
      Shown(-1, K::GroupBox, "主动要数", {267, 195, 175, 36}),
      Shown(1475, K::ComboBox, "", {283, 210, 66, 50}, {"澜拓维协议", "SICK-BIN协议", "SICK-ASCII协议"}),
      Shown(1474, K::Button, "主动要数", {364, 206, 69, 19}),
      // Log pane and chart.
      [] {
        // No helper sets `multiLine`, so an immediately called lambda sets it on the read-only
        // rich edit 1005 without leaving the initializer list.
        ControlTemplate c = ReadOnly(Shown(1005, K::RichEdit, "", {447, 8, 335, 217}));
        c.multiLine = true;
        return c;
      }(),
      Shown(1082, K::Custom, "", {13, 236, 653, 175}),
      // Display options. The four view radios 1092, 1093, 1253 and 1144 are one group,
      // so the two hidden ones follow the visible two directly.
      Shown(-1, K::GroupBox, "波形显示设置", {675, 232, 103, 108}),
      Shown(-1, K::Static, "当前：", {685, 257, 25, 8}),
      Disabled(ReadOnly(Shown(1158, K::Edit, "", {719, 253, 40, 13}))),
      Shown(-1, K::Static, "最新：", {685, 271, 25, 8}),
      Disabled(ReadOnly(Shown(1159, K::Edit, "", {719, 268, 40, 14}))),
      Shown(1147, K::CheckBox, "单次清空", {704, 290, 48, 10}),
      Shown(1473, K::CheckBox, "扫描数据", {704, 305, 48, 10}),
      GroupStart(Shown(1092, K::Radio, "xy坐标", {686, 321, 40, 10})),
      Shown(1093, K::Radio, "极坐标", {732, 321, 40, 10}),
      Parked(1253, K::Radio, "3D效果", kOff),
      Parked(1144, K::Radio, "轮廓", kOff),
      Shown(1041, K::Button, "清列表框", {675, 351, 48, 19}),
      Shown(1003, K::Button, "清空", {734, 350, 48, 19}),
      Shown(1004, K::Button, "退出", {700, 391, 60, 19}),

      // Hidden controls.
      Parked(1090, K::CheckBox, "显示Y", kOff),
      Parked(1094, K::Button, "开始采集波形", kOn),
      Parked(1095, K::Button, "停止采集波形", kOff),
      Parked(1096, K::Button, "选择目标文件", kOff),
      Parked(-1, K::GroupBox, "显示结果切换", kOn),
      GroupStart(Parked(1115, K::Radio, "接收一", kOn)),
      Parked(1116, K::Radio, "接收二", kOn),
      Parked(1117, K::Radio, "总距离", kOff),
      Label("实际距离："),
      Parked(1118, K::Edit, "", kOff),
      Parked(1119, K::Button, "开始存储", kOff),
      Parked(1120, K::Button, "停止存储", kOff),
      Label("excel索引："),
      ReadOnly(Parked(1121, K::Edit, "", kOff)),
      Parked(1124, K::Button, "另存并清空", kOff),
      Parked(1134, K::CheckBox, "极速", kOff),
      Parked(1148, K::Button, "单包↓", kOff),
      Parked(1149, K::Button, "单包↑", kOff),
      GroupStart(Parked(1150, K::Radio, "自动", kOff)),
      Parked(1151, K::Radio, "手动", kOff),
      Parked(1152, K::Button, "文件↑", kOff),
      Parked(1153, K::Button, "文件↓", kOff),
      Parked(1154, K::Button, "开始", kOff),
      Parked(1155, K::Button, "停止", kOff),
      Label("包超时："),
      Parked(1156, K::Edit, "", kOff),
      Label("文件超时："),
      Parked(1157, K::Edit, "", kOff),
      Parked(1142, K::Button, "参数配置和查询", kOff),
      Label("目标电压："),
      Parked(1206, K::Edit, "", kOff),
      Parked(1207, K::Button, "设置", kOn),
      Label("APD-V:"),
      ReadOnly(Parked(1208, K::Edit, "", kOn)),
      Label("PLD-V:"),
      ReadOnly(Parked(1209, K::Edit, "", kOff)),
      Label("片内温度："),
      ReadOnly(Parked(1210, K::Edit, "", kOff)),
      Parked(1211, K::CheckBox, "详细信息", kOn),
      Parked(1262, K::CheckBox, "调试端口", kOff),
      Parked(1263, K::CheckBox, "数据端口", kOff),
      Parked(1272, K::Button, "误差标定", kOff),
      Parked(1284, K::Button, "零值测试", kOff),
      Parked(1286, K::Button, "软件版本", kOff),
      Parked(1287, K::Button, "查询参数", kOff),
      Label("APD温度："),
      ReadOnly(Parked(1288, K::Edit, "", kOff)),
      GroupStart(Parked(1300, K::Radio, "脉宽特性测试", kOn)),
      Parked(1301, K::Radio, "温度特性测试", kOn),
      Parked(1305, K::Button, "出厂测试", kOff),
      Parked(1323, K::Button, "时耗测试", kOff),
      Label("温度采集周期："),
      Parked(1340, K::Edit, "", kOn),
      Label("主动上报："),
      Parked(1350, K::ComboBox, "", kOff, offOn),
      Parked(1351, K::Button, "设置", kOff),
      Label("自动调节："),
      Parked(1352, K::ComboBox, "", kOff, offOn),
      Parked(1353, K::Button, "设置", kOff),
      Label("MAX:"),
      ReadOnly(Parked(1354, K::Edit, "", kOff)),
      Label("MIN:"),
      ReadOnly(Parked(1355, K::Edit, "", kOff)),
      Label("MAX:"),
      ReadOnly(Parked(1356, K::Edit, "", kOff)),
      Label("MIN:"),
      ReadOnly(Parked(1357, K::Edit, "", kOff)),
      Label("连接监控："),
      Parked(1175, K::Button, "开始", kOff),
      Parked(1177, K::Button, "停止", kOff),
      Label("上报时间："),
      Parked(1364, K::Edit, "", kOff),
      Parked(1378, K::Button, "设置", kOff),
      Parked(1388, K::Button, "查询", kOff),
      Label("MAC地址"),
      Parked(1394, K::Edit, "", kOff),
      Parked(1395, K::Edit, "", kOff),
      Parked(1396, K::Edit, "", kOff),
      Parked(1397, K::Edit, "", kOff),
      Parked(1398, K::Edit, "", kOff),
      Parked(1399, K::Edit, "", kOff),
      Parked(1400, K::Button, "设置", kOff),
      Parked(1404, K::Button, "索要数据", kOff),
      Parked(1416, K::Button, "配置", kOn),
      Parked(1418, K::Button, "配置", kOff),
      Parked(-1, K::GroupBox, "区域检测", kOff),
      Parked(1419, K::Button, "操作", kOff),
      Parked(-1, K::GroupBox, "功能模式", kOff),
      Label("功能模式："),
      Parked(1431, K::ComboBox, "", kOff, {"导航", "区域检测"}),
      Parked(1432, K::Button, "设置", kOff),
      Parked(1433, K::Button, "查询", kOff),
      Label("串口号："),
      Parked(1447, K::ComboBox, "", kOff, comPorts),
      Label("调试串口："),
      Parked(1448, K::ComboBox, "", kOff,
             {"9600", "14400", "19200", "38400", "56000", "57600", "115200", "230400"}),
      Parked(1440, K::Button, "设置", kOff),
      Parked(1449, K::Button, "查询", kOff),
      Parked(1450, K::Edit, "", kOff),
      Parked(-1, K::GroupBox, "区域检测数据上传", kOff),
      Label("协议接口："),
      Parked(1451, K::ComboBox, "", kOff, {"不上传", "串口", "网口", "CAN"}),
      Parked(1452, K::Button, "设置", kOff),
      Parked(1453, K::Button, "查询", kOff),
      Parked(-1, K::GroupBox, "上传方式以及串口配置", kOff),
      Label("上传方式："),
      Parked(1454, K::ComboBox, "", kOff, {"网络", "串口", "CAN"}),
      Parked(1455, K::Button, "设置", kOff),
      Parked(1456, K::Button, "查询", kOff),
      Parked(1457, K::Button, "设置", kOn),
      Parked(1458, K::Button, "查询", kOff),
      Parked(-1, K::Static, "串口上传波特率：", kOn),
      Parked(1459, K::Edit, "", kOff),
      Label("波特率："),
      Parked(1460, K::ComboBox, "", kOff, {"125KB", "250KB", "500KB", "1000KB"}),
      Parked(1461, K::Button, "设置", kOff),
      Label("发送ID："),
      Parked(1462, K::Edit, "", kOff),
      Parked(1463, K::Button, "设置", kOff),
      Label("接收ID："),
      Parked(1464, K::Edit, "", kOff),
      Parked(1465, K::Button, "设置", kOff),
      Parked(1466, K::Button, "一键查询", kOff),
      Label("数据串口："),
      Parked(1467, K::Edit, "", kOff),
      Parked(1468, K::Button, "设置", kOff),
      Parked(1469, K::Button, "查询", kOff),
      Label("配置协议："),
      Parked(1471, K::ComboBox, "", kOff, {"澜拓维&SICK", "澜拓维", "SICK"}),
      Parked(1472, K::Button, "设置", kOff),
      Parked(1476, K::Button, "K42配置信息", kOff),
      // Labels and units of the hidden groups.
      Label("连接方式："),
      Label("℃"),
      Label("V"),
      Label("s"),
  };
  // The template is returned by value; the only copy that lives on is the static one in
  // `MainDialogTemplate`.
  return t;
}

}  // namespace

// Gives every caller the same object, which stays valid until the program ends. Callers that
// compare or hold this reference rely on that.
const DialogTemplate& MainDialogTemplate() {
  // As a function-local static, it is built on the first call only, and the language makes that
  // first build safe even when several threads call at once.
  static const DialogTemplate t = Build();
  return t;
}

}  // namespace vesko
