// The firmware-update exchange: image rules, blocks, control frames, and every path of
// a transfer against the test sensor's scripted update mode over TCP on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "dialogs/update/UpdatePass.h"
#include "link/NetLink.h"
#include "link/SerialPort.h"
#include "protocol/ScanThread.h"
#include "protocol/Shared.h"
#include "protocol/UpdateExchange.h"
#include "tests/sensor/FastLink.h"
#include "tests/sensor/Recorders.h"
#include "tests/sensor/TestSensor.h"
#include "tests/sensor/UpdateMode.h"

using namespace vesko;
using namespace vesko::sensor;
using namespace std::chrono_literals;

namespace {

Bytes Image(std::size_t size) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = uint8_t((i * 7 + i / 1024) & 0xFF);
  return b;
}

TEST(UpdateBlock, LayoutNumberAndPadding) {
  const Bytes data = Image(2 * 1024 + 100);
  UpdateBlock b;
  // A full block: STX, number, complement, the data, check field 00 00.
  BuildUpdateBlock(data.data(), data.size(), 1024, 2, b);
  EXPECT_EQ(b[0], 0x02);
  EXPECT_EQ(b[1], 2);
  EXPECT_EQ(b[2], 253);
  EXPECT_TRUE(std::equal(b.begin() + 3, b.begin() + 3 + 1024, data.begin() + 1024));
  EXPECT_EQ(b[1027], 0);
  EXPECT_EQ(b[1028], 0);
  // The 256th block carries number 0 and complement 255.
  BuildUpdateBlock(data.data(), data.size(), 0, uint8_t(256 & 0xFF), b);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 255);
  // A short rest: the bytes, one 0x1A, zeros to the end of the field.
  BuildUpdateBlock(data.data(), data.size(), 2048, 3, b);
  EXPECT_TRUE(std::equal(b.begin() + 3, b.begin() + 103, data.begin() + 2048));
  EXPECT_EQ(b[103], 0x1A);
  EXPECT_TRUE(std::all_of(b.begin() + 104, b.end(), [](uint8_t v) { return v == 0; }));
  // An exact multiple: the last block is full and has no 0x1A.
  const Bytes exact = Image(2048);
  BuildUpdateBlock(exact.data(), exact.size(), 1024, 2, b);
  EXPECT_TRUE(std::equal(b.begin() + 3, b.begin() + 1027, exact.begin() + 1024));
}

TEST(UpdateRules, TargetsNamesAndPlans) {
  struct Case {
    const char* name;
    std::size_t size;
    std::optional<uint8_t> target;
  } cases[] = {
      {"Norvane_V2.bin", 500'001, 2},
      {"Norvane_V2.bin", 500'000, std::nullopt},
      {"APD_Power.bin", 10, 3},
      {"x_SAVE_CTRL_APP.bin", 10, 4},
      {"WIRE_CTRL_APP.bin", 10, 5},
      {"APD_Power_WIRE_CTRL_APP.bin", 10, 3},
      {"norvane.bin", 600'000, std::nullopt},  // case-sensitive
      {"other.bin", 600'000, std::nullopt},
      {"APD_Power.bin", 0, std::nullopt},  // empty: no image
      {"WIRE_CTRL_APP.bin", 1, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(UpdateTargetFor(c.name, c.size), c.target) << c.name << " " << c.size;

  EXPECT_TRUE(UpdateNameAccepted("Norvane.bin"));
  EXPECT_TRUE(UpdateNameAccepted("a.bin.old"));
  EXPECT_FALSE(UpdateNameAccepted("Norvane.BIN"));
  EXPECT_EQ(UpdateFileName("C:\\fw\\APD_Power.bin"), "APD_Power.bin");
  EXPECT_EQ(UpdateFileName("/tmp/fw/Norvane.bin"), "Norvane.bin");

  const UpdatePlan p = PlanUpdate(500'001);
  EXPECT_EQ(p.count, 489);
  EXPECT_EQ(p.lastSize, 289);
  EXPECT_EQ(PlanUpdate(3 * 1024).count, 3);
  EXPECT_EQ(PlanUpdate(3 * 1024).lastSize, 0);
  EXPECT_EQ(PlanUpdate(0).count, 0);
  EXPECT_EQ(UpdateSummary(p),
            "\n文件大小为：500001字节,每次传送1024字节，需要被分割成489包,其中最后一包传递289字节\n更新程序中，请稍等…………\n");
}

TEST(UpdateRules, ControlFrames) {
  uint8_t f[32];
  uint32_t n = BuildUpdateCommand(2, 0, f);
  EXPECT_EQ(Bytes(f, f + n), FromHex("AA 88 88 AA CA 01 00 00 00 10 02 D9 88 AA AA 88"));
  n = BuildUpdateCommand(2, 489, f);
  EXPECT_EQ(Bytes(f, f + n), FromHex("AA 88 88 AA CA 02 00 00 00 12 02 01 E9 30 88 AA AA 88"));
}

// Each check compares two 16-byte windows of the image with the halves of its pattern:
// a match is one window whole and the other 12 of 16, or both 14 of 16.
TEST(UpdateRules, ImagePatterns) {
  const Bytes patternA = FromHex(
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 E7 18 00 08 E7 18 00 08 E7 18 00 08 E7 18 00 08");
  const Bytes patternB = FromHex(
      "00 00 00 00 01 01 01 01 00 00 00 00 01 01 01 01 20 20 00 00 00 00 00 00 00 00 02 02 02 02 22 22");
  struct Check {
    const char* name;
    uint8_t (*match)(const uint8_t*, std::size_t);
    std::size_t first, second;
    const Bytes& pattern;
  } checks[] = {{"A", MatchImagePatternA, 16, 64, patternA}, {"B", MatchImagePatternB, 330, 944, patternB}};
  // Equal bytes in the first and the second window, and the result.
  struct Counts {
    int c1, c2;
    uint8_t result;
  } counts[] = {{16, 16, 0}, {16, 12, 0}, {12, 16, 0}, {14, 14, 0}, {16, 11, 1}, {11, 16, 1},
                {15, 13, 1}, {13, 15, 1}, {14, 13, 1}, {0, 0, 1}};
  for (const Check& k : checks) {
    SCOPED_TRACE(k.name);
    // Windows with `c1` and `c2` bytes of the pattern, in an image of `size` bytes whose
    // other bytes match nothing; shifted by `shift` bytes from where they belong.
    auto image = [&](int c1, int c2, std::size_t size = 1000, std::size_t shift = 0) {
      Bytes b(size, 0x5A);
      for (int i = 0; i < 16; ++i) {
        b[k.first + shift + i] = i < c1 ? k.pattern[i] : uint8_t(~k.pattern[i]);
        b[k.second + shift + i] = i < c2 ? k.pattern[16 + i] : uint8_t(~k.pattern[16 + i]);
      }
      return b;
    };
    for (const Counts& c : counts) {
      const Bytes b = image(c.c1, c.c2);
      EXPECT_EQ(k.match(b.data(), b.size()), c.result) << c.c1 << " and " << c.c2 << " of 16";
    }
    // The windows must sit exactly where they belong.
    Bytes shifted = image(16, 16, 1000, 1);
    EXPECT_EQ(k.match(shifted.data(), shifted.size()), 1);
    // An image that ends with the second window holds both; one byte shorter, it does not.
    Bytes exact = image(16, 16, k.second + 16);
    EXPECT_EQ(k.match(exact.data(), exact.size()), 0);
    EXPECT_EQ(k.match(exact.data(), exact.size() - 1), 1);
  }
}

TEST(UpdateByteRingTest, DropsBeyondItsRoomAndSaysSo) {
  UpdateByteRing ring;
  auto ev = std::make_shared<ManualResetEvent>();
  ring.SetEvent(ev);
  const Bytes many(UpdateByteRing::kSize + 10, 0x06);
  ring.Put(many.data(), many.size());
  EXPECT_EQ(ring.Size(), UpdateByteRing::kSize - 1);
  EXPECT_TRUE(ring.Overflowed());
  EXPECT_TRUE(ev->IsSet());
  // The oldest bytes are the ones kept.
  const Bytes two = {1, 2};
  ring.Reset();
  EXPECT_FALSE(ring.Overflowed());
  ring.Put(two.data(), 2);
  uint8_t b = 0;
  ASSERT_TRUE(ring.Take(&b));
  EXPECT_EQ(b, 1);
}

// A receiver's tap: bytes go into the ring only while the tap is on; off, they are the
// receiver's to assemble, and the ring neither keeps them nor wakes a reader.
TEST(UpdateByteRingTest, PutsOnlyWhileTheTapIsOn) {
  UpdateByteRing ring;
  auto ev = std::make_shared<ManualResetEvent>();
  ring.SetEvent(ev);
  std::atomic<int> tap{0};
  const Bytes bytes = {kXmAck, 0xAA, 0x88};
  EXPECT_FALSE(ring.PutWhileOn(tap, bytes.data(), bytes.size()));
  EXPECT_EQ(ring.Size(), 0u);
  EXPECT_FALSE(ev->IsSet());
  tap = 1;
  EXPECT_TRUE(ring.PutWhileOn(tap, bytes.data(), bytes.size()));
  EXPECT_EQ(ring.Size(), bytes.size());
  EXPECT_TRUE(ev->IsSet());
}

// The program's own update path: the network link with the main dispatcher, the
// process's update tap, ring, events and result; only the waits are short.
struct UpdateRig {
  TestSensor sensor;
  NetLink link{NetLink::Deps{}, FastNetLinkOptions()};
  std::atomic<int> sends{0};
  UpdateExchange::Options options;
  UpdateExchange exchange{[this] {
                            UpdateExchange::Deps d;
                            d.send = [this](const uint8_t* b, uint32_t n) {
                              ++sends;
                              return link.SendDebug(b, n);
                            };
                            return d;
                          }(),
                          options};

  // Waits that a slow machine's answers still meet; the tests where an answer must not
  // come shorten the one they wait out (Expecting).
  static UpdateExchange::Options Fast() {
    UpdateExchange::Options o;
    o.ackWait = 500ms;
    o.startPause = 1ms;
    o.replyWait = 500ms;
    o.verdictWait = 1000ms;
    return o;
  }
  // Fast() with the wait for an answer that does not come shortened.
  static UpdateExchange::Options Expecting(std::chrono::milliseconds ackWait, std::chrono::milliseconds replyWait,
                                           std::chrono::milliseconds verdictWait = 1000ms) {
    UpdateExchange::Options o = Fast();
    o.ackWait = ackWait;
    o.replyWait = replyWait;
    o.verdictWait = verdictWait;
    return o;
  }
  explicit UpdateRig(UpdateExchange::Options o = Fast()) : options(o) {
    g_nConnType = kConnNetwork;
    g_bUpdateNetRx = 0;
    g_bUpdateSerialRx = 0;
    g_UpdateByteRing.Reset();
    EXPECT_TRUE(sensor.StartTcp());
    EXPECT_EQ(link.Connect(NetConfig{"127.0.0.1", sensor.DebugPort(), sensor.DataPort(), true, false}), kNetStarted);
    EXPECT_TRUE(sensor.WaitForConnections(true, false, 5s));
    EXPECT_TRUE(Eventually([&] { return link.DebugConnected(); }));
    exchange.SetTarget(2);
  }
  ~UpdateRig() {
    link.Disconnect();
    g_bUpdateNetRx = 0;
  }
};

struct Progress {
  std::mutex m;
  std::vector<int> seen;
  std::function<void(int)> Fn() {
    return [this](int p) {
      std::lock_guard lock(m);
      seen.push_back(p);
    };
  }
};

TEST(UpdateExchangeTest, AcknowledgedAtOnceCarriesTheWholeImage) {
  UpdateRig rig;
  UpdateMode mode(rig.sensor);
  const Bytes image = Image(3 * 1024 + 5);
  ASSERT_EQ(rig.exchange.SendUpdateCommand(0), 0);
  ASSERT_EQ(rig.exchange.SendUpdateCommand(4), 0);
  Progress progress;
  EXPECT_EQ(rig.exchange.XmodemSendFile(image.data(), image.size(), progress.Fn()), 5);  // next number
  EXPECT_EQ(rig.exchange.AwaitVerdict(), UpdateExchange::Verdict::Written);

  const auto control = mode.ControlFrames();
  ASSERT_EQ(control.size(), 2u);
  EXPECT_EQ(control[0], FromHex("AA 88 88 AA CA 01 00 00 00 10 02 D9 88 AA AA 88"));
  EXPECT_EQ(control[1][5], 0x02);
  const auto blocks = mode.Blocks();
  ASSERT_EQ(blocks.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(blocks[i][1], i + 1);
  Bytes expected = image;
  expected.push_back(0x1A);
  expected.resize(4 * 1024, 0);
  EXPECT_EQ(mode.Image(), expected);
  EXPECT_EQ(mode.Eots(), 1);
  EXPECT_EQ(mode.Cancels(), 0);
  EXPECT_EQ(progress.seen, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(rig.sends.load(), 2 + 4 + 1);
  EXPECT_EQ(g_bUpdateNetRx.load(), 0);  // the verdict wait switched the tap off
}

// The program's serial port on the test sensor's pseudo-terminal, its listener running,
// and an update exchange that sends through it. `tap` is the update tap the two share
// (null: the process's own).
struct SerialUpdateRig {
  TestSensor sensor;
  std::atomic<int> listen{0}, baud{115200}, protocol{0}, type{kConnSerial};
  SerialPort port;
  UpdateExchange ex;

  explicit SerialUpdateRig(std::atomic<int>* tap = nullptr)
      : port(
            [&] {
              SerialPort::Deps sd;
              sd.listenFlag = &listen;
              sd.baud = &baud;
              sd.updateTap = tap;
              sd.dataProtocol = &protocol;
              return sd;
            }(),
            [] {
              SerialPort::Options so;
              so.pollInterval = 200us;
              return so;
            }()),
        ex(
            [&] {
              UpdateExchange::Deps d;
              d.send = [this](const uint8_t* b, uint32_t n) { return port.Write(b, n); };
              d.connType = &type;
              d.serialTap = tap;
              return d;
            }(),
            UpdateRig::Fast()) {
    g_bUpdateSerialRx = 0;
  }
  // Opens the port on the sensor's line and starts its listener.
  void Open() {
    ASSERT_TRUE(sensor.StartPty());
    ASSERT_EQ(port.Open(sensor.PtyPath()), kSerialOpened);
    ASSERT_TRUE(port.StartListener());
  }
  ~SerialUpdateRig() { port.Close(); }
};

TEST(UpdateExchangeTest, TheSerialLinkCarriesItToo) {
  // The serial port's own tap.
  std::atomic<int> tap{0};
  SerialUpdateRig rig(&tap);
  ASSERT_NO_FATAL_FAILURE(rig.Open());
  UpdateMode mode(rig.sensor);
  UpdateExchange& ex = rig.ex;
  ex.SetTarget(4);
  const Bytes image = Image(1500);
  ASSERT_EQ(ex.SendUpdateCommand(0), 0);
  ASSERT_EQ(ex.SendUpdateCommand(2), 0);
  EXPECT_EQ(ex.XmodemSendFile(image.data(), image.size(), nullptr), 3);
  EXPECT_EQ(tap.load(), 1);  // the serial tap, not the network's
  EXPECT_EQ(ex.AwaitVerdict(), UpdateExchange::Verdict::Written);
  EXPECT_EQ(tap.load(), 0);
  EXPECT_EQ(mode.Blocks().size(), 2u);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), mode.Image().begin()));
}

TEST(UpdateExchangeTest, ControlFrameTries) {
  {  // acknowledged on the third try: sent exactly three times
    UpdateRig rig(UpdateRig::Expecting(150ms, 500ms));
    UpdateScript s;
    s.ackOnReceipt = 3;
    UpdateMode mode(rig.sensor, s);
    EXPECT_EQ(rig.exchange.SendUpdateCommand(0), 0);
    EXPECT_EQ(mode.ControlFrames().size(), 3u);
    EXPECT_EQ(rig.sends.load(), 3);
    EXPECT_EQ(mode.Cancels(), 0);
  }
  {  // never acknowledged: ten sends, then three CAN bytes
    UpdateRig rig(UpdateRig::Expecting(30ms, 500ms));
    UpdateScript s;
    s.ackOnReceipt = 0;
    UpdateMode mode(rig.sensor, s);
    EXPECT_EQ(rig.exchange.SendUpdateCommand(7), -1);
    ASSERT_TRUE(Eventually([&] { return mode.Cancels() == 3; }, 2s));
    EXPECT_EQ(mode.ControlFrames().size(), 10u);
    EXPECT_EQ(rig.sends.load(), 13);
  }
  {  // not sent at all: the send result, after one try
    UpdateRig rig;
    rig.link.Disconnect();
    EXPECT_EQ(rig.exchange.SendUpdateCommand(0), kSendNotOpen);
    EXPECT_EQ(rig.sends.load(), 1);
  }
}

// One transfer of a two-block image against a script: result, sends, message.
struct TransferCase {
  const char* what;
  UpdateScript script;
  int result;
  int blockSends;
  int eots;
  int cancels;  // CAN bytes from the host
  int hostAcks;
  std::chrono::milliseconds replyWait = 500ms;  // shortened where a reply is to be waited out
};

TEST(UpdateExchangeTest, TransferPaths) {
  auto script = [](std::vector<Bytes> blocks, bool silentBlocks = false, std::vector<Bytes> eots = {},
                   bool silentEot = false) {
    UpdateScript s;
    s.blockReplies = std::move(blocks);
    s.silentBlocks = silentBlocks;
    s.eotReplies = std::move(eots);
    s.silentEot = silentEot;
    return s;
  };
  Bytes lateThenAck = Frame(kCmdUpdateReply, 2, {0x00});
  lateThenAck.push_back(kXmAck);
  const TransferCase cases[] = {
      {"NAK twice: the same block again", script({{kXmNak}, {kXmNak}}), 3, 4, 1, 0, 0},
      {"CAN CAN: cancelled", script({{kXmCan, kXmCan}}), kXmCancelled, 1, 0, 0, 1},
      {"CAN then NAK: the block again", script({{kXmCan, kXmNak}}), 3, 3, 1, 0, 0},
      {"CAN then silence: the block again", script({{kXmCan}}), 3, 3, 1, 0, 0, 150ms},
      {"silence after a block", script({{kXmAck}}, true), kXmNoData, 2, 0, 3, 0, 150ms},
      {"EOT answered on the third try", script({}, false, {{kXmNak}, {}}), 3, 2, 3, 0, 0, 150ms},
      {"no EOT acknowledged", script({}, false, {}, true), kXmNoEot, 2, 10, 0, 0, 40ms},
      // A late frame or noise ahead of the ACK: the sensor has left its transfer and
      // answers no further EOT.
      {"EOT acknowledged behind a late frame", script({}, false, {lateThenAck}),
       3, 2, 1, 0, 0, 150ms},
      {"EOT acknowledged behind a stray byte", script({}, false, {{0x43, kXmAck}}), 3, 2, 1, 0, 0, 150ms},
  };
  const Bytes image = Image(1024 + 10);
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateRig rig(UpdateRig::Expecting(500ms, c.replyWait));
    UpdateMode mode(rig.sensor, c.script);
    ASSERT_EQ(rig.exchange.SendUpdateCommand(2), 0);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(rig.exchange.XmodemSendFile(image.data(), image.size(), nullptr), c.result);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    ASSERT_TRUE(Eventually([&] { return mode.Cancels() == c.cancels && mode.HostAcks() == c.hostAcks; }, 2s));
    const auto blocks = mode.Blocks();
    EXPECT_EQ(int(blocks.size()), c.blockSends);
    // A block asked for again goes out with the same number.
    for (std::size_t i = 1; i < blocks.size(); ++i) EXPECT_LE(blocks[i - 1][1], blocks[i][1]);
    EXPECT_EQ(mode.Eots(), c.eots);
    EXPECT_EQ(mode.Cancels(), c.cancels);
    EXPECT_EQ(rig.sends.load(), 1 + c.blockSends + c.eots + c.cancels + c.hostAcks);
  }
  EXPECT_EQ(TransferFailureText(kXmCancelled), "更新程序失败，NO_RS_CA\n");
  EXPECT_EQ(TransferFailureText(kXmNoData), "更新程序失败，NO_RS_DATA\n");
  EXPECT_EQ(TransferFailureText(kXmNoEot), "更新程序失败，NO_RS_EOT\n");
  EXPECT_EQ(TransferFailureText(kXmNoBoot), "更新程序失败，NO_RS_FROM_BOOT\n");
  EXPECT_EQ(TransferFailureText(kXmLinkLost), "更新程序失败，其他错误\n");
  EXPECT_EQ(TransferFailureText(kXmOverflow), "更新程序失败，其他错误\n");
}

TEST(UpdateExchangeTest, Verdicts) {
  struct Case {
    std::optional<uint8_t> verdict;
    UpdateExchange::Verdict expected;
  } cases[] = {{0, UpdateExchange::Verdict::Written},
               {5, UpdateExchange::Verdict::NotWritten},
               {std::nullopt, UpdateExchange::Verdict::TimedOut}};
  const Bytes image = Image(100);
  for (const Case& c : cases) {
    UpdateRig rig(UpdateRig::Expecting(500ms, 500ms, c.verdict ? 1000ms : 300ms));
    UpdateScript s;
    s.verdict = c.verdict;
    UpdateMode mode(rig.sensor, s);
    g_byUpdateVerdict = c.verdict ? 0xEE : 0;  // a stale result must not count
    ASSERT_EQ(rig.exchange.SendUpdateCommand(1), 0);
    ASSERT_EQ(rig.exchange.XmodemSendFile(image.data(), image.size(), nullptr), 2);
    EXPECT_EQ(rig.exchange.AwaitVerdict(), c.expected);
  }
}

// The verdict counts whichever way it comes. A sensor that answers at once puts it
// right behind the EOT's ACK, into the tap's ring, before the wait begins; one whose
// verdict comes after the taps went off (closing the link switches them off and wakes
// the wait) reaches the dispatcher instead, and the wait, an hour long here, takes it
// at once. A frame that came through the tap before the verdict, in the same write or
// ahead of the link's closing, still reaches the dispatcher, and the ring is empty and
// the taps are off afterwards either way. What the verdict says is its own status: an
// acknowledgement that comes behind it (its status 0) does not turn "not written" into
// "written".
TEST(UpdateExchangeTest, VerdictCountsWhicheverWayItComes) {
  struct Case {
    const char* what;
    bool tapsOffFirst;
    uint8_t status;
    UpdateExchange::Verdict expected;
    Bytes behind = {};  // sent right after the verdict
  } cases[] = {
      {"in the ring as the wait begins: written", false, 0, UpdateExchange::Verdict::Written},
      {"in the ring as the wait begins: not written", false, 5, UpdateExchange::Verdict::NotWritten},
      {"a frame in the ring, then the verdict by the dispatcher", true, 0, UpdateExchange::Verdict::Written},
      {"not written, a late acknowledgement behind it", false, 5, UpdateExchange::Verdict::NotWritten,
       Frame(kCmdUpdateReply, 1, {0x00})},
      {"written, a refusing acknowledgement behind it", false, 0, UpdateExchange::Verdict::Written,
       Frame(kCmdUpdateReply, 2, {0x07})},
  };
  const Bytes image = Image(100);
  const Bytes diag = Frame(0xD5, 2, {1, 2, 3, 4});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateRig rig(UpdateRig::Expecting(500ms, 500ms, c.tapsOffFirst ? 1h : 5s));
    UpdateScript s;
    s.verdict = c.status;
    s.holdVerdict = true;  // sent when the test says
    UpdateMode mode(rig.sensor, s);
    g_byUpdateVerdict = c.status == 0 ? 0xEE : 0;  // a stale result must not count
    const Bytes stale = Frame(0xD5, 2, {9});
    g_DiagFrame.Store(stale.data(), stale.size());
    ASSERT_EQ(rig.exchange.SendUpdateCommand(1), 0);
    ASSERT_EQ(rig.exchange.XmodemSendFile(image.data(), image.size(), nullptr), 2);
    ASSERT_EQ(g_bUpdateNetRx.load(), 1);  // the EOT's ACK came through the tap

    UpdateExchange::Verdict verdict{};
    if (!c.tapsOffFirst) {
      ASSERT_TRUE(mode.ReleaseVerdict(diag));
      if (!c.behind.empty()) rig.sensor.Send(Channel::Debug, c.behind);
      // All frames are in the ring before the wait begins.
      ASSERT_TRUE(Eventually(
          [&] { return g_UpdateByteRing.Size() == diag.size() + kFrameOverhead + 1 + c.behind.size(); }));
      verdict = rig.exchange.AwaitVerdict();
    } else {
      rig.sensor.Send(Channel::Debug, diag);
      ASSERT_TRUE(Eventually([&] { return g_UpdateByteRing.Size() == diag.size(); }));
      std::stop_source stop;
      std::atomic<bool> done{false};
      std::thread wait([&] {
        verdict = rig.exchange.AwaitVerdict(stop.get_token());
        done = true;
      });
      // The panel's closing of the link, while the wait reads the tap.
      g_bUpdateNetRx = 0;
      g_UpdateByteRing.Wake();
      EXPECT_TRUE(mode.ReleaseVerdict());
      EXPECT_TRUE(Eventually([&] { return done.load(); })) << "the wait slept on past the verdict";
      stop.request_stop();
      wait.join();
    }
    EXPECT_EQ(verdict, c.expected);
    uint8_t got[64] = {};
    EXPECT_EQ(Bytes(got, got + g_DiagFrame.Load(got, sizeof got)), diag);
    EXPECT_EQ(g_bUpdateNetRx.load(), 0);
    EXPECT_EQ(g_UpdateByteRing.Size(), 0u);
  }
}

// A sensor that asks for the same block for ever: the stop request ends the transfer
// the way the exchange's other aborts do. The sensor receives the count frame, the first
// block again and again, then three CAN bytes, and no EOT.
// A pass cut short over the serial line leaves nothing behind: the next pass on the same
// port and exchange enters, announces, carries its blocks, has its EOT acknowledged and
// gets its verdict, and the listener assembles frames again afterwards.
TEST(UpdateExchangeTest, ASerialPassAfterOneCutShortRunsWhole) {
  SerialUpdateRig rig;
  ASSERT_NO_FATAL_FAILURE(rig.Open());
  TestSensor& sensor = rig.sensor;
  UpdateExchange& ex = rig.ex;
  ex.SetTarget(4);
  const Bytes image = Image(2500);
  {
    UpdateScript s;
    s.blockReplies.assign(100000, Bytes{kXmNak});
    UpdateMode mode(sensor, s);
    ASSERT_EQ(ex.SendUpdateCommand(0), 0);
    ASSERT_EQ(ex.SendUpdateCommand(3), 0);
    std::stop_source stop;
    std::atomic<int> result{1};
    std::thread t([&] { result = ex.XmodemSendFile(image.data(), image.size(), nullptr, stop.get_token()); });
    ASSERT_TRUE(Eventually([&] { return mode.Blocks().size() >= 5; }, 3s));
    stop.request_stop();
    t.join();
    ex.TapsOff();
    EXPECT_EQ(result.load(), kXmStopped);
    ASSERT_TRUE(Eventually([&] { return mode.Cancels() == 3; }, 2s));
  }
  UpdateMode mode(sensor);
  ASSERT_EQ(ex.SendUpdateCommand(0), 0);
  ASSERT_EQ(ex.SendUpdateCommand(3), 0);
  EXPECT_EQ(ex.XmodemSendFile(image.data(), image.size(), nullptr), 4);
  EXPECT_EQ(ex.AwaitVerdict(), UpdateExchange::Verdict::Written);
  EXPECT_EQ(g_bUpdateSerialRx.load(), 0);
  EXPECT_EQ(mode.Blocks().size(), 3u);
  EXPECT_EQ(mode.Eots(), 1);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), mode.Image().begin()));
  // The listener is back to frames: a control frame is acknowledged through it.
  ASSERT_EQ(ex.SendUpdateCommand(0), 0);
}

TEST(UpdateExchangeTest, EndlessResendsEndAtTheStopRequest) {
  UpdateRig rig;
  UpdateScript s;
  s.blockReplies.assign(100000, Bytes{kXmNak});
  UpdateMode mode(rig.sensor, s);
  ASSERT_EQ(rig.exchange.SendUpdateCommand(1), 0);
  std::stop_source stop;
  std::atomic<int> result{1};
  const Bytes image = Image(10);
  std::thread t([&] { result = rig.exchange.XmodemSendFile(image.data(), image.size(), nullptr, stop.get_token()); });
  ASSERT_TRUE(Eventually([&] { return mode.Blocks().size() >= 20; }, 3s));
  stop.request_stop();
  t.join();
  EXPECT_EQ(result.load(), kXmStopped);
  ASSERT_TRUE(Eventually([&] { return mode.Cancels() == 3; }, 2s));

  uint8_t count[32];
  Bytes expected(count, count + BuildUpdateCommand(2, 1, count));
  UpdateBlock first;
  BuildUpdateBlock(image.data(), image.size(), 0, 1, first);
  for (std::size_t i = 0; i < mode.Blocks().size(); ++i) expected.insert(expected.end(), first.begin(), first.end());
  expected.insert(expected.end(), 3, kXmCan);
  EXPECT_EQ(rig.sensor.ReceivedBytes(Channel::Debug), expected);
  EXPECT_EQ(mode.Eots(), 0);
}

TEST(UpdateExchangeTest, DroppedLinkFailsTheTransfer) {
  UpdateRig rig(UpdateRig::Expecting(500ms, 100ms));
  UpdateScript s;
  s.silentBlocks = true;  // the link goes while the host waits for the first reply
  UpdateMode mode(rig.sensor, s);
  ASSERT_EQ(rig.exchange.SendUpdateCommand(3), 0);
  const Bytes image = Image(3000);
  std::atomic<int> result{1};
  std::thread t([&] { result = rig.exchange.XmodemSendFile(image.data(), image.size(), nullptr); });
  ASSERT_TRUE(Eventually([&] { return mode.Blocks().size() == 1; }, 2s));
  rig.sensor.DropLink();
  t.join();
  EXPECT_LT(result.load(), 0);
  EXPECT_FALSE(TransferFailureText(result.load()).empty());
}

TEST(UpdateExchangeTest, AnOverflowingRingFailsTheTransfer) {
  // A link that answers each block with more bytes than the ring holds.
  std::atomic<int> netTap{0}, type{kConnNetwork};
  UpdateByteRing ring;
  auto byteEvent = std::make_shared<ManualResetEvent>();
  ring.SetEvent(byteEvent);
  UpdateExchange::Deps d;
  d.connType = &type;
  d.netTap = &netTap;
  d.ring = &ring;
  d.byteEvent = byteEvent;
  d.send = [&](const uint8_t*, uint32_t n) {
    if (n == kUpdateBlockSize && netTap.load()) {
      const Bytes flood(UpdateByteRing::kSize + 1, kXmAck);
      ring.Put(flood.data(), flood.size());
    }
    return 0;
  };
  UpdateExchange ex(d, UpdateRig::Fast());
  const Bytes image = Image(10);
  EXPECT_EQ(ex.XmodemSendFile(image.data(), image.size(), nullptr), kXmOverflow);
}

// The pass: file choice, refusals, and the whole way to the verdict.
class RecordingView : public UpdatePassView {
 public:
  bool chooseNew = true;
  std::vector<std::string> files;  // answers of the file dialog, in turn
  std::mutex m;
  std::vector<std::string> messages, statuses, paths, asked, logs;
  std::vector<int> busy;
  int range = -1, progress = 0;

  bool ChooseNewFile() override { return chooseNew; }
  std::string AskFile() override {
    std::lock_guard lock(m);
    asked.push_back("open");
    if (files.empty()) return {};
    std::string f = files.front();
    files.erase(files.begin());
    return f;
  }
  void ShowPath(const std::string& p) override { Add(paths, p); }
  void SetBusy(bool b) override {
    std::lock_guard lock(m);
    busy.push_back(b);
  }
  void SetProgressRange(int count) override { range = count; }
  void SetProgress(int done) override { progress = done; }
  void SetStatus(const std::string& t) override { Add(statuses, t); }
  void Message(const std::string& t) override { Add(messages, t); }
  void Log(const std::string& t) override { Add(logs, t); }
  std::vector<std::string> Logs() {
    std::lock_guard lock(m);
    return logs;
  }
  std::vector<std::string> Statuses() {
    std::lock_guard lock(m);
    return statuses;
  }

 private:
  void Add(std::vector<std::string>& v, const std::string& s) {
    std::lock_guard lock(m);
    v.push_back(s);
  }
};

struct TempDir {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("vesko_update_" + std::to_string(::getpid()) + "_" +
                                std::to_string(reinterpret_cast<uintptr_t>(this)));
  TempDir() { std::filesystem::create_directories(path); }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string Write(const std::string& name, const Bytes& bytes) {
    const auto p = path / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p.string();
  }
  std::string Folder(const std::string& name) {
    std::filesystem::create_directories(path / name);
    return (path / name).string();
  }
  std::string Pipe(const std::string& name) {
    EXPECT_EQ(::mkfifo((path / name).c_str(), 0600), 0);
    return (path / name).string();
  }
};

TEST(UpdatePassTest, RefusalsSendNothing) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string file;  // "" : the file dialog is cancelled
    const char* message;
    UpdatePassEnd end;
  } cases[] = {
      {"cancelled", "", nullptr, UpdatePassEnd::Cancelled},
      {"capital .BIN", dir.Write("Norvane.BIN", Image(600'000)), kUpdBadNameText, UpdatePassEnd::BadName},
      {"500,000 bytes", dir.Write("Norvane_500000.bin", Image(500'000)), kUpdNoTargetText, UpdatePassEnd::NoTarget},
      {"over the buffer", dir.Write("Norvane_big.bin", Image(kUpdateFileMax + 1)), kUpdTooLargeText,
       UpdatePassEnd::TooLarge},
      {"missing file", (dir.path / "APD_Power_gone.bin").string(), kUpdOpenFailedText, UpdatePassEnd::OpenFailed},
      // An empty image would switch the sensor into its update program for nothing.
      {"empty file", dir.Write("APD_Power_empty.bin", {}), kUpdNoTargetText, UpdatePassEnd::NoTarget},
      // A folder opens but cannot be read.
      {"unreadable", dir.Folder("SAVE_CTRL_APP_dir.bin"), kUpdOpenFailedText, UpdatePassEnd::OpenFailed},
      // A named pipe that nothing writes to: opening it would wait for a writer for
      // good, and closing the dialog would then wait for the pass.
      {"named pipe", dir.Pipe("WIRE_CTRL_APP_pipe.bin"), kUpdOpenFailedText, UpdatePassEnd::OpenFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<int> sends{0};
    UpdateExchange::Deps d;
    d.send = [&](const uint8_t*, uint32_t) { return ++sends, 0; };
    UpdateExchange ex(d, UpdateRig::Fast());
    RecordingView view;
    if (!c.file.empty()) view.files = {c.file};
    g_strUpdateFilePath.Set("");
    EXPECT_EQ(RunUpdatePass(view, ex, {}), c.end);
    EXPECT_EQ(view.messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(sends.load(), 0);
    EXPECT_EQ(view.busy, (std::vector<int>{1, 0}));  // the buttons come back every time
  }
}

TEST(UpdatePassTest, WholePassKeepsThePathForTheNext) {
  TempDir dir;
  UpdateRig rig;
  UpdateMode mode(rig.sensor);
  const Bytes image = Image(500'001);
  const std::string file = dir.Write("Norvane_500001.bin", image);
  RecordingView view;
  view.files = {file};
  g_strUpdateFilePath.Set("");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(RunUpdatePass(view, rig.exchange, {}), UpdatePassEnd::Written);
  std::fprintf(stderr, "500,001 bytes in %lld ms\n",
               (long long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                   .count());
  EXPECT_EQ(view.range, 489);
  EXPECT_EQ(view.progress, 489);
  EXPECT_EQ(view.paths, std::vector<std::string>{file});
  EXPECT_EQ(view.statuses, (std::vector<std::string>{kUpdWaitingText, kUpdWrittenText}));
  EXPECT_TRUE(view.messages.empty());
  const auto control = mode.ControlFrames();
  ASSERT_EQ(control.size(), 2u);
  EXPECT_EQ(control[1], FromHex("AA 88 88 AA CA 02 00 00 00 12 02 01 E9 30 88 AA AA 88"));
  const auto blocks = mode.Blocks();
  ASSERT_EQ(blocks.size(), 489u);
  EXPECT_EQ(blocks[255][1], 0);  // block 256
  EXPECT_EQ(blocks[255][2], 255);
  const Bytes& last = blocks.back();
  EXPECT_TRUE(std::equal(last.begin() + 3, last.begin() + 3 + 289, image.end() - 289));
  EXPECT_EQ(last[3 + 289], 0x1A);
  EXPECT_EQ(g_strUpdateFilePath.Get(), file);

  // "保持上次路径": the stored path again, no file dialog, the path edit left alone.
  RecordingView again;
  again.chooseNew = false;
  EXPECT_EQ(RunUpdatePass(again, rig.exchange, {}), UpdatePassEnd::Written);
  EXPECT_TRUE(again.asked.empty());
  EXPECT_TRUE(again.paths.empty());
  EXPECT_EQ(mode.Blocks().size(), 2u * 489);
}

TEST(UpdatePassTest, FailuresShowTheirMessage) {
  TempDir dir;
  const std::string file = dir.Write("APD_Power.bin", Image(2000));
  struct Case {
    const char* what;
    UpdateScript script;
    const char* message;
    UpdatePassEnd end;
    std::chrono::milliseconds ackWait = 500ms;
  };
  UpdateScript noAck;
  noAck.ackOnReceipt = 0;
  UpdateScript cancel;
  cancel.blockReplies = {{kXmCan, kXmCan}};
  UpdateScript notWritten;
  notWritten.verdict = 1;
  const Case cases[] = {
      {"enter refused", noAck, kUpdEnterFailedText, UpdatePassEnd::EnterFailed, 30ms},
      {"cancelled by the sensor", cancel, "更新程序失败，NO_RS_CA\n", UpdatePassEnd::TransferFailed},
      {"not written", notWritten, nullptr, UpdatePassEnd::NotWritten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateRig rig(UpdateRig::Expecting(c.ackWait, 500ms));
    UpdateMode mode(rig.sensor, c.script);
    RecordingView view;
    view.files = {file};
    EXPECT_EQ(RunUpdatePass(view, rig.exchange, {}), c.end);
    EXPECT_EQ(view.messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(g_bUpdateNetRx.load(), 0);
    EXPECT_EQ(view.busy, (std::vector<int>{1, 0}));
  }
}

// A pass stopped (the dialog closed, the program leaving) at any wait ends the way the
// exchange's other aborts do: before the transfer is complete the sensor gets three CAN
// bytes right behind the last thing it was sent, and the main log says the update was
// cancelled; in the verdict wait the transfer is complete, so the sensor gets nothing
// more and the line says the verdict was not awaited. A sentinel sent after the pass
// shows that nothing else went out. No message box either way.
TEST(UpdatePassTest, AStopTellsTheSensorAndTheLog) {
  TempDir dir;
  const std::string file = dir.Write("APD_Power.bin", Image(3000));
  enum class Last { Control, Block, Eot };
  struct Case {
    const char* what;
    UpdateScript script;
    UpdateExchange::Options options;
    std::function<bool(const UpdateMode&, RecordingView&)> reached;  // where the stop comes
    Last last;     // the pass's last send before the stop
    bool cancels;  // three CAN bytes follow it
    const char* line;
  };
  auto with = [](auto change) {
    UpdateScript s;
    change(s);
    return s;
  };
  auto waits = [](auto change) {
    UpdateExchange::Options o = UpdateRig::Fast();
    change(o);
    return o;
  };
  const Case cases[] = {
      {"the enter frame unanswered", with([](UpdateScript& s) { s.ackOnReceipt = 0; }),
       waits([](UpdateExchange::Options& o) { o.ackWait = 1h; }),
       [](const UpdateMode& m, RecordingView&) { return m.ControlFrames().size() == 1; }, Last::Control, true,
       kUpdCancelledText},
      {"the pause before the first block", {}, waits([](UpdateExchange::Options& o) { o.startPause = 1h; }),
       [](const UpdateMode& m, RecordingView&) { return m.ControlFrames().size() == 2; }, Last::Control, true,
       kUpdCancelledText},
      {"mid-transfer", with([](UpdateScript& s) { s.blockReplies.assign(100000, Bytes{kXmNak}); }), UpdateRig::Fast(),
       [](const UpdateMode& m, RecordingView&) { return m.Blocks().size() >= 3; }, Last::Block, true,
       kUpdCancelledText},
      {"the EOT unanswered", with([](UpdateScript& s) { s.silentEot = true; }),
       waits([](UpdateExchange::Options& o) { o.replyWait = 1h; }),
       [](const UpdateMode& m, RecordingView&) { return m.Eots() == 1; }, Last::Eot, true, kUpdCancelledText},
      {"the verdict wait", with([](UpdateScript& s) { s.holdVerdict = true; }),
       waits([](UpdateExchange::Options& o) { o.verdictWait = 1h; }),
       [](const UpdateMode&, RecordingView& v) { return v.Statuses() == std::vector<std::string>{kUpdWaitingText}; },
       Last::Eot, false, kUpdVerdictNotAwaitedText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateRig rig(c.options);
    UpdateMode mode(rig.sensor, c.script);
    RecordingView view;
    view.files = {file};
    std::stop_source stop;
    std::atomic<UpdatePassEnd> end{UpdatePassEnd::Written};
    std::thread pass([&] { end = RunUpdatePass(view, rig.exchange, stop.get_token()); });
    const bool reached = Eventually([&] { return c.reached(mode, view); }, 3s);
    stop.request_stop();
    pass.join();
    ASSERT_TRUE(reached);
    EXPECT_EQ(end.load(), UpdatePassEnd::Stopped);

    const Bytes sentinel = Frame(0x01, 0x01, {0x5E});
    ASSERT_EQ(rig.link.SendDebug(sentinel.data(), uint32_t(sentinel.size())), 0);
    Bytes tail = c.last == Last::Control ? mode.ControlFrames().back()
                 : c.last == Last::Block ? mode.Blocks().back()
                                         : Bytes{kXmEot};
    if (c.cancels) tail.insert(tail.end(), 3, kXmCan);
    tail.insert(tail.end(), sentinel.begin(), sentinel.end());
    auto endsWith = [](const Bytes& got, const Bytes& end) {
      return got.size() >= end.size() && std::equal(end.begin(), end.end(), got.end() - end.size());
    };
    ASSERT_TRUE(Eventually([&] { return endsWith(rig.sensor.ReceivedBytes(Channel::Debug), sentinel); }));
    const Bytes got = rig.sensor.ReceivedBytes(Channel::Debug);
    EXPECT_EQ(Bytes(got.end() - std::ptrdiff_t(std::min(got.size(), tail.size())), got.end()), tail);
    EXPECT_EQ(view.Logs(), std::vector<std::string>{c.line});
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(g_bUpdateNetRx.load(), 0);
    EXPECT_EQ(view.busy, (std::vector<int>{1, 0}));
  }
}

// A stop that comes before the enter frame has gone out (here with the kept path, so no
// file dialog stands in between) leaves the sensor in its own program: nothing at all
// is sent to it, not even CAN bytes, and the log still says the update was cancelled.
TEST(UpdatePassTest, AStopBeforeTheSensorIsAddressedSendsNothing) {
  TempDir dir;
  g_strUpdateFilePath.Set(dir.Write("APD_Power.bin", Image(3000)));
  UpdateRig rig;
  UpdateMode mode(rig.sensor);
  RecordingView view;
  view.chooseNew = false;
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(RunUpdatePass(view, rig.exchange, stop.get_token()), UpdatePassEnd::Stopped);
  EXPECT_EQ(rig.sends.load(), 0);
  EXPECT_EQ(view.Logs(), std::vector<std::string>{kUpdCancelledText});
  EXPECT_TRUE(view.messages.empty());
  g_strUpdateFilePath.Set("");
}

TEST(UpdatePassTest, WorkerRunsAPassPerRequestAndEndsAtStop) {
  TempDir dir;
  UpdateRig rig;
  UpdateMode mode(rig.sensor);
  RecordingView view;
  view.files = {dir.Write("WIRE_CTRL_APP.bin", Image(1500))};
  ManualResetEvent start;
  std::stop_source stop;
  std::thread worker([&] { FirmwareUpdateThread(stop.get_token(), start, view, rig.exchange); });
  start.Set();
  ASSERT_TRUE(Eventually([&] {
    std::lock_guard lock(view.m);
    return view.statuses.size() == 2;
  }));
  EXPECT_FALSE(start.IsSet());  // taken by the pass
  stop.request_stop();
  worker.join();
  EXPECT_EQ(mode.ControlFrames().size(), 2u);
}

}  // namespace
