/*
 * Holds the locked buffers between receiving threads and their readers. A slot ring stores whole
 * frames and drops the oldest when full. A chunk store keeps only the newest raw chunk and reports
 * skipped ones as a gap. There is also a bounded reply queue, a latest-frame copy, and a byte ring
 * that refuses bytes once full and remembers where a break began. Each object guards its state
 * with its own mutex. Producers copy the wake event under the lock and set it after unlocking, so
 * a woken reader finds the data already stored.
 */
#include "protocol/Rings.h"

#include <algorithm>
#include <cstring>

namespace vesko {

FrameRing::FrameRing() : slots_(std::make_unique<Slot[]>(kSlots)) {}

void FrameRing::Push(const uint8_t* frame, std::size_t len, FrameKind kind) {
  // A frame longer than a slot is cut to kFrameBufSize bytes, and the cut length is what Pop later
  // reports.
  len = std::min(len, kFrameBufSize);
  std::shared_ptr<ManualResetEvent> wake;
  {
    std::lock_guard lock(mutex_);
    Slot& slot = slots_[write_];
    if (len > 0) std::memcpy(slot.data.data(), frame, len);
    slot.len = uint32_t(len);
    slot.kind = kind;
    // read_ == write_ means empty, so one slot always stays unused and the ring holds at most
    // kSlots - 1 frames.
    write_ = (write_ + 1) % kSlots;
    if (write_ == read_) {  // full: give up the oldest rather than lose the whole lap
      read_ = (read_ + 1) % kSlots;
      ++dropped_;
    }
    wake = wake_;
  }
  if (wake) wake->Set();
}

void FrameRing::SetWake(std::shared_ptr<ManualResetEvent> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

bool FrameRing::Pop(uint8_t* out, std::size_t* len, FrameKind* kind) {
  std::lock_guard lock(mutex_);
  if (read_ == write_) return false;
  const Slot& slot = slots_[read_];
  // out needs room for kFrameBufSize bytes, the largest length Push ever stores.
  std::memcpy(out, slot.data.data(), slot.len);
  *len = slot.len;
  *kind = slot.kind;
  read_ = (read_ + 1) % kSlots;
  // Emptied: the next frame goes into the first slot again, so a steady stream reuses
  // a slot or two that stay in the cache instead of walking through all 1.6 MB.
  if (read_ == write_) read_ = write_ = 0;
  return true;
}

void FrameRing::Reset() {
  std::lock_guard lock(mutex_);
  // Queued frames are discarded, but dropped_ keeps counting across resets.
  read_ = write_ = 0;
  high_ = 0;
}

std::size_t FrameRing::Size() const {
  std::lock_guard lock(mutex_);
  // Adding kSlots before the modulo keeps the result non-negative after write_ has wrapped below
  // read_.
  return (write_ + kSlots - read_) % kSlots;
}

uint64_t FrameRing::Dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

int FrameRing::High() const {
  std::lock_guard lock(mutex_);
  return high_;
}

void FrameRing::SetHigh(int high) {
  std::lock_guard lock(mutex_);
  high_ = high;
}

RawChunkRing::RawChunkRing() : newest_(std::make_unique<std::array<uint8_t, kFrameBufSize>>()) {}

void RawChunkRing::Put(const uint8_t* data, std::size_t len) {
  len = std::min(len, kFrameBufSize);
  std::shared_ptr<ManualResetEvent> wake;
  {
    std::lock_guard lock(mutex_);
    // Only one buffer exists: each put overwrites the previous chunk, and write_ only advances as
    // a position for WriteIndex.
    if (len > 0) std::memcpy(newest_->data(), data, len);
    newestLen_ = len;
    write_ = (write_ + 1) % kSlots;
    ++put_;
    wake = wake_;
  }
  if (wake) wake->Set();
}

bool RawChunkRing::HasNew() const {
  std::lock_guard lock(mutex_);
  return put_ != taken_;
}

void RawChunkRing::SetWake(std::shared_ptr<ManualResetEvent> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

bool RawChunkRing::TakeNewest(uint8_t* out, std::size_t* len, bool* gap) {
  std::lock_guard lock(mutex_);
  // Counted, not compared by index: a whole lap of puts since the last take still leaves
  // a newest chunk to take.
  if (put_ == taken_) return false;
  std::memcpy(out, newest_->data(), newestLen_);
  *len = newestLen_;
  read_ = write_;
  // A gap means a break was marked or chunks were overwritten unseen; for example, put_ 7 and
  // taken_ 4 give 3, so two chunks were lost.
  if (gap) *gap = break_ || put_ - taken_ != 1;
  break_ = false;
  taken_ = put_;
  return true;
}

void RawChunkRing::MarkBreak() {
  std::lock_guard lock(mutex_);
  break_ = true;
}

void RawChunkRing::Reset() {
  std::lock_guard lock(mutex_);
  read_ = write_ = 0;
  // Any pending chunk becomes untakeable, and the next chunk taken reports a gap.
  taken_ = put_;
  break_ = true;
}

std::size_t RawChunkRing::ReadIndex() const {
  std::lock_guard lock(mutex_);
  return read_;
}

std::size_t RawChunkRing::WriteIndex() const {
  std::lock_guard lock(mutex_);
  return write_;
}

ReplyQueue::ReplyQueue(std::shared_ptr<ManualResetEvent> event) : event_(std::move(event)) {}

void ReplyQueue::Push(const uint8_t* frame, std::size_t len) {
  {
    std::lock_guard lock(mutex_);
    // At kCapacity the oldest reply is discarded and counted, so the newest ones survive a stalled
    // reader.
    if (replies_.size() >= kCapacity) {
      replies_.pop_front();
      ++dropped_;
    }
    replies_.push_back(Reply{std::vector<uint8_t>(frame, frame + len)});
  }
  event_->Set();
}

bool ReplyQueue::Pop(Reply& out) {
  std::lock_guard lock(mutex_);
  if (replies_.empty()) return false;
  out = std::move(replies_.front());
  replies_.pop_front();
  return true;
}

uint64_t ReplyQueue::Dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

// Only the queue empties; dropped_ keeps its count.
void ReplyQueue::Clear() {
  std::lock_guard lock(mutex_);
  replies_.clear();
}

std::size_t ReplyQueue::Size() const {
  std::lock_guard lock(mutex_);
  return replies_.size();
}

void FrameCopy::Store(const uint8_t* frame, std::size_t len) {
  std::lock_guard lock(mutex_);
  frame_.assign(frame, frame + std::min(len, kFrameBufSize));
}

std::size_t FrameCopy::Load(uint8_t* out, std::size_t cap) const {
  std::lock_guard lock(mutex_);
  // Copies at most cap bytes; Length gives the full size so a caller can check whether its buffer
  // was too small.
  const std::size_t n = std::min(cap, frame_.size());
  if (n > 0) std::memcpy(out, frame_.data(), n);
  return n;
}

std::size_t FrameCopy::Length() const {
  std::lock_guard lock(mutex_);
  return frame_.size();
}

UpdateByteRing::UpdateByteRing() : event_(CreateNamedEvent(kEvtUpdateSoft, true)) {}

void UpdateByteRing::SetEvent(std::shared_ptr<ManualResetEvent> event) {
  std::lock_guard lock(mutex_);
  event_ = std::move(event);
}

// Caller holds mutex_. As with FrameRing, one byte stays unused; once full, the remaining input is
// lost and overflowed_ stays set until Reset.
std::shared_ptr<ManualResetEvent> UpdateByteRing::PutLocked(const uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t next = (write_ + 1) % kSize;
    if (next == read_) {  // full: the rest is dropped
      overflowed_ = true;
      break;
    }
    bytes_[write_] = bytes[i];
    write_ = next;
  }
  // The event is returned whenever input was given, even if the ring was full and stored none of
  // it.
  return n > 0 ? event_ : nullptr;
}

void UpdateByteRing::Put(const uint8_t* bytes, std::size_t n) {
  std::shared_ptr<ManualResetEvent> event;
  {
    std::lock_guard lock(mutex_);
    event = PutLocked(bytes, n);
  }
  // Set after the bytes are in, so a reader woken by it finds them.
  if (event) event->Set();
}

bool UpdateByteRing::PutWhileOn(const std::atomic<int>& tap, const uint8_t* bytes, std::size_t n) {
  std::shared_ptr<ManualResetEvent> event;
  {
    std::lock_guard lock(mutex_);
    // tap is read under the ring's lock, so the check and the store form one step against other
    // calls on this ring.
    if (tap.load() == 0) return false;
    event = PutLocked(bytes, n);
  }
  if (event) event->Set();
  return true;
}

void UpdateByteRing::Wake() {
  std::shared_ptr<ManualResetEvent> event;
  {
    std::lock_guard lock(mutex_);
    event = event_;
  }
  if (event) event->Set();
}

void UpdateByteRing::MarkBreak() {
  std::lock_guard lock(mutex_);
  // The next byte written at this position will be reported as fresh when Take reaches it.
  breakAt_ = write_;
}

bool UpdateByteRing::Take(uint8_t* out, bool* fresh) {
  std::lock_guard lock(mutex_);
  if (read_ == write_) return false;
  // Fresh is reported once: with breakAt_ 5, the Take at read_ 5 reports true and clears the mark,
  // so later laps over index 5 do not.
  const bool first = breakAt_ == read_;
  if (first) breakAt_.reset();
  if (fresh) *fresh = first;
  *out = bytes_[read_];
  read_ = (read_ + 1) % kSize;
  return true;
}

void UpdateByteRing::Reset() {
  std::lock_guard lock(mutex_);
  read_ = write_ = 0;
  overflowed_ = false;
  breakAt_.reset();
}

bool UpdateByteRing::Overflowed() const {
  std::lock_guard lock(mutex_);
  return overflowed_;
}

std::size_t UpdateByteRing::Size() const {
  std::lock_guard lock(mutex_);
  return (write_ + kSize - read_) % kSize;
}

}  // namespace vesko
