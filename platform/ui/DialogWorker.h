// A worker thread per showing of a modal dialog, and blocking calls from a worker to
// the GUI thread.
//
//   ShowingWorker worker;                       // a member of the dialog
//   auto r = worker.RunModal(dlg, [](std::stop_token stop) { ... });
//   if (!r) { /* the thread could not be started; the dialog did not open */ }
//
// The worker is started just before the dialog opens, its stop is requested once the
// dialog has closed, and it is joined before RunModal returns, so a worker never runs
// alongside the next showing's. Its waits should end at the stop request.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "platform/Worker.h"
#include "platform/ui/Gui.h"

namespace vesko {

class Dialog;

class ShowingWorker {
 public:
  using Body = std::function<void(std::stop_token)>;
  ShowingWorker() = default;
  ~ShowingWorker() { Stop(); }
  ShowingWorker(const ShowingWorker&) = delete;
  ShowingWorker& operator=(const ShowingWorker&) = delete;

  // Starts the body, runs the dialog modally, then stops and joins the body. The
  // dialog's result, or nothing when the thread could not be started (the dialog is
  // then not opened). Called while the dialog is open, it leaves that showing and its
  // worker alone and returns at once.
  std::optional<int> RunModal(Dialog& dlg, Body body);
  // Requests the stop and joins.
  void Stop() { worker_.StopAndJoin(); }
  bool Running() const { return worker_.Running(); }
  // The next start fails as if the system had no thread to give (tests).
  void FailNextStart() { failNext_ = true; }

 private:
  Worker worker_;
  bool failNext_ = false;
};

// Runs fn on the GUI thread and waits for its result (at once when called on the GUI
// thread). A stop request ends the wait with `stopped`; fn then does not run when it
// has not started yet.
template <typename T>
T CallOnGui(std::stop_token stop, std::function<T()> fn, T stopped) {
  if (IsGuiThread()) return fn();
  struct State {
    std::mutex m;
    std::condition_variable_any cv;
    bool started = false, done = false, abandoned = false;
    std::optional<T> result;
  };
  auto state = std::make_shared<State>();
  PostToGui([state, fn = std::move(fn)] {
    {
      std::lock_guard lock(state->m);
      if (state->abandoned) return;
      state->started = true;
    }
    T r = fn();
    std::lock_guard lock(state->m);
    state->result = std::move(r);
    state->done = true;
    state->cv.notify_all();
  });
  std::unique_lock lock(state->m);
  if (!state->cv.wait(lock, stop, [&] { return state->done; })) {
    state->abandoned = true;
    return stopped;
  }
  return std::move(*state->result);
}

}  // namespace vesko
