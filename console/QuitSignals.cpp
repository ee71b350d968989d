#include "console/QuitSignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "console/VeskoDlg.h"

namespace vesko {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A closed terminal may send its SIGHUP twice within moments: the shell passes the one it
// got on to its jobs, and the system sends one more to the terminal's foreground job when
// the shell has ended. That second one is no operator's wish to cut the way out short, so
// SIGHUP stays caught (and dropped) once the way out has begun; SIGTERM and SIGINT end
// the program at once from then on.
constexpr bool StaysCaught(int signal) { return signal == SIGHUP; }

// The pipe from the handler to the event loop. Made once and kept open for the life of
// the process: a handler running on another thread must never write into a descriptor
// that has been closed (and perhaps reused) meanwhile.
int g_quitPipe[2] = {-1, -1};

void SetAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Reads, writes and waits in the workers go on as if nothing had come.
  action.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

// The signals handled, as a set of bits; one the program was started with ignored
// (SIGINT of a job a script started in the background) stays ignored.
std::atomic<unsigned> g_handled{0};

// Async-signal-safe only: sigaction and write.
void OnQuitSignal(int signal) {
  const int saved = errno;
  for (int s : kQuitSignals)
    if (!StaysCaught(s) && (g_handled.load() & (1u << s))) SetAction(s, SIG_DFL);
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(g_quitPipe[1], &number, 1);
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(CVeskoDlg& main) : main_(main) {
  if (g_quitPipe[0] < 0 && ::pipe2(g_quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_quitPipe[0] = g_quitPipe[1] = -1;
    std::fputs("vesko: SIGTERM, SIGINT and SIGHUP end the program without its way out (no pipe)\n", stderr);
    return;
  }
  // A byte of an earlier object's signal is not this one's.
  unsigned char stale[16];
  while (::read(g_quitPipe[0], stale, sizeof stale) > 0) {
  }
  notifier_ = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
  for (int s : kQuitSignals) {
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    g_handled.fetch_or(1u << s);
    SetAction(s, OnQuitSignal);
  }
}

QuitSignals::~QuitSignals() {
  for (int s : kQuitSignals)
    if (g_handled.fetch_and(~(1u << s)) & (1u << s)) SetAction(s, SIG_DFL);
}

void QuitSignals::OnReadable() {
  unsigned char numbers[16];
  const ssize_t n = ::read(g_quitPipe[0], numbers, sizeof numbers);
  if (n <= 0 || received_ != 0) return;
  received_ = numbers[0];
  // From whatever loop runs now: the way out closes the modal windows over the main
  // window, so their loops end and the main window's with them.
  main_.Shutdown();
}

void EndBySignal(int signal) {
  std::fflush(nullptr);
  SetAction(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);  // not reached
}

}  // namespace vesko
