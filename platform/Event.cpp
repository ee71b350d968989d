#include "platform/Event.h"

#include <map>

namespace vesko {

void ManualResetEvent::Set() {
  {
    std::lock_guard lock(mutex_);
    set_ = true;
  }
  cv_.notify_all();
}

void ManualResetEvent::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool ManualResetEvent::IsSet() const {
  std::lock_guard lock(mutex_);
  return set_;
}

bool ManualResetEvent::WaitFor(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, timeout, [this] { return set_; });
}

void ManualResetEvent::Wait() const {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [this] { return set_; });
}

bool ManualResetEvent::WaitFor(std::chrono::milliseconds timeout, std::stop_token stop) const {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, stop, timeout, [this] { return set_; }) && !stop.stop_requested();
}

bool ManualResetEvent::Wait(std::stop_token stop) const {
  std::unique_lock lock(mutex_);
  return cv_.wait(lock, stop, [this] { return set_; }) && !stop.stop_requested();
}

namespace {
std::mutex g_namesMutex;
std::map<std::string, std::shared_ptr<ManualResetEvent>, std::less<>>& Names() {
  // Never destroyed: a thread may still wait on one of the events while the process ends
  // without the program's way out (the toolkit exits when its X server goes away), and
  // destroying an event that is waited on never returns.
  static auto* names = new std::map<std::string, std::shared_ptr<ManualResetEvent>, std::less<>>;
  return *names;
}
}  // namespace

std::shared_ptr<ManualResetEvent> CreateNamedEvent(std::string_view name, bool initiallySet) {
  std::lock_guard lock(g_namesMutex);
  auto& names = Names();
  auto it = names.find(name);
  if (it != names.end()) return it->second;
  auto ev = std::make_shared<ManualResetEvent>(initiallySet);
  names.emplace(std::string(name), ev);
  return ev;
}

std::shared_ptr<ManualResetEvent> OpenNamedEvent(std::string_view name) {
  std::lock_guard lock(g_namesMutex);
  auto& names = Names();
  auto it = names.find(name);
  return it == names.end() ? nullptr : it->second;
}

}  // namespace vesko
