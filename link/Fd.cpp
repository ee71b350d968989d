/*
 * Small descriptor helpers: an eventfd used to cut poll waits short, a lock built from a mutex and
 * a condition variable, a poll that also watches the wake event, descriptor closing and a
 * local-time text.
 */
#include "link/Fd.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>

#include "protocol/ReplyContext.h"

namespace vesko {

WakeEvent::WakeEvent() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeEvent::~WakeEvent() { CloseFd(fd_); }

void WakeEvent::Signal() {
  const uint64_t one = 1;
  // With fd_ at -1 (eventfd failed) Signal and Clear do nothing; a failed write is ignored.
  if (fd_ >= 0) {
    [[maybe_unused]] auto r = ::write(fd_, &one, sizeof one);
  }
}

void WakeEvent::Clear() {
  uint64_t v = 0;
  if (fd_ >= 0) {
    // One read returns the whole count and resets it to zero; the descriptor is non-blocking, so
    // reading an unsignalled event returns at once.
    [[maybe_unused]] auto r = ::read(fd_, &v, sizeof v);
  }
}

void LineLock::lock() {
  std::unique_lock lock(m_);
  cv_.wait(lock, [&] { return !held_; });
  held_ = true;
}

void LineLock::unlock() {
  {
    std::lock_guard lock(m_);
    held_ = false;
  }
  cv_.notify_one();
}

bool LineLock::try_lock_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(m_);
  if (!cv_.wait_until(lock, deadline, [&] { return !held_; })) return false;
  held_ = true;
  return true;
}

// On Linux the main thread's id equals the process id.
bool OnWindowThread() { return ::gettid() == ::getpid(); }

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

short PollFd(int fd, short events, int timeoutMs, const WakeEvent* wake) {
  pollfd p[2] = {{fd, events, 0}, {wake ? wake->Fd() : -1, POLLIN, 0}};
  // The deadline is fixed once, so an EINTR retry waits only what is left: 200 ms interrupted at
  // 150 ms waits 50 more.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int wait = timeoutMs;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      wait = left.count() > 0 ? int(left.count()) : 0;
    }
    const int r = ::poll(p, 2, wait);
    if (r < 0 && errno == EINTR) continue;
    // A wake-up wins even when fd is ready too; errors other than EINTR also give 0.
    if (r <= 0 || (p[1].revents & POLLIN)) return 0;
    return p[0].revents;
  }
}

std::string LocalTimeText() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  return Format("%4d-%2.2d-%2.2d  %2.2d:%2.2d:%2.2d %4dms", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec, ms);
}

}  // namespace vesko
