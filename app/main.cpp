// The console program: one main dialog, shown modally; the program ends with it.
//
//   vesko            the console
//   vesko --smoke    starts, lets the event loop run, leaves by the normal way out and
//                    prints the main log to stdout (also with VESKO_SMOKE=1)
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "console/VeskoDlg.h"
#include "platform/ui/AppFont.h"

int main(int argc, char** argv) {
  bool smoke = qEnvironmentVariableIntValue("VESKO_SMOKE") != 0;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--smoke") == 0) smoke = true;

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vesko"));
  vesko::ApplyAppFont(app);

  vesko::CVeskoDlg dlg;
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
