#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "FakeControls.h"
#include "RecordingSinks.h"
#include "TestHex.h"
#include "console/Commands.h"
#include "console/MainMessageMap.h"
#include "protocol/FrameCodec.h"

namespace vesko {
namespace {

using test::Hex;

struct Case {
  const char* name;
  int button;
  std::map<int, std::string> texts;
  std::map<int, int> selections;
  int sendResult;                        // what the fake link answers
  std::string frame;                     // hex; empty when nothing may be sent
  std::vector<std::string> log;          // main pane, in order
  std::vector<std::pair<Setting, int64_t>> stores;
};

const LocalDateTime kClock{2021, 5, 6, 14, 3, 9};

void RunCase(const Case& c) {
  SCOPED_TRACE(c.name);
  test::FakeControls inputs;
  inputs.texts = c.texts;
  inputs.selections = c.selections;
  test::RecordingLog log;
  std::vector<std::vector<uint8_t>> sent;
  std::vector<std::pair<Setting, int64_t>> stores;
  CommandEnv env{log, inputs, [&](const uint8_t* p, uint32_t n) {
                   sent.emplace_back(p, p + n);
                   return c.sendResult;
                 }};
  env.store = [&](Setting s, int64_t v) { stores.emplace_back(s, v); };
  env.clock = [] { return kClock; };

  const CommandRow* row = FindCommand(c.button);
  ASSERT_NE(row, nullptr);
  RunCommand(*row, env);

  if (c.frame.empty()) {
    EXPECT_TRUE(sent.empty());
  } else {
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Hex(c.frame));
  }
  std::vector<test::LogLine> want;
  for (const std::string& line : c.log) want.push_back({LogTarget::Main, line});
  EXPECT_EQ(log.Lines(), want) << "everything goes to the main pane";
  EXPECT_EQ(stores, c.stores);
}

using S = Setting;

TEST(Commands, BasicSettings) {
  const std::string rangeStart = "\n开始设置扫描范围\n";
  const Case cases[] = {
      {"version", 1160, {}, {}, kSendOk, "AA 88 88 AA A2 10 00 00 00 0F BD 88 AA AA 88",
       {"\n开始读取软件版本号\n"}, {}},
      {"protocol switches the decoders", 1405, {}, {{1376, 2}}, kSendOk,
       "AA 88 88 AA A1 01 00 00 00 10 02 B2 88 AA AA 88", {"\n开始设置协议类型\n"}, {{S::DataProtocol, 2}}},
      {"protocol without a choice", 1405, {}, {}, kSendOk, "",
       {"\n开始设置协议类型\n", "请首先选择“协议类型”!!\n"}, {}},
      {"second protocol button leaves the decoders", 1378, {}, {{1376, 1}}, kSendOk,
       "AA 88 88 AA A1 01 00 00 00 10 01 B1 88 AA AA 88", {"\n开始设置协议类型\n"}, {}},
      {"transfer mode without a choice", 1379, {}, {}, kSendOk, "",
       {"\n开始设置传输模式\n", "请首先选择“传输模式”!!\n"}, {}},
      {"interval", 1381, {{1380, "100"}}, {}, kSendOk,
       "AA 88 88 AA A1 03 00 00 00 13 00 00 00 64 D5 88 AA AA 88",
       {"\n开始设置激光传感器主动模式下的上传间隔\n"}, {{S::UploadInterval, 100}}},
      {"interval at the top of its range", 1381, {{1380, "2147483647"}}, {}, kSendOk,
       "AA 88 88 AA A1 03 00 00 00 13 7F FF FF FF 31 88 AA AA 88",
       {"\n开始设置激光传感器主动模式下的上传间隔\n"}, {{S::UploadInterval, 2147483647}}},
      {"negative interval is sent as typed", 1381, {{1380, "-5"}}, {}, kSendOk,
       "AA 88 88 AA A1 03 00 00 00 13 FF FF FF FB B5 88 AA AA 88",
       {"\n开始设置激光传感器主动模式下的上传间隔\n"}, {{S::UploadInterval, -5}}},
      {"interval at the bottom of its range", 1381, {{1380, "-2147483648"}}, {}, kSendOk,
       "AA 88 88 AA A1 03 00 00 00 13 80 00 00 00 31 88 AA AA 88",
       {"\n开始设置激光传感器主动模式下的上传间隔\n"}, {{S::UploadInterval, -2147483648LL}}},
      {"negative interval that would wrap", 1381, {{1380, "-2147483649"}}, {}, kSendOk, "",
       {"\n开始设置激光传感器主动模式下的上传间隔\n", "请输入上传间隔上传间隔\n"}, {}},
      {"empty interval", 1381, {}, {}, kSendOk, "",
       {"\n开始设置激光传感器主动模式下的上传间隔\n", "请输入上传间隔上传间隔\n"}, {}},
      {"interval that would wrap", 1381, {{1380, "4294967396"}}, {}, kSendOk, "",
       {"\n开始设置激光传感器主动模式下的上传间隔\n", "请输入上传间隔上传间隔\n"}, {}},
      {"interval with trailing text", 1381, {{1380, "100ms"}}, {}, kSendOk, "",
       {"\n开始设置激光传感器主动模式下的上传间隔\n", "请输入上传间隔上传间隔\n"}, {}},
      {"scan range at both bounds", 1387, {{1385, "-45"}, {1386, "225"}}, {}, kSendOk,
       "AA 88 88 AA A1 04 00 00 00 13 EE 6C 57 E4 87 88 AA AA 88", {rangeStart}, {}},
      {"scan range decimals read exactly", 1387, {{1385, "12.345"}, {1386, "0.29"}}, {}, kSendOk,
       "AA 88 88 AA A1 04 00 00 00 13 04 D2 00 1D 7D 88 AA AA 88", {rangeStart}, {}},
      {"start below -45", 1387, {{1385, "-45.5"}, {1386, "225"}}, {}, kSendOk, "",
       {rangeStart, "输入的扫描起始数值异常，重新输入!!\n"}, {}},
      {"start not a number", 1387, {{1385, "abc"}, {1386, "225"}}, {}, kSendOk, "",
       {rangeStart, "输入的扫描起始数值异常，重新输入!!\n"}, {}},
      {"start nan", 1387, {{1385, "nan"}, {1386, "225"}}, {}, kSendOk, "",
       {rangeStart, "输入的扫描起始数值异常，重新输入!!\n"}, {}},
      {"end inf", 1387, {{1385, "0"}, {1386, "inf"}}, {}, kSendOk, "",
       {rangeStart, "输入的扫描截止数值异常，重新输入!!\n"}, {}},
      {"end just above 225", 1387, {{1385, "0"}, {1386, "225.001"}}, {}, kSendOk, "",
       {rangeStart, "输入的扫描截止数值异常，重新输入!!\n"}, {}},
      {"empty start checked first", 1387, {}, {}, kSendOk, "", {rangeStart, "请首先输入“扫描起始”!!\n"}, {}},
      {"empty end", 1387, {{1385, "10"}}, {}, kSendOk, "", {rangeStart, "请首先输入“扫描截止”!!\n"}, {}},
      {"timestamp", 1384, {}, {{1382, 1}}, kSendOk,
       "AA 88 88 AA A1 05 00 00 00 17 01 07 E5 05 06 0E 03 09 57 88 AA AA 88",
       {"\n开始设置时间戳使能状态\n"}, {}},
      {"timestamp without a choice", 1384, {}, {}, kSendOk, "",
       {"\n开始设置时间戳使能状态\n", "请首先选择“时间戳使能状态”!!\n"}, {}},
      {"upload way query carries the index", 1456, {}, {{1454, 2}}, kSendOk,
       "AA 88 88 AA A2 06 00 00 00 10 02 B6 88 AA AA 88", {"\n开始设置激光数据上传方式\n"}, {}},
      {"upload way query without a choice", 1456, {}, {}, kSendOk, "",
       {"\n开始设置激光数据上传方式\n", "请首先选择“激光数据上传方式”!!\n"}, {}},
      {"function mode query", 1433, {}, {}, kSendOk, "AA 88 88 AA A2 F9 00 00 00 0F 54 88 AA AA 88",
       {"\n开始查询功能模式\n"}, {}},
      {"zero test echoes the frame", 1284, {}, {}, kSendOk,
       "AA 88 88 AA A1 0F 00 00 00 10 01 BF 88 AA AA 88",
       {"\n开始发送临时测试指令\n", "发送数据:aa 88 88 aa a1 0f 00 00 00 10 01 bf 88 aa aa 88 \n"}, {}},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(Commands, SendFailures) {
  const Case cases[] = {
      {"version has its own caption", 1160, {}, {}, kSendNotOpen,
       "AA 88 88 AA A2 10 00 00 00 0F BD 88 AA AA 88",
       {"\n开始读取软件版本号\n", "读取软件版本号发送失败\n:设备未打开\n"}, {}},
      {"protocol stays switched after a failed send", 1405, {}, {{1376, 2}}, kSendNoResponse,
       "AA 88 88 AA A1 01 00 00 00 10 02 B2 88 AA AA 88",
       {"\n开始设置协议类型\n", "发送失败\n:设备无响应\n"}, {{S::DataProtocol, 2}}},
      {"report channel reports its failure too", 1482, {}, {{1481, 0}}, kSendDeviceBusy,
       "AA 88 88 AA A1 06 00 00 00 10 00 B7 88 AA AA 88",
       {"\n开始设置数据上报通道\n", "发送失败\n:设备被占用\n"}, {}},
      {"no echo after a failed send", 1284, {}, {}, kSendNotOpen,
       "AA 88 88 AA A1 0F 00 00 00 10 01 BF 88 AA AA 88",
       {"\n开始发送临时测试指令\n", "发送失败\n:设备未打开\n"}, {}},
  };
  for (const Case& c : cases) RunCase(c);
}

// Each row answers the button the window's message map gives its handler to.
TEST(Commands, RowsMatchTheMessageMap) {
  for (const CommandRow& row : MainCommandRows()) {
    EXPECT_EQ(FindMainHandler(MainEvent::Clicked, row.button), row.handler) << row.button;
    EXPECT_EQ(std::string(row.startLine).front(), '\n') << row.button;
  }
}

}  // namespace
}  // namespace vesko
