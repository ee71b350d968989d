// SIGTERM (the session's logout, a service manager), SIGINT (Ctrl+C in the terminal that
// started the program) and SIGHUP (that terminal closed) close the program the way its
// close box does: the main window's Shutdown runs on the GUI thread, so a recording being
// written is closed whole, a firmware pass is cancelled with the sensor and every worker
// is joined, instead of the process dying wherever it stood. A signal the program was
// started with ignored (SIGHUP under nohup) stays ignored.
//
// The handler only writes the signal's number into a pipe that the GUI thread's event
// loop watches (any loop: a modal dialog's or a message box's too). It also gives SIGTERM
// and SIGINT back their default action, so a second one ends the program at once should
// the way out ever hang. A further SIGHUP is dropped: a closed terminal may send two.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace vesko {

class CVeskoDlg;

class QuitSignals : public QObject {
 public:
  // Watches SIGTERM, SIGINT and SIGHUP from now on; one object at a time.
  explicit QuitSignals(CVeskoDlg& main);
  // Gives the signals watched their default action back.
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // The signal that closed the window, 0 while none has come.
  int Received() const { return received_; }

 private:
  void OnReadable();

  CVeskoDlg& main_;
  QSocketNotifier* notifier_ = nullptr;
  int received_ = 0;
};

// Ends the process by the signal, with its default action, as it would have ended
// without the orderly way out: whoever sent it, or waits for the program, sees the same.
[[noreturn]] void EndBySignal(int signal);

}  // namespace vesko
