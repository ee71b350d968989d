#include "platform/Worker.h"

#include <pthread.h>

#include <cstring>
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
