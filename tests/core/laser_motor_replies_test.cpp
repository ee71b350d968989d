// The laser, motor, scan and encoder replies: 0xD1 to 0xD4, 0xD6 and 0xD7.
#include <gtest/gtest.h>

#include "ReplyTestKit.h"

namespace vesko {
namespace {

using namespace test;

// Log line expected whenever a sub-command falls outside what the decoder handles for its command;
// rows reuse it to mark undecoded pairs.
constexpr const char* kWrong = "收到回复，但是命令号不对!!\n";
// Motor payload whose first word 00 00 0B B8 is the 3000 r/min in the log line. The expected
// writes read it as speed, a derived period, three signed words (FF FF FF FD shows as -3) and two
// switch bytes.
constexpr const char* kMotorParameters = "00 00 0B B8  00 00 00 05  FF FF FF FD  00 00 00 00  01 00";
// Full scan payload: two signed hundredths for start and end, then the fields in the order of
// kScanParameterLines. The sub-1 row shows the scale: FF 9C and 27 10 are -100 and 10000, shown as
// -1.00 and 100.00.
constexpr const char* kScanParameters = "FE 3E 57 E4  03 02 01 00 5A 01 00";
// In this full reply the receive-enable field is logged under a different label from the one sub 6
// uses when it arrives alone.
const std::vector<LogLine> kScanParameterLines = {R("脉冲宽度：3\n"), R("触发模式：2\n"), R("发送使能：1\n"),
                                                  R("复位基础角度：90\n"), R("接收中断：1\n"), R("接收信源：0\n")};
// Settings stored by a full scan reply; the receive source is shown in the dialog but is not among
// them, matching the sub-7 row, which expects no settings.
const std::vector<std::string> kScanParameterSettings = {
    "g_fScanStart=-4.50", "g_fScanEnd=225.00", "g_byPulseWidth=3", "g_byTriggerMode=2",
    "g_bySendEnable=1",   "g_wBaseAngle=90",   "g_byReceiveEnable=1"};

TEST(LaserMotorReplies, EveryPair) {
  // Each row gives command, sub-command, payload hex and open dialogs, then the expected log
  // lines, control writes and settings. Status 00 logs success, 01 failure, and an empty status
  // logs nothing. With kNoneOpen only dialog-102 writes remain, so the scan range still reaches
  // the main window while dialog-130 fields are skipped.
  const std::vector<ReplyCase> cases = {
      // Set results.
      {"P set", 0xD1, 1, "00", kParamOpen, {R("设置成功\n")}},
      {"PWM output set refused", 0xD1, 7, "01", kParamOpen, {R("设置失败\n")}},
      {"P set without its status", 0xD1, 1, "", kParamOpen, {}},
      {"D1 sub 0 is not decoded", 0xD1, 0, "00", kParamOpen, {R(kWrong)}},
      {"D1 sub 8 is not decoded", 0xD1, 8, "00", kNoneOpen, {R(kWrong)}},
      {"scan range set", 0xD3, 1, "00", kParamOpen, {R("设置成功\n")}},
      {"receive source set refused", 0xD3, 7, "01", kParamOpen, {R("设置失败\n")}},
      {"D3 sub 8 is not decoded", 0xD3, 8, "00", kParamOpen, {R(kWrong)}},
      {"encoder source set", 0xD6, 1, "00", kParamOpen, {R("设置成功\n")}},
      {"target edges set", 0xD6, 4, "00", kParamOpen, {R("设置成功\n")}},
      {"D6 sub 0 is not decoded", 0xD6, 0, "00", kParamOpen, {R(kWrong)}},
      {"D6 sub 5 is not decoded", 0xD6, 5, "00", kParamOpen, {R(kWrong)}},

      // Motor parameters.
      {"motor parameters", 0xD2, 1, kMotorParameters, kParamOpen, {R("目标转速：3000 r/min \n")},
       {Text(130, 1200, "3000"), Text(130, 1192, "20000.00"), Text(130, 1197, "5"), Text(130, 1198, "-3"),
        Text(130, 1199, "0"), Sel(130, 1230, 1), Sel(130, 1302, 0)}},
      {"speed 0 gives period 0; switches outside their lists", 0xD2, 1,
       "00 00 00 00  00 00 00 01  00 00 00 02  00 00 00 03  02 07", kParamOpen, {R("目标转速：0 r/min \n")},
       {Text(130, 1200, "0"), Text(130, 1192, "0"), Text(130, 1197, "1"), Text(130, 1198, "2"),
        Text(130, 1199, "3"), Sel(130, 1230, -1), Sel(130, 1302, -1)}},
      {"negative speed gives period 0", 0xD2, 1, "FF FF FF 9C  00 00 00 00  00 00 00 00  00 00 00 00  00 00",
       kParamOpen, {R("目标转速：-100 r/min \n")},
       {Text(130, 1200, "-100"), Text(130, 1192, "0"), Text(130, 1197, "0"), Text(130, 1198, "0"),
        Text(130, 1199, "0"), Sel(130, 1230, 0), Sel(130, 1302, 0)}},
      {"motor parameters with the dialog closed: the line only", 0xD2, 1, kMotorParameters, kNoneOpen,
       {R("目标转速：3000 r/min \n")}},
      {"D2 sub 2 is not decoded", 0xD2, 2, kMotorParameters, kParamOpen, {R(kWrong)}},

      // Scan parameters.
      {"all scan parameters", 0xD4, 0, kScanParameters, kParamOpen, kScanParameterLines,
       {Text(102, 1385, "-4.50"), Text(102, 1386, "225.00"), Sel(130, 1080, 2), Sel(130, 1221, 1),
        Sel(130, 1224, 1), Text(130, 1227, "90"), Sel(130, 1281, 1), Sel(130, 1238, 0)},
       kScanParameterSettings},
      {"all scan parameters, dialog closed: main edits still written", 0xD4, 0, kScanParameters, kNoneOpen,
       kScanParameterLines, {Text(102, 1385, "-4.50"), Text(102, 1386, "225.00")}, kScanParameterSettings},
      {"codes outside the lists", 0xD4, 0, "00 00 00 00  00 04 02 FF FF 02 02", kParamOpen,
       {R("脉冲宽度：0\n"), R("触发模式：4\n"), R("发送使能：2\n"), R("复位基础角度：65535\n"), R("接收中断：2\n"),
        R("接收信源：2\n")},
       {Text(102, 1385, "0.00"), Text(102, 1386, "0.00"), Sel(130, 1080, -1), Sel(130, 1221, -1),
        Sel(130, 1224, -1), Text(130, 1227, "65535"), Sel(130, 1281, -1), Sel(130, 1238, -1)},
       {"g_fScanStart=0.00", "g_fScanEnd=0.00", "g_byPulseWidth=0", "g_byTriggerMode=4", "g_bySendEnable=2",
        "g_wBaseAngle=65535", "g_byReceiveEnable=2"}},
      {"scan range alone", 0xD4, 1, "FF 9C 27 10", kParamOpen, {M("扫描数据查询成功\n")},
       {Text(102, 1385, "-1.00"), Text(102, 1386, "100.00")}, {"g_fScanStart=-1.00", "g_fScanEnd=100.00"}},
      {"pulse width 15 is the last entry", 0xD4, 2, "0F", kParamOpen, {R("脉冲宽度：15\n")}, {Sel(130, 1080, 14)},
       {"g_byPulseWidth=15"}},
      {"pulse width 16 has no entry", 0xD4, 2, "10", kParamOpen, {R("脉冲宽度：16\n")}, {Sel(130, 1080, -1)},
       {"g_byPulseWidth=16"}},
      {"trigger both edges", 0xD4, 3, "03", kParamOpen, {R("触发模式：3\n")}, {Sel(130, 1221, 2)},
       {"g_byTriggerMode=3"}},
      {"emission off", 0xD4, 4, "00", kParamOpen, {R("发送使能：0\n")}, {Sel(130, 1224, 0)}, {"g_bySendEnable=0"}},
      {"base angle", 0xD4, 5, "01 68", kParamOpen, {R("复位基础角度：360\n")}, {Text(130, 1227, "360")},
       {"g_wBaseAngle=360"}},
      {"receive enable alone has its own word", 0xD4, 6, "01", kParamOpen, {R("接收使能：1\n")},
       {Sel(130, 1281, 1)}, {"g_byReceiveEnable=1"}},
      {"receive source", 0xD4, 7, "01", kParamOpen, {R("接收信源：1\n")}, {Sel(130, 1238, 1)}},
      {"D4 sub 8 is not decoded", 0xD4, 8, "01", kParamOpen, {R(kWrong)}},

      // Encoder disc.
      {"encoder parameters", 0xD7, 1, "01 00 01 01 68 01 68", kParamOpen,
       {R("信号源类型：1，模拟码盘信号使能状态:0\n"), R("异常中断使能状态：1\n"),
        R("目标沿数-下降沿：360,目标沿数-上升沿：360\n")},
       {Sel(130, 1264, 1), Sel(130, 1265, 0), Sel(130, 1368, 1), Text(130, 1370, "360"), Text(130, 1371, "360")}},
      {"edge count", 0xD7, 2, "00 00 01 68", kParamOpen, {R("边沿检测总数：360\n")}, {Text(130, 1269, "360")}},
      {"abnormal moment", 0xD7, 5, "00 01 00 02 00 03 FF FF", kParamOpen,
       {R("异常时刻边沿个数-下降沿:1,异常时刻边沿个数-上升沿:2,异常时刻距离值:3,异常时刻脉宽值:65535\n\n")}},
      {"D7 sub 3 is not decoded", 0xD7, 3, "00", kParamOpen, {R(kWrong)}},
  };
  // Select indices follow a fixed offset per field. Pulse width and trigger mode sit one below the
  // code: width 15 is index 14 and trigger 3 is index 2. Emission, receive enable, receive source
  // and the motor switches use the code itself. Any code past its list selects -1.
  for (const ReplyCase& c : cases) ExpectReplyCase(c);
}

// The payloads are the full ones from EveryPair, so every shortened reply is cut from one that
// decodes completely.
TEST(LaserMotorReplies, RepliesCutShortShowNothing) {
  const FieldsReply replies[] = {
      {"motor parameters", 0xD2, 1, kMotorParameters, kParamOpen},
      {"all scan parameters", 0xD4, 0, kScanParameters, kParamOpen},
      {"scan range alone", 0xD4, 1, "FF 9C 27 10"},
      {"pulse width", 0xD4, 2, "0F", kParamOpen},
      {"trigger mode", 0xD4, 3, "03", kParamOpen},
      {"emission", 0xD4, 4, "00", kParamOpen},
      {"base angle", 0xD4, 5, "01 68", kParamOpen},
      {"receive enable", 0xD4, 6, "01", kParamOpen},
      {"receive source", 0xD4, 7, "01", kParamOpen},
      {"encoder parameters", 0xD7, 1, "01 00 01 01 68 01 68", kParamOpen},
      {"edge count", 0xD7, 2, "00 00 01 68", kParamOpen},
      {"abnormal moment", 0xD7, 5, "00 01 00 02 00 03 FF FF"},
  };
  for (const FieldsReply& r : replies) ExpectCutRepliesShowNothing(r);
}

// The target-speed confirmation carries no speed: the period follows the speed sent.
TEST(LaserMotorReplies, TargetSpeedSetRefreshesThePeriod) {
  // lines defaults to 1 because a confirmed or refused status logs one line; only the row without
  // a status expects 0.
  struct Case {
    int32_t sent;
    const char* status;
    int open;
    std::vector<std::string> writes;
    std::size_t lines = 1;
  };
  // The expected periods fit 60000000 divided by the sent speed, to two decimals: 60000000 / 3000
  // = 20000.00 and 60000000 / 7 = 8571428.57. A speed of 0 writes 0 instead of dividing.
  const Case cases[] = {
      {3000, "00", kParamOpen, {Text(130, 1192, "20000.00")}},
      {7, "00", kParamOpen, {Text(130, 1192, "8571428.57")}},
      {0, "00", kParamOpen, {Text(130, 1192, "0")}},
      {3000, "01", kParamOpen, {}},  // refused: nothing changed
      {3000, "00", kNoneOpen, {}},   // dialog closed
      {3000, "", kParamOpen, {}, 0},  // no status: not confirmed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    // The noted speed is what the decoder turns into the period, so it must be set before
    // DecodeReply; each round overwrites it.
    NoteSentTargetSpeed(c.sent);
    // Dialog state, log and controls are fresh each round, so writes and lines from one case
    // cannot carry into the next.
    OpenDialogs open(c.open);
    RecordingLog log;
    RecordingControls controls;
    ReplyContext ctx(log, controls);
    DecodeReply(MakeReply(0xD1, 4, c.status), ctx);
    EXPECT_EQ(Described(controls), c.writes);
    EXPECT_EQ(log.Lines().size(), c.lines);
  }
}

// Same decoding routed through the reply thread; the checks run after Stop, whose exit line is
// expected last.
TEST(LaserMotorReplies, ThroughTheReplyThread) {
  SettingsProbe probe;
  OpenDialogs open(kParamOpen);
  ReplyThreadRig rig;
  rig.Send(0xD2, 1, kMotorParameters);
  rig.Send(0xD4, 6, "01");
  // Sub 9 of 0xD7 is outside the decoded set, giving the wrong-command line between the two
  // decoded replies.
  rig.Send(0xD7, 9, "");
  rig.Stop();
  EXPECT_EQ(rig.log.Lines(), (std::vector<LogLine>{R("目标转速：3000 r/min \n"), R("接收使能：1\n"), R(kWrong),
                                                   R("\n命令处理线程退出成功\n")}));
  const std::vector<std::string> writes = Described(rig.controls);
  // Seven writes come from the motor reply and one from receive enable. Following EveryPair's
  // order, index 1 is the period and index 7 the receive-enable select.
  ASSERT_EQ(writes.size(), 8u);
  EXPECT_EQ(writes[1], Text(130, 1192, "20000.00"));
  EXPECT_EQ(writes[7], Sel(130, 1281, 1));
  // The thread also stores the decoded value in the shared atomic setting.
  EXPECT_EQ(g_byReceiveEnable.load(), 1);
}

}  // namespace
}  // namespace vesko
