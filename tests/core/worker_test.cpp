// Worker threads: a start the system refuses leaves nothing marked as running.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/Worker.h"
#include "protocol/CommandThread.h"
#include "protocol/ScanThread.h"
#include "tests/core/RecordingSinks.h"

using namespace vesko;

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
// pass more.
TEST(Worker, SleepForIsFalseWhenAStopCutsItShort) {
  using namespace std::chrono_literals;
  std::stop_source slept;
  EXPECT_TRUE(SleepFor(slept.get_token(), 1ms)) << "its time ran out";

  std::stop_source before;
  before.request_stop();
  EXPECT_FALSE(SleepFor(before.get_token(), 1h)) << "stopped before it began";

  // Stopped while it sleeps: the request comes well after the sleep has begun.
  std::stop_source during;
  std::jthread stopper([&during] {
    std::this_thread::sleep_for(20ms);
    during.request_stop();
  });
  EXPECT_FALSE(SleepFor(during.get_token(), 1h)) << "stopped while it slept";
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
