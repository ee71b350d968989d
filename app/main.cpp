// The console program: one main dialog, shown modally; the program ends with it.
//
//   vesko                     the console
//   vesko --smoke             starts, lets the event loop run, leaves by the normal way
//                             out and prints the main log to stdout (also VESKO_SMOKE=1)
//   vesko --connect ADDRESS   after start, puts ADDRESS into the device address field
//                             and presses "连接", as an operator would
//   vesko --screenshot FILE [--after MS]
//                             saves a picture of the main window to FILE (PNG) MS
//                             milliseconds after start (3000 by default), then leaves
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/VeskoDlg.h"
#include "platform/ui/AppFont.h"

namespace {

int Usage(const char* self) {
  std::fprintf(stderr, "usage: %s [--smoke] [--connect ADDRESS] [--screenshot FILE [--after MS]]\n", self);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = qEnvironmentVariableIntValue("VESKO_SMOKE") != 0;
  std::string connectTo, screenshot;
  int screenshotAfterMs = 3000;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--smoke") == 0) {
      smoke = true;
    } else if (std::strcmp(argv[i], "--connect") == 0 && hasValue) {
      connectTo = argv[++i];
    } else if (std::strcmp(argv[i], "--screenshot") == 0 && hasValue) {
      screenshot = argv[++i];
    } else if (std::strcmp(argv[i], "--after") == 0 && hasValue) {
      screenshotAfterMs = std::atoi(argv[++i]);
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      return Usage(argv[0]);  // Qt's own options have one dash
    }
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vesko"));
  vesko::ApplyAppFont(app);

  vesko::CVeskoDlg dlg;
  if (!connectTo.empty()) {
    QTimer::singleShot(100, &dlg, [&dlg, connectTo] {
      dlg.SetText(1415, connectTo);
      dlg.Send(vesko::Event::Clicked, 1173);
    });
  }
  if (!screenshot.empty()) {
    QTimer::singleShot(screenshotAfterMs, &dlg, [&dlg, screenshot] {
      const bool saved = dlg.grab().save(QString::fromStdString(screenshot), "PNG");
      std::fprintf(stderr, saved ? "vesko: saved %s\n" : "vesko: could not save %s\n", screenshot.c_str());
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
  dlg.DoModal();
  return 0;
}
