// The calibration, voltage-board and fault-log replies: 0xD8, 0xD9, 0xDB, 0xDC, 0xDD.
#include <gtest/gtest.h>

#include "ReplyTestKit.h"

namespace vesko {
namespace {

using namespace test;

// The line logged when a command number reaches a decoder that has no case for its sub.
constexpr const char* kWrong = "收到回复，但是命令号不对!!\n";
// Printed once, ahead of the entries, and only when a fault log shows at least one entry.
constexpr const char* kFaultHeader = "序号\t故障码\t\t描述\t\t\t特征值\n";

// Fault-log payload: restarts, total, then (code, value) entries.
std::string FaultLog(int32_t restarts, int32_t total, const std::vector<std::pair<int32_t, int32_t>>& entries) {
  // Each value becomes eight hex digits and a blank, negatives in two's complement: -1 gives
  // "FFFFFFFF ".
  auto word = [](int32_t v) { return Format("%08X ", uint32_t(v)); };
  std::string hex = word(restarts) + word(total);
  for (const auto& [code, value] : entries) hex += word(code) + word(value);
  return hex;
}

// Code 6 with value 0: the fault whose line has an empty value column.
std::vector<std::pair<int32_t, int32_t>> Unauthorised(int count) {
  return std::vector<std::pair<int32_t, int32_t>>(std::size_t(count), {6, 0});
}

// The restart and total lines always come first; the header follows only for a non-empty entry
// list, so these match the reply cases with no entries shown.
std::vector<LogLine> FaultLines(int32_t restarts, int32_t total, std::vector<std::string> entries) {
  std::vector<LogLine> lines = {R(Format("系统重启总次数：%d\n", restarts)), R(Format("系统故障总次数：%d\n", total))};
  if (!entries.empty()) lines.push_back(R(kFaultHeader));
  for (std::string& e : entries) lines.push_back(R(std::move(e)));
  return lines;
}

// Entries are numbered from 1, matching the numbering the decoder gives shown entries.
std::vector<std::string> UnauthorisedLines(int count) {
  std::vector<std::string> lines;
  for (int k = 1; k <= count; ++k) lines.push_back(Format("%d\t6\t  未授权\t  \n", k));
  return lines;
}

TEST(CalibReplies, EveryPair) {
  // Three entries, the second with code 99 that has no description: it is not shown but still
  // takes number 2, so the code-6 entry appears as number 3. Value 90 for code 1 shows as 45
  // degrees.
  static const std::string kExample = FaultLog(2, 3, {{1, 90}, {99, 5}, {6, 0}});
  // Code 5 values carry two halves: 0x00010001 names both ports, 0x00010000 only the debug port,
  // 0x00000001 only the data port, and 0x00020000 names none. Code 58 splits 0x0028FFF6 into 0x28
  // = 40 and 0xFFF6 = -10 as a signed half.
  static const std::string kNetPorts = FaultLog(0, 5, {{5, 0x00010001}, {5, 0x00020000}, {5, 0x00010000},
                                                       {5, 0x00000001}, {58, 0x0028FFF6}});
  // Twelve entries give eleven lines: the trailing code 0 has no description and is skipped. Value
  // -9 for code 1 shows as -5 degrees, and -5 for code 2 as -5 degrees.
  static const std::string kEveryKind = FaultLog(1, 12, {{1, -9}, {2, -5}, {3, 3300}, {4, 120}, {51, 7},
                                                        {52, 8}, {53, 590}, {54, 85}, {55, 12}, {56, 0},
                                                        {57, 361}, {0, 0}});
  // The total says 31 and 31 entries follow, yet only the first 30 are shown.
  static const std::string kTotal31 = FaultLog(0, 31, Unauthorised(31));
  // The total says 5, but the payload holds two whole entries and four more bytes; only the whole
  // entries are shown.
  static const std::string kShort = FaultLog(0, 5, Unauthorised(2)) + "00 00 00 06";  // and half an entry
  // A total of 3 with no entries: both count lines, no header.
  static const std::string kNoEntries = FaultLog(4, 3, {});
  // With a total of -1 the one entry present is not shown.
  static const std::string kNegativeTotal = FaultLog(0, -1, Unauthorised(1));

  // Base voltage 0x3039 = 12345 shows as 12.35 V, and 0x80000000 is read unsigned as 2147483648,
  // shown as 2147483.65. With the parameter dialog open instead of the calibration one, inherent
  // distances still set the globals but write no controls.
  const std::vector<ReplyCase> cases = {
      // Set results.
      {"calibration set", 0xD8, 1, "00", kCalibOpen, {R("设置成功\n")}},
      {"calibration set refused", 0xD8, 11, "01", kCalibOpen, {R("设置失败\n")}},
      {"D8 sub 0 is not decoded", 0xD8, 0, "00", kCalibOpen, {R(kWrong)}},
      {"D8 sub 12 is not decoded", 0xD8, 12, "00", kCalibOpen, {R(kWrong)}},
      {"APD target voltage set", 0xDB, 1, "00", kNoneOpen, {R("设置成功\n")}},
      {"report mode set", 0xDB, 3, "00", kNoneOpen, {R("设置成功\n")}},
      {"control mode set refused", 0xDB, 4, "01", kNoneOpen, {R("设置失败\n")}},
      {"DB sub 2 is not decoded", 0xDB, 2, "00", kNoneOpen, {R(kWrong)}},

      // Calibration values.
      {"inherent distances", 0xD9, 1, "00 00 00 64  00 00 00 C8  00 00 01 2C  FF FF FF FF  00 00 00 19", kCalibOpen,
       {R("固有距离1：100 cm\n"), R("固有距离2：200 cm\n"), R("固有距离3：300 cm\n"), R("固有距离4：-1 cm\n"),
        R("固有误差基础温度：25 C\n")},
       {Text(136, 1122, "100"), Text(136, 1123, "200"), Text(136, 1360, "300"), Text(136, 1361, "-1"),
        Text(136, 1373, "25")},
       {"g_nInherentDist[0]=100", "g_nInherentDist[1]=200", "g_nInherentDist[2]=300", "g_nInherentDist[3]=-1",
        "g_nInherentErrTemp=25"}},
      {"inherent distances, dialog closed", 0xD9, 1, "00 00 00 64  00 00 00 C8  00 00 01 2C  FF FF FF FF  00 00 00 19",
       kParamOpen,
       {R("固有距离1：100 cm\n"), R("固有距离2：200 cm\n"), R("固有距离3：300 cm\n"), R("固有距离4：-1 cm\n"),
        R("固有误差基础温度：25 C\n")},
       {},
       {"g_nInherentDist[0]=100", "g_nInherentDist[1]=200", "g_nInherentDist[2]=300", "g_nInherentDist[3]=-1",
        "g_nInherentErrTemp=25"}},
      {"base temperature", 0xD9, 2, "FF FF FF F6", kCalibOpen, {R("基础温度：-10 ℃\n")}, {Text(136, 1124, "-10")},
       {"g_nBaseTemp=-10"}},
      {"base voltage", 0xD9, 3, "00 00 30 39", kCalibOpen, {R("基础电压：12.35 V\n")}, {Text(136, 1324, "12.35")},
       {"g_nBaseVoltage=12345"}},
      {"base voltage is unsigned", 0xD9, 3, "80 00 00 00", kCalibOpen, {R("基础电压：2147483.65 V\n")},
       {Text(136, 1324, "2147483.65")}, {"g_nBaseVoltage=2147483648"}},
      {"pulse compensation", 0xD9, 5, "01", kCalibOpen, {R("脉宽补偿使能：1\n")}, {Sel(136, 1291, 1)},
       {"g_byPulseComp=1"}},
      {"temperature compensation", 0xD9, 6, "00", kCalibOpen, {R("温度补偿使能：0\n")}, {Sel(136, 1293, 0)},
       {"g_byTempComp=0"}},
      {"automatic heating outside the list", 0xD9, 7, "02", kCalibOpen, {R("自动加热使能：2\n")},
       {Sel(136, 1296, -1)}, {"g_byAutoHeat=2"}},
      {"heating temperatures are signed", 0xD9, 8, "FF EC 00 32", kCalibOpen,
       {R("加热起始温度：-20 ℃\n"), R("加热截止温度：50 ℃\n")}, {Text(136, 1331, "-20"), Text(136, 1332, "50")},
       {"g_nHeatStartTemp=-20", "g_nHeatStopTemp=50"}},
      {"echo mode automatic", 0xD9, 9, "00", kCalibOpen, {R("二次回波模式：0\n"), R("当前为自动切换模式\n")},
       {Sel(136, 1335, 0)}, {"g_byEchoMode=0"}},
      {"echo mode 1", 0xD9, 9, "01", kCalibOpen, {R("二次回波模式：1\n"), R("当前为强制使用三级一次模式\n")},
       {Sel(136, 1335, 1)}, {"g_byEchoMode=1"}},
      {"echo mode 2", 0xD9, 9, "02", kCalibOpen, {R("二次回波模式：2\n"), R("当前为强制使用三级二次模式\n")},
       {Sel(136, 1335, 2)}, {"g_byEchoMode=2"}},
      {"echo mode 3", 0xD9, 9, "03", kCalibOpen, {R("二次回波模式：3\n"), R("当前为强制使用三级三次模式\n")},
       {Sel(136, 1335, 3)}, {"g_byEchoMode=3"}},
      {"echo mode 4", 0xD9, 9, "04", kCalibOpen, {R("二次回波模式：4\n"), R("当前为强制使用二级一次模式\n")},
       {Sel(136, 1335, 4)}, {"g_byEchoMode=4"}},
      {"echo mode 5 selects the empty sixth entry", 0xD9, 9, "05", kCalibOpen, {R("二次回波模式：5\n")},
       {Sel(136, 1335, 5)}, {"g_byEchoMode=5"}},
      {"echo mode 7 clears the selection", 0xD9, 9, "07", kCalibOpen, {R("二次回波模式：7\n")},
       {Sel(136, 1335, -1)}, {"g_byEchoMode=7"}},
      {"inherent pulse widths", 0xD9, 10, "00 00 00 01  00 00 00 02  00 00 00 03  FF FF FF FC", kCalibOpen,
       {R("固有脉宽：1 cm\n"), R("固有脉宽2：2 cm\n"), R("固有脉宽3：3 cm\n"), R("固有脉宽4：-4 cm\n")},
       {Text(136, 1125, "1"), Text(136, 1126, "2"), Text(136, 1362, "3"), Text(136, 1363, "-4")},
       {"g_nInherentPulse[0]=1", "g_nInherentPulse[1]=2", "g_nInherentPulse[2]=3", "g_nInherentPulse[3]=-4"}},
      {"motor speed adjustment", 0xD9, 11, "01", kCalibOpen, {R("电机速度自动调节使能：1\n")}, {Sel(136, 1365, 1)},
       {"g_byMotorAutoAdjust=1"}},
      {"D9 sub 0 is not decoded", 0xD9, 0, "01", kCalibOpen, {R(kWrong)}},
      {"D9 sub 4 is not decoded", 0xD9, 4, "01", kCalibOpen, {R(kWrong)}},
      {"D9 sub 12 is not decoded", 0xD9, 12, "01", kCalibOpen, {R(kWrong)}},

      // Voltage board.
      {"board version", 0xDC, 3, "56 42 31 2E 30 00 00 00", kNoneOpen, {R("读取的电压控制板软件版本号为:VB1.0\n")}},
      {"board version fills its 30 bytes", 0xDC, 3,
       "31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 30 58 59", kNoneOpen,
       {R("读取的电压控制板软件版本号为:123456789012345678901234567890\n")}},
      {"status frames are not decoded here", 0xDC, 1, "00", kNoneOpen, {}},
      {"DC sub 5 is not decoded", 0xDC, 5, "00", kNoneOpen, {R(kWrong)}},

      // Fault log.
      {"fault history cleared", 0xDD, 0, "00", kFactoryOpen, {R("清除成功\n")}},
      {"fault history not cleared", 0xDD, 0, "01", kFactoryOpen, {R("清除失败\n")}},
      {"fault history clear without its status", 0xDD, 0, "", kFactoryOpen, {}},
      {"unknown code skipped in the numbering", 0xDD, 1, kExample.c_str(), kFactoryOpen,
       FaultLines(2, 3, {"1\t1\t  可能有异物遮挡\t  遮挡范围：45 度\n", "3\t6\t  未授权\t  \n"})},
      {"network ports and temperature halves", 0xDD, 1, kNetPorts.c_str(), kFactoryOpen,
       FaultLines(0, 5, {"1\t5\t  网络连接异常\t  调试和数据：1\n", "2\t5\t  网络连接异常\t  \n",
                         "3\t5\t  网络连接异常\t  调试端口：1\n", "4\t5\t  网络连接异常\t  数据端口：1\n",
                         "5\t58\t  温度传感器异常\t  APD温度：40，单片机温度：-10\n"})},
      {"every kind of fault; signed values", 0xDD, 1, kEveryKind.c_str(), kFactoryOpen,
       FaultLines(1, 12, {"1\t1\t  可能有异物遮挡\t  遮挡范围：-5 度\n", "2\t2\t  工作温度异常\t  温度值：-5℃\n",
                          "3\t3\t  PLD电压异常\t  电压值：3300\n", "4\t4\t  APD电压异常\t  电压值：120\n",
                          "5\t51\t  发射信号异常\t  异常点数：7\n", "6\t52\t  接收信号异常\t  异常点数：8\n",
                          "7\t53\t  电机异常\t  异常转速：590\n", "8\t54\t  温度控制异常\t  异常温度：85\n",
                          "9\t55\t  电压控制异常\t  电压值：12\n", "10\t56\t  内部通讯异常\t  \n",
                          "11\t57\t  码盘边沿个数异常\t  异常边沿个数：361\n"})},
      {"a total of 31 shows 30 entries", 0xDD, 1, kTotal31.c_str(), kFactoryOpen,
       FaultLines(0, 31, UnauthorisedLines(30))},
      {"a short reply shows only the entries it holds", 0xDD, 1, kShort.c_str(), kFactoryOpen,
       FaultLines(0, 5, UnauthorisedLines(2))},
      {"a total without entries shows no header", 0xDD, 1, kNoEntries.c_str(), kFactoryOpen, FaultLines(4, 3, {})},
      {"a negative total shows no entries", 0xDD, 1, kNegativeTotal.c_str(), kFactoryOpen, FaultLines(0, -1, {})},
      {"DD sub 2 is not decoded", 0xDD, 2, "00", kFactoryOpen, {R(kWrong)}},
  };
  // Each case is framed, decoded, and its log lines, control writes and globals compared.
  for (const ReplyCase& c : cases) ExpectReplyCase(c);
}

// Each reply here is given at its full length; the fault log entry holds just its two counts, so
// cutting it short cuts into the counts themselves.
TEST(CalibReplies, RepliesCutShortShowNothing) {
  const FieldsReply replies[] = {
      {"inherent distances", 0xD9, 1, "00 00 00 01  00 00 00 02  00 00 00 03  00 00 00 04  00 00 00 19", kCalibOpen},
      {"base temperature", 0xD9, 2, "00 00 00 19", kCalibOpen},
      {"base voltage", 0xD9, 3, "00 00 0C E4", kCalibOpen},
      {"pulse compensation", 0xD9, 5, "01", kCalibOpen},
      {"temperature compensation", 0xD9, 6, "00", kCalibOpen},
      {"automatic heating", 0xD9, 7, "01", kCalibOpen},
      {"heating temperatures", 0xD9, 8, "FF F6 00 05", kCalibOpen},
      {"echo mode", 0xD9, 9, "04", kCalibOpen},
      {"inherent pulse widths", 0xD9, 10, "00 00 00 01  00 00 00 02  00 00 00 03  FF FF FF FC", kCalibOpen},
      {"motor speed adjustment", 0xD9, 11, "01", kCalibOpen},
      {"fault log counts", 0xDD, 1, "00 00 00 04  00 00 00 03", kFactoryOpen},
  };
  // Every reply is checked cut shorter than its full length, where nothing may be logged or
  // written.
  for (const FieldsReply& r : replies) ExpectCutRepliesShowNothing(r);
}

// Entries missing from a short reply must not come from the frame decoded before it.
TEST(CalibReplies, ShortFaultLogAfterALongOneThroughTheReplyThread) {
  SettingsProbe probe;
  // Only the calibration dialog is open, so the echo-mode reply below has controls to write.
  OpenDialogs open(kCalibOpen);
  ReplyThreadRig rig;
  // Two entries first, so that a later short reply could wrongly reuse the second one.
  rig.Send(0xDD, 1, FaultLog(0, 2, {{2, 30}, {3, 40}}));
  // Claims two entries but carries one: only that one may be shown, not the code-3 entry left from
  // the frame before.
  rig.Send(0xDD, 1, FaultLog(0, 2, {{4, 50}}));
  rig.Send(0xD9, 9, "01");
  // GBK bytes D6 D0 show as one UTF-8 character, and the NUL ends the version text.
  rig.Send(0xDC, 3, "56 42 D6 D0 00");
  // The thread's exit line is the last log line, after every reply sent.
  rig.Stop();
  std::vector<LogLine> expected = FaultLines(0, 2, {"1\t2\t  工作温度异常\t  温度值：30℃\n", "2\t3\t  PLD电压异常\t  电压值：40\n"});
  for (LogLine& l : FaultLines(0, 2, {"1\t4\t  APD电压异常\t  电压值：50\n"})) expected.push_back(l);
  expected.push_back(R("二次回波模式：1\n"));
  expected.push_back(R("当前为强制使用三级一次模式\n"));
  expected.push_back(R("读取的电压控制板软件版本号为:VB中\n"));
  expected.push_back(R("\n命令处理线程退出成功\n"));
  EXPECT_EQ(rig.log.Lines(), expected);
  // The fault logs and the board version write no controls, so echo mode's selection is the only
  // write.
  EXPECT_EQ(Described(rig.controls), std::vector<std::string>{Sel(136, 1335, 1)});
  EXPECT_EQ(g_byEchoMode.load(), 1);
}

}  // namespace
}  // namespace vesko
