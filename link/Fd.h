// Small POSIX helpers of the link: an owned descriptor, a wake-up event for polls, and
// the local time as the reconnect lines show it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace vesko {

// An eventfd that wakes every poll() that includes it until Clear().
class WakeEvent {
 public:
  WakeEvent();
  ~WakeEvent();
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;
  int Fd() const { return fd_; }
  void Signal();
  void Clear();

 private:
  int fd_ = -1;
};

// One holder at a time, with waits that may be bounded: the lock a writer holds on a
// line for the whole of a frame. Usable with std::unique_lock. (A mutex and a condition
// variable rather than a timed mutex, whose timed locks the race detector cannot see.)
class LineLock {
 public:
  void lock();
  void unlock();
  bool try_lock_until(std::chrono::steady_clock::time_point deadline);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false;
};

// True on the process's main thread: the window's thread, where the operator's clicks
// run. A send made there waits only a short bound, so a click never freezes the window.
bool OnWindowThread();

// Closes a descriptor (retrying nothing: on Linux it is released even on EINTR) and
// sets the variable to -1 at once.
void CloseFd(int& fd);

// Waits until fd is ready for the events or the wake event fires. Returns the revents of
// fd (0 on time-out or wake-up). timeoutMs < 0 waits without limit.
short PollFd(int fd, short events, int timeoutMs, const WakeEvent* wake);

// "%4d-%2.2d-%2.2d  %2.2d:%2.2d:%2.2d %4dms" with the local time now.
std::string LocalTimeText();

}  // namespace vesko
