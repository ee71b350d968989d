// The basic-configuration replies: 0xB1 (set results) and 0xB2 (queries).
#include <gtest/gtest.h>

#include "ReplyTestKit.h"
#include "platform/TextEncoding.h"
#include "protocol/Shared.h"

namespace vesko {
namespace {

using namespace test;

// "V2.1 中文" in GBK, NUL-padded to 50 bytes, then the 16 optional bytes.
constexpr const char* kVersionPayload =
    "56 32 2E 31 20 D6 D0 CE C4 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
    "00 01 00 02 00 00 00 03 18 05 1E 0C 22 38";
// 50 characters without a NUL, then the optional bytes ("XYZ..." must not show).
constexpr const char* kFullWidthVersion =
    "41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41"
    "41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 42"
    "58 59 5A 58 59 5A";

TEST(BasicConfigReplies, EveryPair) {
  const std::vector<ReplyCase> cases = {
      // 0xB1: set results in the main log.
      {"protocol set ok", 0xB1, 1, "00", kNoneOpen, {M("设置成功\n")}},
      {"scan range set refused", 0xB1, 4, "01", kNoneOpen, {M("设置失败\n")}},
      {"timestamp set", 0xB1, 5, "00", kNoneOpen, {M("设置成功\n")}},
      {"report channel set", 0xB1, 6, "00", kNoneOpen, {M("设置成功\n")}},
      {"sub 242", 0xB1, 242, "00", kNoneOpen, {M("设置成功\n")}},
      {"function mode set refused", 0xB1, 249, "02", kNoneOpen, {M("设置失败\n")}},
      {"configuration protocol set", 0xB1, 251, "00", kNoneOpen, {M("设置成功\n")}},
      {"transfer mode refused", 0xB1, 2, "01", kNoneOpen, {M("设置失败\n")}},
      {"interval accepted", 0xB1, 3, "00 00 00 00 32", kNoneOpen, {M("设置成功\n")}},
      {"interval refused with the shortest interval", 0xB1, 3, "01 00 00 00 32", kNoneOpen,
       {M("设置失败，当前雷达最短上传间隔:50ms\n")}},
      // A refusal that does not carry the shortest interval names none: no 0 ms for it.
      {"interval refused without the shortest interval", 0xB1, 3, "01", kNoneOpen, {M("设置失败\n")}},
      {"interval refused with the interval cut short", 0xB1, 3, "01 00 00 32", kNoneOpen, {M("设置失败\n")}},
      {"zero-value test on, OUT1 off", 0xB1, 15, "01 00", kNoneOpen,
       {R("零值测试开启\n"), R("OUT1时耗测试关闭\n")}},
      {"zero-value test off, OUT1 on", 0xB1, 15, "00 05", kNoneOpen,
       {R("零值测试关闭\n"), R("OUT1时耗测试开启\n")}},
      // A reply too short to carry its status confirms nothing: no success is reported.
      {"protocol set without its status", 0xB1, 1, "", kNoneOpen, {}},
      {"interval set without its status", 0xB1, 3, "", kNoneOpen, {}},
      {"B1 sub 0 is not decoded", 0xB1, 0, "00", kNoneOpen, {R("收到回复，但是命令号不对!!\n")}},
      {"B1 sub 7 is not decoded", 0xB1, 7, "00", kParamOpen, {R("收到回复，但是命令号不对!!\n")}},

      // 0xB2: queries.
      {"all basic parameters", 0xB2, 0, "01 00 00 00 00 64 FE 3E 57 E4 01 02", kNoneOpen,
       {M("基础配置参数查询成功\n")},
       {Sel(102, 1376, 1), Sel(102, 1377, 0), Text(102, 1380, "100"), Text(102, 1385, "-4.50"),
        Text(102, 1386, "225.00"), Sel(102, 1382, 1), Sel(102, 1454, 2), Sel(102, 1481, 2)},
       {"g_byProtocolType=1", "g_nDataProtocol=1", "g_byTransferMode=0", "g_nUploadInterval=100",
        "g_fScanStart=-4.50", "g_fScanEnd=225.00", "g_byTimestampEnable=1", "g_byReportChannel=2"}},
      {"values outside the lists clear the selections; an unknown protocol is not taken into use", 0xB2, 0,
       "05 02 FF FF FF FF 00 00 00 00 02 03", kNoneOpen,
       {M("基础配置参数查询成功\n")},
       {Sel(102, 1376, -1), Sel(102, 1377, -1), Text(102, 1380, "-1"), Text(102, 1385, "0.00"),
        Text(102, 1386, "0.00"), Sel(102, 1382, -1), Sel(102, 1454, -1), Sel(102, 1481, -1)},
       {"g_byProtocolType=5", "g_byTransferMode=2", "g_nUploadInterval=-1", "g_fScanStart=0.00", "g_fScanEnd=0.00",
        "g_byTimestampEnable=2", "g_byReportChannel=3"}},
      {"sub 1 is dropped", 0xB2, 1, "00", kNoneOpen, {}},
      {"sub 2 is dropped", 0xB2, 2, "00", kNoneOpen, {}},
      {"sub 251 is dropped", 0xB2, 251, "00", kNoneOpen, {}},
      {"report channel", 0xB2, 6, "01", kNoneOpen, {M("激光数据上传方式：1\n")}, {Sel(102, 1454, 1)},
       {"g_byReportChannel=1"}},
      {"run times", 0xB2, 7, "00 00 00 0C  00 02 03 04 05 06 07  07 E8 01 02 03 04 05", kNoneOpen,
       {M("当前设备重启次数：12\n"), M("当前设备累计运行：2年3月4日5时6分7秒\n"),
        M("本次上电持续运行：2024年1月2日3时4分5秒\n")}},
      {"software version, GBK shown as UTF-8", 0xB2, 16, kVersionPayload, kNoneOpen,
       {R("读取的软件版本号为:V2.1 中文\n")}},
      {"software version filling its 50 bytes", 0xB2, 16, kFullWidthVersion, kNoneOpen,
       {R("读取的软件版本号为:" + std::string(49, 'A') + "B\n")}},
      {"function mode navigation", 0xB2, 249, "00", kNoneOpen, {M("功能模式为导航\n")}, {Sel(102, 1431, 0)}},
      {"function mode zones", 0xB2, 249, "01", kNoneOpen, {M("功能模式为区域检测\n")}, {Sel(102, 1431, 1)}},
      {"function mode both has no entry", 0xB2, 249, "02", kNoneOpen, {M("功能模式为导航和区域检测\n")},
       {Sel(102, 1431, -1)}},
      {"unknown function mode", 0xB2, 249, "07", kNoneOpen, {M("未知错误")}, {Sel(102, 1431, -1)}},
      {"B2 sub 3 is not decoded", 0xB2, 3, "00", kNoneOpen, {R("收到回复，但是命令号不对!!\n")}},
  };
  for (const ReplyCase& c : cases) ExpectReplyCase(c);
}

TEST(BasicConfigReplies, RepliesCutShortShowNothing) {
  const FieldsReply replies[] = {
      {"test states", 0xB1, 15, "01 00"},
      {"all basic parameters", 0xB2, 0, "01 00 00 00 00 64 FE 3E 57 E4 01 02"},
      {"report channel", 0xB2, 6, "01"},
      {"run times", 0xB2, 7, "00 00 00 0C  00 02 03 04 05 06 07  07 E8 01 02 03 04 05"},
      {"function mode", 0xB2, 249, "00"},
  };
  for (const FieldsReply& r : replies) ExpectCutRepliesShowNothing(r);
}

// A new transfer mode empties both rings under their own locks and holds the thread
// for 500 ms, whatever the status.
TEST(BasicConfigReplies, TransferModeEmptiesTheRingsAndPauses) {
  for (const char* status : {"00", "01"}) {
    SCOPED_TRACE(status);
    const std::vector<uint8_t> frame = MakeFrame(0xD5, 1, "00 01 02");
    g_FrameRing.Push(frame.data(), frame.size(), FrameKind::Own);
    g_FrameRing.SetHigh(5);
    g_RawChunkRing.Put(frame.data(), frame.size());

    RecordingLog log;
    NullControlSink controls;
    ReplyContext ctx(log, controls);
    std::vector<std::chrono::milliseconds> pauses;
    ctx.pause = [&](std::chrono::milliseconds d) { pauses.push_back(d); };
    DecodeReply(MakeReply(0xB1, 2, status), ctx);

    EXPECT_EQ(g_FrameRing.Size(), 0u);
    EXPECT_EQ(g_FrameRing.High(), 0);
    std::vector<uint8_t> out(kFrameBufSize);
    std::size_t len = 0;
    EXPECT_FALSE(g_RawChunkRing.TakeNewest(out.data(), &len));
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(500)});
    EXPECT_EQ(log.Lines(), (std::vector<LogLine>{M(status[1] == '0' ? "设置成功\n" : "设置失败\n")}));
  }
}

TEST(TextEncoding, BadGbkBytesBecomeQuestionMarks) {
  EXPECT_EQ(GbkToUtf8("ab\xD6\xD0"), "ab中");
  EXPECT_EQ(GbkToUtf8("\xFF" "a"), "?a");   // no character starts with FF
  EXPECT_EQ(GbkToUtf8("a\xD6"), "a?");      // cut off at the end
  EXPECT_EQ(GbkToUtf8(""), "");
}

// A lead byte with a trail byte after it is one character even where the converter
// knows no mapping for the pair: the pair becomes one "?", and the text after it is
// read from the next whole character, not from the unknown pair's trail byte.
TEST(TextEncoding, AnUnknownPairLeavesTheTextAfterItWhole) {
  const struct {
    const char* gbk;
    const char* utf8;
  } cases[] = {
      {"\xD7\xFA\xD6\xD0", "?中"},           // D7FA is an empty place: its FA must not join D6
      {"V\xAA\xA1\xD6\xD0\xCE\xC4", "V?中文"},  // user-defined area
      {"\xFE\xFE" "ab", "?ab"},
      {"\xA1\x40\xD6\xD0", "?中"},
      {"\x81\x30" "1", "?01"},                // 30 is no trail byte: only the lead goes
      {"\x81\x7F" "a", "?\x7F" "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << c.utf8;
}

TEST(BasicConfigReplies, ThroughTheReplyThread) {
  SettingsProbe probe;
  ReplyThreadRig rig;
  rig.Send(0xB2, 0, "00 01 00 00 03 E8 FE 3E 57 E4 00 01");
  rig.Send(0xB2, 249, "07");
  rig.Send(0xB1, 1, "00");
  rig.Send(0xC3, 1, "00");  // no decoder: ignored
  rig.Stop();
  EXPECT_EQ(rig.log.Lines(), (std::vector<LogLine>{M("基础配置参数查询成功\n"), M("未知错误"), M("设置成功\n"),
                                                   R("\n命令处理线程退出成功\n")}));
  const std::vector<std::string> writes = Described(rig.controls);
  ASSERT_EQ(writes.size(), 9u);
  EXPECT_EQ(writes[3], Text(102, 1385, "-4.50"));
  EXPECT_EQ(writes[8], Sel(102, 1431, -1));
  EXPECT_EQ(g_nUploadInterval.load(), 1000);
  EXPECT_FLOAT_EQ(g_fScanEnd.load(), 225.0f);
}

}  // namespace
}  // namespace vesko
