/*
 * Tests how FrameDispatcher routes incoming frames into its targets and hooks, then tests the
 * frame ring, raw chunk ring and reply queue on their own. The targets are the reply queue with
 * its event, the frame ring, the status and diagnostic copies, and atomic results and flags. Each
 * case builds a fresh Fixture, so no buffer, counter or hook carries over, and frames come from
 * the shared test builder. The update-acknowledgement test also uses process-wide named events,
 * which it resets before each row.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "protocol/FrameCodec.h"
#include "protocol/FrameDispatcher.h"
#include "tests/core/TestHex.h"

namespace vesko {
namespace {

std::vector<uint8_t> Frame(uint8_t cmd, uint8_t sub, const std::vector<uint8_t>& payload = {}) {
  return test::BuildTestFrame(cmd, sub, payload);
}

// A dispatcher over buffers of its own, with hooks that count.
struct Fixture {
  // Shared with the queue, so the test can see whether queueing a reply also set the event.
  std::shared_ptr<ManualResetEvent> replyEvent = std::make_shared<ManualResetEvent>();
  ReplyQueue replies{replyEvent};
  FrameRing ring;
  FrameCopy status, diag;
  std::atomic<uint8_t> updateResult{0xFF}, updateVerdict{0xFF};
  std::atomic<int> protocol{0}, saveWave{0}, paramOpen{0};
  int saved = 0, diagShown = 0, statusShown = 0;
  std::vector<std::string> order;
  FrameDispatcher dispatcher{
      DispatchTargets{&replies, &ring, &status, &diag, &updateResult, &protocol, &saveWave, &paramOpen, &updateVerdict}};

  Fixture() {
    dispatcher.SetHooks(DispatchHooks{
        [this](const uint8_t*, std::size_t) {
          ++saved;
          // The ring is still empty when the save hook runs only if saving happens before the
          // frame is queued; the routing table checks this order.
          order.push_back(ring.Size() == 0 ? "save-before-queue" : "save-after-queue");
        },
        [this](const uint8_t*, std::size_t) { ++diagShown; },
        [this](const uint8_t*, std::size_t) { ++statusShown; },
    });
  }
  void Send(const std::vector<uint8_t>& f, FrameKind kind = FrameKind::Own) {
    dispatcher.DispatchFrame(f.data(), f.size(), kind);
  }
};

struct Expect {
  std::size_t replies = 0;
  std::size_t ringFrames = 0;
  FrameKind ringKind = FrameKind::Own;
  std::size_t statusLen = 0, diagLen = 0;
  int diagShown = 0, statusShown = 0, saved = 0;
  int protocol = 0;
};

TEST(Dispatcher, RoutingTable) {
  const std::vector<uint8_t> sickBinary = [] {
    std::string t = "sSN LMDscandata 1 0 ...";
    return std::vector<uint8_t>(t.begin(), t.end());
  }();
  const std::vector<uint8_t> sickReply = [] {
    std::string t = "sRA LMDscandata 1 0 ...";
    return std::vector<uint8_t>(t.begin(), t.end());
  }();
  const auto d5sub1 = Frame(0xD5, 1, {1, 2, 3});
  const auto d5sub2 = Frame(0xD5, 2, {9});
  const auto d5sub4 = Frame(0xD5, 4);
  const auto dc1 = Frame(0xDC, 1, {7});
  const auto dc3 = Frame(0xDC, 3, {7});
  const auto own99 = Frame(0x99, 0);
  // A converted text telegram whose angle-step byte happens to read as a reply command.
  const auto textLooksLikeReply = Frame(0xB1, 0);

  // A null frame stands for b1 below. paramOpen and saveWave are stored in the fixture's flags
  // before the send.
  struct Row {
    const char* name;
    const std::vector<uint8_t>* frame;
    FrameKind kind;
    int paramOpen, saveWave;
    Expect e;
  } rows[] = {
      {"B1 reply wakes the reply thread", nullptr, FrameKind::Own, 0, 0, {.replies = 1}},
      {"D5/1 capture off: queued", &d5sub1, FrameKind::Own, 0, 0, {.ringFrames = 1}},
      {"D5/1 capture on: saved then queued", &d5sub1, FrameKind::Own, 0, 1, {.ringFrames = 1, .saved = 1}},
      {"D5/2 param closed: stored only", &d5sub2, FrameKind::Own, 0, 0, {.diagLen = d5sub2.size()}},
      {"D5/2 param open: shown", &d5sub2, FrameKind::Own, 1, 0, {.diagLen = d5sub2.size(), .diagShown = 1}},
      {"D5/2 flag 2 counts as closed", &d5sub2, FrameKind::Own, 2, 0, {.diagLen = d5sub2.size()}},
      {"D5/4 dropped", &d5sub4, FrameKind::Own, 0, 0, {}},
      {"DC/1 status shown, no reply", &dc1, FrameKind::Own, 0, 0, {.statusLen = dc1.size(), .statusShown = 1}},
      {"DC/3 status copy and reply", &dc3, FrameKind::Own, 0, 0, {.replies = 1, .statusLen = dc3.size()}},
      {"SICK binary event telegram", &sickBinary, FrameKind::SickBinary, 0, 0,
       {.ringFrames = 1, .ringKind = FrameKind::SickBinary, .protocol = 1}},
      {"sRA telegram dropped", &sickReply, FrameKind::SickBinary, 0, 0, {}},
      {"sRA telegram as text kind queued", &sickReply, FrameKind::SickText, 0, 0,
       {.ringFrames = 1, .ringKind = FrameKind::SickText, .protocol = 2}},
      {"own 0x99 dropped", &own99, FrameKind::Own, 0, 0, {}},
      {"own-looking text telegram stays text", &textLooksLikeReply, FrameKind::SickText, 0, 0,
       {.ringFrames = 1, .ringKind = FrameKind::SickText, .protocol = 2}},
  };
  const auto b1 = Frame(0xB1, 0, {0});
  // The kind passed with a frame decides its route ahead of its bytes. The 0xB1-looking frame sent
  // as SickText is queued as text. An sRA telegram is dropped as binary but queued as text, which
  // sets protocol to 2.
  for (const auto& r : rows) {
    Fixture fx;
    fx.paramOpen = r.paramOpen;
    fx.saveWave = r.saveWave;
    fx.Send(r.frame ? *r.frame : b1, r.kind);
    EXPECT_EQ(fx.replies.Size(), r.e.replies) << r.name;
    // The event must be set exactly when a reply was queued and must stay clear otherwise.
    EXPECT_EQ(fx.replyEvent->IsSet(), r.e.replies > 0) << r.name;
    EXPECT_EQ(fx.ring.Size(), r.e.ringFrames) << r.name;
    // Only the first frame is popped; its kind and unchanged length show the ring keeps frames
    // whole and tagged.
    if (r.e.ringFrames) {
      std::vector<uint8_t> out(kFrameBufSize);
      std::size_t len = 0;
      FrameKind kind{};
      ASSERT_TRUE(fx.ring.Pop(out.data(), &len, &kind));
      EXPECT_EQ(kind, r.e.ringKind) << r.name;
      EXPECT_EQ(len, r.frame->size()) << r.name;
    }
    EXPECT_EQ(fx.status.Length(), r.e.statusLen) << r.name;
    EXPECT_EQ(fx.diag.Length(), r.e.diagLen) << r.name;
    EXPECT_EQ(fx.diagShown, r.e.diagShown) << r.name;
    EXPECT_EQ(fx.statusShown, r.e.statusShown) << r.name;
    EXPECT_EQ(fx.saved, r.e.saved) << r.name;
    EXPECT_EQ(fx.protocol.load(), r.e.protocol) << r.name;
    if (r.e.saved) {
      EXPECT_EQ(fx.order.front(), "save-before-queue") << r.name;
    }
  }
}

// Each listed command with sub 1 lands in the reply queue. The second list must not, even 0xB5,
// 0xB6 and 0xF5, which fall between reply commands.
TEST(Dispatcher, EveryReplyCommandIsQueued) {
  for (uint8_t cmd : {0xB1, 0xB2, 0xB3, 0xB4, 0xB7, 0xB8, 0xB9, 0xBA, 0xD1, 0xD2, 0xD3, 0xD4,
                      0xD6, 0xD7, 0xD8, 0xD9, 0xDB, 0xDD, 0xF1, 0xF2, 0xF3, 0xF4, 0xF7, 0xF8}) {
    Fixture fx;
    fx.Send(Frame(cmd, 1));
    EXPECT_EQ(fx.replies.Size(), 1u) << std::hex << int(cmd);
  }
  for (uint8_t cmd : {0xB5, 0xB6, 0xC3, 0xD0, 0xE3, 0xF5}) {
    Fixture fx;
    fx.Send(Frame(cmd, 1));
    EXPECT_EQ(fx.replies.Size(), 0u) << std::hex << int(cmd);
  }
}

TEST(Dispatcher, UpdateAcknowledgementSetsResultAndEvent) {
  // The events are created before any fixture and outlive every row, so each row resets them
  // before it sends.
  auto success = CreateNamedEvent(kEvtUpdateSuccess, false);
  auto strobe = CreateNamedEvent(kEvtStrobeUpdateState, false);
  struct Row {
    uint8_t sub, status;
    bool success, strobe;
  } rows[] = {{3, 0, true, false}, {1, 0, false, true}, {2, 5, false, true}};
  for (const auto& r : rows) {
    success->Reset();
    strobe->Reset();
    Fixture fx;
    fx.Send(Frame(0xDA, r.sub, {r.status, 0xEE}));
    // The first payload byte becomes the result for every sub-command. Sub 3 sets the success
    // event, and subs 1 and 2 set the strobe event.
    EXPECT_EQ(fx.updateResult.load(), r.status);
    EXPECT_EQ(success->IsSet(), r.success) << int(r.sub);
    EXPECT_EQ(strobe->IsSet(), r.strobe) << int(r.sub);
  }

  // A verdict without payload carries no status: its check byte (0 here, as from a
  // sensor that leaves it unset) is not taken for "written to flash".
  success->Reset();
  Fixture fx;
  // Preloaded with 0, the result can only differ afterwards if the dispatcher stored something
  // other than the frame's zero check byte.
  fx.updateResult.store(0);
  fx.Send(test::Hex("AA 88 88 AA DA 03 00 00 00 0F 00 88 AA AA 88"));
  EXPECT_NE(fx.updateResult.load(), 0);
  EXPECT_TRUE(success->IsSet());

  // The verdict keeps its own status: an acknowledgement behind it changes the last
  // result, not the verdict.
  Fixture late;
  late.Send(Frame(0xDA, 3, {5, 0xEE}));
  late.Send(Frame(0xDA, 1, {0, 0xEE}));
  // Sub 3 stored 5 in both places, and the sub-1 acknowledgement that followed overwrote only
  // updateResult.
  EXPECT_EQ(late.updateResult.load(), 0);
  EXPECT_EQ(late.updateVerdict.load(), 5);
}

TEST(Dispatcher, LongStatusFramesAreKeptWhole) {
  std::vector<uint8_t> payload(300);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i);
  Fixture fx;
  const auto dc = Frame(0xDC, 2, payload);
  fx.Send(dc);
  std::vector<uint8_t> out(kFrameBufSize);
  // Load returns the stored length: 300 payload bytes plus framing fit kFrameBufSize and come back
  // byte for byte.
  ASSERT_EQ(fx.status.Load(out.data(), out.size()), dc.size());
  EXPECT_EQ(std::memcmp(out.data(), dc.data(), dc.size()), 0);
}

// Two receivers (the debug port and the data port) may each hand over a status or
// diagnostic frame at once: each display call gets its own frame, not whichever frame
// the other receiver stored into the copy in the meantime.
TEST(Dispatcher, EachDisplayCallGetsItsOwnFrame) {
  struct Case {
    const char* name;
    uint8_t cmd, sub;
    // Pointer to the Fixture member to check, so one loop covers both the status copy and the
    // diagnostic copy.
    FrameCopy Fixture::*copy;
  };
  const Case cases[] = {{"status", 0xDC, 1, &Fixture::status}, {"diagnostic", 0xD5, 2, &Fixture::diag}};
  for (const Case& c : cases) {
    Fixture fx;
    fx.paramOpen = 1;
    std::mutex mutex;
    std::condition_variable cv;
    bool firstIn = false, release = false;
    std::vector<std::vector<uint8_t>> shown;  // in the order the calls finish
    // Both display hooks share this callback. The first caller announces itself and blocks until
    // released, while the second records at once.
    auto show = [&](const uint8_t* frame, std::size_t len) {
      bool first;
      {
        std::unique_lock lock(mutex);
        first = !firstIn;
        firstIn = true;
        cv.notify_all();
        // The first call waits until the other receiver's frame has been handled.
        if (first) cv.wait(lock, [&] { return release; });
      }
      std::lock_guard lock(mutex);
      shown.emplace_back(frame, frame + len);
    };
    fx.dispatcher.SetDisplayHooks(show, show);
    const auto x = Frame(c.cmd, c.sub, {1, 2, 3, 4});
    const auto y = Frame(c.cmd, c.sub, {5, 6, 7, 8});
    // x goes out on its own thread and stops inside its display call.
    std::thread first([&] { fx.Send(x); });
    {
      std::unique_lock lock(mutex);
      cv.wait(lock, [&] { return firstIn; });
    }
    // This send returns only if the dispatcher holds no lock across the display hook that the
    // blocked x call also needs. Otherwise it would wait forever.
    fx.Send(y);
    {
      std::lock_guard lock(mutex);
      release = true;
      cv.notify_all();
    }
    first.join();
    ASSERT_EQ(shown.size(), 2u) << c.name;
    // y finished first, so it is recorded first. x must still show its own bytes even though y
    // reached the copy after x did.
    EXPECT_EQ(shown[0], y) << c.name;
    EXPECT_EQ(shown[1], x) << c.name;
    // x and y have the same length, so this confirms only that the copy holds a frame of that
    // size.
    EXPECT_EQ((fx.*c.copy).Length(), y.size()) << c.name;
  }
}

TEST(FrameRingTest, FullRingKeepsTheNewestFrames) {
  FrameRing ring;
  for (int i = 0; i < 200; ++i) {
    const uint8_t b = uint8_t(i);
    ring.Push(&b, 1, FrameKind::Own);
  }
  // One slot always stays free, so a full ring holds kSlots - 1 frames. Each further push drops
  // the oldest frame and counts it.
  EXPECT_EQ(ring.Size(), FrameRing::kSlots - 1);
  EXPECT_EQ(ring.Dropped(), 200 - (FrameRing::kSlots - 1));
  std::vector<uint8_t> out(kFrameBufSize);
  std::size_t len = 0;
  FrameKind kind{};
  ASSERT_TRUE(ring.Pop(out.data(), &len, &kind));
  // The oldest survivor is the first frame not dropped, which is frame number 200 - (kSlots - 1).
  EXPECT_EQ(out[0], uint8_t(200 - (FrameRing::kSlots - 1)));
  ring.SetHigh(7);
  // Reset empties the ring and also clears the high mark set just before.
  ring.Reset();
  EXPECT_EQ(ring.Size(), 0u);
  EXPECT_EQ(ring.High(), 0);
  EXPECT_FALSE(ring.Pop(out.data(), &len, &kind));
}

TEST(RawChunkRingTest, HandsOnlyTheNewestChunk) {
  RawChunkRing ring;
  std::vector<uint8_t> out(kFrameBufSize);
  std::size_t len = 0;
  EXPECT_FALSE(ring.TakeNewest(out.data(), &len));
  const uint8_t a[2] = {1, 2}, b[3] = {3, 4, 5};
  ring.Put(a, 2);
  ring.Put(b, 3);
  ASSERT_TRUE(ring.TakeNewest(out.data(), &len));
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(out[0], 3);
  EXPECT_FALSE(ring.TakeNewest(out.data(), &len)) << "older chunks are skipped, not handed later";
  std::vector<uint8_t> huge(kFrameBufSize + 100, 9);
  ring.Put(huge.data(), huge.size());
  ASSERT_TRUE(ring.TakeNewest(out.data(), &len));
  // A chunk longer than kFrameBufSize is cut to kFrameBufSize bytes.
  EXPECT_EQ(len, kFrameBufSize);

  // A whole lap of puts since the last take brings the write index back to the read
  // index: the newest chunk is still there to take.
  for (std::size_t i = 0; i < RawChunkRing::kSlots; ++i) {
    const uint8_t c = uint8_t(i);
    ring.Put(&c, 1);
  }
  // After exactly kSlots puts the two indices match, yet HasNew stays true, so emptiness is not
  // judged by index equality alone.
  EXPECT_EQ(ring.ReadIndex(), ring.WriteIndex());
  EXPECT_TRUE(ring.HasNew());
  ASSERT_TRUE(ring.TakeNewest(out.data(), &len));
  EXPECT_EQ(out[0], uint8_t(RawChunkRing::kSlots - 1));
  EXPECT_FALSE(ring.HasNew());
}

// Frames pushed while others wait, and after the ring ran empty, come out in order.
TEST(FrameRingTest, StaysFirstInFirstOutAcrossEmptying) {
  FrameRing ring;
  std::vector<uint8_t> out(kFrameBufSize);
  std::size_t len = 0;
  FrameKind kind{};
  uint8_t next = 0, expected = 0;
  for (int round = 0; round < 5; ++round) {
    // Round r pushes r + 1 frames, pops one, pushes one more, then drains. The five rounds push 2
    // + 3 + 4 + 5 + 6 = 20 frames.
    for (int i = 0; i <= round; ++i, ++next) ring.Push(&next, 1, FrameKind(next % 3));
    ASSERT_TRUE(ring.Pop(out.data(), &len, &kind));
    EXPECT_EQ(out[0], expected++);
    ring.Push(&next, 1, FrameKind(next % 3));
    ++next;
    while (ring.Pop(out.data(), &len, &kind)) {
      EXPECT_EQ(out[0], expected);
      EXPECT_EQ(kind, FrameKind(expected % 3));
      ++expected;
    }
  }
  // Every one of the 20 pushed frames came out once, in push order.
  EXPECT_EQ(expected, next);
}

TEST(ReplyQueueTest, BoundedOldestDropped) {
  ReplyQueue q(std::make_shared<ManualResetEvent>());
  // Five pushes beyond capacity drop subs 0 to 4, so the oldest frame left carries sub 5.
  for (std::size_t i = 0; i < ReplyQueue::kCapacity + 5; ++i) {
    const auto f = Frame(0xB1, uint8_t(i));
    q.Push(f.data(), f.size());
  }
  EXPECT_EQ(q.Size(), ReplyQueue::kCapacity);
  Reply r;
  ASSERT_TRUE(q.Pop(r));
  EXPECT_EQ(r.Sub(), 5);
}

}  // namespace
}  // namespace vesko
