// The four ways out of the main window: the exit button, the close box, Enter, Escape.
#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <functional>
#include <vector>

#include "console/VeskoDlg.h"

namespace vesko::test {

struct WayOut {
  const char* name;
  std::function<void(CVeskoDlg&)> leave;
};

inline void PressKey(CVeskoDlg& d, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(&d, &press);
}

inline const std::vector<WayOut>& WaysOut() {
  static const std::vector<WayOut> ways = {
      {"exit button", [](CVeskoDlg& d) { d.Send(Event::Clicked, 1004); }},
      {"close box", [](CVeskoDlg& d) { d.close(); }},
      {"enter", [](CVeskoDlg& d) { PressKey(d, Qt::Key_Return); }},
      {"escape", [](CVeskoDlg& d) { PressKey(d, Qt::Key_Escape); }},
  };
  return ways;
}

}  // namespace vesko::test
