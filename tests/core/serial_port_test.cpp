// The serial port module over a pseudo-terminal pair served by the test sensor.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "link/SerialPort.h"
#include "tests/core/BlockedIn.h"
#include "tests/sensor/Recorders.h"
#include "tests/sensor/TestSensor.h"

using namespace vesko;
using namespace vesko::sensor;
using namespace std::chrono_literals;

namespace {

struct SerialRig {
  TestSensor sensor;
  RecordingLog log;
  std::atomic<int> listen{0}, baud{115200}, tap{0}, protocol{0};
  UpdateByteRing ring;
  std::mutex m;
  std::vector<Bytes> frames;
  std::vector<FrameKind> kinds;

  SerialRig() {
    EXPECT_TRUE(sensor.StartPty());
    ring.SetEvent(std::make_shared<ManualResetEvent>());
  }
  SerialPort::Deps Deps() {
    SerialPort::Deps d;
    d.dispatch = [this](const uint8_t* f, std::size_t n, FrameKind k) {
      std::lock_guard lock(m);
      frames.emplace_back(f, f + n);
      kinds.push_back(k);
    };
    d.log = &log;
    d.listenFlag = &listen;
    d.baud = &baud;
    d.updateTap = &tap;
    d.updateRing = &ring;
    d.dataProtocol = &protocol;
    return d;
  }
  static SerialPort::Options Fast() {
    SerialPort::Options o;
    o.pollInterval = 200us;
    o.reopenPause = 1ms;
    o.writeWait = 20ms;
    return o;
  }
  std::size_t FrameCount() {
    std::lock_guard lock(m);
    return frames.size();
  }
  bool WaitFrames(std::size_t n) {
    for (int i = 0; i < 5000 && FrameCount() < n; ++i) std::this_thread::sleep_for(1ms);
    return FrameCount() >= n;
  }
};

}  // namespace

TEST(SerialPort, OpenReportsMissingAndBusyPorts) {
  SerialRig rig;
  SerialPort port(rig.Deps(), SerialRig::Fast());
  struct Case {
    const char* name;
    int result;
  };
  for (const Case& c : {Case{"ttyNoSuchPort7", kSendOpenFailed}, Case{"/dev/ttyNoSuchPort7", kSendOpenFailed},
                        Case{"../etc/passwd", kSendOpenFailed}, Case{"pts/../../etc/passwd", kSendOpenFailed},
                        Case{"pts/..", kSendOpenFailed}, Case{"", kSendOpenFailed},
                        Case{"/dev/null", kSendTooLong}}) {
    EXPECT_EQ(port.Open(c.name), c.result) << c.name;
    EXPECT_FALSE(port.IsOpen()) << c.name;
  }
  ASSERT_EQ(port.Open(rig.sensor.PtyPath()), kSerialOpened);
  SerialPort other(rig.Deps(), SerialRig::Fast());
  EXPECT_EQ(other.Open(rig.sensor.PtyPath()), kSendDeviceBusy);  // held by the first
  port.Close();
  // A line kept exclusive after its close (a pseudo-terminal's outlives it) cannot be
  // opened again by a user without administrator rights: "关闭" then "打开" failed.
  // The tests may run as root, who may open it anyway: the mode itself is looked at.
  auto exclusive = [&] {
    const int fd = ::open(rig.sensor.PtyPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == EBUSY;
    int excl = 0;
    ::ioctl(fd, TIOCGEXCL, &excl);
    ::close(fd);
    return excl != 0;
  };
  EXPECT_FALSE(exclusive()) << "after a close";
  rig.baud = 0;  // a set-up that fails closes the line too
  EXPECT_EQ(port.Open(rig.sensor.PtyPath()), kSendTooLong);
  EXPECT_FALSE(exclusive()) << "after a failed set-up";
  rig.baud = 115200;
  EXPECT_EQ(other.Open(rig.sensor.PtyPath()), kSerialOpened);
}

TEST(SerialPort, SetsUpEveryRateOfTheLists) {
  SerialRig rig;
  SerialPort port(rig.Deps(), SerialRig::Fast());
  ASSERT_EQ(port.Open(rig.sensor.PtyPath()), kSerialOpened);
  for (int baud : {9600, 19200, 38400, 57600, 115200, 230400, 1382400}) {
    EXPECT_EQ(port.SetBaud(baud), kSerialOpened) << baud;
    EXPECT_EQ(rig.baud.load(), baud);
  }
  EXPECT_EQ(port.SetBaud(0), kSendTooLong);  // refused: the port is closed
  EXPECT_FALSE(port.IsOpen());
}

// A real port whose line cannot run every rate of the lists (a PC's own ttyS0 stops at
// 115200), named by VESKO_SLOW_SERIAL_PORT: its driver takes a rate it cannot run
// without an error and keeps another, so the open has to look at the rate it got. A
// pseudo-terminal runs any rate, so this needs the real port.
TEST(SerialPort, ARateTheLineCannotRunIsRefused) {
  const char* given = std::getenv("VESKO_SLOW_SERIAL_PORT");
  if (!given || !*given) GTEST_SKIP() << "VESKO_SLOW_SERIAL_PORT names no port";
  SerialRig rig;
  SerialPort port(rig.Deps(), SerialRig::Fast());
  rig.baud = 1382400;
  EXPECT_EQ(port.Open(given), kSendTooLong);
  EXPECT_FALSE(port.IsOpen());
  rig.baud = 9600;
  ASSERT_EQ(port.Open(given), kSerialOpened);
  EXPECT_EQ(port.SetBaud(1382400), kSendTooLong);  // the set-up's failure closes the port
  EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPort, WritesWholeFramesAndRefusesWithoutAPort) {
  SerialRig rig;
  SerialPort port(rig.Deps(), SerialRig::Fast());
  const Bytes query = FromHex("AA 88 88 AA A2 10 00 00 00 0F BD 88 AA AA 88");
  EXPECT_EQ(port.Write(query.data(), query.size()), kSendNotOpen);
  ASSERT_EQ(port.Open(rig.sensor.PtyPath()), kSerialOpened);
  // Three threads write at once; every frame arrives whole.
  std::vector<std::thread> writers;
  const Bytes big = Frame(0xA1, 0x03, Bytes(3000, 0x5A));
  for (int t = 0; t < 3; ++t)
    writers.emplace_back([&] {
      for (int i = 0; i < 5; ++i) EXPECT_EQ(port.Write(big.data(), big.size()), kSendOk);
    });
  for (auto& w : writers) w.join();
  EXPECT_EQ(port.Write(query.data(), query.size()), kSendOk);
  ASSERT_TRUE(rig.sensor.WaitForFrames(16, 5s));
  const auto got = rig.sensor.Received();
  for (int i = 0; i < 15; ++i) EXPECT_EQ(got[i], big);
  EXPECT_EQ(got[15], query);
  port.Close();
  EXPECT_EQ(port.Write(query.data(), query.size()), kSendNotOpen);
}

TEST(SerialPort, ListenerDispatchesABacklogOfBackToBackFrames) {
  SerialRig rig;
  SerialPort port(rig.Deps(), SerialRig::Fast());
  ASSERT_EQ(port.Open(rig.sensor.PtyPath()), kSerialOpened);
  // 20,000 bytes and more before the first pass reads anything.
  Bytes stream;
  const Bytes reply = Frame(0xB2, 0x10, Bytes(985, 0x41));  // 1,000 bytes
  const Bytes f77 = Family77(Frame(0xB3, 0x01, {1}));
  const Bytes sick = SickBinaryTelegram(0, 5000, SampleDistances(100));
  for (int i = 0; i < 20; ++i) stream.insert(stream.end(), reply.begin(), reply.end());
  stream.insert(stream.end(), f77.begin(), f77.end());
  stream.insert(stream.end(), sick.begin(), sick.end());
  rig.sensor.Send(Channel::Serial, stream);
  std::this_thread::sleep_for(20ms);  // let the line fill up
  ASSERT_TRUE(port.StartListener());
  EXPECT_EQ(rig.listen.load(), 1);
  ASSERT_TRUE(rig.WaitFrames(22));
  std::lock_guard lock(rig.m);
  EXPECT_EQ(rig.frames[0], reply);
  EXPECT_EQ(rig.frames[19], reply);
  EXPECT_EQ(rig.frames[20], f77);
  EXPECT_EQ(rig.kinds[21], FrameKind::SickBinary);
  EXPECT_EQ(rig.frames[21], Bytes(sick.begin() + 8, sick.end()));
  EXPECT_EQ(rig.protocol.load(), 1);
}

// A quiet line costs no wake-ups: the listener sleeps until a port is opened or bytes
// come, and an end or a stop wakes it. With passes an hour apart it still answers at once.
TEST(SerialPort, AQuietListenerWakesForAPortForBytesAndForStop) {
  SerialRig rig;
  SerialPort::Options o = SerialRig::Fast();
  o.pollInterval = 1h;
  SerialPort port(rig.Deps(), o);
  ASSERT_TRUE(port.StartListener());  // no port yet
  ASSERT_EQ(port.Open(rig.sensor.PtyPath()), kSerialOpened);
  const Bytes reply = Frame(0xB2, 0x10, {3, 4});
  rig.sensor.Send(Channel::Serial, reply);
  ASSERT_TRUE(rig.WaitFrames(1));
  {
    std::lock_guard lock(rig.m);
    EXPECT_EQ(rig.frames[0], reply);
  }
  port.StopListener();
  EXPECT_FALSE(port.ListenerRunning());
  EXPECT_EQ(Text(rig.log), kSerialListenExitText);

}

// Ended rather than stopped (as the main window's exit does): a listener asleep on a quiet
// line, with no timer, wakes, finds the flag cleared and ends on its own; the port stays.
TEST(SerialPort, AnEndedListenerWakesAndEndsOnItsOwn) {
  SerialRig rig;
  SerialPort port(rig.Deps(), SerialRig::Fast());
  ASSERT_EQ(port.Open(rig.sensor.PtyPath()), kSerialOpened);
  ASSERT_TRUE(port.StartListener());
  rig.sensor.Send(Channel::Serial, Frame(0xB2, 0x10, {5}));
  ASSERT_TRUE(rig.WaitFrames(1));
  // Quiet again, and asleep in its wait for the line.
  ASSERT_TRUE(Eventually([] { return BlockedIn("serial-listen") == SYS_poll; }))
      << "the listener is in system call " << BlockedIn("serial-listen");
  port.EndListening();
  EXPECT_EQ(rig.listen.load(), 0);
  for (int i = 0; i < 5000 && port.ListenerRunning(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(port.ListenerRunning());
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(Text(rig.log), kSerialListenExitText);
}

// Started again while the ended listener is still on its way out (held in its last log
// line here): a new listener runs and reads the line, rather than the leaving one
// counting as running.
TEST(SerialPort, AListenerStartedWhileTheEndedOneLeavesReadsTheLine) {
  SerialRig rig;
  struct HeldLog : LogSink {
    std::mutex m;
    std::condition_variable cv;
    bool held = false, released = false;
    void Write(LogTarget, std::string) override {
      std::unique_lock lock(m);
      held = true;
      cv.notify_all();
      cv.wait(lock, [this] { return released; });
    }
  } log;
  SerialPort::Deps deps = rig.Deps();
  deps.log = &log;
  SerialPort port(deps, SerialRig::Fast());
  ASSERT_EQ(port.Open(rig.sensor.PtyPath()), kSerialOpened);
  ASSERT_TRUE(port.StartListener());
  port.EndListening();
  {
    std::unique_lock lock(log.m);
    ASSERT_TRUE(log.cv.wait_for(lock, 5s, [&] { return log.held; }));  // out of its loop
  }
  // The leaving listener goes once this thread has asked for a new one and waits (in the
  // join, or for the frame below).
  const pid_t self = pid_t(::syscall(SYS_gettid));
  std::atomic<bool> asked{false};
  std::thread release([&] {
    while (!asked.load() || BlockedIn(self) < 0) std::this_thread::yield();
    std::lock_guard lock(log.m);
    log.released = true;
    log.cv.notify_all();
  });
  asked = true;
  const bool started = port.StartListener();
  rig.sensor.Send(Channel::Serial, Frame(0xB2, 0x10, {9}));
  const bool read = rig.WaitFrames(1);
  release.join();
  EXPECT_TRUE(started);
  EXPECT_TRUE(read) << "no listener read the line";
  EXPECT_TRUE(port.ListenerRunning());
}

// An adapter pulled out while its port is open: the line is hung up and reports itself
// readable, with nothing to read, again and again. The listener then goes on at the pace
// of its passes (an hour apart here), asleep between them, instead of spinning.
TEST(SerialPort, APulledAdapterLeavesTheListenerAsleep) {
  SerialRig rig;
  SerialPort::Options o = SerialRig::Fast();
  o.pollInterval = 1h;
  SerialPort port(rig.Deps(), o);
  int master = -1, slave = -1;
  char name[128] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  ASSERT_EQ(port.Open(name), kSerialOpened);
  ASSERT_TRUE(port.StartListener());
  ASSERT_TRUE(Eventually([] { return BlockedIn("serial-listen") == SYS_poll; }));
  ::close(master);  // hangs the line up, as pulling the adapter out does
  EXPECT_TRUE(Eventually([] { return BlockedIn("serial-listen") == SYS_futex; }))
      << "the listener is in system call " << BlockedIn("serial-listen");
  const uint8_t byte = 0x55;
  EXPECT_EQ(port.Write(&byte, 1), kSendNotOpen);
  port.StopListener();
  EXPECT_FALSE(port.ListenerRunning());
  EXPECT_EQ(Text(rig.log), kSerialListenExitText);
  EXPECT_EQ(port.Close(), kSendOk);
  ::close(slave);
}

TEST(SerialPort, UpdateTapTakesEveryByteInsteadOfFrames) {
  SerialRig rig;
  SerialPort port(rig.Deps(), SerialRig::Fast());
  ASSERT_EQ(port.Open(rig.sensor.PtyPath()), kSerialOpened);
  rig.tap = 1;
  const Bytes reply = Frame(0xB2, 0x10, {1, 2});
  rig.sensor.Send(Channel::Serial, reply);
  for (int i = 0; i < 2000 && rig.ring.Size() < reply.size(); ++i) {
    port.Poll();
    std::this_thread::sleep_for(1ms);
  }
  Bytes got;
  uint8_t b;
  while (rig.ring.Take(&b)) got.push_back(b);
  EXPECT_EQ(got, reply);
  EXPECT_EQ(rig.FrameCount(), 0u);
}

TEST(SerialPort, ReopeningJoinsTheOldListener) {
  SerialRig rig;
  SerialPort port(rig.Deps(), SerialRig::Fast());
  ASSERT_EQ(port.Open(rig.sensor.PtyPath()), kSerialOpened);
  ASSERT_TRUE(port.StartListener());
  ASSERT_EQ(port.Open(rig.sensor.PtyPath()), kSerialOpened);
  EXPECT_FALSE(port.ListenerRunning());
  EXPECT_EQ(rig.listen.load(), 0);
  EXPECT_EQ(Text(rig.log), kSerialListenExitText);
  // The new port serves a new listener.
  ASSERT_TRUE(port.StartListener());
  const Bytes reply = Frame(0xB2, 0x10, {7});
  rig.sensor.Send(Channel::Serial, reply);
  ASSERT_TRUE(rig.WaitFrames(1));
  // An ended listener ends on its own; Close then joins and closes.
  port.EndListening();
  for (int i = 0; i < 2000 && port.ListenerRunning(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(port.ListenerRunning());
  EXPECT_EQ(port.Close(), kSendOk);
  EXPECT_FALSE(port.IsOpen());
}

// "关闭" with a reply half received, then "打开": the port's first whole reply is
// decoded, not appended to the old half.
TEST(SerialPort, OpeningAgainStartsFrameAssemblyEmpty) {
  SerialRig rig;
  SerialPort::Options o = SerialRig::Fast();
  o.stalePasses = 1'000'000;  // only the new opening may drop the half
  SerialPort port(rig.Deps(), o);
  ASSERT_EQ(port.Open(rig.sensor.PtyPath()), kSerialOpened);
  const Bytes first = Frame(0xB2, 0x10, {1});
  const Bytes reply = Frame(0xB2, 0x10, {1, 2, 3, 4, 5, 6, 7, 8});
  // A whole reply and half of the next in one write: once the first is dispatched the
  // pass has read the half as well.
  Bytes both = first;
  both.insert(both.end(), reply.begin(), reply.begin() + 12);
  rig.sensor.Send(Channel::Serial, both);
  for (int i = 0; i < 5000 && rig.FrameCount() == 0; ++i) {
    port.Poll();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(rig.FrameCount(), 1u);
  port.Close();
  ASSERT_EQ(port.Open(rig.sensor.PtyPath()), kSerialOpened);
  rig.sensor.Send(Channel::Serial, reply);
  for (int i = 0; i < 2000 && rig.FrameCount() == 1; ++i) {
    port.Poll();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(rig.FrameCount(), 2u);
  std::lock_guard lock(rig.m);
  EXPECT_EQ(rig.frames[1], reply);
}

// A line that does not drain (the sensor stops reading): a write on the window's thread
// fails within its bound, also while a worker's long write holds the line; replies are
// still received; closing the port ends the worker's wait at once.
TEST(SerialPort, AStuckLineNeverHoldsTheWindow) {
  SerialRig rig;
  SerialPort::Options o = SerialRig::Fast();
  o.writeWait = 1h;  // a worker's wait for the line that only a close ends
  o.windowWriteWait = 50ms;
  SerialPort port(rig.Deps(), o);
  ASSERT_EQ(port.Open(rig.sensor.PtyPath()), kSerialOpened);
  ASSERT_TRUE(port.StartListener());
  rig.sensor.PauseReading(Channel::Serial, true);
  const Bytes big = Frame(0xA1, 0x03, Bytes(12000, 0x5A));
  ASSERT_TRUE(FillUntilStuck([&] { return port.Write(big.data(), big.size()); }));

  std::atomic<int> workerResult{1};
  std::atomic<pid_t> workerId{0};
  std::thread worker([&] {
    workerId = pid_t(::syscall(SYS_gettid));
    workerResult = port.Write(big.data(), big.size());
  });
  const Bytes reply = Frame(0xB2, 0x10, {1});
  rig.sensor.Send(Channel::Serial, reply);
  ASSERT_TRUE(rig.WaitFrames(1));
  // The worker's write is in its wait for the line (an hour): a window write that took
  // the worker's bound, or waited behind it, would not return within the run.
  ASSERT_TRUE(Eventually([&] { return workerId.load() != 0 && BlockedIn(workerId.load()) == SYS_poll; }))
      << "the worker is in system call " << BlockedIn(workerId.load());
  const Bytes query = FromHex("AA 88 88 AA A2 10 00 00 00 0F BD 88 AA AA 88");
  EXPECT_EQ(port.Write(query.data(), query.size()), kSendNotOpen);

  // Only the close can end the worker's wait: without its wake the join never returns.
  EXPECT_EQ(port.Close(), kSendOk);
  worker.join();
  EXPECT_EQ(workerResult.load(), kSendNotOpen);
  EXPECT_FALSE(port.IsOpen());
}
