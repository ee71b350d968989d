// Manual-reset events, reachable as objects or by name.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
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

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  bool set_;
};

// Creates the named event, or opens it when it exists already (its state is then
// left as it is, as with the desktop's named events).
std::shared_ptr<ManualResetEvent> CreateNamedEvent(std::string_view name, bool initiallySet);
// The named event, or null when nobody created it.
std::shared_ptr<ManualResetEvent> OpenNamedEvent(std::string_view name);

}  // namespace vesko
