// Manual-reset events, reachable as objects or by name.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

namespace vesko {

// The names the system gives its events.
inline constexpr std::string_view kEvtCommand = "m_CommandEvent";
inline constexpr std::string_view kEvtFactoryTest = "Factory_Test_rs";
inline constexpr std::string_view kEvtUpdateSoft = "ZUD_Update_Soft_rs";
inline constexpr std::string_view kEvtStrobeUpdateState = "Strobe_Update_State_rs";
inline constexpr std::string_view kEvtUpdateSuccess = "Update_Success_rs";

// A manual-reset event: once set it stays set, waking every waiter, until Reset().
class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}
  ManualResetEvent(const ManualResetEvent&) = delete;
  ManualResetEvent& operator=(const ManualResetEvent&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  // True when the event was (or became) set within the timeout.
  bool WaitFor(std::chrono::milliseconds timeout) const;
  void Wait() const;
  // Waits until the event is set (true) or the stop is requested (false; a stop
  // counts first when both hold).
  bool Wait(std::stop_token stop) const;
  // The same with a timeout: false when it passed or a stop was requested first.
  bool WaitFor(std::chrono::milliseconds timeout, std::stop_token stop) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable_any cv_;
  bool set_;
};

// Creates the named event, or opens it when it exists already (its state is then
// left as it is, as with the desktop's named events).
std::shared_ptr<ManualResetEvent> CreateNamedEvent(std::string_view name, bool initiallySet);
// The named event, or null when nobody created it.
std::shared_ptr<ManualResetEvent> OpenNamedEvent(std::string_view name);

}  // namespace vesko
