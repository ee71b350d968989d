// Stopping the command-reply thread with a bound.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Event.h"
#include "protocol/CommandThread.h"
#include "tests/core/RecordingSinks.h"

namespace vesko {
namespace {

TEST(CommandReplyThread, StopForWakesAWaitingThreadAndJoinsIt) {
  ReplyQueue queue(std::make_shared<ManualResetEvent>(true));
  test::RecordingLog log;
  NullControlSink controls;
  ReplyContext ctx(log, controls);
  std::atomic<int> run{0};
  // Zero wait and no decoder; StopFor returns true only if it wakes and joins the thread within
  // five seconds, after which run is back to 0 and the exit line is the only log.
  CommandReplyThread thread(queue, ctx, run, CommandReplyThread::Options{std::chrono::milliseconds(0), {}});
  thread.Start();
  EXPECT_EQ(run.load(), 1);
  EXPECT_TRUE(thread.StopFor(std::chrono::seconds(5)));
  EXPECT_FALSE(thread.Running());
  EXPECT_EQ(run.load(), 0);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{kCommandThreadExitText});
  // Started again, it stops again.
  thread.Start();
  EXPECT_TRUE(thread.StopFor(std::chrono::seconds(5)));
  // Each run of the thread logs one exit line, so two runs leave two.
  EXPECT_EQ(log.Lines().size(), 2u);
}

}  // namespace
}  // namespace vesko
