// The link state the console and the link threads share: the link state and the serial
// and network settings. The link type and the update taps with their byte ring are
// shared with the firmware update as well and live in protocol/Shared.h.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "protocol/Shared.h"

namespace vesko {

// Link states of g_nLinkState.
enum LinkState : int { kLinkStart = 0, kLinkUp = 1, kLinkDown = 2 };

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

}  // namespace vesko
