// Worker threads: a start the system refuses leaves nothing marked as running.
#include <gtest/gtest.h>

#include <atomic>
#include <system_error>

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
