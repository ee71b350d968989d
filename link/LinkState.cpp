#include "link/LinkState.h"

namespace vesko {

std::atomic<int> g_nConnType{kConnNetwork};
std::atomic<int> g_nLinkState{kLinkStart};
std::atomic<int> g_nSerialBaud{115200};
std::atomic<int> g_bSerialListen{0};
GuardedText g_szDeviceIp{"192.168.0.111"};
std::atomic<int> g_nDebugPort{4002};
std::atomic<int> g_nDataPort{4001};
std::atomic<int> g_bUseDebugPort{1};
std::atomic<int> g_bUseDataPort{1};
std::atomic<int> g_bUpdateSerialRx{0};
std::atomic<int> g_bUpdateNetRx{0};
UpdateByteRing g_UpdateByteRing;

UpdateByteRing::UpdateByteRing() : event_(CreateNamedEvent(kEvtUpdateSoft, true)) {}

void UpdateByteRing::SetEvent(std::shared_ptr<ManualResetEvent> event) {
  std::lock_guard lock(mutex_);
  event_ = std::move(event);
}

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

bool UpdateByteRing::Take(uint8_t* out) {
  std::lock_guard lock(mutex_);
  if (read_ == write_) return false;
  *out = bytes_[read_];
  read_ = (read_ + 1) % kSize;
  return true;
}

void UpdateByteRing::Reset() {
  std::lock_guard lock(mutex_);
  read_ = write_ = 0;
  overflowed_ = false;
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
