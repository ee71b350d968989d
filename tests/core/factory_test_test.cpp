// The factory-test dialog's model: every frame button's frame and lines, and the
// one-key test against the test sensor.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "dialogs/factory/FactoryTest.h"
#include "link/NetLink.h"
#include "protocol/FrameCodec.h"
#include "protocol/ReplyContext.h"
#include "protocol/Shared.h"
#include "tests/core/FakeControls.h"
#include "tests/sensor/FactoryAnswers.h"
#include "tests/sensor/FastLink.h"
#include "tests/sensor/Recorders.h"
#include "tests/sensor/TestSensor.h"

using namespace vesko;
using namespace vesko::sensor;
using namespace vesko::test;
using namespace std::chrono_literals;

namespace {

// Each byte becomes two lowercase hex digits and a space, so the result matches the text of the
// "发送数据:" log line, trailing space included; for example, the bytes 0xAA 0x01 give "aa 01 ".
std::string Hex(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) out += Format("%2.2x ", c);
  return out;
}

// The table must hold exactly 16 rows, and CheckCommandRows must report no problem (an empty list)
// before each button is run through it.
TEST(FactoryCommands, EveryButtonsFrameAndLines) {
  ASSERT_EQ(FactoryCommandRows().size(), 16u);
  EXPECT_EQ(CheckCommandRows(FactoryCommandRows()), std::vector<std::string>{});
  struct Case {
    int button;
    bool one;        // "置1" checked instead of "置0"
    int selfCheck;   // entry of 1356, -1 none
    const char* start;
    const char* frame;  // hex as logged; null: nothing sent
  } cases[] = {
      {1308, false, -1, "\n开始测试继电器OUT1\n", "aa 88 88 aa e1 02 00 00 00 11 01 00 f3 88 aa aa 88 "},
      {1309, true, -1, "\n开始测试继电器OUT2\n", "aa 88 88 aa e1 02 00 00 00 11 02 01 f1 88 aa aa 88 "},
      {1310, false, -1, "\n开始测试继电器--加热控制\n", "aa 88 88 aa e1 02 00 00 00 11 03 00 f1 88 aa aa 88 "},
      {1313, false, -1, "\n开始恢复出厂默认\n", "aa 88 88 aa e1 01 00 00 00 0f ef 88 aa aa 88 "},
      {1314, false, -1, "\n开始检测电机状态\n", "aa 88 88 aa e1 03 00 00 00 0f ed 88 aa aa 88 "},
      {1315, false, -1, "\n开始检测发射状态\n", "aa 88 88 aa e1 04 00 00 00 0f ea 88 aa aa 88 "},
      {1316, false, -1, "\n开始检测接收状态\n", "aa 88 88 aa e1 05 00 00 00 0f eb 88 aa aa 88 "},
      {1317, false, -1, "\n开始检测内部通讯状态\n", "aa 88 88 aa e1 06 00 00 00 0f e8 88 aa aa 88 "},
      {1318, false, -1, "\n开始检测PLD电压状态\n", "aa 88 88 aa e1 07 00 00 00 0f e9 88 aa aa 88 "},
      {1319, false, -1, "\n开始检测APD电压状态\n", "aa 88 88 aa e1 08 00 00 00 0f e6 88 aa aa 88 "},
      {1320, false, -1, "\n开始检测温度状态\n", "aa 88 88 aa e1 09 00 00 00 0f e7 88 aa aa 88 "},
      {1321, false, -1, "\n开始检测网络状态\n", "aa 88 88 aa e1 0a 00 00 00 0f e4 88 aa aa 88 "},
      {1338, false, -1, "\n开始读取系统历史故障状态\n", "aa 88 88 aa cd 01 00 00 00 0f c3 88 aa aa 88 "},
      {1339, false, -1, "\n开始清除系统历史故障状态\n", "aa 88 88 aa cd 00 00 00 00 0f c2 88 aa aa 88 "},
      {1358, false, 1, "\n开始设置自动自检状态\n", "aa 88 88 aa e1 0b 00 00 00 10 01 fb 88 aa aa 88 "},
      {1358, false, -1, "\n开始设置自动自检状态\n", nullptr},
      {1359, false, -1, "\n开始查询自动自检状态\n", "aa 88 88 aa e2 0b 00 00 00 0f e6 88 aa aa 88 "},
  };
  // Each case gets a fresh log and fresh inputs. Exactly one of the two radio buttons is ticked,
  // and the self-check combo is given the case's entry, so no state carries over from the previous
  // button.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    RecordingLog log;
    FakeControls inputs;
    inputs.Tick(fac::kRadioZero, !c.one);
    inputs.Tick(fac::kRadioOne, c.one);
    inputs.selections[fac::kComboSelfCheck] = c.selfCheck;
    std::vector<std::string> sent;
    // The send callback keeps each frame as a byte string and returns 0. The log then shows the
    // send line, not the failure line.
    CommandEnv env{log, inputs, [&](const uint8_t* f, uint32_t n) {
                     sent.emplace_back(reinterpret_cast<const char*>(f), n);
                     return 0;
                   },
                   LogTarget::Factory};
    // The row is found by dialog and button id; a null here means the button has no row, and
    // running it would dereference null.
    const CommandRow* row = FindCommand(FactoryCommandRows(), kFactoryDlg, c.button);
    ASSERT_NE(row, nullptr);
    RunCommand(*row, env);
    std::vector<LogLine> expected = {{LogTarget::Factory, c.start}};
    // The only case with a null frame is 1358 with no self-check entry (-1). It sends nothing and
    // logs the prompt to choose an entry first.
    if (c.frame) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(Hex(sent[0]), c.frame);
      // The logged send line is the same hex text, trailing space and all, followed by a newline.
      expected.push_back({LogTarget::Factory, std::string("发送数据:") + c.frame + "\n"});
    } else {
      EXPECT_TRUE(sent.empty());
      expected.push_back({LogTarget::Factory, "请首先选择“自动自检状态”!!\n"});
    }
    EXPECT_EQ(log.Lines(), expected);
  }
  // A failed send: the caption, a colon and the result's text.
  RecordingLog log;
  FakeControls inputs;
  // The callback returns kSendNotOpen. The caption "发送失败\n" keeps its own newline, so the colon
  // and "设备未打开\n" start the next line of the log.
  CommandEnv env{log, inputs, [](const uint8_t*, uint32_t) { return int(kSendNotOpen); }, LogTarget::Factory};
  RunCommand(*FindCommand(FactoryCommandRows(), kFactoryDlg, fac::kBtnCheckMotor), env);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"\n开始检测电机状态\n", "发送失败\n:设备未打开\n"}));
}

// The one-key test over TCP against the test sensor. The factory replies wake the run
// as the command-reply thread does: any 0xF1 or 0xF2 while a run is requested.
struct OneKeyRig {
  TestSensor sensor;
  RecordingLog log, linkLog;
  FakeControls inputs;
  ManualResetEvent answered;
  std::mutex m;
  std::vector<bool> enables;
  // This lambda only uses members declared above link (answered and linkLog), so they are built
  // before the link can call it. The length check comes before byte 4 is read, and only a 0xF1 or
  // 0xF2 reply while the request flag is exactly 1 sets answered.
  NetLink link{[this] {
                 NetLink::Deps d;
                 d.dispatch = [this](const uint8_t* f, std::size_t n, FrameKind) {
                   if (n > 5 && (f[4] == 0xF1 || f[4] == 0xF2) && g_bOneKeyRequest.load() == 1) answered.Set();
                 };
                 d.log = &linkLog;
                 return d;
               }(),
               FastNetLinkOptions()};
  OneKeyTest test;

  // The sensor gets its answers and starts TCP first. Then the link connects to its debug and data
  // ports on the loopback address, and the constructor waits until the debug side is up, because
  // every step sends on the debug link.
  explicit OneKeyRig(FactoryAnswerOptions answers = {}, std::chrono::milliseconds wait = 150ms) {
    InstallFactoryAnswers(sensor, answers);
    EXPECT_TRUE(sensor.StartTcp());
    EXPECT_EQ(link.Connect(NetConfig{"127.0.0.1", sensor.DebugPort(), sensor.DataPort(), true, false}), kNetStarted);
    EXPECT_TRUE(Eventually([&] { return link.DebugConnected(); }));
    // Each step runs the button's real command row through the link; the send result is not
    // checked, and the step always reports true.
    test.runStep = [this](int button) {
      CommandEnv env{log, inputs, [this](const uint8_t* f, uint32_t n) { return link.SendDebug(f, n); },
                     LogTarget::Factory};
      RunCommand(*FindCommand(FactoryCommandRows(), kFactoryDlg, button), env);
      return true;
    };
    test.log = [this](std::string t) { log.Write(LogTarget::Factory, std::move(t)); };
    // The worker thread calls this, so the push is taken under m, and the tests read enables under
    // the same lock.
    test.enableButton = [this](bool on) {
      std::lock_guard lock(m);
      enables.push_back(on);
    };
    test.answered = &answered;
    test.wait = wait;
    // The request flag is global, so it is cleared here, and again in the destructor, to keep one
    // test's flag from reaching the next.
    g_bOneKeyRequest = 0;
  }
  ~OneKeyRig() {
    link.Disconnect();
    g_bOneKeyRequest = 0;
  }
  // Byte 5 of each frame the sensor received; in the button frames above, this is the byte after
  // e1 that tells the checks apart.
  std::vector<uint8_t> SentSubs() {
    std::vector<uint8_t> subs;
    for (const Bytes& f : sensor.Received()) subs.push_back(f[5]);
    return subs;
  }
};

// The run's order, by that byte, matches the buttons 1321, 1317, 1318, 1319, 1320, 1314, 1315 and
// 1316, and the start lines listed in the test below.
const std::vector<uint8_t> kStepSubs = {0x0A, 0x06, 0x07, 0x08, 0x09, 0x03, 0x04, 0x05};

TEST(OneKeyTestRun, EightChecksInOrderThenTheFinalLine) {
  OneKeyRig rig;
  g_bOneKeyRequest = 1;
  EXPECT_TRUE(RunOneKeyTest(rig.test, {}));
  EXPECT_EQ(rig.SentSubs(), kStepSubs);
  const auto texts = rig.log.Texts();
  // Every one of the eight steps logs its start line and its send line, and one final line
  // follows: 8 × 2 + 1 = 17.
  ASSERT_EQ(texts.size(), 8u * 2 + 1);
  const char* starts[] = {"\n开始检测网络状态\n",   "\n开始检测内部通讯状态\n", "\n开始检测PLD电压状态\n",
                          "\n开始检测APD电压状态\n", "\n开始检测温度状态\n",     "\n开始检测电机状态\n",
                          "\n开始检测发射状态\n",   "\n开始检测接收状态\n"};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(texts[2 * i], starts[i]);
    EXPECT_EQ(texts[2 * i + 1].rfind("发送数据:aa 88 88 aa e1 ", 0), 0u) << texts[2 * i + 1];
  }
  EXPECT_EQ(texts.back(), "一键测试完毕!!!!!\n");
}

TEST(OneKeyTestRun, SilenceAtAStepEndsTheRunThere) {
  // k picks the step whose sub-command the sensor leaves unanswered: the first, a middle one and
  // the last. That step's 150 ms wait then runs out with nothing having set answered.
  for (int k : {0, 3, 7}) {
    SCOPED_TRACE(k);
    OneKeyRig rig(FactoryAnswerOptions{.silent = {kStepSubs[k]}});
    ManualResetEvent request;
    std::stop_source stop;
    std::thread worker([&] { OneKeyTestThread(stop.get_token(), request, rig.test); });
    g_bOneKeyRequest = 1;
    request.Set();
    // Two enable calls mark a finished run: the button is disabled at the start and enabled again
    // at the end.
    ASSERT_TRUE(Eventually([&] {
      std::lock_guard lock(rig.m);
      return rig.enables.size() == 2;
    }));
    // The request is cleared and the button enabled again; the thread waits for the next.
    EXPECT_EQ(g_bOneKeyRequest.load(), 0);
    EXPECT_FALSE(request.IsSet());
    EXPECT_EQ(rig.enables, (std::vector<bool>{false, true}));
    // Steps 0 to k were sent, the silent one included, and none after it; for k = 3 that is four
    // frames.
    EXPECT_EQ(rig.SentSubs(), std::vector<uint8_t>(kStepSubs.begin(), kStepSubs.begin() + k + 1));
    const auto texts = rig.log.Texts();
    // Only two lines per sent step and no final line; for k = 7 that is 16 lines.
    ASSERT_EQ(texts.size(), std::size_t(2 * (k + 1)));
    EXPECT_EQ(texts.back().rfind("发送数据:", 0), 0u);  // nothing after the silent step's send line
    // The worker would otherwise wait for the next request forever, so it is stopped before the
    // join.
    stop.request_stop();
    worker.join();
  }
}

TEST(OneKeyTestRun, StopEndsTheWaitAndClearsTheRequest) {
  // A wait no run outlives: only the stop can end it (else the join below never returns).
  OneKeyRig rig(FactoryAnswerOptions{.silent = {0x0A}}, std::chrono::hours(1));
  ManualResetEvent request;
  std::stop_source stop;
  std::thread worker([&] { OneKeyTestThread(stop.get_token(), request, rig.test); });
  g_bOneKeyRequest = 1;
  request.Set();
  // Waiting for the first frame makes the stop arrive during the step's wait, not before the run
  // has begun.
  ASSERT_TRUE(rig.sensor.WaitForFrames(1, 2s));
  stop.request_stop();
  worker.join();
  EXPECT_EQ(rig.SentSubs(), std::vector<uint8_t>{0x0A});  // no step after the stop
  EXPECT_EQ(g_bOneKeyRequest.load(), 0);
  EXPECT_FALSE(request.IsSet());
}

TEST(OneKeyTestRun, ARequestLeftAtTheEndIsCleared) {
  // A click just before closing: the thread ends without a run, and the next showing's
  // thread finds no request.
  OneKeyRig rig;
  ManualResetEvent request;
  std::stop_source stop;
  // The stop is requested before the thread function is entered, and the function then runs on
  // this thread, so it returns at once.
  stop.request_stop();
  g_bOneKeyRequest = 1;
  request.Set();
  OneKeyTestThread(stop.get_token(), request, rig.test);
  EXPECT_EQ(g_bOneKeyRequest.load(), 0);
  EXPECT_FALSE(request.IsSet());
  // No frame reached the sensor, so the pending request did not start a run.
  EXPECT_TRUE(rig.sensor.Received().empty());
}

}  // namespace
