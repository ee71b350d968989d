// The command-reply thread: waits for replies handed over by the dispatcher and
// decodes each one, in order, once.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

#include "platform/Worker.h"
#include "protocol/ReplyContext.h"
#include "protocol/Rings.h"

namespace vesko {

inline constexpr const char* kCommandThreadExitText = "\n命令处理线程退出成功\n";

class CommandReplyThread {
 public:
  struct Options {
    std::chrono::milliseconds pause{5};  // after each decoded reply
    // The decoder of one reply; the reply families by default.
    std::function<void(const Reply&, ReplyContext&)> decode;
  };

  // runFlag is set while the thread is meant to run (the console also reads it as
  // "a device is connected").
  CommandReplyThread(ReplyQueue& queue, ReplyContext& ctx, std::atomic<int>& runFlag, Options options);
  CommandReplyThread(ReplyQueue& queue, ReplyContext& ctx, std::atomic<int>& runFlag)
      : CommandReplyThread(queue, ctx, runFlag, Options{}) {}
  ~CommandReplyThread();
  CommandReplyThread(const CommandReplyThread&) = delete;
  CommandReplyThread& operator=(const CommandReplyThread&) = delete;

  // Sets the run flag and starts the thread unless it runs already: there is never
  // more than one decoder.
  void Start();
  // Clears the run flag, wakes the thread and joins it. Replies queued before the
  // wake are decoded first; the exit line follows them.
  void Stop();
  // Stop with a bound: false when the thread has not ended within the timeout (it is
  // then left running, and this object and its context must be kept alive).
  bool StopFor(std::chrono::milliseconds timeout);
  bool Running() const { return worker_.Running(); }

 private:
  void Run();
  void RequestEnd();  // clears the run flag and wakes the thread

  ReplyQueue& queue_;
  ReplyContext& ctx_;
  std::atomic<int>& run_;
  Options options_;
  std::mutex controlMutex_;  // serialises Start and Stop
  std::mutex lifeMutex_;     // the thread's exit decision against Start
  bool exiting_ = false;
  Worker worker_;
};

}  // namespace vesko
