// Cuts frames out of a byte stream: the sensor's own frames (family 88, and family 77
// where the link carries it), SICK binary telegrams and whole-chunk SICK text telegrams.
// One byte machine serves the serial listener, the debug-port receiver and the
// data-stream assembler; their differences are rules. Checked frames go to a handler
// (the main dispatcher in the program) with the kind that was assembled.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "protocol/FrameCodec.h"
#include "protocol/Rings.h"

namespace vesko {

// Receives each checked frame (own frame as received, SICK binary data from the command
// text on, converted SICK text telegram). The bytes are valid during the call only.
using FrameHandler = std::function<void(const uint8_t* frame, std::size_t len, FrameKind kind)>;

// Hands frames to MainDispatcher().
FrameHandler MainDispatchHandler();

struct AssemblerRules {
  bool family77 = false;        // AA 77 77 AA heads, checked with the family-77 check
  bool head77Anywhere = false;  // a family-77 head restarts assembly even inside a frame
  bool sickBinary = false;      // 02 02 02 02 telegrams
  bool sickText = false;        // a chunk that is one whole LMDscandata text telegram
  bool setsProtocol = false;    // a start writes the kind into the data-protocol flag
  int staleTicks = 500;         // ticks a frame may stay open before it is dropped
  // Bytes for an open frame start its count again: only ticks that bring nothing count,
  // so a long frame on a slow line is not dropped while it is still coming in.
  bool quietTicksOnly = false;
  bool bulkCopy = true;         // copy frame bodies in one go (off: strictly byte by byte)
};

// Serial listener: both own families and SICK binary; stale after 500 passes without bytes.
AssemblerRules SerialPortRules();
// Debug port: both own families, a family-77 head restarts; stale after 5 cycles without bytes.
AssemblerRules DebugPortRules();
// Data port: family 88, SICK binary and text telegrams; stale after 500 calls.
AssemblerRules DataStreamRules();

class FrameAssembler {
 public:
  enum State : int { kIdle = 0, kOpen = 1, kStale = 2 };

  // dataProtocol: where a start records the protocol (0 own, 1 SICK binary, 2 SICK
  // text) when the rules say so; null leaves it alone.
  FrameAssembler(AssemblerRules rules, FrameHandler handler, std::atomic<int>* dataProtocol = nullptr);
  FrameAssembler(const FrameAssembler&) = delete;
  FrameAssembler& operator=(const FrameAssembler&) = delete;

  // One pass, call or cycle of the owner: counts while a frame is open and marks it
  // stale after more than staleTicks of them. A new start restarts the count.
  void Tick();
  // Feeds received bytes. A stale partial frame is dropped first. A text telegram must
  // fill them, or several do, one after the other.
  void Feed(const uint8_t* bytes, std::size_t len);
  // The data-stream assembler's call: Tick, then Feed.
  void ParseDataStream(const uint8_t* chunk, std::size_t len) {
    Tick();
    Feed(chunk, len);
  }
  // Drops an open frame at once: the bytes that follow do not continue it (a new
  // connection, a port opened again, chunks that were never seen).
  void Clear() {
    Reset();
    state_ = kIdle;
    ticks_ = 0;
  }

  int State() const { return state_; }
  std::size_t Position() const { return pos_; }
  FrameKind Kind() const { return kind_; }

 private:
  void Start(const uint8_t (&head)[4], FrameKind kind);
  // Feeds one chunk, or one of the text telegrams a chunk holds.
  void FeedChunk(const uint8_t* bytes, std::size_t len);
  void Reset() {
    pos_ = 0;
    expected_ = 0;
    sync_ = 0;
  }
  void StepOwn(uint8_t b);
  void StepSickBinary(uint8_t b);
  // textEnd: where the text telegram of this chunk ends in the buffer.
  void StepSickText(uint8_t b, std::size_t textEnd);
  // How many of the next bytes may be stored without a decision (0: step one by one).
  std::size_t QuietRun(std::size_t textEnd) const;
  void Emit(const uint8_t* frame, std::size_t len, FrameKind kind);

  AssemblerRules rules_;
  FrameHandler handler_;
  std::atomic<int>* dataProtocol_;
  std::array<uint8_t, kFrameBufSize> buf_{};
  std::array<uint8_t, kFrameBufSize> out_{};
  std::size_t pos_ = 0;
  uint64_t expected_ = 0;
  uint32_t sync_ = 0;
  int state_ = kIdle;
  int ticks_ = 0;
  FrameKind kind_ = FrameKind::Own;
};

}  // namespace vesko
