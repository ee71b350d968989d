// The parameter dialog's command rows: one table of {button, inputs, send result} ->
// {frame bytes, lines in the dialog's pane, stored values}, covering every row and every
// input check.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dialogs/param/LaserParamCommands.h"
#include "dialogs/param/LaserParamTemplate.h"
#include "link/Commands.h"
#include "protocol/DeviceSettings.h"
#include "protocol/FrameCodec.h"
#include "protocol/LaserParamIds.h"
#include "protocol/Shared.h"
#include "tests/core/CommandCaseKit.h"
#include "tests/core/ReplyTestKit.h"

namespace vesko {
namespace {

using namespace param;

using test::Case;

// The pane line expected when a case's send result is kSendNotOpen: a fixed prefix followed by
// GetSendResultText's text. Those cases still list a frame, so the frame is built and handed over;
// only the echo line changes to this one.
const std::string kFailLine = std::string("发送失败\n:") + GetSendResultText(kSendNotOpen);
// The target speed the console sent before each case.
constexpr int32_t kSpeedSentBefore = 1200;

// Each Case reads as: name, button ID, inputs (combo selections by index, edit texts, address
// values), the send result handed back for the frame, the expected frame in hex, the expected pane
// lines and the expected stored values. An empty hex string goes with every refused input, whose
// second pane line is an error text instead of the echoed bytes. Many cases share a button: 36
// distinct buttons appear, one per command row.
const std::vector<Case>& Cases() {
  // Built once on first call as a function-local static and shared by both tests that read it.
  // Each expected frame is the head AA 88 88 AA, a command byte, a sub byte, three zero bytes, a
  // length byte, the payload, a check byte and the tail 88 AA AA 88. The length byte counts the
  // whole frame: 0F for 15 bytes with no payload, 10 with one byte, 13 with four. In every row the
  // check byte is the XOR of the bytes from the command byte through the payload. For example,
  // A1^01^00^00^00^10^02 = B2 for the SICK-ASCII protocol row.
  static const std::vector<Case> cases = {
      {"protocol: nothing chosen", 1233, {}, 0, "", {"\n开始设置协议类型\n", "请首先选择“协议类型”!!\n"}, {}},
      {"protocol: SICK-ASCII", 1233, {.selections = {{kComboProtocol, 2}}}, 0, "AA 88 88 AA A1 01 00 00 00 10 02 B2 88 AA AA 88", {"\n开始设置协议类型\n", "发送数据:aa 88 88 aa a1 01 00 00 00 10 02 b2 88 aa aa 88 \n"}, {{&g_nDataProtocol, 2}}},
      {"protocol: stored although the send fails", 1233, {.selections = {{kComboProtocol, 1}}}, kSendNotOpen, "AA 88 88 AA A1 01 00 00 00 10 01 B1 88 AA AA 88", {"\n开始设置协议类型\n", kFailLine}, {{&g_nDataProtocol, 1}}},
      {"transfer mode: nothing chosen", 1234, {}, 0, "", {"\n开始设置传输模式\n", "请首先选择“传输模式”!!\n"}, {}},
      {"transfer mode: focus test", 1234, {.selections = {{kComboTransferMode, 3}}}, 0, "AA 88 88 AA A1 02 00 00 00 10 03 B0 88 AA AA 88", {"\n开始设置传输模式\n", "发送数据:aa 88 88 aa a1 02 00 00 00 10 03 b0 88 aa aa 88 \n"}, {}},
      {"transfer query", 1236, {}, 0, "AA 88 88 AA A2 00 00 00 00 0F AD 88 AA AA 88", {"\n开始一键查询\n", "发送数据:aa 88 88 aa a2 00 00 00 00 0f ad 88 aa aa 88 \n"}, {}},
      {"address 0.0.0.0 is kept and refused", 1240, {.addresses = {{kIpDevice, 0x00000000}}}, 0, "", {"\n开始设置激光传感器IP\n", "错误，请首先输入本地IP地址\n"}, {{&g_DeviceIp, 0}}},
      {"address", 1240, {.addresses = {{kIpDevice, 0xC0A80114}}}, 0, "AA 88 88 AA A3 01 00 00 00 13 C0 A8 01 14 CC 88 AA AA 88", {"\n开始设置激光传感器IP\n", "发送数据:aa 88 88 aa a3 01 00 00 00 13 c0 a8 01 14 cc 88 aa aa 88 \n"}, {{&g_DeviceIp, 3232235796}}},
      {"port 4001", 1247, {.texts = {{kEditPort, "4001"}}}, 0, "AA 88 88 AA A3 02 00 00 00 13 00 00 0F A1 1C 88 AA AA 88", {"\n开始设置激光传感器端口号\n", "发送数据:aa 88 88 aa a3 02 00 00 00 13 00 00 0f a1 1c 88 aa aa 88 \n"}, {{&g_nDevicePort, 4001}}},
      {"port refused: ''", 1247, {.texts = {{kEditPort, ""}}}, 0, "", {"\n开始设置激光传感器端口号\n", "设置失败，请输入端口号\n"}, {}},
      {"port refused: '0'", 1247, {.texts = {{kEditPort, "0"}}}, 0, "", {"\n开始设置激光传感器端口号\n", "设置失败，请输入端口号\n"}, {}},
      {"port refused: '65536'", 1247, {.texts = {{kEditPort, "65536"}}}, 0, "", {"\n开始设置激光传感器端口号\n", "设置失败，请输入端口号\n"}, {}},
      {"port refused: '40x1'", 1247, {.texts = {{kEditPort, "40x1"}}}, 0, "", {"\n开始设置激光传感器端口号\n", "设置失败，请输入端口号\n"}, {}},
      {"port refused: 'nan'", 1247, {.texts = {{kEditPort, "nan"}}}, 0, "", {"\n开始设置激光传感器端口号\n", "设置失败，请输入端口号\n"}, {}},
      {"port refused: '-1'", 1247, {.texts = {{kEditPort, "-1"}}}, 0, "", {"\n开始设置激光传感器端口号\n", "设置失败，请输入端口号\n"}, {}},
      {"MAC in mixed case", 1248, {.texts = {{kEditMac1, "1A"}, {kEditMac2, "2b"}, {kEditMac3, "3"}, {kEditMac4, "4D"}, {kEditMac5, "5E"}, {kEditMac6, "6F"}}}, 0, "AA 88 88 AA A3 03 00 00 00 15 1A 2B 03 4D 5E 6F FB 88 AA AA 88", {"\n开始设置激光传感器MAC地址\n", "发送数据:aa 88 88 aa a3 03 00 00 00 15 1a 2b 03 4d 5e 6f fb 88 aa aa 88 \n"}, {}},
      {"MAC refused: empty fourth byte", 1248, {.texts = {{kEditMac1, "1A"}, {kEditMac2, "2b"}, {kEditMac3, "3"}, {kEditMac4, ""}, {kEditMac5, "5E"}, {kEditMac6, "6F"}}}, 0, "", {"\n开始设置激光传感器MAC地址\n", "设置失败，输入MAC地址异常\n"}, {}},
      {"MAC refused: not hexadecimal", 1248, {.texts = {{kEditMac1, "1A"}, {kEditMac2, "G1"}, {kEditMac3, "3"}, {kEditMac4, "4D"}, {kEditMac5, "5E"}, {kEditMac6, "6F"}}}, 0, "", {"\n开始设置激光传感器MAC地址\n", "设置失败，输入MAC地址异常\n"}, {}},
      {"MAC refused: three digits", 1248, {.texts = {{kEditMac1, "1A"}, {kEditMac2, "2b"}, {kEditMac3, "3"}, {kEditMac4, "4D"}, {kEditMac5, "5E"}, {kEditMac6, "123"}}}, 0, "", {"\n开始设置激光传感器MAC地址\n", "设置失败，输入MAC地址异常\n"}, {}},
      {"MAC refused: a prefix", 1248, {.texts = {{kEditMac1, "0x1A"}, {kEditMac2, "2b"}, {kEditMac3, "3"}, {kEditMac4, "4D"}, {kEditMac5, "5E"}, {kEditMac6, "6F"}}}, 0, "", {"\n开始设置激光传感器MAC地址\n", "设置失败，输入MAC地址异常\n"}, {}},
      {"network query", 1249, {}, 0, "AA 88 88 AA A4 00 00 00 00 0F AB 88 AA AA 88", {"\n开始一键查询\n", "发送数据:aa 88 88 aa a4 00 00 00 00 0f ab 88 aa aa 88 \n"}, {}},
      {"scan range at both bounds", 1216, {.texts = {{kEditScanStart, "-45"}, {kEditScanEnd, "225"}}}, 0, "AA 88 88 AA C3 01 00 00 00 13 EE 6C 57 E4 E0 88 AA AA 88", {"\n开始设置扫描范围\n", "发送数据:aa 88 88 aa c3 01 00 00 00 13 ee 6c 57 e4 e0 88 aa aa 88 \n"}, {}},
      {"scan range truncated, start above end sent as it is", 1216, {.texts = {{kEditScanStart, "12.345"}, {kEditScanEnd, "-0.019"}}}, 0, "AA 88 88 AA C3 01 00 00 00 13 04 D2 FF FF 07 88 AA AA 88", {"\n开始设置扫描范围\n", "发送数据:aa 88 88 aa c3 01 00 00 00 13 04 d2 ff ff 07 88 aa aa 88 \n"}, {}},
      {"scan end 270", 1216, {.texts = {{kEditScanStart, "0"}, {kEditScanEnd, "270"}}}, 0, "", {"\n开始设置扫描范围\n", "输入的扫描截止数值异常，重新输入!!\n"}, {}},
      {"scan start refused: '225.5'", 1216, {.texts = {{kEditScanStart, "225.5"}, {kEditScanEnd, "10"}}}, 0, "", {"\n开始设置扫描范围\n", "输入的扫描起始数值异常，重新输入!!\n"}, {}},
      {"scan start refused: '-45.01'", 1216, {.texts = {{kEditScanStart, "-45.01"}, {kEditScanEnd, "10"}}}, 0, "", {"\n开始设置扫描范围\n", "输入的扫描起始数值异常，重新输入!!\n"}, {}},
      {"scan start refused: 'abc'", 1216, {.texts = {{kEditScanStart, "abc"}, {kEditScanEnd, "10"}}}, 0, "", {"\n开始设置扫描范围\n", "输入的扫描起始数值异常，重新输入!!\n"}, {}},
      {"scan start refused: 'nan'", 1216, {.texts = {{kEditScanStart, "nan"}, {kEditScanEnd, "10"}}}, 0, "", {"\n开始设置扫描范围\n", "输入的扫描起始数值异常，重新输入!!\n"}, {}},
      {"scan start refused: 'inf'", 1216, {.texts = {{kEditScanStart, "inf"}, {kEditScanEnd, "10"}}}, 0, "", {"\n开始设置扫描范围\n", "输入的扫描起始数值异常，重新输入!!\n"}, {}},
      {"scan start refused: '10junk'", 1216, {.texts = {{kEditScanStart, "10junk"}, {kEditScanEnd, "10"}}}, 0, "", {"\n开始设置扫描范围\n", "输入的扫描起始数值异常，重新输入!!\n"}, {}},
      {"scan start refused: '1e2'", 1216, {.texts = {{kEditScanStart, "1e2"}, {kEditScanEnd, "10"}}}, 0, "", {"\n开始设置扫描范围\n", "输入的扫描起始数值异常，重新输入!!\n"}, {}},
      {"scan start empty", 1216, {.texts = {{kEditScanEnd, "10"}}}, 0, "", {"\n开始设置扫描范围\n", "请首先输入“扫描起始”!!\n"}, {}},
      {"scan end empty", 1216, {.texts = {{kEditScanStart, "10"}}}, 0, "", {"\n开始设置扫描范围\n", "请首先输入“扫描截止”!!\n"}, {}},
      {"scan query 1", 1217, {}, 0, "AA 88 88 AA C4 01 00 00 00 0F CA 88 AA AA 88", {"\n开始读取扫描范围\n", "发送数据:aa 88 88 aa c4 01 00 00 00 0f ca 88 aa aa 88 \n"}, {}},
      {"scan query 2", 1220, {}, 0, "AA 88 88 AA C4 02 00 00 00 0F C9 88 AA AA 88", {"\n开始读取脉冲宽度\n", "发送数据:aa 88 88 aa c4 02 00 00 00 0f c9 88 aa aa 88 \n"}, {}},
      {"scan query 3", 1223, {}, 0, "AA 88 88 AA C4 03 00 00 00 0F C8 88 AA AA 88", {"\n开始读取触发模式\n", "发送数据:aa 88 88 aa c4 03 00 00 00 0f c8 88 aa aa 88 \n"}, {}},
      {"scan query 4", 1226, {}, 0, "AA 88 88 AA C4 04 00 00 00 0F CF 88 AA AA 88", {"\n开始读取发送使能状态\n", "发送数据:aa 88 88 aa c4 04 00 00 00 0f cf 88 aa aa 88 \n"}, {}},
      {"scan query 5", 1229, {}, 0, "AA 88 88 AA C4 05 00 00 00 0F CE 88 AA AA 88", {"\n开始读取基础角度\n", "发送数据:aa 88 88 aa c4 05 00 00 00 0f ce 88 aa aa 88 \n"}, {}},
      {"scan query 6", 1283, {}, 0, "AA 88 88 AA C4 06 00 00 00 0F CD 88 AA AA 88", {"\n开始读取接收使能状态\n", "发送数据:aa 88 88 aa c4 06 00 00 00 0f cd 88 aa aa 88 \n"}, {}},
      {"scan query 7", 1252, {}, 0, "AA 88 88 AA C4 07 00 00 00 0F CC 88 AA AA 88", {"\n开始读取接收信源\n", "发送数据:aa 88 88 aa c4 07 00 00 00 0f cc 88 aa aa 88 \n"}, {}},
      {"scan query 0", 1237, {}, 0, "AA 88 88 AA C4 00 00 00 00 0F CB 88 AA AA 88", {"\n开始一键查询\n", "发送数据:aa 88 88 aa c4 00 00 00 00 0f cb 88 aa aa 88 \n"}, {}},
      {"pulse width 1: nothing chosen", 1219, {}, 0, "", {"\n开始设置脉冲宽度\n", "请首先选择“脉冲宽度”!!\n"}, {}},
      {"pulse width 1", 1219, {.selections = {{kComboPulseWidth, 0}}}, 0, "AA 88 88 AA C3 02 00 00 00 10 01 D0 88 AA AA 88", {"\n开始设置脉冲宽度\n", "发送数据:aa 88 88 aa c3 02 00 00 00 10 01 d0 88 aa aa 88 \n"}, {}},
      {"pulse width 15", 1219, {.selections = {{kComboPulseWidth, 14}}}, 0, "AA 88 88 AA C3 02 00 00 00 10 0F DE 88 AA AA 88", {"\n开始设置脉冲宽度\n", "发送数据:aa 88 88 aa c3 02 00 00 00 10 0f de 88 aa aa 88 \n"}, {}},
      {"trigger on both edges: nothing chosen", 1222, {}, 0, "", {"\n开始设置触发模式\n", "请首先选择“触发模式”!!\n"}, {}},
      {"trigger on both edges", 1222, {.selections = {{kComboTriggerMode, 2}}}, 0, "AA 88 88 AA C3 03 00 00 00 10 03 D3 88 AA AA 88", {"\n开始设置触发模式\n", "发送数据:aa 88 88 aa c3 03 00 00 00 10 03 d3 88 aa aa 88 \n"}, {}},
      {"send enabled: nothing chosen", 1225, {}, 0, "", {"\n开始设置发送使能\n", "请首先选择“发送使能”!!\n"}, {}},
      {"send enabled", 1225, {.selections = {{kComboSendEnable, 1}}}, 0, "AA 88 88 AA C3 04 00 00 00 10 01 D6 88 AA AA 88", {"\n开始设置发送使能\n", "发送数据:aa 88 88 aa c3 04 00 00 00 10 01 d6 88 aa aa 88 \n"}, {}},
      {"receive enabled: nothing chosen", 1282, {}, 0, "", {"\n开始设置接收使能\n", "请首先选择“接收使能”!!\n"}, {}},
      {"receive enabled", 1282, {.selections = {{kComboReceiveEnable, 1}}}, 0, "AA 88 88 AA C3 06 00 00 00 10 01 D4 88 AA AA 88", {"\n开始设置接收使能\n", "发送数据:aa 88 88 aa c3 06 00 00 00 10 01 d4 88 aa aa 88 \n"}, {}},
      {"receive source TX: nothing chosen", 1251, {}, 0, "", {"\n开始设置接收信源\n", "请首先选择“接收信源”!!\n"}, {}},
      {"receive source TX", 1251, {.selections = {{kComboReceiveSource, 1}}}, 0, "AA 88 88 AA C3 07 00 00 00 10 01 D5 88 AA AA 88", {"\n开始设置接收信源\n", "发送数据:aa 88 88 aa c3 07 00 00 00 10 01 d5 88 aa aa 88 \n"}, {}},
      {"base angle 270", 1228, {.texts = {{kEditBaseAngle, "270"}}}, 0, "AA 88 88 AA C3 05 00 00 00 11 01 0E D8 88 AA AA 88", {"\n开始设置基础角度\n", "发送数据:aa 88 88 aa c3 05 00 00 00 11 01 0e d8 88 aa aa 88 \n"}, {}},
      {"base angle empty", 1228, {}, 0, "", {"\n开始设置基础角度\n", "请首先输入“基础角度”!!\n"}, {}},
      {"base angle 0", 1228, {.texts = {{kEditBaseAngle, "0"}}}, 0, "AA 88 88 AA C3 05 00 00 00 11 00 00 D7 88 AA AA 88", {"\n开始设置基础角度\n", "发送数据:aa 88 88 aa c3 05 00 00 00 11 00 00 d7 88 aa aa 88 \n"}, {}},
      {"base angle refused: '271'", 1228, {.texts = {{kEditBaseAngle, "271"}}}, 0, "", {"\n开始设置基础角度\n", "输入的基础角度数值异常，重新输入!!\n"}, {}},
      {"base angle refused: '-1'", 1228, {.texts = {{kEditBaseAngle, "-1"}}}, 0, "", {"\n开始设置基础角度\n", "输入的基础角度数值异常，重新输入!!\n"}, {}},
      {"base angle refused: '90abc'", 1228, {.texts = {{kEditBaseAngle, "90abc"}}}, 0, "", {"\n开始设置基础角度\n", "输入的基础角度数值异常，重新输入!!\n"}, {}},
      {"base angle refused: '9.5'", 1228, {.texts = {{kEditBaseAngle, "9.5"}}}, 0, "", {"\n开始设置基础角度\n", "输入的基础角度数值异常，重新输入!!\n"}, {}},
      {"PID query", 1196, {}, 0, "AA 88 88 AA C2 01 00 00 00 0F CC 88 AA AA 88", {"\n开始读取PID系数\n", "发送数据:aa 88 88 aa c2 01 00 00 00 0f cc 88 aa aa 88 \n"}, {}},
      {"proportional -5", 1204, {.texts = {{kEditP, "-5"}}}, 0, "AA 88 88 AA C1 01 00 00 00 13 FF FF FF FB D7 88 AA AA 88", {"\n开始设置比例系数\n", "发送数据:aa 88 88 aa c1 01 00 00 00 13 ff ff ff fb d7 88 aa aa 88 \n"}, {}},
      {"proportional empty", 1204, {}, 0, "", {"\n开始设置比例系数\n", "请首先输入“比例系数”!!\n"}, {}},
      {"proportional that would wrap", 1204, {.texts = {{kEditP, "2147483648"}}}, 0, "", {"\n开始设置比例系数\n", "请首先输入“比例系数”!!\n"}, {}},
      {"integral 7", 1201, {.texts = {{kEditI, " 7 "}}}, 0, "AA 88 88 AA C1 02 00 00 00 13 00 00 00 07 D7 88 AA AA 88", {"\n开始设置积分系数\n", "发送数据:aa 88 88 aa c1 02 00 00 00 13 00 00 00 07 d7 88 aa aa 88 \n"}, {}},
      {"integral not whole", 1201, {.texts = {{kEditI, "1.5"}}}, 0, "", {"\n开始设置积分系数\n", "请首先输入“积分系数”!!\n"}, {}},
      {"derivative lowest", 1202, {.texts = {{kEditD, "-2147483648"}}}, 0, "AA 88 88 AA C1 03 00 00 00 13 80 00 00 00 51 88 AA AA 88", {"\n开始设置微分系数\n", "发送数据:aa 88 88 aa c1 03 00 00 00 13 80 00 00 00 51 88 aa aa 88 \n"}, {}},
      {"derivative empty", 1202, {}, 0, "", {"\n开始设置微分系数\n", "请首先输入“微分系数”!!\n"}, {}},
      {"target speed kept for the confirmation", 1203, {.texts = {{kEditTargetSpeed, "3000"}}}, 0, "AA 88 88 AA C1 04 00 00 00 13 00 00 0B B8 65 88 AA AA 88", {"\n开始设置目标转速\n", "发送数据:aa 88 88 aa c1 04 00 00 00 13 00 00 0b b8 65 88 aa aa 88 \n"}, {{&SentTargetSpeedValue(), 3000}}},
      // In place while its frame goes out (the answer may be decoded before the send
      // returns), then the speed sent before is put back.
      {"target speed not kept when its frame does not go out", 1203, {.texts = {{kEditTargetSpeed, "1500"}}}, kSendNotOpen, "AA 88 88 AA C1 04 00 00 00 13 00 00 05 DC 0F 88 AA AA 88", {"\n开始设置目标转速\n", kFailLine}, {{&SentTargetSpeedValue(), 1500}, {&SentTargetSpeedValue(), kSpeedSentBefore}}},
      {"target speed junk", 1203, {.texts = {{kEditTargetSpeed, "30x"}}}, 0, "", {"\n开始设置目标转速\n", "请首先输入“目标转速”!!\n"}, {}},
      {"duty cycle 70", 1195, {.texts = {{kEditDutyCycle, "70"}}}, 0, "AA 88 88 AA C1 05 00 00 00 13 00 01 11 70 B7 88 AA AA 88", {"\n开始设置占空比\n", "发送数据:aa 88 88 aa c1 05 00 00 00 13 00 01 11 70 b7 88 aa aa 88 \n"}, {}},
      {"duty cycle 0", 1195, {.texts = {{kEditDutyCycle, "0"}}}, 0, "AA 88 88 AA C1 05 00 00 00 13 00 00 00 00 D7 88 AA AA 88", {"\n开始设置占空比\n", "发送数据:aa 88 88 aa c1 05 00 00 00 13 00 00 00 00 d7 88 aa aa 88 \n"}, {}},
      {"duty cycle truncated", 1195, {.texts = {{kEditDutyCycle, "12.3456"}}}, 0, "AA 88 88 AA C1 05 00 00 00 13 00 00 30 39 DE 88 AA AA 88", {"\n开始设置占空比\n", "发送数据:aa 88 88 aa c1 05 00 00 00 13 00 00 30 39 de 88 aa aa 88 \n"}, {}},
      {"duty cycle empty", 1195, {}, 0, "", {"\n开始设置占空比\n", "请首先输入“占空比”!!\n"}, {}},
      {"duty cycle just above 0", 1195, {.texts = {{kEditDutyCycle, "0.001"}}}, 0, "AA 88 88 AA C1 05 00 00 00 13 00 00 00 01 D6 88 AA AA 88", {"\n开始设置占空比\n", "发送数据:aa 88 88 aa c1 05 00 00 00 13 00 00 00 01 d6 88 aa aa 88 \n"}, {}},
      {"duty cycle just below 70", 1195, {.texts = {{kEditDutyCycle, "69.9999"}}}, 0, "AA 88 88 AA C1 05 00 00 00 13 00 01 11 6F A8 88 AA AA 88", {"\n开始设置占空比\n", "发送数据:aa 88 88 aa c1 05 00 00 00 13 00 01 11 6f a8 88 aa aa 88 \n"}, {}},
      {"duty cycle refused: '70.5'", 1195, {.texts = {{kEditDutyCycle, "70.5"}}}, 0, "", {"\n开始设置占空比\n", "输入的占空比数值异常，重新输入!!\n"}, {}},
      {"duty cycle refused: '70.0001'", 1195, {.texts = {{kEditDutyCycle, "70.0001"}}}, 0, "", {"\n开始设置占空比\n", "输入的占空比数值异常，重新输入!!\n"}, {}},
      {"duty cycle refused: '-0.1'", 1195, {.texts = {{kEditDutyCycle, "-0.1"}}}, 0, "", {"\n开始设置占空比\n", "输入的占空比数值异常，重新输入!!\n"}, {}},
      {"duty cycle refused: 'inf'", 1195, {.texts = {{kEditDutyCycle, "inf"}}}, 0, "", {"\n开始设置占空比\n", "输入的占空比数值异常，重新输入!!\n"}, {}},
      {"duty cycle refused: 'nan'", 1195, {.texts = {{kEditDutyCycle, "nan"}}}, 0, "", {"\n开始设置占空比\n", "输入的占空比数值异常，重新输入!!\n"}, {}},
      {"duty cycle refused: '5%'", 1195, {.texts = {{kEditDutyCycle, "5%"}}}, 0, "", {"\n开始设置占空比\n", "输入的占空比数值异常，重新输入!!\n"}, {}},
      {"motor report on: nothing chosen", 1231, {}, 0, "", {"\n开始设置电机实时上报状态\n", "请首先选择“电机实时上报状态”!!\n"}, {}},
      {"motor report on", 1231, {.selections = {{kComboMotorReport, 1}}}, 0, "AA 88 88 AA C1 06 00 00 00 10 01 D6 88 AA AA 88", {"\n开始设置电机实时上报状态\n", "发送数据:aa 88 88 aa c1 06 00 00 00 10 01 d6 88 aa aa 88 \n"}, {}},
      {"PWM output on: nothing chosen", 1303, {}, 0, "", {"\n开始设置PWM输出使能状态\n", "请首先选择“PWM输出使能状态”!!\n"}, {}},
      {"PWM output on", 1303, {.selections = {{kComboPwmOutput, 1}}}, 0, "AA 88 88 AA C1 07 00 00 00 10 01 D7 88 AA AA 88", {"\n开始设置PWM输出使能状态\n", "发送数据:aa 88 88 aa c1 07 00 00 00 10 01 d7 88 aa aa 88 \n"}, {}},
      {"simulated disc: nothing chosen", 1266, {}, 0, "", {"\n开始设置码盘类型\n", "请首先选择“码盘类型”!!\n"}, {}},
      {"simulated disc", 1266, {.selections = {{kComboSignalSource, 1}}}, 0, "AA 88 88 AA C6 01 00 00 00 10 01 D6 88 AA AA 88", {"\n开始设置码盘类型\n", "发送数据:aa 88 88 aa c6 01 00 00 00 10 01 d6 88 aa aa 88 \n"}, {}},
      {"simulated signal on: nothing chosen", 1267, {}, 0, "", {"\n开始设置模拟码盘使能状态\n", "请首先选择“使能状态”!!\n"}, {}},
      {"simulated signal on", 1267, {.selections = {{kComboSimSignal, 1}}}, 0, "AA 88 88 AA C6 02 00 00 00 10 01 D5 88 AA AA 88", {"\n开始设置模拟码盘使能状态\n", "发送数据:aa 88 88 aa c6 02 00 00 00 10 01 d5 88 aa aa 88 \n"}, {}},
      {"edge-count interrupt off: nothing chosen", 1369, {}, 0, "", {"\n开始设置个数异常中断使能状态\n", "请首先选择“使能状态”!!\n"}, {}},
      {"edge-count interrupt off", 1369, {.selections = {{kComboAbnormalIrq, 0}}}, 0, "AA 88 88 AA C6 03 00 00 00 10 00 D5 88 AA AA 88", {"\n开始设置个数异常中断使能状态\n", "发送数据:aa 88 88 aa c6 03 00 00 00 10 00 d5 88 aa aa 88 \n"}, {}},
      {"target edges", 1372, {.texts = {{kEditFallingEdges, "100"}, {kEditRisingEdges, "200"}}}, 0, "AA 88 88 AA C6 04 00 00 00 13 00 64 00 C8 7D 88 AA AA 88", {"\n开始设置目标边沿个数\n", "发送数据:aa 88 88 aa c6 04 00 00 00 13 00 64 00 c8 7d 88 aa aa 88 \n"}, {}},
      {"target edges: falling empty, rising not read", 1372, {.texts = {{kEditRisingEdges, "junk"}}}, 0, "", {"\n开始设置目标边沿个数\n", "请首先输入“目标个数--下降沿”!!\n"}, {}},
      {"target edges: rising empty", 1372, {.texts = {{kEditFallingEdges, "100"}}}, 0, "", {"\n开始设置目标边沿个数\n", "请首先输入“目标个数--上升沿”!!\n"}, {}},
      {"target edges at both ends of 16 bits", 1372, {.texts = {{kEditFallingEdges, "65535"}, {kEditRisingEdges, "0"}}}, 0, "AA 88 88 AA C6 04 00 00 00 13 FF FF 00 00 D1 88 AA AA 88", {"\n开始设置目标边沿个数\n", "发送数据:aa 88 88 aa c6 04 00 00 00 13 ff ff 00 00 d1 88 aa aa 88 \n"}, {}},
      {"target edges: falling past 16 bits", 1372, {.texts = {{kEditFallingEdges, "65536"}, {kEditRisingEdges, "1"}}}, 0, "", {"\n开始设置目标边沿个数\n", "请首先输入“目标个数--下降沿”!!\n"}, {}},
      {"target edges: rising negative", 1372, {.texts = {{kEditFallingEdges, "1"}, {kEditRisingEdges, "-1"}}}, 0, "", {"\n开始设置目标边沿个数\n", "请首先输入“目标个数--上升沿”!!\n"}, {}},
      {"encoder query", 1268, {}, 0, "AA 88 88 AA C7 01 00 00 00 0F C9 88 AA AA 88", {"\n开始发送码盘参数一键查询\n", "发送数据:aa 88 88 aa c7 01 00 00 00 0f c9 88 aa aa 88 \n"}, {}},
      {"edge count of rising edges: nothing chosen", 1270, {}, 0, "", {"\n开始发送码盘边沿计数检测帧\n", "请首先选择“边沿类型”!!\n"}, {}},
      {"edge count of rising edges", 1270, {.selections = {{kComboEdgeType, 1}}}, 0, "AA 88 88 AA C7 02 00 00 00 10 01 D4 88 AA AA 88", {"\n开始发送码盘边沿计数检测帧\n", "发送数据:aa 88 88 aa c7 02 00 00 00 10 01 d4 88 aa aa 88 \n"}, {}},
  };
  // Values are encoded big-endian in the payload. Scan angles are 16-bit signed hundredths of a
  // degree, truncated toward zero: -45 gives EE6C (-4500), 12.345 gives 04D2 (1234), and -0.019
  // gives FFFF (-1). Duty cycle is 32-bit thousandths: 70 gives 00011170 (70000), and 69.9999
  // truncates to 0001116F (69999). Port 4001 is 00000FA1, and 0xC0A80114 is stored as 3232235796.
  // Pulse width sends the selection index plus one (0 gives 01, 14 gives 0F). The other combos
  // send the index unchanged.
  return cases;
}

// Runs the whole table against this dialog's command rows, with pane lines going to the parameter
// dialog's log target.
TEST(ParamCommands, EveryRowSendsWhatItsInputsSayOrRefusesThem) {
  // Sets the speed that the failing target-speed case expects to see put back (1200) after its
  // 1500 does not go out.
  NoteSentTargetSpeed(kSpeedSentBefore);
  // One call per case, in table order. RunCase does the comparing of frame bytes, pane lines and
  // stored values.
  for (const Case& c : Cases()) test::RunCase(c, LaserParamCommandRows(), kParamDlg, LogTarget::Param);
}

// The sensor's confirmation of a target speed carries no speed: it shows the period of
// the speed sent. It can be decoded on the reply thread before the send has returned to
// the window's thread, and then it must already see the speed going out.
TEST(ParamCommands, ATargetSpeedConfirmedBeforeItsSendReturnsShowsThePeriodOfTheSpeedSent) {
  // An older speed different from the one about to be sent. If the reply were decoded against this
  // 1500, the period shown would differ from the expected one.
  NoteSentTargetSpeed(1500);
  test::OpenDialogs open(test::kParamOpen);
  test::FakeControls inputs;
  // Only the target-speed edit holds text; the row reads "3000" from it.
  inputs.texts = {{kEditTargetSpeed, "3000"}};
  // log takes the command's own pane lines and replyLog the decoder's; this test checks neither,
  // only the controls written.
  test::RecordingLog log, replyLog;
  test::RecordingControls shown;
  // The decoder writes its results into shown, so what the confirmation displays can be compared
  // below.
  ReplyContext replies(replyLog, shown);
  // The sender decodes a confirmation before returning kSendOk. This puts the decode inside the
  // send, the order the reply thread can produce when the answer beats the send's return.
  CommandEnv env{log, inputs, [&](const uint8_t*, uint32_t) {
                   DecodeReply(test::MakeReply(0xD1, 4, "00"), replies);  // answered at once
                   return int(kSendOk);
                 }, LogTarget::Param};
  // The lookup by dialog and button finds the set-target-speed row, and RunCommand reads the edit
  // and sends the frame through env's sender, where the reply is decoded.
  RunCommand(*FindCommand(LaserParamCommandRows(), kParamDlg, kBtnSetTargetSpeed), env);
  // Exactly one control must have been written: the target period edit, with the text for 3000,
  // the speed being sent when the reply arrived.
  EXPECT_EQ(test::Described(shown), std::vector<std::string>{test::Text(kParamDlg, kEditTargetPeriod, "20000.00")});
  // A successful send leaves 3000 as the sent speed, like the "kept for the confirmation" row.
  EXPECT_EQ(SentTargetSpeed(), 3000);
}

TEST(ParamCommands, EveryButtonOfTheDialogHasOneRowAndACase) {
  // Compared with an empty vector, so any problem text CheckCommandRows returns appears in the
  // failure output.
  EXPECT_EQ(CheckCommandRows(LaserParamCommandRows()), std::vector<std::string>{});
  std::set<int> cased;
  // Collects each button with at least one case; repeated buttons collapse into one entry.
  for (const Case& c : Cases()) cased.insert(c.button);
  std::set<int> rows;
  for (const CommandRow& row : LaserParamCommandRows()) {
    // Every row must belong to the parameter dialog and have echo set; the handler name labels any
    // failure.
    EXPECT_EQ(row.dialog, kParamDlg) << row.handler;
    EXPECT_TRUE(row.echo) << row.handler;
    // A false second from insert means two rows share a button.
    EXPECT_TRUE(rows.insert(row.button).second) << row.handler;
    const ControlTemplate* button = LaserParamTemplate().Find(row.button);
    // ASSERT rather than EXPECT, since the next line dereferences the pointer and would crash on
    // null.
    ASSERT_NE(button, nullptr) << row.handler;
    EXPECT_EQ(button->kind, ControlKind::Button) << row.handler;
    // count is 0 or 1 here; 0 means the table has no case for this row's button.
    EXPECT_TRUE(cased.count(row.button)) << "no case for " << row.handler;
    // Fields with control -1 name no control, so only the others are looked up in the template.
    for (const CommandField& f : row.fields)
      if (f.control != -1) {
        EXPECT_NE(LaserParamTemplate().Find(f.control), nullptr) << row.handler;
      }
  }
  // 36 rows with unique buttons. Together with the per-row check above, the 36 distinct buttons of
  // the case table cover every row.
  EXPECT_EQ(rows.size(), 36u);
  // Every other button of the template is the dialog's own: statistics, clear, exit
  // and the two of the row without a function.
  std::set<int> others;
  // Gathers the template's buttons that no command row claims.
  for (const ControlTemplate& c : LaserParamTemplate().controls)
    if (c.kind == ControlKind::Button && !rows.count(c.id)) others.insert(c.id);
  // Exactly these five buttons stay outside the command rows; a new template button without a row
  // would show up here.
  EXPECT_EQ(others, (std::set<int>{kBtnStatistics, kBtnClearLog, kBtnExit, kBtnButton1, kBtnButton2}));
}

}  // namespace
}  // namespace vesko
