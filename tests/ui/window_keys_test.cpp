// Every window can be worked from the keyboard as a desktop dialog is: the focus starts on
// the first control that takes it, Tab and Shift+Tab walk the controls in template order,
// and a radio group is one stop whose radios the arrows move between. Keys go through the
// window system.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "tests/ui/EveryWindow.h"

namespace vesko {
namespace {

using test::EveryWindow;
using test::Window;

// The template index of the control the widget belongs to (an address field belongs to
// its address control); -1 for none.
int ControlOf(const Dialog& d, QWidget* w) {
  for (; w; w = w->parentWidget())
    for (std::size_t i = 0; i < d.Template().controls.size(); ++i)
      if (d.ControlAt(i) == w) return int(i);
  return -1;
}

int FocusedControl(const Dialog& d) { return ControlOf(d, QApplication::focusWidget()); }

// The radio groups of a template: the indexes of each group's radios that show and take
// input, in template order. A radio that starts a group opens a new one; every other joins
// the group open before it.
std::vector<std::vector<int>> RadioGroups(const DialogTemplate& tpl) {
  std::vector<std::vector<int>> groups;
  for (std::size_t i = 0; i < tpl.controls.size(); ++i) {
    const ControlTemplate& c = tpl.controls[i];
    if (c.kind != ControlKind::Radio) continue;
    if (c.startsGroup || groups.empty()) groups.emplace_back();
    if (c.visible && c.enabled) groups.back().push_back(int(i));
  }
  return groups;
}

// Shows the dialog and makes it the active window, which takes the keyboard. On an X
// server without a window manager only the program's own request activates it.
QWindow* ShowActive(Dialog& d) {
  d.Open();
  d.activateWindow();
  QWindow* window = d.windowHandle();
  return window && QTest::qWaitForWindowActive(window) ? window : nullptr;
}

// The stops of the Tab order, each window with the last radio of each group checked: every
// control that shows, takes input and takes the focus, in template order; of a radio group
// only its checked radio. Statics, group boxes, the progress bar and drawn areas never. The
// walk starts where the focus is when the window opens, and Shift+Tab walks it backwards.
TEST(WindowKeys, TabWalksTheControlsInTemplateOrderAndEntersRadioGroupsAtTheCheckedRadio) {
  for (Window& win : EveryWindow()) {
    Dialog d(win.tpl);
    ASSERT_TRUE(d.Create()) << win.name;
    std::vector<bool> checkedRadio(win.tpl.controls.size());
    for (const std::vector<int>& group : RadioGroups(win.tpl)) {
      if (group.empty()) continue;
      d.SetCheck(win.tpl.controls[group.back()].id, true);
      checkedRadio[group.back()] = true;
    }
    std::vector<int> stops;
    for (std::size_t i = 0; i < win.tpl.controls.size(); ++i) {
      const ControlTemplate& c = win.tpl.controls[i];
      if (!c.visible || !c.enabled) continue;
      switch (c.kind) {
        case ControlKind::Static:
        case ControlKind::GroupBox:
        case ControlKind::Progress:
        case ControlKind::Custom:
          break;
        case ControlKind::Radio:
          if (checkedRadio[i]) stops.push_back(int(i));
          break;
        default:
          stops.push_back(int(i));
      }
    }
    ASSERT_FALSE(stops.empty()) << win.name;
    QWindow* window = ShowActive(d);
    ASSERT_TRUE(window) << win.name;
    EXPECT_EQ(FocusedControl(d), stops.front()) << win.name << ": focus on opening";
    // Each walk goes once round and back to its start. An address control's four fields
    // are stops one after another: they count as the control once.
    for (const bool forward : {true, false}) {
      std::vector<int> walked = {FocusedControl(d)};
      for (std::size_t n = 0; n < 4 * stops.size() + 4; ++n) {
        QTest::keyClick(window, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        const int at = FocusedControl(d);
        if (at != walked.back() || at < 0 || win.tpl.controls[at].kind != ControlKind::IpAddress) walked.push_back(at);
        if (walked.size() == stops.size() + 1) break;
      }
      std::vector<int> expected = stops;
      if (!forward) std::reverse(expected.begin() + 1, expected.end());
      expected.push_back(stops.front());
      EXPECT_EQ(walked, expected) << win.name << (forward ? ": Tab" : ": Shift+Tab");
    }
    d.EndDialog(kIdCancel);
  }
}

// In a radio group the arrows move the focus and the check together, round the group in
// template order (Down and Right onward, Up and Left back), each move a click the window
// handles as the operator's own.
TEST(WindowKeys, ArrowsMoveTheCheckRoundEachRadioGroup) {
  int groups = 0;
  for (Window& win : EveryWindow()) {
    for (const std::vector<int>& group : RadioGroups(win.tpl)) {
      if (group.size() < 2) continue;
      ++groups;
      Dialog d(win.tpl);
      ASSERT_TRUE(d.Create()) << win.name;
      std::vector<int> clicked;
      for (int i : group) {
        const int id = win.tpl.controls[i].id;
        d.Map(Event::Clicked, id, [&clicked, id] { clicked.push_back(id); });
      }
      d.SetCheck(win.tpl.controls[group[0]].id, true);
      QWindow* window = ShowActive(d);
      ASSERT_TRUE(window) << win.name;
      for (int n = 0; n < 200 && FocusedControl(d) != group[0]; ++n) QTest::keyClick(window, Qt::Key_Tab);
      ASSERT_EQ(FocusedControl(d), group[0]) << win.name;
      const int size = int(group.size());
      int at = 0;
      std::vector<int> expectedClicks;
      const struct {
        Qt::Key key;
        const char* name;
        int step;
      } presses[] = {{Qt::Key_Down, "Down", 1}, {Qt::Key_Right, "Right", 1}, {Qt::Key_Up, "Up", -1},
                     {Qt::Key_Left, "Left", -1}, {Qt::Key_Left, "Left", -1}, {Qt::Key_Down, "Down", 1}};
      for (const auto& [key, name, step] : presses) {
        at = ((at + step) % size + size) % size;
        expectedClicks.push_back(win.tpl.controls[group[at]].id);
        QTest::keyClick(window, key);
        const ControlTemplate& c = win.tpl.controls[group[at]];
        EXPECT_EQ(FocusedControl(d), group[at]) << win.name << ": " << name << " to radio " << c.id;
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(d.ControlAt(group[at]))->isChecked())
            << win.name << ": radio " << c.id << " not checked";
      }
      EXPECT_EQ(clicked, expectedClicks) << win.name;
      d.EndDialog(kIdCancel);
    }
  }
  EXPECT_EQ(groups, 3);  // the main window's views, the factory test's level, the upgrade's path
}

}  // namespace
}  // namespace vesko
