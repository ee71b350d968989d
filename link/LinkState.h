// The link state the console and the link threads share: link type and state, the
// serial and network settings, and the update taps with their byte ring.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Event.h"

namespace vesko {

// Link types of g_nConnType.
enum ConnType : int { kConnNetwork = 0, kConnNetworkServer = 1, kConnSerial = 2, kConnWireless = 3 };
// Link states of g_nLinkState.
enum LinkState : int { kLinkStart = 0, kLinkUp = 1, kLinkDown = 2 };

extern std::atomic<int> g_nConnType;   // picks the transport of SendFrame
extern std::atomic<int> g_nLinkState;  // 1 up, 2 down, 0 at start

// Serial port.
extern std::atomic<int> g_nSerialBaud;    // applied by the next open
extern std::atomic<int> g_bSerialListen;  // the serial listener may run

// Network link: the sensor's address and ports, and which ports are used at all.
class GuardedText {
 public:
  explicit GuardedText(std::string text) : text_(std::move(text)) {}
  std::string Get() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  void Set(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};
extern GuardedText g_szDeviceIp;  // dotted form, "192.168.0.111" at start
extern std::atomic<int> g_nDebugPort;    // 4002
extern std::atomic<int> g_nDataPort;     // 4001
extern std::atomic<int> g_bUseDebugPort;  // 1
extern std::atomic<int> g_bUseDataPort;   // 1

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
  // The oldest byte; false when empty.
  bool Take(uint8_t* out);
  // Empties the ring (both indexes to 0) and clears the overflow.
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
  std::shared_ptr<ManualResetEvent> event_;
};

extern std::atomic<int> g_bUpdateSerialRx;  // serial listener feeds g_UpdateByteRing
extern std::atomic<int> g_bUpdateNetRx;     // debug-port receiver feeds g_UpdateByteRing
extern UpdateByteRing g_UpdateByteRing;

}  // namespace vesko
