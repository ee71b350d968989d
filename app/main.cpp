// The console program: one main dialog, shown modally; the program ends with it.
//
//   vesko                     the console
//   vesko --smoke             starts, lets the event loop run, leaves by the normal way
//                             out and prints the main log to stdout (also VESKO_SMOKE=1)
//   vesko --connect ADDRESS   after start, puts ADDRESS (a.b.c.d) into the device address
//                             field and presses "连接", as an operator would
//   vesko --data-port N       after start, puts N into the data port field (4001 by default)
//   vesko --debug-port N      the debug port the network link dials (4002 by default)
//   vesko --click ID          after start (and after --connect), sends a click to the
//                             main window's control ID, hidden or not, as its message
//                             map would; repeatable, in order (opens a child dialog);
//                             the exit code is 1 when nothing answered one of them
//   vesko --commands          after the start options, reads lines from standard input
//                             while it runs and carries them out: "click ID" (a control
//                             of the main window, as --click) and "click DIALOG ID" (a
//                             control of the open dialog of template DIALOG)
//   vesko --screenshot FILE [--after MS]
//                             saves a picture of the top window (the open child dialog,
//                             else the main window) to FILE (PNG) MS milliseconds after
//                             start (3000 by default), closes the child dialogs, leaves;
//                             the exit code is 1 when the picture could not be saved, or
//                             was not taken because the program ended before its time
//
// SIGTERM, SIGINT and SIGHUP (the terminal closed) close the program as its close box
// does (a recording is closed whole, a firmware pass cancelled with the sensor); the
// process then ends by the signal.

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "console/CommandInput.h"
#include "console/QuitSignals.h"
#include "console/VeskoDlg.h"
#include "link/LinkState.h"
#include "platform/ui/AppFont.h"
#include "platform/ui/IpAddressEdit.h"

namespace {

int Usage(const char* self) {
  std::fprintf(stderr,
               "usage: %s [--smoke] [--connect ADDRESS] [--data-port N] [--debug-port N] [--click ID]... [--commands]\n"
               "       [--screenshot FILE [--after MS]]\n",
               self);
  return 2;
}

// A whole number from lo to hi, nothing else in the text.
bool ReadNumber(const char* text, long lo, long hi, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value >= lo && value <= hi;
}


}  // namespace

int main(int argc, char** argv) {
  bool smoke = qEnvironmentVariableIntValue("VESKO_SMOKE") != 0;
  std::string connectTo, screenshot;
  int screenshotAfterMs = 3000;
  int dataPort = 0, debugPort = 0;
  bool commands = false;
  std::vector<int> clicks;
  bool afterGiven = false;
  std::set<std::string_view> given;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    // Of the options with a value only --click repeats: a second value would silently
    // replace the first (a script asking for two pictures would get one).
    static constexpr std::string_view kOnce[] = {"--connect", "--data-port", "--debug-port", "--screenshot", "--after"};
    if (std::find(std::begin(kOnce), std::end(kOnce), argv[i]) != std::end(kOnce) && !given.insert(argv[i]).second) {
      std::fprintf(stderr, "vesko: %s is given twice\n", argv[i]);
      return Usage(argv[0]);
    }
    if (std::strcmp(argv[i], "--smoke") == 0) {
      smoke = true;
    } else if (std::strcmp(argv[i], "--connect") == 0 && hasValue) {
      connectTo = argv[++i];
      // The field would refuse it and keep the default address, and "连接" would go
      // there; a blank one, or one with a blank field, is no address to go to (the
      // field reads a blank field as 0: "192.168.0." would go to 192.168.0.0).
      if (!vesko::IpAddressEdit::Accepts(QString::fromStdString(connectTo), false)) {
        std::fprintf(stderr, "vesko: --connect takes an address a.b.c.d, not \"%s\"\n", connectTo.c_str());
        return Usage(argv[0]);
      }
    } else if (std::strcmp(argv[i], "--data-port") == 0 && hasValue) {
      long port = 0;
      if (!ReadNumber(argv[++i], 1, 65535, port)) return Usage(argv[0]);
      dataPort = int(port);
    } else if (std::strcmp(argv[i], "--debug-port") == 0 && hasValue) {
      long port = 0;
      if (!ReadNumber(argv[++i], 1, 65535, port)) return Usage(argv[0]);
      debugPort = int(port);
    } else if (std::strcmp(argv[i], "--click") == 0 && hasValue) {
      long id = 0;
      if (!ReadNumber(argv[++i], 1, 65535, id)) return Usage(argv[0]);
      clicks.push_back(int(id));
    } else if (std::strcmp(argv[i], "--commands") == 0) {
      commands = true;
    } else if (std::strcmp(argv[i], "--screenshot") == 0 && hasValue) {
      screenshot = argv[++i];
      // No file, no picture: and without one the program would never be left.
      if (screenshot.empty()) return Usage(argv[0]);
      // "--screenshot --smoke" lacks its file: the next option is no file name to save
      // under ("./--smoke" is one).
      if (screenshot.rfind("--", 0) == 0) {
        std::fprintf(stderr, "vesko: --screenshot takes a file name, not \"%s\"\n", screenshot.c_str());
        return Usage(argv[0]);
      }
    } else if (std::strcmp(argv[i], "--after") == 0 && hasValue) {
      // Whole milliseconds only: "2s" would be 2 ms, and a negative time is never
      // waited out, so the picture would not be taken and the program not left.
      long ms = 0;
      if (!ReadNumber(argv[++i], 0, INT_MAX, ms)) return Usage(argv[0]);
      screenshotAfterMs = int(ms);
      afterGiven = true;
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      return Usage(argv[0]);  // Qt's own options have one dash
    } else if (argv[i][0] != '-' && (i == 1 || argv[i - 1][0] != '-' || argv[i - 1][1] == '-')) {
      // A word that is no option's value (Qt's options, one dash, may take one): the
      // program takes no such word, and "vesko 127.0.0.1" must not start as if it had.
      std::fprintf(stderr, "vesko: unexpected \"%s\"\n", argv[i]);
      return Usage(argv[0]);
    }
  }
  // The time of a picture with no picture asked for.
  if (afterGiven && screenshot.empty()) return Usage(argv[0]);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vesko"));
  vesko::PrepareApplication(app);
  if (!vesko::HasChineseFont())
    std::fprintf(stderr,
                 "vesko: no font for Chinese is installed: the window's texts show as empty boxes "
                 "(install a Chinese font, e.g. the package fonts-wqy-zenhei)\n");

  vesko::CVeskoDlg dlg;
  if (!connectTo.empty() || dataPort != 0 || debugPort != 0) {
    // After the window's start-up, which sets the link's defaults.
    QTimer::singleShot(100, &dlg, [&dlg, connectTo, dataPort, debugPort] {
      if (debugPort != 0) vesko::g_nDebugPort.store(debugPort);
      if (dataPort != 0) dlg.SetText(1417, std::to_string(dataPort));
      if (connectTo.empty()) return;
      dlg.SetText(1415, connectTo);
      dlg.Send(vesko::Event::Clicked, 1173);
    });
  }
  // Each click its own turn of the event loop: a click that opens a modal dialog runs
  // its loop, and the next click (or the screenshot) is served from there.
  // A click that nothing answered was not made: a script must not take the run for one
  // that did what it asked.
  bool clickFailed = false;
  for (std::size_t n = 0; n < clicks.size(); ++n) {
    QTimer::singleShot(200 + 100 * int(n), &dlg, [&dlg, &clickFailed, id = clicks[n]] {
      if (!vesko::RunClick(dlg, {0, id}, vesko::ErrorToStderr)) clickFailed = true;
    });
  }
  // The commands of standard input come after the start options.
  std::unique_ptr<vesko::CommandInput> input;
  if (commands) {
    QTimer::singleShot(200 + 100 * int(clicks.size()), &dlg,
                       [&dlg, &input] { input = std::make_unique<vesko::CommandInput>(dlg, STDIN_FILENO); });
  }
  int exitCode = 0;
  bool pictureTaken = false;
  if (!screenshot.empty()) {
    QTimer::singleShot(screenshotAfterMs, &dlg, [&dlg, &exitCode, &pictureTaken, screenshot] {
      pictureTaken = true;
      QWidget* top = QApplication::activeModalWidget();
      if (!top || top == &dlg) top = QApplication::activeWindow();
      // A modeless child dialog need not be the active window (no window manager).
      if (!top || top == &dlg)
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w != &dlg && w->isVisible() && qobject_cast<vesko::Dialog*>(w)) top = w;
      if (!top) top = &dlg;
      const bool saved = top->grab().save(QString::fromStdString(screenshot), "PNG");
      std::fprintf(stderr, saved ? "vesko: saved %s\n" : "vesko: could not save %s\n", screenshot.c_str());
      // A script that asked for the picture must not take its absence for success.
      if (!saved) exitCode = 1;
      // The way out closes the child dialogs over the window first, so their loops end.
      dlg.Shutdown();
    });
  }
  if (smoke) {
    QTimer::singleShot(300, &dlg, [&dlg] {
      dlg.Shutdown();
      const std::string text = dlg.LogText();
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    });
  }
  // SIGTERM, SIGINT and SIGHUP take the window's way out too.
  vesko::QuitSignals quitSignals(dlg);
  dlg.DoModal();
  // Left before the picture's time ("--smoke", "退出", the close box): there is none.
  if (!screenshot.empty() && !pictureTaken) {
    std::fprintf(stderr, "vesko: %s was not taken: the program ended before its time\n", screenshot.c_str());
    exitCode = 1;
  }
  if (clickFailed) exitCode = 1;
  // Closed by a signal: the process still ends by it, once everything is closed.
  if (const int signal = quitSignals.Received()) vesko::EndBySignal(signal);
  return exitCode;
}
