#include "protocol/CommandThread.h"

#include <thread>

#include "protocol/ReplyDispatch.h"

namespace vesko {

CommandReplyThread::CommandReplyThread(ReplyQueue& queue, ReplyContext& ctx, std::atomic<int>& runFlag,
                                       Options options)
    : queue_(queue), ctx_(ctx), run_(runFlag), options_(std::move(options)) {
  if (!options_.decode) options_.decode = DecodeReply;
}

CommandReplyThread::~CommandReplyThread() { Stop(); }

void CommandReplyThread::Start() {
  std::lock_guard control(controlMutex_);
  {
    std::lock_guard life(lifeMutex_);
    run_.store(1);
    if (worker_.Running() && !exiting_) return;
  }
  worker_.Join();  // a thread that has decided to end is let go first
  {
    std::lock_guard life(lifeMutex_);
    exiting_ = false;
  }
  // The event was created signalled; the first wait must block until a reply comes.
  queue_.Event().Reset();
  try {
    worker_.Start([this](std::stop_token) { Run(); });
  } catch (...) {
    run_.store(0);  // no thread: the console does not count on one
    throw;
  }
}

void CommandReplyThread::RequestEnd() {
  {
    std::lock_guard life(lifeMutex_);
    run_.store(0);
  }
  queue_.Event().Set();
}

void CommandReplyThread::Stop() {
  std::lock_guard control(controlMutex_);
  RequestEnd();
  worker_.Join();
}

bool CommandReplyThread::StopFor(std::chrono::milliseconds timeout) {
  std::lock_guard control(controlMutex_);
  RequestEnd();
  return worker_.JoinFor(timeout);
}

void CommandReplyThread::Run() {
  NameThisThread("replies");
  ManualResetEvent& event = queue_.Event();
  Reply reply;
  for (;;) {
    event.Reset();  // before draining: a push after this sets it again
    // Whether to end is read before draining, not after: a reply queued and then the end
    // asked for while the queue was being drained would otherwise be left undecoded.
    bool ending;
    {
      std::lock_guard life(lifeMutex_);
      ending = run_.load() == 0;
      if (ending) exiting_ = true;
    }
    while (queue_.Pop(reply)) {
      options_.decode(reply, ctx_);  // the thread's own copy; receivers never touch it
      if (options_.pause.count() > 0) std::this_thread::sleep_for(options_.pause);
    }
    if (ending) break;
    event.Wait();
  }
  ctx_.Router(kCommandThreadExitText);
}

}  // namespace vesko
