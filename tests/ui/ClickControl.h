// A click on a dialog's control as the operator makes it: the left button pressed and
// released in the middle of the control, delivered to the dialog's window through the
// window system, so modality, focus and a disabled control count as they do for a hand.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <QWindow>

#include "platform/ui/Dialog.h"

namespace vesko::test {

inline void ClickControl(Dialog& dlg, int id) {
  QWidget* control = dlg.Control(id);
  ASSERT_TRUE(control && control->isVisible()) << id;
  ASSERT_TRUE(dlg.windowHandle() && QTest::qWaitForWindowExposed(dlg.windowHandle())) << id;
  QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, Qt::NoModifier, control->mapTo(&dlg, control->rect().center()));
}

}  // namespace vesko::test
