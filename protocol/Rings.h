// The receive side's shared buffers: the frame ring the scan thread empties, the raw
// chunk ring of the data port, the reply queue of the command-reply thread and the
// copies of the last status and diagnostic frames, and the byte ring of the firmware
// update's taps. Each guards itself.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/Event.h"
#include "protocol/FrameCodec.h"

namespace vesko {

// How a frame in the frame ring is to be decoded.
enum class FrameKind : uint8_t {
  Own = 0,         // the sensor's own frame
  SickBinary = 1,  // SICK binary telegram, from its command text on
  SickText = 2,    // SICK text telegram in its converted binary form
};

// 128 slots of kFrameBufSize bytes. A push never blocks or fails: when the ring is
// full the oldest frame is dropped, so the newest 127 frames are kept.
class FrameRing {
 public:
  static constexpr std::size_t kSlots = 128;

  FrameRing();
  // Copies up to kFrameBufSize bytes of the frame in with its kind.
  void Push(const uint8_t* frame, std::size_t len, FrameKind kind);
  // Copies the oldest frame out (out has room for kFrameBufSize); false when empty.
  bool Pop(uint8_t* out, std::size_t* len, FrameKind* kind);
  // Empties the ring: both indexes and the playback high mark back to 0.
  void Reset();
  std::size_t Size() const;
  // Frames lost because the ring was full, since the start.
  uint64_t Dropped() const;
  // The playback's high mark, kept beside the indexes.
  int High() const;
  void SetHigh(int high);
  // Set after every push (null: none), so a reader can sleep until a frame comes.
  void SetWake(std::shared_ptr<ManualResetEvent> wake);

 private:
  struct Slot {
    std::array<uint8_t, kFrameBufSize> data;
    uint32_t len = 0;
    FrameKind kind = FrameKind::Own;
  };
  mutable std::mutex mutex_;
  std::unique_ptr<Slot[]> slots_;
  std::size_t read_ = 0, write_ = 0;
  int high_ = 0;
  uint64_t dropped_ = 0;
  std::shared_ptr<ManualResetEvent> wake_;
};

// 128 slots of raw data-port receives. The scan thread takes only the newest one, so
// only the newest chunk is kept: the older slots keep just their place in the count,
// which is all anybody reads of them.
class RawChunkRing {
 public:
  static constexpr std::size_t kSlots = 128;

  RawChunkRing();
  // Stores one receive (at most kFrameBufSize bytes are kept).
  void Put(const uint8_t* data, std::size_t len);
  // Copies the newest chunk out and marks every chunk taken; false when nothing new.
  // *gap (when given) tells whether the stream does not follow on from the chunk taken
  // last: older chunks were passed over, or a break came between.
  bool TakeNewest(uint8_t* out, std::size_t* len, bool* gap = nullptr);
  // Whether a chunk came since the last take.
  bool HasNew() const;
  // Set after every put (null: none), so a reader can sleep until a chunk comes.
  void SetWake(std::shared_ptr<ManualResetEvent> wake);
  // The next chunk starts a new stream (a new connection): it does not continue the last.
  void MarkBreak();
  // Empties the ring; what comes next starts a new stream.
  void Reset();
  // The indexes (0..127): chunks up to ReadIndex have been taken; WriteIndex is the
  // slot the next chunk goes into. The scan counters of the main dialog show them.
  std::size_t ReadIndex() const;
  std::size_t WriteIndex() const;

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<std::array<uint8_t, kFrameBufSize>> newest_;  // the bytes of the newest chunk
  std::size_t newestLen_ = 0;
  std::size_t read_ = 0, write_ = 0;
  uint64_t put_ = 0, taken_ = 0;  // chunks stored, and the count at the last take
  bool break_ = false;
  std::shared_ptr<ManualResetEvent> wake_;
};

// One reply frame handed from a receiver to the command-reply thread.
struct Reply {
  std::vector<uint8_t> frame;
  uint8_t Cmd() const { return frame.size() > 4 ? frame[4] : 0; }
  uint8_t Sub() const { return frame.size() > 5 ? frame[5] : 0; }
  // Payload bytes: from offset 10 up to the check byte.
  const uint8_t* PayloadData() const { return frame.size() > 10 ? frame.data() + 10 : nullptr; }
  std::size_t PayloadSize() const { return frame.size() >= kFrameOverhead ? frame.size() - kFrameOverhead : 0; }
};

// Replies waiting for the command-reply thread, oldest first, each decoded once.
// Every push sets the event the thread waits on. Bounded: when full the oldest is dropped.
class ReplyQueue {
 public:
  static constexpr std::size_t kCapacity = 256;

  explicit ReplyQueue(std::shared_ptr<ManualResetEvent> event);
  void Push(const uint8_t* frame, std::size_t len);
  bool Pop(Reply& out);
  void Clear();
  std::size_t Size() const;
  // Replies given up because the queue was full, since the start.
  uint64_t Dropped() const;
  ManualResetEvent& Event() { return *event_; }

 private:
  mutable std::mutex mutex_;
  std::deque<Reply> replies_;
  uint64_t dropped_ = 0;
  std::shared_ptr<ManualResetEvent> event_;
};

// A copy of the last frame of one kind (status DC, diagnostic D5/2), kept whole.
class FrameCopy {
 public:
  void Store(const uint8_t* frame, std::size_t len);
  // Copies the frame out; returns its length (0 when none yet).
  std::size_t Load(uint8_t* out, std::size_t cap) const;
  std::size_t Length() const;

 private:
  mutable std::mutex mutex_;
  std::vector<uint8_t> frame_;
};

// Raw bytes received while an update tap is on, for the firmware update. Each byte
// put sets "ZUD_Update_Soft_rs". It holds kSize - 1 bytes: the bytes beyond its room
// are dropped and the ring counts as overflowed until the next Reset, so that a reader
// can tell that it lost bytes.
class UpdateByteRing {
 public:
  static constexpr std::size_t kSize = 12800;
  UpdateByteRing();
  void Put(const uint8_t* bytes, std::size_t n);
  // A receiver's tap: puts the bytes while `tap` is on, else leaves them to the caller
  // (false). The tap is read under the ring's lock, so whoever switches it off and then
  // empties the ring gets every byte that went in: none lands after that.
  bool PutWhileOn(const std::atomic<int>& tap, const uint8_t* bytes, std::size_t n);
  // Sets the ring's event without bytes: whoever switches a tap off wakes a reader
  // waiting for bytes that will no longer come this way.
  void Wake();
  // A receiver's new connection: the bytes put from now on do not continue a frame that
  // the bytes before them left open. Take tells the first of them.
  void MarkBreak();
  // The oldest byte; false when empty. `fresh`, when given, is set when the byte is the
  // first one put after a break.
  bool Take(uint8_t* out, bool* fresh = nullptr);
  // Empties the ring (both indexes to 0), clears the overflow and the break.
  void Reset();
  std::size_t Size() const;
  // Bytes were dropped since the last Reset.
  bool Overflowed() const;
  // The event set after each byte; the named event unless a test gives its own.
  void SetEvent(std::shared_ptr<ManualResetEvent> event);

 private:
  // Returns the event to set once the lock is released.
  std::shared_ptr<ManualResetEvent> PutLocked(const uint8_t* bytes, std::size_t n);

  mutable std::mutex mutex_;
  std::array<uint8_t, kSize> bytes_{};
  std::size_t read_ = 0, write_ = 0;
  bool overflowed_ = false;
  std::optional<std::size_t> breakAt_;  // the write index at the last break not yet read past
  std::shared_ptr<ManualResetEvent> event_;
};

}  // namespace vesko
