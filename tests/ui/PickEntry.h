// A drop-down list used as the operator uses it, through the window system: a click
// opens the list, a click on the entry picks it.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "tests/ui/ClickControl.h"
#include "tests/ui/UiTestUtil.h"

namespace vesko::test {

// `top` is the window's widget the list sits in.
inline void PickEntry(QWidget* top, QComboBox* combo, int entry) {
  ASSERT_NE(combo, nullptr);
  ClickAt(top, combo, combo->rect().center());
  QWidget* popup = nullptr;
  ASSERT_TRUE(ProcessUntil([&] { return (popup = QApplication::activePopupWidget()) != nullptr; }));
  QAbstractItemView* view = combo->view();
  const QRect r = view->visualRect(combo->model()->index(entry, 0));
  ClickAt(popup, view->viewport(), r.center());
  ASSERT_TRUE(ProcessUntil([&] { return QApplication::activePopupWidget() == nullptr; }));
  ASSERT_EQ(combo->currentIndex(), entry);
}

}  // namespace vesko::test
