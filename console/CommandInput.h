// Commands for a test stand, read line by line from a descriptor (standard input with
// "--commands") while the program runs:
//
//   click ID          a click on control ID of the main window, as "--click" gives it:
//                     its handler runs whether the control is hidden or disabled
//   click DIALOG ID   a click on control ID of the open dialog made from template DIALOG
//
// IDs are decimal, 1 to 65535; words are separated by blanks, a line may end in CR LF,
// blank lines are passed over. Every line is carried out on the GUI thread, in order, each
// in a turn of its own of the event loop, so a line that opens a modal dialog runs that
// dialog's loop and the next line is carried out from there; the line after one that
// closes a modal dialog is carried out once that dialog's loop has ended, and the lines
// after "退出" not at all. A line that is no command, or that names no open dialog or
// nothing that answers, gets one line on the error output; the lines after it are
// carried out all the same. The end of the input changes nothing (a last line without
// its newline is still carried out). Once the main window has ended, the lines still
// waiting are dropped and the input is no longer read.
//
// The descriptor is watched by the GUI thread's event loop (no thread of its own) and
// read only when it has something; destroying the object stops the watching.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/CommandLines.h"

class QSocketNotifier;

namespace vesko {

class Dialog;

// One line for the error output (without "\n").
using ErrorLine = std::function<void(const std::string& text)>;
// Writes the line and "\n" to stderr.
void ErrorToStderr(const std::string& text);

// Carries out the click on the main window or on the open dialog the command names.
// False when there is no such dialog open or nothing answers the click; the reason went
// to error.
bool RunClick(Dialog& main, const ClickCommand& command, const ErrorLine& error);

class CommandInput : public QObject {
 public:
  // Longest line taken; a longer one is refused and passed over up to its newline.
  static constexpr std::size_t kMaxLine = CommandLineCutter::kMaxLine;

  CommandInput(Dialog& main, int fd, ErrorLine error = ErrorToStderr);
  ~CommandInput() override;

  // The descriptor is still watched (its end has not come).
  bool Watching() const;

 private:
  void OnReadable();
  void TakeLine(std::string line);
  void InTurn(std::function<void()> fn);
  void RunNext();
  void Stop();

  Dialog& main_;
  int fd_;
  ErrorLine error_;
  QSocketNotifier* notifier_ = nullptr;
  CommandLineCutter lines_;
  std::deque<std::function<void()>> waiting_;  // lines read, not yet carried out
  bool turnPosted_ = false;  // the turn of the first waiting line is in the event queue
};

}  // namespace vesko
