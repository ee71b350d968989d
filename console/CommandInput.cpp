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

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A control or template id: decimal digits only, 1 to 65535.
std::optional<int> Id(std::string_view word) {
  if (word.empty() || word.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return std::nullopt;
  return value;
}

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

std::optional<ClickCommand> ParseCommandLine(std::string_view line, bool* blank) {
  const std::vector<std::string_view> words = Words(line);
  if (blank) *blank = words.empty();
  if (words.size() < 2 || words.size() > 3 || words[0] != "click") return std::nullopt;
  ClickCommand command;
  const std::optional<int> control = Id(words.back());
  if (!control) return std::nullopt;
  command.control = *control;
  if (words.size() == 3) {
    const std::optional<int> dialog = Id(words[1]);
    if (!dialog) return std::nullopt;
    command.dialog = *dialog;
  }
  return command;
}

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
    : main_(main), fd_(fd), error_(std::move(error)) {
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
    TakeBytes(buf, std::size_t(n));
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  // The end of the input, or input that cannot be read any more: watching it would wake
  // the loop for nothing from now on. A last line without its newline still counts.
  Stop();
  if (!overlong_ && !partial_.empty()) TakeLine(std::exchange(partial_, {}));
}

void CommandInput::TakeBytes(const char* data, std::size_t n) {
  while (n > 0) {
    const auto* newline = static_cast<const char*>(std::memchr(data, '\n', n));
    const std::size_t len = newline ? std::size_t(newline - data) : n;
    if (!overlong_ && partial_.size() + len > kMaxLine) {
      overlong_ = true;
      partial_.clear();
      InTurn([this] { error_(Printf("vesko: a command line longer than %d bytes is not read", int(kMaxLine))); });
    }
    if (!overlong_) partial_.append(data, len);
    if (!newline) return;
    if (!overlong_) TakeLine(std::exchange(partial_, {}));
    overlong_ = false;
    data += len + 1;
    n -= len + 1;
  }
}

void CommandInput::TakeLine(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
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
