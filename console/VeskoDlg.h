// The main dialog: the program's one window. Owns the log panes' start-up, the
// command-reply thread and the orderly way out.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Dialog.h"
#include "protocol/CommandThread.h"
#include "protocol/ReplyContext.h"

class QContextMenuEvent;

namespace vesko {

// The number "ALARMING" is registered as; 0 until the main dialog has started, and no
// dialog handles 0.
extern std::atomic<unsigned> g_uMsgAlarming;

// The template the main dialog is built from.
DialogTemplate MinimalMainTemplate();

class CVeskoDlg : public Dialog {
 public:
  struct Options {
    std::chrono::milliseconds stopTimeout{2000};  // bound on waiting for the command-reply thread
    std::chrono::milliseconds replyPause{5};      // after each decoded reply
    std::function<void(const Reply&, ReplyContext&)> decode;  // the reply families when empty
  };

  CVeskoDlg();
  explicit CVeskoDlg(Options options);
  ~CVeskoDlg() override;

  // The one way out, taken by "退出", the close box, Enter and Escape: clears the run
  // flags, stops and joins the command-reply thread (bounded), removes the log and
  // control sinks, and only then ends the dialog. A second call does nothing.
  void Shutdown();
  bool IsShutDown() const { return shutDown_; }
  // The main log pane's text, read from the pane (also after the dialog has ended).
  std::string LogText() const;
  void ShowAbout();
  // Command-reply threads that did not end within the bound and were left to finish on
  // their own, still running.
  static int AbandonedThreadsRunning();

 protected:
  bool OnInitDialog() override;
  void OnOK() override { Shutdown(); }
  void OnCancel() override { Shutdown(); }
  void OnClose() override { Shutdown(); }
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  void OnBtnExit() { Shutdown(); }
  void OnClearLog();
  void OnBtnClearLog();

  Options options_;
  std::unique_ptr<ReplyContext> replyContext_;
  std::unique_ptr<CommandReplyThread> commandThread_;
  bool shutDown_ = false;
};

}  // namespace vesko
