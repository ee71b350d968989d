#include "platform/Worker.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <system_error>

namespace vesko {

bool SleepFor(std::stop_token stop, std::chrono::microseconds duration) {
  if (stop.stop_requested()) return false;
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  // The wait answers with its predicate, false both when the time ran out and when a
  // stop ended it: only the token tells the two apart.
  cv.wait_for(lock, stop, duration, [] { return false; });
  return !stop.stop_requested();
}

namespace {

long Futex(std::atomic<uint32_t>* word, int op, uint32_t value, const timespec* deadline) {
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);
  return ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, value, deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
}

}  // namespace

Pacer::Pacer(std::stop_token stop) : onStop_(std::move(stop), Wake{this}) {}

void Pacer::Wake::operator()() const {
  pacer->stopped_.store(1, std::memory_order_release);
  Futex(&pacer->stopped_, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
}

bool Pacer::Sleep(std::chrono::microseconds duration) {
  if (stopped_.load(std::memory_order_acquire) != 0) return false;
  // An absolute end on the monotonic clock: a wait interrupted early resumes towards it.
  timespec end{};
  ::clock_gettime(CLOCK_MONOTONIC, &end);
  const long long us = duration.count() > 0 ? duration.count() : 0;
  end.tv_sec += time_t(us / 1'000'000);
  end.tv_nsec += long(us % 1'000'000) * 1000;
  if (end.tv_nsec >= 1'000'000'000) {
    end.tv_nsec -= 1'000'000'000;
    ++end.tv_sec;
  }
  for (;;) {
    // Returns at the end (ETIMEDOUT), on a stop's wake-up, or at once when the stop came
    // before the wait began (the word is no longer 0).
    if (Futex(&stopped_, FUTEX_WAIT_BITSET_PRIVATE, 0, &end) != 0 && errno == ETIMEDOUT) break;
    if (stopped_.load(std::memory_order_acquire) != 0) return false;
  }
  return stopped_.load(std::memory_order_acquire) == 0;
}

namespace {
thread_local int t_refuseAfter = -1;
}  // namespace

void RefuseThreadStart(int after) { t_refuseAfter = after; }

void NameThisThread(const char* name) {
  char shortName[16] = {};
  std::strncpy(shortName, name, sizeof shortName - 1);
  pthread_setname_np(pthread_self(), shortName);
}

bool Worker::Start(std::function<void(std::stop_token)> body) {
  if (running_.load()) return false;
  if (thread_.joinable()) thread_.join();
  running_.store(true);
  try {
    if (t_refuseAfter >= 0 && t_refuseAfter-- == 0)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread refused");
    thread_ = std::jthread([this, body = std::move(body)](std::stop_token stop) {
      body(stop);
      {
        std::lock_guard lock(doneMutex_);
        running_.store(false);
      }
      doneCv_.notify_all();
    });
  } catch (...) {
    running_.store(false);  // no thread: nothing runs
    throw;
  }
  return true;
}

void Worker::RequestStop() {
  if (thread_.joinable()) thread_.request_stop();
}

bool Worker::JoinFor(std::chrono::milliseconds timeout) {
  if (!thread_.joinable()) return true;
  std::unique_lock lock(doneMutex_);
  if (!doneCv_.wait_for(lock, timeout, [this] { return !running_.load(); })) return false;
  lock.unlock();
  thread_.join();
  return true;
}

void Worker::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace vesko
