// The four ways out of the main window: the exit button, the close box (asked by the
// window system, as the desktop does when it is clicked), Enter, Escape.
#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <functional>
#include <vector>

#include "console/VeskoDlg.h"
#include "tests/ui/WindowSystem.h"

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
      {"close box",
       [](CVeskoDlg& d) {
         if (!d.isVisible()) d.show();
         QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(d.windowHandle());
       }},
      {"enter", [](CVeskoDlg& d) { PressKey(d, Qt::Key_Return); }},
      {"escape", [](CVeskoDlg& d) { PressKey(d, Qt::Key_Escape); }},
  };
  return ways;
}

}  // namespace vesko::test
