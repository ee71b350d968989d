// Joinable worker threads with a stop request, and waits that a stop cuts short.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace vesko {

// Sleeps for the duration unless a stop is requested first; false when stopped.
bool SleepFor(std::stop_token stop, std::chrono::microseconds duration);

// The same sleep for a thread that sleeps on every pass of its loop: made once per run
// of the thread, each sleep is then one wait in the kernel, with nothing built or
// registered for it. Used by the thread it was made on.
class Pacer {
 public:
  explicit Pacer(std::stop_token stop);
  Pacer(const Pacer&) = delete;
  Pacer& operator=(const Pacer&) = delete;
  // Sleeps for the duration unless a stop is requested first (or was); false when stopped.
  bool Sleep(std::chrono::microseconds duration);

 private:
  struct Wake {
    Pacer* pacer;
    void operator()() const;
  };
  std::atomic<uint32_t> stopped_{0};  // the word the sleep waits on
  std::stop_callback<Wake> onStop_;
};

// Tests: the start made on the calling thread after `after` more successful starts
// fails as a refused thread creation does (std::system_error), so the program's answer
// to a thread it cannot have can be checked. A negative value refuses nothing.
void RefuseThreadStart(int after);

// Names the calling thread (up to 15 characters show), for ps, top and profilers.
void NameThisThread(const char* name);

// One worker thread. Start() runs the body on a new thread; the body polls its stop
// token. The destructor requests a stop and joins, so no worker outlives its owner.
class Worker {
 public:
  Worker() = default;
  ~Worker() { StopAndJoin(); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Starts the body; false if a body is still running (its thread is left alone).
  // Throws std::system_error when no thread can be made; the worker is then not running.
  bool Start(std::function<void(std::stop_token)> body);
  void RequestStop();
  // Joins; returns false (and leaves the thread joinable) if it has not ended
  // within the timeout.
  bool JoinFor(std::chrono::milliseconds timeout);
  void Join();
  void StopAndJoin() {
    RequestStop();
    Join();
  }
  // True while the body runs.
  bool Running() const { return running_.load(); }
  bool Joinable() const { return thread_.joinable(); }

 private:
  std::jthread thread_;
  std::atomic<bool> running_{false};
  std::mutex doneMutex_;
  std::condition_variable doneCv_;
};

}  // namespace vesko
