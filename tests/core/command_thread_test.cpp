/*
 * Exercises CommandReplyThread as it drains a ReplyQueue into a decoder callback, along with
 * PayloadReader's bounds and a concurrent run through FrameDispatcher. Fixture wires a signalled
 * event, the queue, a recording log and a ReplyContext to the thread. Its decoder records each
 * reply's sub and the 32-bit word at payload offset 4 under a mutex. Tests push frames built by
 * test::BuildTestFrame and poll with WaitUntil until the decoder has caught up. They then call
 * Stop, which joins the thread, so the recorded vector can be read without racing it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "protocol/CommandThread.h"
#include "protocol/FrameCodec.h"
#include "protocol/FrameDispatcher.h"
#include "protocol/ReplyDispatch.h"
#include "tests/core/RecordingSinks.h"
#include "tests/core/TestHex.h"

namespace vesko {
namespace {

using namespace std::chrono_literals;

std::vector<uint8_t> Frame(uint8_t cmd, uint8_t sub, const std::vector<uint8_t>& payload = {}) {
  return test::BuildTestFrame(cmd, sub, payload);
}

// Polls pred every millisecond on the steady clock and returns false once limit has passed, so a
// stuck thread fails the assertion instead of hanging the test.
template <typename Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds limit = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A reply thread over a queue of its own; the decoder records (sub, payload word).
struct Fixture {
  std::shared_ptr<ManualResetEvent> event = std::make_shared<ManualResetEvent>(true);
  ReplyQueue queue{event};
  test::RecordingLog log;
  NullControlSink controls;
  ReplyContext ctx{log, controls};
  std::atomic<int> run{0};
  std::mutex mutex;
  std::vector<std::pair<int, uint32_t>> decoded;
  // Declared after queue, ctx, run and mutex, so those members are already built when the thread
  // is constructed with references to them.
  CommandReplyThread thread{queue, ctx, run,
                            CommandReplyThread::Options{0ms, [this](const Reply& r, ReplyContext&) {
                                                          PayloadReader p(r);
                                                          std::lock_guard lock(mutex);
                                                          // U32At(4) reads payload bytes 4 to 7; payloads
                                                          // shorter than 8 bytes give 0.
                                                          decoded.emplace_back(r.Sub(), p.U32At(4));
                                                        }}};
  std::size_t Decoded() {
    std::lock_guard lock(mutex);
    return decoded.size();
  }
  void Push(const std::vector<uint8_t>& f) { queue.Push(f.data(), f.size()); }
};

// The event was created signalled; the thread still decodes nothing before a reply
// is queued.
TEST(CommandThread, StartsWithoutDecodingAndStopsWithItsExitLine) {
  Fixture fx;
  fx.thread.Start();
  EXPECT_EQ(fx.run.load(), 1);
  EXPECT_TRUE(fx.thread.Running());
  fx.thread.Stop();
  EXPECT_FALSE(fx.thread.Running());
  EXPECT_EQ(fx.run.load(), 0);
  EXPECT_EQ(fx.Decoded(), 0u);  // joined: anything it had decoded would show by now
  EXPECT_EQ(fx.log.Lines(), (std::vector<test::LogLine>{{LogTarget::Router, "\n命令处理线程退出成功\n"}}));
}

TEST(CommandThread, BurstIsDecodedOnceEachInOrder) {
  Fixture fx;
  fx.thread.Start();
  // Sub and the last payload byte both carry i, so decoded[i].first == i checks that the 200
  // replies came out once each in push order.
  for (int i = 0; i < 200; ++i) fx.Push(Frame(0xB1, uint8_t(i), {0, 0, 0, 0, 0, 0, 0, uint8_t(i)}));
  ASSERT_TRUE(WaitUntil([&] { return fx.Decoded() == 200; }));
  fx.thread.Stop();
  for (int i = 0; i < 200; ++i) EXPECT_EQ(fx.decoded[i].first, i);
}

TEST(CommandThread, ShortReplyAfterLongOneReadsZerosNotStaleBytes) {
  Fixture fx;
  fx.thread.Start();
  fx.Push(Frame(0xB2, 1, {1, 2, 3, 4, 0xDE, 0xAD, 0xBE, 0xEF}));
  // The first payload has 0xDEADBEEF at offsets 4 to 7; this two-byte one has nothing there, so
  // the decoder must see 0, not the previous reply's bytes.
  fx.Push(Frame(0xB2, 2, {1, 2}));
  ASSERT_TRUE(WaitUntil([&] { return fx.Decoded() == 2; }));
  fx.thread.Stop();
  EXPECT_EQ(fx.decoded[0].second, 0xDEADBEEFu);
  EXPECT_EQ(fx.decoded[1].second, 0u);
}

TEST(CommandThread, StopDecodesWhatIsQueuedThenExitsAndRestartRunsOneDecoder) {
  Fixture fx;
  fx.thread.Start();
  fx.thread.Start();  // idempotent
  fx.Push(Frame(0xB1, 1));
  fx.thread.Stop();
  // The frame pushed just before Stop is still decoded, so Stop lets the thread drain the queue
  // before it exits.
  EXPECT_EQ(fx.Decoded(), 1u);
  fx.thread.Stop();  // a second stop is harmless
  EXPECT_EQ(fx.log.Texts().size(), 1u) << "one exit line per thread";

  // Each round ends with Start, so the thread runs when the 50 frames arrive; 51 counts them plus
  // the one decoded earlier.
  for (int round = 0; round < 3; ++round) {
    fx.thread.Start();
    fx.thread.Stop();
    fx.thread.Start();
  }
  for (int i = 0; i < 50; ++i) fx.Push(Frame(0xB1, uint8_t(i)));
  ASSERT_TRUE(WaitUntil([&] { return fx.Decoded() == 51; }));
  fx.thread.Stop();  // joined: a second decoder's work would show now
  EXPECT_EQ(fx.Decoded(), 51u) << "a restart must not leave two decoders";
}

TEST(CommandThread, UnknownCommandsAreIgnoredWithoutAWord) {
  auto event = std::make_shared<ManualResetEvent>(true);
  ReplyQueue queue(event);
  test::RecordingLog log;
  NullControlSink controls;
  ReplyContext ctx(log, controls);
  std::atomic<int> run{0};
  CommandReplyThread thread(queue, ctx, run, CommandReplyThread::Options{0ms, {}});
  thread.Start();
  // Commands with no reply decoder: the queue still drains and only the exit line is logged.
  for (uint8_t cmd : {0xC3, 0x00, 0x99, 0xE3}) {
    const auto f = Frame(cmd, 1);
    queue.Push(f.data(), f.size());
  }
  ASSERT_TRUE(WaitUntil([&] { return queue.Size() == 0; }));
  thread.Stop();
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"\n命令处理线程退出成功\n"});
  EXPECT_EQ(FindReplyDecoder(0xC3), nullptr);
}

TEST(PayloadReaderTest, FieldsAndBounds) {
  // Read in order: I16 takes bytes 0-1, U16 bytes 2-3, I32 bytes 4-7, and Text(4) bytes 8-11,
  // ending the string at the zero byte but moving past all four, so the cursor sits at the end for
  // the next reads.
  const uint8_t p[] = {0xFE, 0x3E, 0x57, 0xE4, 0x80, 0, 0, 1, 'a', 'b', 0, 'c'};
  PayloadReader r(p, sizeof p);
  EXPECT_EQ(r.I16(), int16_t(0xFE3E));
  EXPECT_EQ(r.U16(), 0x57E4);
  EXPECT_EQ(r.I32(), int32_t(0x80000001));
  EXPECT_EQ(r.Text(4), "ab");
  EXPECT_EQ(r.U32(), 0u) << "past the end reads 0";
  EXPECT_EQ(r.U8(), 0);
  EXPECT_EQ(r.U16At(11), 0) << "a field straddling the end reads 0";
  EXPECT_EQ(r.U8At(11), 'c');
  PayloadReader none(nullptr, 50);
  EXPECT_EQ(none.U32(), 0u);
}

// Two receivers dispatch thousands of frames while the reply thread and a scan reader
// consume: every reply arrives whole and once, in each receiver's order.
TEST(CommandThreadStress, TwoReceiversReplyThreadAndScanReader) {
  constexpr int kPerReceiver = 3000;
  auto event = std::make_shared<ManualResetEvent>(true);
  ReplyQueue queue(event);
  FrameRing ring;
  FrameCopy status, diag;
  std::atomic<uint8_t> update{0};
  std::atomic<int> protocol{0}, saveWave{0}, paramOpen{0};
  // The test expects B2 replies to reach queue and D5 frames to reach ring.
  FrameDispatcher dispatcher(DispatchTargets{&queue, &ring, &status, &diag, &update, &protocol, &saveWave, &paramOpen});

  test::RecordingLog log;
  NullControlSink controls;
  ReplyContext ctx(log, controls);
  std::atomic<int> run{0};
  std::mutex m;
  std::set<std::pair<int, int>> seen;
  std::vector<int> lastSeq(2, -1);
  std::atomic<int> replyErrors{0}, decodedReplies{0};
  CommandReplyThread thread(queue, ctx, run,
                            CommandReplyThread::Options{0ms, [&](const Reply& r, ReplyContext&) {
                              PayloadReader p(r);
                              const int who = p.U8At(0);
                              // Byte 0 is the receiver (0 or 1) and bytes 1-4 its sequence number,
                              // as receiver() writes them with WriteBe32.
                              const int seq = int(p.U32At(1));
                              // Every payload byte after the header repeats the sequence's low byte.
                              for (std::size_t i = 5; i < p.Size(); ++i)
                                if (p.U8At(i) != uint8_t(seq)) ++replyErrors;
                              std::lock_guard lock(m);
                              // The set catches a reply decoded twice, lastSeq one decoded out of
                              // its receiver's order.
                              if (who > 1 || !seen.insert({who, seq}).second || seq <= lastSeq[who]) ++replyErrors;
                              lastSeq[who] = seq;
                              ++decodedReplies;
                            }});
  thread.Start();

  std::atomic<bool> receiving{true};
  std::atomic<int> scanErrors{0}, scansRead{0};
  std::thread scanReader([&] {
    std::vector<uint8_t> buf(kFrameBufSize);
    std::size_t len = 0;
    FrameKind kind{};
    while (receiving.load() || ring.Size() > 0) {
      if (!ring.Pop(buf.data(), &len, &kind)) {
        std::this_thread::yield();
        continue;
      }
      uint8_t out[kFrameBufSize];
      uint32_t outLen = 0;
      // Frames hold 4 header bytes, command, sub and a 4-byte length, so the command is at offset
      // 4 and the payload starts at 10; the loop below stops short of the last 5 bytes, the
      // checksum and trailer.
      if (CheckFrame(buf.data(), uint32_t(len), out, &outLen) != 0 || buf[4] != 0xD5) ++scanErrors;
      for (std::size_t i = 10; i + 5 < len; ++i)
        if (buf[i] != buf[10]) ++scanErrors;
      ++scansRead;
    }
  });

  auto receiver = [&](int who) {
    for (int seq = 0; seq < kPerReceiver; ++seq) {
      // Reply payloads run 5 to 44 bytes and scan payloads 100 to 399, so frames of many lengths
      // interleave.
      std::vector<uint8_t> payload(5 + (seq % 40), uint8_t(seq));
      payload[0] = uint8_t(who);
      WriteBe32(payload.data() + 1, uint32_t(seq));
      const auto reply = Frame(0xB2, 7, payload);
      dispatcher.DispatchFrame(reply.data(), reply.size(), FrameKind::Own);
      const auto scan = Frame(0xD5, 1, std::vector<uint8_t>(100 + seq % 300, uint8_t(seq * 3 + who)));
      dispatcher.DispatchFrame(scan.data(), scan.size(), FrameKind::Own);
    }
  };
  std::thread r0(receiver, 0), r1(receiver, 1);
  r0.join();
  r1.join();
  receiving = false;
  scanReader.join();
  ASSERT_TRUE(WaitUntil([&] { return queue.Size() == 0; }, 20000ms));
  thread.Stop();

  EXPECT_EQ(replyErrors.load(), 0);
  EXPECT_EQ(scanErrors.load(), 0);
  // Every reply is either decoded or counted by the queue as dropped, so the two add up to all
  // 6000 sent; scans and the ring are held to the same sum.
  EXPECT_EQ(uint64_t(decodedReplies.load()) + queue.Dropped(), uint64_t(2 * kPerReceiver));
  EXPECT_EQ(uint64_t(scansRead.load()) + ring.Dropped(), uint64_t(2 * kPerReceiver));
}

}  // namespace
}  // namespace vesko
