// Worker threads: a start the system refuses leaves nothing marked as running.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

#include "platform/Worker.h"
#include "protocol/CommandThread.h"
#include "protocol/ScanThread.h"
#include "tests/core/RecordingSinks.h"
#include "tests/sensor/Recorders.h"

using namespace vesko;

namespace {

// Whether the kernel has the thread asleep (state S): blocked in a wait, not running.
bool Asleep(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // "tid (name) state ...": the name may hold spaces and brackets; the state follows the last.
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

}  // namespace

TEST(Worker, ARefusedStartLeavesNothingRunningAndCanBeTriedAgain) {
  Worker w;
  std::atomic<int> ran{0};
  RefuseThreadStart(0);
  EXPECT_THROW(w.Start([&](std::stop_token) { ++ran; }), std::system_error);
  EXPECT_FALSE(w.Running());
  EXPECT_TRUE(w.Start([&](std::stop_token) { ++ran; }));
  w.Join();
  EXPECT_EQ(ran.load(), 1);
}

// A sleep says whether it ran its time: true when it did, false when a stop came before
// or during it, so a loop that sleeps between passes ends at once rather than after one
// pass more. The same for SleepFor and for a Pacer made for the sleep.
TEST(Worker, SleepsAreFalseWhenAStopCutsThemShort) {
  using namespace std::chrono_literals;
  using Sleep = std::function<bool(std::stop_token, std::chrono::microseconds)>;
  const std::pair<const char*, Sleep> kinds[] = {
      {"SleepFor", [](std::stop_token stop, std::chrono::microseconds d) { return SleepFor(stop, d); }},
      {"Pacer", [](std::stop_token stop, std::chrono::microseconds d) { return Pacer(stop).Sleep(d); }},
  };
  for (const auto& [name, sleep] : kinds) {
    SCOPED_TRACE(name);
    std::stop_source slept;
    EXPECT_TRUE(sleep(slept.get_token(), 1ms)) << "its time ran out";

    std::stop_source before;
    before.request_stop();
    EXPECT_FALSE(sleep(before.get_token(), 1h)) << "stopped before it began";

    // Stopped while it sleeps: the request waits until the sleeping thread is blocked in
    // the kernel, that is inside the wait, past the look at the token before it.
    std::stop_source during;
    std::atomic<pid_t> sleeper{0};
    std::atomic<int> result{-1};
    std::thread sleeping([&, &sleep = sleep] {
      sleeper = pid_t(::syscall(SYS_gettid));
      result = sleep(during.get_token(), 1h);
    });
    EXPECT_TRUE(sensor::Eventually([&] { return sleeper.load() != 0 && Asleep(sleeper.load()); }));
    EXPECT_EQ(result.load(), -1) << "an hour's sleep ended by itself";
    during.request_stop();
    sleeping.join();
    EXPECT_EQ(result.load(), 0) << "stopped while it slept";
  }
}

// A pacer sleeps pass after pass; a stop cuts the sleep it comes in, and every later one.
TEST(Worker, APacerSleepsAgainUntilAStop) {
  using namespace std::chrono_literals;
  std::stop_source source;
  std::atomic<int> passes{0}, result{-1};
  std::thread sleeping([&] {
    Pacer pacer(source.get_token());
    while (pacer.Sleep(passes.load() < 3 ? 1ms : 1h)) ++passes;
    result = pacer.Sleep(0us);
  });
  EXPECT_TRUE(sensor::Eventually([&] { return passes.load() == 3; }));
  source.request_stop();
  sleeping.join();
  EXPECT_EQ(passes.load(), 3);
  EXPECT_EQ(result.load(), 0) << "a sleep after the stop";
}

// The threads whose run flag the console reads clear it when they cannot be made.
TEST(Worker, ThreadsThatCannotStartClearTheirRunFlags) {
  std::atomic<int> scanRun{0}, cmdRun{0};
  RawChunkRing chunks;
  FrameRing frames;
  ScanRecordPool pool(2);
  test::RecordingLog log;
  NullControlSink controls;
  ScanThread::Deps d;
  d.chunks = &chunks;
  d.frames = &frames;
  d.pool = &pool;
  d.log = &log;
  d.controls = &controls;
  d.runFlag = &scanRun;
  ScanThread scans(d);
  RefuseThreadStart(0);
  EXPECT_THROW(scans.Start(), std::system_error);
  EXPECT_FALSE(scans.Running());
  EXPECT_EQ(scanRun.load(), 0);

  ReplyQueue queue(std::make_shared<ManualResetEvent>());
  ReplyContext ctx(log, controls);
  CommandReplyThread replies(queue, ctx, cmdRun);
  RefuseThreadStart(0);
  EXPECT_THROW(replies.Start(), std::system_error);
  EXPECT_FALSE(replies.Running());
  EXPECT_EQ(cmdRun.load(), 0);
}
