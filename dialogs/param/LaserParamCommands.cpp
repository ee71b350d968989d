#include "dialogs/param/LaserParamCommands.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "protocol/DeviceSettings.h"
#include "protocol/LaserParamIds.h"
#include "protocol/Shared.h"

namespace vesko {

namespace {

using namespace param;

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Set and query commands of each group.
constexpr uint8_t kSetBasic = 0xA1, kQueryBasic = 0xA2, kSetNet = 0xA3, kQueryNet = 0xA4;
constexpr uint8_t kSetMotor = 0xC1, kQueryMotor = 0xC2, kSetScan = 0xC3, kQueryScan = 0xC4;
constexpr uint8_t kSetDisc = 0xC6, kQueryDisc = 0xC7;

// A row of this dialog: every one echoes what it sent.
CommandRow Row(int button, std::string_view handler, const char* startLine, uint8_t cmd, uint8_t sub,
               std::vector<CommandField> fields = {}) {
  return EchoingRow(kParamDlg, button, handler, startLine, cmd, sub, std::move(fields));
}

// A whole decimal integer sent as 4 bytes, two's complement: a value past 32 bits is
// refused rather than cut to its low bits.
CommandField Int32(int control, const char* missing) { return Decimal(control, 4, kInt32Min, kInt32Max, missing); }

std::vector<CommandRow> BuildRows() {
  return {
      // Data transmission.
      Row(kBtnSetProtocol, "OnBnClickedSetProtocol", "\n开始设置协议类型\n", kSetBasic, 1,
          {List(kComboProtocol, 3, "请首先选择“协议类型”!!\n").StoreIn(g_nDataProtocol)}),
      Row(kBtnSetTransferMode, "OnBnClickedSetTransferMode", "\n开始设置传输模式\n", kSetBasic, 2,
          {List(kComboTransferMode, 4, "请首先选择“传输模式”!!\n")}),
      Row(kBtnQueryTransfer, "OnBnClickedQueryTransfer", "\n开始一键查询\n", kQueryBasic, 0),
      // Network. The address is kept as typed, also when it is then refused.
      Row(kBtnSetIp, "OnBnClickedSetIp", "\n开始设置激光传感器IP\n", kSetNet, 1,
          {Ip(kIpDevice, "错误，请首先输入本地IP地址\n").StoreIn(g_DeviceIp).StoredOnRead()}),
      // An empty port would be sent as port 0 and could cut the sensor off the network.
      Row(kBtnSetPort, "OnBnClickedSetPort", "\n开始设置激光传感器端口号\n", kSetNet, 2,
          {Decimal(kEditPort, 4, 1, 65535, "设置失败，请输入端口号\n").StoreIn(g_nDevicePort)}),
      Row(kBtnSetMac, "OnBnClickedSetMac", "\n开始设置激光传感器MAC地址\n", kSetNet, 3,
          {Mac({kEditMac1, kEditMac2, kEditMac3, kEditMac4, kEditMac5, kEditMac6}, "设置失败，输入MAC地址异常\n")}),
      Row(kBtnQueryNetwork, "OnBnClickedQueryNetwork", "\n开始一键查询\n", kQueryNet, 0),

      // Scan parameters. Angles are read exactly as decimal text and sent in hundredths.
      Row(kBtnSetScanRange, "OnBnClickedSetScanRange", "\n开始设置扫描范围\n", kSetScan, 1,
          {Scaled(kEditScanStart, 2, 2, -4500, 22500, "请首先输入“扫描起始”!!\n", "输入的扫描起始数值异常，重新输入!!\n"),
           Scaled(kEditScanEnd, 2, 2, -4500, 22500, "请首先输入“扫描截止”!!\n", "输入的扫描截止数值异常，重新输入!!\n")}),
      Row(kBtnQueryScanRange, "OnBnClickedQueryScanRange", "\n开始读取扫描范围\n", kQueryScan, 1),
      Row(kBtnSetPulseWidth, "OnBnClickedSetPulseWidth", "\n开始设置脉冲宽度\n", kSetScan, 2,
          {List(kComboPulseWidth, 15, "请首先选择“脉冲宽度”!!\n").Offset(1)}),
      Row(kBtnQueryPulseWidth, "OnBnClickedQueryPulseWidth", "\n开始读取脉冲宽度\n", kQueryScan, 2),
      Row(kBtnSetTriggerMode, "OnBnClickedSetTriggerMode", "\n开始设置触发模式\n", kSetScan, 3,
          {List(kComboTriggerMode, 3, "请首先选择“触发模式”!!\n").Offset(1)}),
      Row(kBtnQueryTriggerMode, "OnBnClickedQueryTriggerMode", "\n开始读取触发模式\n", kQueryScan, 3),
      Row(kBtnSetSendEnable, "OnBnClickedSetSendEnable", "\n开始设置发送使能\n", kSetScan, 4,
          {List(kComboSendEnable, 2, "请首先选择“发送使能”!!\n")}),
      Row(kBtnQuerySendEnable, "OnBnClickedQuerySendEnable", "\n开始读取发送使能状态\n", kQueryScan, 4),
      Row(kBtnSetBaseAngle, "OnBnClickedSetBaseAngle", "\n开始设置基础角度\n", kSetScan, 5,
          {Decimal(kEditBaseAngle, 2, 0, 270, "请首先输入“基础角度”!!\n", "输入的基础角度数值异常，重新输入!!\n")}),
      Row(kBtnQueryBaseAngle, "OnBnClickedQueryBaseAngle", "\n开始读取基础角度\n", kQueryScan, 5),
      Row(kBtnSetReceiveEnable, "OnBnClickedSetReceiveEnable", "\n开始设置接收使能\n", kSetScan, 6,
          {List(kComboReceiveEnable, 2, "请首先选择“接收使能”!!\n")}),
      Row(kBtnQueryReceiveEnable, "OnBnClickedQueryReceiveEnable", "\n开始读取接收使能状态\n", kQueryScan, 6),
      Row(kBtnSetReceiveSource, "OnBnClickedSetReceiveSource", "\n开始设置接收信源\n", kSetScan, 7,
          {List(kComboReceiveSource, 2, "请首先选择“接收信源”!!\n")}),
      Row(kBtnQueryReceiveSource, "OnBnClickedQueryReceiveSource", "\n开始读取接收信源\n", kQueryScan, 7),
      Row(kBtnQueryAllScan, "OnBnClickedQueryAll", "\n开始一键查询\n", kQueryScan, 0),

      // Motor. Coefficients and speeds are whole 32-bit numbers; one that does not fit is
      // refused, not sent as its low bits.
      Row(kBtnQueryPid, "OnBnClickedQueryPid", "\n开始读取PID系数\n", kQueryMotor, 1),
      Row(kBtnSetP, "OnBnClickedSetP", "\n开始设置比例系数\n", kSetMotor, 1, {Int32(kEditP, "请首先输入“比例系数”!!\n")}),
      Row(kBtnSetI, "OnBnClickedSetI", "\n开始设置积分系数\n", kSetMotor, 2, {Int32(kEditI, "请首先输入“积分系数”!!\n")}),
      Row(kBtnSetD, "OnBnClickedSetD", "\n开始设置微分系数\n", kSetMotor, 3, {Int32(kEditD, "请首先输入“微分系数”!!\n")}),
      // The confirmation carries no speed: the speed sent is kept for it. A speed whose
      // frame did not go out is not kept, or the confirmation of the speed before it
      // would show its period.
      Row(kBtnSetTargetSpeed, "OnBnClickedSetTargetSpeed", "\n开始设置目标转速\n", kSetMotor, 4,
          {Int32(kEditTargetSpeed, "请首先输入“目标转速”!!\n").StoreIn(SentTargetSpeedValue()).StoredWhenSent()}),
      // Percent read exactly as decimal text, sent in thousandths, 0 to 70 inclusive.
      Row(kBtnSetDutyCycle, "OnBnClickedSetDutyCycle", "\n开始设置占空比\n", kSetMotor, 5,
          {Scaled(kEditDutyCycle, 4, 3, 0, 70000, "请首先输入“占空比”!!\n", "输入的占空比数值异常，重新输入!!\n")}),
      Row(kBtnSetMotorReport, "OnBnClickedSetMotorReport", "\n开始设置电机实时上报状态\n", kSetMotor, 6,
          {List(kComboMotorReport, 2, "请首先选择“电机实时上报状态”!!\n")}),
      Row(kBtnSetPwmOutput, "OnBnClickedSetPwmOutput", "\n开始设置PWM输出使能状态\n", kSetMotor, 7,
          {List(kComboPwmOutput, 2, "请首先选择“PWM输出使能状态”!!\n")}),

      // Encoder disc. Edge counts are 16 bits; a count that does not fit is refused.
      Row(kBtnSetSignalSource, "OnBnClickedSetEncoderType", "\n开始设置码盘类型\n", kSetDisc, 1,
          {List(kComboSignalSource, 2, "请首先选择“码盘类型”!!\n")}),
      Row(kBtnSetSimSignal, "OnBnClickedSetSimEncoderEnable", "\n开始设置模拟码盘使能状态\n", kSetDisc, 2,
          {List(kComboSimSignal, 2, "请首先选择“使能状态”!!\n")}),
      Row(kBtnSetAbnormalIrq, "OnBnClickedSetCountAbnormalIrq", "\n开始设置个数异常中断使能状态\n", kSetDisc, 3,
          {List(kComboAbnormalIrq, 2, "请首先选择“使能状态”!!\n")}),
      Row(kBtnSetTargetEdges, "OnBnClickedSetTargetEdges", "\n开始设置目标边沿个数\n", kSetDisc, 4,
          {Decimal(kEditFallingEdges, 2, 0, 65535, "请首先输入“目标个数--下降沿”!!\n"),
           Decimal(kEditRisingEdges, 2, 0, 65535, "请首先输入“目标个数--上升沿”!!\n")}),
      Row(kBtnQueryEncoder, "OnBnClickedQueryEncoder", "\n开始发送码盘参数一键查询\n", kQueryDisc, 1),
      Row(kBtnCountEdges, "OnBnClickedCountEdges", "\n开始发送码盘边沿计数检测帧\n", kQueryDisc, 2,
          {List(kComboEdgeType, 2, "请首先选择“边沿类型”!!\n")}),
  };
}

}  // namespace

std::span<const CommandRow> LaserParamCommandRows() {
  static const std::vector<CommandRow> rows = BuildRows();
  return rows;
}

}  // namespace vesko
