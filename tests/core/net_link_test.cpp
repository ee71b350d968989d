// The network link against the test sensor on 127.0.0.1.
#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "link/NetLink.h"
#include "protocol/FrameDispatcher.h"
#include "protocol/ScanThread.h"
#include "tests/core/BlockedIn.h"
#include "tests/sensor/Recorders.h"
#include "tests/sensor/FastLink.h"
#include "tests/sensor/TestSensor.h"

using namespace vesko;
using namespace vesko::sensor;
using namespace std::chrono_literals;

namespace {

struct NetRig {
  TestSensor sensor;
  RecordingLog log;
  RawChunkRing chunks;
  std::atomic<int> tap{0};
  UpdateByteRing ring;
  std::mutex m;
  std::vector<Bytes> frames;
  NetLink link;
  explicit NetRig(std::function<void(NetLink::Options&)> tune = {}) : link([this] {
    NetLink::Deps d;
    d.dispatch = [this](const uint8_t* f, std::size_t n, FrameKind) {
      std::lock_guard lock(m);
      frames.emplace_back(f, f + n);
    };
    d.log = &log;
    d.chunks = &chunks;
    d.updateTap = &tap;
    d.updateRing = &ring;
    return d;
  }(), [&] {
    NetLink::Options o = FastNetLinkOptions();
    o.recvPause = 1ms;  // a short pause after each data receive, and sends that give up sooner
    o.sendWait = 200ms;
    o.windowSendWait = 200ms;
    if (tune) tune(o);
    return o;
  }()) {
    EXPECT_TRUE(sensor.StartTcp());
    ring.SetEvent(std::make_shared<ManualResetEvent>());
  }
  NetConfig Config(bool debug = true, bool data = true) {
    return NetConfig{"127.0.0.1", sensor.DebugPort(), sensor.DataPort(), debug, data};
  }
  std::size_t FrameCount() {
    std::lock_guard lock(m);
    return frames.size();
  }
};

const Bytes kVersionQuery = FromHex("AA 88 88 AA A2 10 00 00 00 0F BD 88 AA AA 88");

}  // namespace

TEST(NetLink, ConnectsSendsAndReceivesOnBothPorts) {
  NetRig rig;
  EXPECT_EQ(rig.link.SendDebug(kVersionQuery.data(), kVersionQuery.size()), kSendNotOpen);  // before connect
  ASSERT_EQ(rig.link.Connect(rig.Config()), kNetStarted);
  ASSERT_TRUE(Eventually([&] { return rig.link.DebugConnected() && rig.link.DataConnected(); }));
  EXPECT_EQ(Count(rig.log, kNetDebugConnectedText), 1u);
  EXPECT_EQ(Count(rig.log, kNetDataConnectedText), 1u);

  // A query goes out whole; the sensor's reply is cut out and dispatched.
  EXPECT_EQ(rig.link.SendDebug(kVersionQuery.data(), kVersionQuery.size()), kSendOk);
  ASSERT_TRUE(rig.sensor.WaitForFrames(1, 5s));
  EXPECT_EQ(rig.sensor.Received()[0], kVersionQuery);
  ASSERT_TRUE(Eventually([&] { return rig.FrameCount() == 1; }));
  {
    std::lock_guard lock(rig.m);
    EXPECT_EQ(rig.frames[0][4], 0xB2);
  }

  // The data port's stream lands in the raw chunk ring.
  rig.sensor.Stream(Channel::Data, StreamKind::Own, 500);
  ASSERT_TRUE(Eventually([&] { return rig.chunks.WriteIndex() >= 3; }));
  rig.sensor.Stream(Channel::Data, StreamKind::Own, 0);

  // Too long for a frame buffer.
  const Bytes tooLong(kFrameBufSize + 1, 0);
  EXPECT_EQ(rig.link.SendDebug(tooLong.data(), tooLong.size()), kSendTooLong);

  rig.link.Disconnect();
  EXPECT_FALSE(rig.link.Running());
  EXPECT_EQ(Count(rig.log, kNetDebugExitText), 1u);
  EXPECT_EQ(Count(rig.log, kNetDataExitText), 1u);
  EXPECT_EQ(rig.link.SendDebug(kVersionQuery.data(), kVersionQuery.size()), kSendNotOpen);  // after disconnect
  ASSERT_TRUE(rig.sensor.WaitForConnections(false, false, 5s));
}

TEST(NetLink, RefusedPortsRetryWithTheirLinesAndNeverReportSuccess) {
  struct Case {
    bool debug, data;
    bool ipLine;
  };
  for (const Case& c : {Case{true, true, true}, Case{false, true, false}}) {
    const RefusingPort debugPort, dataPort;  // held until the link has stopped dialling them
    NetRig rig;
    NetConfig config{"127.0.0.1", debugPort.Port(), dataPort.Port(), c.debug, c.data};
    const auto started = std::chrono::steady_clock::now();  // the first attempt comes after it
    ASSERT_EQ(rig.link.Connect(config), kNetStarted);
    ASSERT_TRUE(Eventually([&] { return Count(rig.log, "\n数据端口") >= 3; }));
    const auto spent = std::chrono::steady_clock::now() - started;
    rig.link.Disconnect();
    const std::string text = Text(rig.log);
    EXPECT_EQ(text.find("连接服务器成功"), std::string::npos);
    EXPECT_EQ(Count(rig.log, "\n设备配置IP为 127.0.0.1\n") > 0, c.ipLine) << text;
    EXPECT_EQ(Count(rig.log, "\n调试端口，重连时间：") > 0, c.debug);
    // "\n数据端口%d，重连时间：YYYY-MM-DD  hh:mm:ss  nnnms\n"
    const std::string head = "\n数据端口" + std::to_string(config.dataPort) + "，重连时间：";
    const std::size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string stamp = text.substr(at + head.size(), text.find('\n', at + 1) - at - head.size());
    EXPECT_EQ(stamp.size(), 27u) << stamp;
    EXPECT_EQ(stamp.substr(stamp.size() - 2), "ms") << stamp;
    // Refused attempts are paced by the connect wait, not repeated every cycle.
    EXPECT_GE(spent, 2 * 40ms);
    EXPECT_EQ(Count(rig.log, kNetDebugExitText) + Count(rig.log, kNetDataExitText), 0u);
  }
}

TEST(NetLink, ReconnectsAfterThePeerCloses) {
  NetRig rig;
  ASSERT_EQ(rig.link.Connect(rig.Config()), kNetStarted);
  ASSERT_TRUE(rig.sensor.WaitForConnections(true, true, 5s));
  rig.sensor.DropLink();
  ASSERT_TRUE(Eventually([&] {
    return Count(rig.log, kNetDebugClosedText) == 1 && Count(rig.log, kNetDataClosedText) == 1;
  }));
  // Sending to a closed peer fails; it does not end the process.
  int result = kSendOk;
  for (int i = 0; i < 50 && result == kSendOk; ++i) result = rig.link.SendDebug(kVersionQuery.data(), kVersionQuery.size());
  EXPECT_EQ(result, kSendNotOpen);
  ASSERT_TRUE(rig.sensor.RestoreLink());
  ASSERT_TRUE(rig.sensor.WaitForConnections(true, true, 5s));
  ASSERT_TRUE(Eventually([&] { return rig.link.DebugConnected() && rig.link.DataConnected(); }));
  EXPECT_EQ(Count(rig.log, kNetDebugConnectedText), 2u);
  EXPECT_EQ(rig.sensor.Accepted(Channel::Debug), 2);
  EXPECT_EQ(rig.link.SendDebug(kVersionQuery.data(), kVersionQuery.size()), kSendOk);
  rig.link.Disconnect();
}

// With every port in use up, the connection thread sleeps until a receiver finds its
// connection closed: with an hour's pause for a port that is up, only that wake-up
// brings the reconnection in time.
TEST(NetLink, AClosedConnectionWakesTheConnectionThread) {
  NetRig rig([](NetLink::Options& o) { o.upPause = std::chrono::hours(1); });
  ASSERT_EQ(rig.link.Connect(rig.Config(false, true)), kNetStarted);
  ASSERT_TRUE(Eventually([&] { return rig.link.DataConnected(); }));
  // Dropped once the sensor holds its side, so that the drop closes a connection the
  // sensor took.
  ASSERT_TRUE(rig.sensor.WaitForConnections(false, true, 5s));
  // Counted from the drop: it is the drop's close and reconnection that are looked for.
  const std::size_t closedBefore = Count(rig.log, kNetDataClosedText);
  const int acceptedBefore = rig.sensor.Accepted(Channel::Data);
  rig.sensor.DropLink();
  ASSERT_TRUE(Eventually([&] { return Count(rig.log, kNetDataClosedText) > closedBefore; })) << [&] {
    std::string said = "closed before the drop: " + std::to_string(closedBefore) +
                       ", connections the sensor took: " + std::to_string(acceptedBefore) + ", log:\n";
    for (const std::string& t : rig.log.Texts()) said += t + "|\n";
    return said;
  }();
  ASSERT_TRUE(rig.sensor.RestoreLink());
  ASSERT_TRUE(Eventually([&] { return rig.link.DataConnected(); }));
  EXPECT_TRUE(Eventually([&] { return rig.sensor.Accepted(Channel::Data) > acceptedBefore; }));  // the sensor's side of it
  rig.link.Disconnect();
}

// The sensor drops the debug connection with a reply half sent; on the new connection
// its first reply is whole and must be decoded, not appended to the old half.
TEST(NetLink, ANewConnectionStartsItsFrameAssemblyEmpty) {
  NetRig rig([](NetLink::Options& o) { o.staleCycles = 1'000'000; });  // only the reconnect may drop it
  ASSERT_EQ(rig.link.Connect(rig.Config(true, false)), kNetStarted);
  ASSERT_TRUE(rig.sensor.WaitForConnections(true, false, 5s));
  const Bytes reply = Frame(0xB2, 0x10, {1, 2, 3, 4, 5, 6, 7, 8});
  rig.sensor.Send(Channel::Debug, Bytes(reply.begin(), reply.begin() + 12));
  rig.sensor.DropLink();
  // The half reply is read before the close is seen.
  ASSERT_TRUE(Eventually([&] { return Count(rig.log, kNetDebugClosedText) == 1; }));
  ASSERT_TRUE(rig.sensor.RestoreLink());
  ASSERT_TRUE(rig.sensor.WaitForConnections(true, false, 5s));
  rig.sensor.Send(Channel::Debug, reply);
  ASSERT_TRUE(Eventually([&] { return rig.FrameCount() == 1; }, 2s));
  std::lock_guard lock(rig.m);
  EXPECT_EQ(rig.frames[0], reply);
}

// A sensor that stops reading: the socket fills up. A send on the window's thread then
// fails within its bound, also while a worker's send waits on the full socket; the
// sensor's replies are still received meanwhile; a disconnect ends the worker's wait.
TEST(NetLink, AFullSocketNeverHoldsTheWindowOrTheReceiver) {
  NetRig rig([](NetLink::Options& o) {
    o.sendWait = 1h;  // a worker's wait that only a disconnect ends
    o.windowSendWait = 50ms;
  });
  ASSERT_EQ(rig.link.Connect(rig.Config(true, false)), kNetStarted);
  ASSERT_TRUE(Eventually([&] { return rig.link.DebugConnected(); }));
  rig.sensor.PauseReading(Channel::Debug, true);
  const Bytes big = Frame(0xA1, 0x03, Bytes(12000, 0x5A));
  ASSERT_TRUE(FillUntilStuck([&] { return rig.link.SendDebug(big.data(), big.size()); }));

  std::atomic<int> workerResult{1};
  std::atomic<pid_t> workerId{0};
  std::thread worker([&] {
    workerId = pid_t(::syscall(SYS_gettid));
    workerResult = rig.link.SendDebug(big.data(), big.size());
  });
  const Bytes reply = Frame(0xB2, 0x10, {1});
  rig.sensor.Send(Channel::Debug, reply);
  ASSERT_TRUE(Eventually([&] { return rig.FrameCount() == 1; }, 2s)) << "the receiver waited for a send";
  // The worker's send is in its wait on the full socket (an hour): a window send that
  // took the worker's bound, or waited behind it, would not return within the run.
  ASSERT_TRUE(Eventually([&] { return workerId.load() != 0 && BlockedIn(workerId.load()) == SYS_poll; }))
      << "the worker is in system call " << BlockedIn(workerId.load());
  EXPECT_EQ(rig.link.SendDebug(kVersionQuery.data(), kVersionQuery.size()), kSendNotOpen);
  EXPECT_TRUE(rig.link.DebugConnected());

  // Only the disconnect can end the worker's wait: without its wake the join never returns.
  rig.link.Disconnect();
  worker.join();
  EXPECT_EQ(workerResult.load(), kSendNotOpen);
}

// The receivers wait on their sockets, not on a timer: every byte the sensor sends
// still arrives, in order, on both ports.
TEST(NetLink, ReceiversSeeEveryByteInOrder) {
  NetRig rig;
  ASSERT_EQ(rig.link.Connect(rig.Config()), kNetStarted);
  ASSERT_TRUE(rig.sensor.WaitForConnections(true, true, 5s));
  // Data port: pieces of many sizes, each waited for as one chunk.
  Bytes sent, got;
  auto chunk = std::make_unique<uint8_t[]>(kFrameBufSize);
  for (std::size_t i = 0; i < 40; ++i) {
    Bytes piece(1 + (i * 397) % 4000);
    for (std::size_t k = 0; k < piece.size(); ++k) piece[k] = uint8_t(i * 31 + k);
    sent.insert(sent.end(), piece.begin(), piece.end());
    rig.sensor.Send(Channel::Data, piece);
    std::size_t len = 0;
    ASSERT_TRUE(Eventually([&] { return rig.chunks.TakeNewest(chunk.get(), &len); })) << i;
    got.insert(got.end(), chunk.get(), chunk.get() + len);
    ASSERT_EQ(got.size(), sent.size()) << i;
  }
  EXPECT_EQ(got, sent);
  // Debug port: one burst through the update tap, byte for byte.
  rig.tap = 1;
  Bytes burst(10000);
  for (std::size_t k = 0; k < burst.size(); ++k) burst[k] = uint8_t(k * 7);
  rig.sensor.Send(Channel::Debug, burst);
  ASSERT_TRUE(Eventually([&] { return rig.ring.Size() == burst.size(); }));
  Bytes tapped;
  for (uint8_t b; rig.ring.Take(&b);) tapped.push_back(b);
  EXPECT_EQ(tapped, burst);
  rig.link.Disconnect();
}

// Every wait of the link is cut short by a disconnect: the connection thread between
// its cycles, the debug receiver waiting on a half frame, the data receiver pausing
// after a receive. None of these waits ends on its own within the run: without the
// wake the disconnect never returns.
TEST(NetLink, DisconnectEndsEveryWaitAtOnce) {
  NetRig rig([](NetLink::Options& o) {
    o.upPause = 1h;
    o.cyclePause = 1h;
    o.debugWait = 1h;
    o.recvPause = 1h;
  });
  ASSERT_EQ(rig.link.Connect(rig.Config()), kNetStarted);
  ASSERT_TRUE(rig.sensor.WaitForConnections(true, true, 5s));
  rig.sensor.Send(Channel::Debug, Bytes(kVersionQuery.begin(), kVersionQuery.begin() + 12));
  rig.sensor.Send(Channel::Data, Bytes(100, 0x11));
  ASSERT_TRUE(Eventually([&] { return rig.chunks.WriteIndex() == 1; }));
  rig.sensor.Send(Channel::Data, Bytes(100, 0x22));  // held by the pause
  rig.link.Disconnect();
  EXPECT_FALSE(rig.link.Running());
  EXPECT_EQ(Count(rig.log, kNetDebugExitText), 1u);
  EXPECT_EQ(Count(rig.log, kNetDataExitText), 1u);
}

// What reaches the data port within the pause after a receive waits for the pause's
// end and comes whole in the next chunk, however many sends it took.
TEST(NetLink, WhatFollowsAReceiveWithinThePauseComesInOneChunk) {
  NetRig rig([](NetLink::Options& o) { o.recvPause = 400ms; });
  ASSERT_EQ(rig.link.Connect(rig.Config(false, true)), kNetStarted);
  ASSERT_TRUE(rig.sensor.WaitForConnections(false, true, 5s));
  auto chunk = std::make_unique<uint8_t[]>(kFrameBufSize);
  std::size_t len = 0;
  rig.sensor.Send(Channel::Data, Bytes(10, 0x11));
  ASSERT_TRUE(Eventually([&] { return rig.chunks.TakeNewest(chunk.get(), &len); }));
  EXPECT_EQ(Bytes(chunk.get(), chunk.get() + len), Bytes(10, 0x11));
  rig.sensor.Send(Channel::Data, Bytes(20, 0x22));
  rig.sensor.Send(Channel::Data, Bytes(30, 0x33));
  ASSERT_TRUE(Eventually([&] { return rig.chunks.TakeNewest(chunk.get(), &len); }));
  Bytes joined(20, 0x22);
  joined.insert(joined.end(), 30, 0x33);
  EXPECT_EQ(Bytes(chunk.get(), chunk.get() + len), joined);
  EXPECT_EQ(rig.chunks.WriteIndex(), 2u);
  rig.link.Disconnect();
}

// A receive that nothing follows costs no pause of its own: the data receiver goes back
// to waiting on its socket at once, not on a timer (a pause of its own would hold it in
// a timed wait for the whole pause).
TEST(NetLink, ALoneReceiveLeavesTheReceiverWaitingOnItsSocket) {
  NetRig rig([](NetLink::Options& o) { o.recvPause = 30s; });
  ASSERT_EQ(rig.link.Connect(rig.Config(false, true)), kNetStarted);
  ASSERT_TRUE(rig.sensor.WaitForConnections(false, true, 5s));
  rig.sensor.Send(Channel::Data, Bytes(10, 0x11));
  ASSERT_TRUE(Eventually([&] { return rig.chunks.WriteIndex() == 1; }));
  EXPECT_TRUE(Eventually([] { return BlockedIn("net-data") == SYS_poll; }))
      << "the receiver is in system call " << BlockedIn("net-data");
  rig.link.Disconnect();
}

TEST(NetLink, UpdateTapTakesTheDebugPortBytes) {
  NetRig rig;
  ASSERT_EQ(rig.link.Connect(rig.Config(true, false)), kNetStarted);
  ASSERT_TRUE(rig.sensor.WaitForConnections(true, false, 5s));
  EXPECT_FALSE(rig.link.DataConnected());
  rig.tap = 1;
  const Bytes reply = Frame(0xB2, 0x10, {1});
  rig.sensor.Send(Channel::Debug, reply);
  ASSERT_TRUE(Eventually([&] { return rig.ring.Size() == reply.size(); }));
  EXPECT_EQ(rig.FrameCount(), 0u);
  rig.link.Disconnect();
  EXPECT_EQ(Count(rig.log, kNetDataExitText), 0u);  // the data port never connected
}

TEST(NetLink, DisconnectWhileConnectingJoinsAtOnce) {
  NetLink::Options slow;
  slow.connectWait = 1h;
  RecordingLog log;
  NetLink::Deps deps;
  deps.log = &log;
  const RefusingPort debugPort, dataPort;
  NetLink link(deps, slow);
  // An address that drops the attempt rather than refusing it would wait the full hour;
  // a refused one waits out its turn. Either way only the stop cuts it short: without
  // its wake the disconnect never returns.
  ASSERT_EQ(link.Connect({"127.0.0.1", debugPort.Port(), dataPort.Port(), true, true}), kNetStarted);
  // A refused attempt waits out its turn asleep.
  ASSERT_TRUE(Eventually([] { return BlockedIn("net-connect") == SYS_futex; }))
      << "the connection thread is in system call " << BlockedIn("net-connect");
  link.Disconnect();
  EXPECT_FALSE(link.Running());
}


namespace {

// A scan thread of its own on the link's raw chunk ring, its scans recorded, connected
// to the sensor's data port.
struct ScanRig {
  NetRig rig;
  FrameRing frames;
  std::atomic<int> protocol{-1}, run{0}, dump{0};
  FrameDispatcher dispatcher{[this] {
    DispatchTargets targets = GlobalDispatchTargets();
    targets.frameRing = &frames;
    targets.dataProtocol = &protocol;
    return targets;
  }()};
  ScanRecordPool pool{8};
  test::RecordingScanSink sink{pool};
  NullControlSink controls;
  ScanThread scan{[this] {
    ScanThread::Deps d;
    d.chunks = &rig.chunks;
    d.frames = &frames;
    d.dispatch = [this](const uint8_t* f, std::size_t n, FrameKind k) { dispatcher.DispatchFrame(f, n, k); };
    d.dataProtocol = &protocol;
    d.pool = &pool;
    d.log = &rig.log;
    d.controls = &controls;
    d.runFlag = &run;
    d.readOptions = [this] { return ScanTextOptions{dump.load() != 0, false}; };
    return d;
  }(), ScanThread::Options{std::chrono::microseconds(500), std::chrono::microseconds(500)}};
  bool Connect() {
    scan.SetSink(&sink);
    scan.Start();
    return rig.link.Connect(rig.Config(false, true)) == kNetStarted &&
           rig.sensor.WaitForConnections(false, true, 5s);
  }
  void TakeDown() {
    rig.link.Disconnect();
    scan.Stop();
  }
};

}  // namespace

// The measurement stream end to end: sensor -> data port -> raw chunk ring -> scan
// thread (assembler, dispatcher, frame ring, decoder) -> sink, for each protocol.
TEST(NetLink, ScansOfEachProtocolReachTheScanSink) {
  for (StreamKind kind : {StreamKind::Own, StreamKind::SickBinary, StreamKind::SickText}) {
    ScanRig r;
    ASSERT_TRUE(r.Connect());
    r.rig.sensor.Stream(Channel::Data, kind, 100, 541);
    EXPECT_TRUE(Eventually([&] { return r.sink.Size() >= 3; })) << int(kind);
    r.rig.sensor.Stream(Channel::Data, kind, 0);
    r.TakeDown();
    const std::vector<test::RecordedScan> scans = r.sink.Scans();
    ASSERT_FALSE(scans.empty());
    EXPECT_EQ(scans[0].count, 541) << int(kind);
    EXPECT_NEAR(scans.back().firstAngle, -45.0, 1e-9);
    EXPECT_EQ(r.protocol.load(), int(kind));
  }
}

// Scans of every size a frame holds, at 400 a second, the protocol switched while they
// stream, the dump on and off and garbage between: every scan drawn is whole, and the
// last one sent is the one left drawn.
TEST(NetLink, AFastStreamOfChangingScansEndsOnTheLastScanSent) {
  ScanRig r;
  ASSERT_TRUE(r.Connect());
  NetRig& rig = r.rig;
  test::RecordingScanSink& sink = r.sink;
  const int sizes[] = {1, 2, 541, 4096, 5000, 6351};
  int round = 0;
  for (StreamKind kind : {StreamKind::Own, StreamKind::SickBinary, StreamKind::SickText, StreamKind::Own}) {
    for (int n : sizes) {
      if (kind == StreamKind::SickText && n > 2000) continue;
      r.dump.store(round++ % 2);
      rig.sensor.Stream(Channel::Data, kind, 400, n, ScanMotion{true, 2});
      const std::size_t before = sink.Size();
      EXPECT_TRUE(Eventually([&] { return sink.Size() >= before + 3; })) << int(kind) << " " << n;
      rig.sensor.Send(Channel::Data, FromHex("00 11 22 AA 55 02 02 02 FF"));
    }
  }
  rig.sensor.Stream(Channel::Data, StreamKind::Own, 0);
  const std::vector<uint16_t> last = SampleDistances(777, 123);
  // The scan thread parses only the newest receive: when it skipped the one that ended
  // the stream's last frame, that frame stays open and takes the bytes that follow as its
  // own (a 6351-point frame, up to about eight of this one). So the last scan goes again,
  // a receive at a time, until it is drawn; what is drawn meanwhile is checked below.
  bool drawn = false;
  for (int sent = 0; sent < 20 && !drawn; ++sent) {
    rig.sensor.Send(Channel::Data, OwnScanFrame(-4500, 1, last));
    drawn = Eventually(
        [&] {
          const auto s = sink.Scans();
          return !s.empty() && s.back().count == 777;
        },
        std::chrono::milliseconds(250));
  }
  EXPECT_TRUE(drawn);
  const auto s = sink.Scans();
  ASSERT_FALSE(s.empty());
  for (const test::RecordedScan& r : s) {
    EXPECT_TRUE(r.count == 1 || r.count == 2 || r.count == 541 || r.count == 4096 || r.count == 777) << r.count;
  }
  ASSERT_EQ(s.back().count, 777);
  for (int i = 0; i < 777; ++i) ASSERT_EQ(s.back().distances[i], last[i]) << i;
  {
    Bytes two = SickTextTelegram(uint32_t(-450000), 5000, SampleDistances(300, 500));
    const Bytes second = SickTextTelegram(uint32_t(-450000), 5000, SampleDistances(301, 700));
    two.insert(two.end(), second.begin(), second.end());
    rig.sensor.Send(Channel::Data, two);
    EXPECT_TRUE(Eventually([&] { return sink.Scans().back().count == 301; })) << sink.Scans().back().count;
  }
  // Taken down in the middle of a stream.
  rig.sensor.Stream(Channel::Data, StreamKind::Own, 1000, 6351, ScanMotion{true, 2});
  const std::size_t before = sink.Size();
  EXPECT_TRUE(Eventually([&] { return sink.Size() >= before + 2; }));
  r.TakeDown();
  rig.sensor.Stream(Channel::Data, StreamKind::Own, 0);
}
