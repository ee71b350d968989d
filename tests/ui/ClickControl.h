// A click on a dialog's control as the operator makes it: the left button pressed and
// released in the middle of the control (or at a given point of it), delivered to the
// dialog's window through the window system, so modality, focus and a disabled control
// count as they do for a hand.
#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <optional>

#include "platform/ui/Dialog.h"

namespace vesko::test {

// The left button pressed and released at `local`, a point in `widget`'s own
// coordinates, on the window of `top`, the window's widget that `widget` sits in.
inline void ClickAt(QWidget* top, QWidget* widget, QPoint local) {
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, local));
}

// `at` is a point in the control's own coordinates; without it, its middle.
inline void ClickControl(Dialog& dlg, int id, std::optional<QPoint> at = {}) {
  QWidget* control = dlg.Control(id);
  ASSERT_TRUE(control && control->isVisible()) << id;
  ASSERT_TRUE(dlg.windowHandle() && QTest::qWaitForWindowExposed(dlg.windowHandle())) << id;
  ClickAt(&dlg, control, at.value_or(control->rect().center()));
}

}  // namespace vesko::test
