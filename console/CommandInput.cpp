#include "console/CommandInput.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/ui/Dialog.h"

namespace vesko {
namespace {

// The line as it can be shown on a terminal: control bytes become '?'.
std::string Shown(std::string_view line) {
  std::string out(line);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

std::string Printf(const char* fmt, int a, int b = 0) {
  char text[96];
  std::snprintf(text, sizeof text, fmt, a, b);
  return text;
}

}  // namespace

void ErrorToStderr(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

bool RunClick(Dialog& main, const ClickCommand& command, const ErrorLine& error) {
  Dialog* target = command.dialog == 0 ? &main : Dialog::Find(command.dialog);
  if (!target) {
    error(Printf("vesko: no dialog %d is open", command.dialog));
    return false;
  }
  if (target->Send(Event::Clicked, command.control)) return true;
  error(command.dialog == 0 ? Printf("vesko: nothing answers a click on %d", command.control)
                            : Printf("vesko: nothing answers a click on %d in dialog %d", command.control,
                                     command.dialog));
  return false;
}

CommandInput::CommandInput(Dialog& main, int fd, ErrorLine error)
    : main_(main),
      fd_(fd),
      error_(std::move(error)),
      lines_([this](std::string line) { TakeLine(std::move(line)); },
             [this] {
               InTurn([this] { error_(Printf("vesko: a command line longer than %d bytes is not read", int(kMaxLine))); });
             }) {
  if (::fcntl(fd_, F_GETFL) == -1) {
    error_("vesko: there is no input to read commands from");
    return;
  }
  notifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
}

CommandInput::~CommandInput() { Stop(); }

bool CommandInput::Watching() const { return notifier_ != nullptr; }

void CommandInput::Stop() {
  delete notifier_;
  notifier_ = nullptr;
}

void CommandInput::OnReadable() {
  char buf[4096];
  const ssize_t n = ::read(fd_, buf, sizeof buf);
  if (n > 0) {
    lines_.Take(buf, std::size_t(n));
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  // The end of the input, or input that cannot be read any more: watching it would wake
  // the loop for nothing from now on. A last line without its newline still counts.
  Stop();
  lines_.End();
}

void CommandInput::TakeLine(std::string line) {
  bool blank = false;
  const std::optional<ClickCommand> command = ParseCommandLine(line, &blank);
  if (blank) return;
  InTurn([this, command, line = std::move(line)] {
    // The program is on its way out once the main window has ended: a line still
    // queued behind the one that ended it would otherwise act on a window that has shut
    // down, or open a dialog that keeps the program from ending.
    if (!main_.IsOpen()) {
      Stop();
      return;
    }
    if (command)
      RunClick(main_, *command, error_);
    else
      error_("vesko: not a command: \"" + Shown(line) + "\" (click ID, or click DIALOG ID)");
  });
}

void CommandInput::InTurn(std::function<void()> fn) {
  waiting_.push_back(std::move(fn));
  if (turnPosted_) return;
  turnPosted_ = true;
  // A turn of the event loop of its own, after what came before; also from a modal
  // dialog's loop. Dropped when this object goes first.
  QMetaObject::invokeMethod(this, [this] { RunNext(); }, Qt::QueuedConnection);
}

void CommandInput::RunNext() {
  turnPosted_ = false;
  if (waiting_.empty()) return;
  std::function<void()> fn = std::move(waiting_.front());
  waiting_.pop_front();
  // The next line's turn is posted before this one runs, so that a modal dialog this
  // line opens takes it in its own loop; and posted from within this turn, so that the
  // loop of a modal dialog this line closes, which ends only once this turn is over,
  // does not take it: a dialog opened again by the next line would find its last
  // showing's loop still running.
  if (!waiting_.empty()) {
    turnPosted_ = true;
    QMetaObject::invokeMethod(this, [this] { RunNext(); }, Qt::QueuedConnection);
  }
  fn();
}

}  // namespace vesko
