// Dialogs built from templates: placement, kinds, state, radio groups, the message map,
// control access from other threads, timers and posted messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <functional>
#include <future>
#include <thread>

#include "platform/Controls.h"
#include "platform/ui/ControlAccess.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Gui.h"
#include "platform/ui/IpAddressEdit.h"
#include "platform/ui/LineEdit.h"
#include "platform/ui/LogView.h"
#include "tests/ui/ClickControl.h"
#include "tests/ui/UiTestUtil.h"

namespace vesko {
namespace {

constexpr int kDlg = 901;

DialogTemplate SmallTemplate() {
  using K = ControlKind;
  DialogTemplate t;
  t.id = kDlg;
  t.caption = "测试";
  t.width = 300;
  t.height = 200;
  auto add = [&t](int id, K kind, std::string caption, DluRect r) -> ControlTemplate& {
    ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.caption = std::move(caption);
    c.rect = r;
    t.controls.push_back(c);
    return t.controls.back();
  };
  add(-1, K::GroupBox, "组", {5, 5, 200, 100});
  add(-1, K::Static, "端口号：", {10, 12, 30, 8});
  add(10, K::Edit, "", {40, 10, 40, 14});
  add(11, K::Edit, "", {40, 26, 40, 14}).readOnly = true;
  add(12, K::Edit, "", {40, 42, 40, 14}).enabled = false;
  add(20, K::Button, "连接", {10, 20, 30, 14});
  ControlTemplate& hidden = add(21, K::Button, "隐藏", {10, 36, 30, 14});
  hidden.visible = false;
  hidden.enabled = false;
  add(30, K::CheckBox, "单次清空", {90, 10, 40, 10});
  add(40, K::Radio, "xy坐标", {90, 24, 40, 10}).startsGroup = true;
  add(41, K::Radio, "极坐标", {90, 36, 40, 10});
  add(42, K::Radio, "接收一", {140, 24, 40, 10}).startsGroup = true;
  add(43, K::Radio, "接收二", {140, 36, 40, 10});
  add(50, K::ComboBox, "", {10, 60, 41, 65}).entries = {"网络", "串口", "无线"};
  add(60, K::IpAddress, "", {60, 60, 80, 13});
  add(70, K::RichEdit, "", {150, 60, 100, 80}).readOnly = true;
  add(80, K::ListCtrl, "", {10, 110, 100, 60});
  add(90, K::Progress, "", {120, 150, 100, 10});
  add(91, K::Slider, "", {230, 60, 20, 100});
  add(95, K::Custom, "", {120, 165, 100, 30});
  return t;
}

TEST(Dialog, BuildsEveryControlOfTheTemplateInPixels) {
  Dialog d(SmallTemplate());
  d.Create();
  // The units follow the console's 9-point font: letters 6 pixels wide on average, lines
  // 16 pixels high; a quarter of the one across and an eighth of the other down.
  EXPECT_EQ(d.Template().pxPerDluX, 1.5);
  EXPECT_EQ(d.Template().pxPerDluY, 2.0);
  EXPECT_EQ(d.size(), QSize(450, 400));
  EXPECT_EQ(d.windowTitle(), QString::fromUtf8("测试"));

  // A drop-down is one line high when closed, at the template's x, y, width.
  EXPECT_EQ(d.ControlRect(20), QRect(15, 40, 45, 28));
  EXPECT_EQ(d.ControlRect(70), QRect(225, 120, 150, 160));
  QRect combo = d.ControlRect(50);
  EXPECT_EQ(combo.topLeft(), QPoint(15, 120));
  EXPECT_EQ(combo.width(), 62);
  EXPECT_LT(combo.height(), 40);

  EXPECT_NE(d.ControlAs<QLineEdit>(10), nullptr);
  EXPECT_TRUE(d.ControlAs<QLineEdit>(11)->isReadOnly());
  EXPECT_NE(d.ControlAs<QCheckBox>(30), nullptr);
  EXPECT_NE(d.ControlAs<QRadioButton>(40), nullptr);
  EXPECT_NE(d.ControlAs<IpAddressEdit>(60), nullptr);
  EXPECT_NE(d.ControlAs<LogView>(70), nullptr);
  EXPECT_NE(d.ControlAs<QTreeWidget>(80), nullptr);
  EXPECT_NE(d.ControlAs<QProgressBar>(90), nullptr);
  EXPECT_EQ(d.ControlAs<QSlider>(91)->orientation(), Qt::Vertical);
  EXPECT_NE(d.ControlAs<QFrame>(95), nullptr);
  EXPECT_EQ(d.Control(999), nullptr);

  // Enter must not click a push button.
  EXPECT_FALSE(d.ControlAs<QPushButton>(20)->autoDefault());
  // A drop-down starts with its template entries and nothing chosen.
  EXPECT_EQ(d.Entries(50), (std::vector<std::string>{"网络", "串口", "无线"}));
  EXPECT_EQ(d.Selected(50), -1);
  EXPECT_EQ(d.ControlAs<QComboBox>(50)->currentIndex(), -1);
  EXPECT_TRUE(d.IpBlank(60));

  // Hidden and disabled controls are created so; the store says the same.
  EXPECT_TRUE(d.Control(21)->isHidden());
  EXPECT_FALSE(d.Control(21)->isEnabled());
  EXPECT_FALSE(d.Visible(21));
  EXPECT_FALSE(d.Enabled(21));
  EXPECT_FALSE(d.Enabled(12));
  EXPECT_TRUE(d.Visible(20));
  EXPECT_TRUE(d.Enabled(20));
  EXPECT_EQ(d.Text(20), "连接");
}

TEST(Dialog, EachRadioGroupIsExclusiveOnItsOwn) {
  Dialog d(SmallTemplate());
  d.Create();
  d.ControlAs<QRadioButton>(40)->click();
  d.ControlAs<QRadioButton>(42)->click();
  EXPECT_TRUE(d.Checked(40));
  EXPECT_TRUE(d.Checked(42));
  d.ControlAs<QRadioButton>(41)->click();
  EXPECT_FALSE(d.Checked(40));
  EXPECT_TRUE(d.Checked(41));
  EXPECT_TRUE(d.Checked(42));  // the other group keeps its choice
  // A write may clear a group's checked radio, which a click cannot.
  d.SetCheck(41, false);
  EXPECT_FALSE(d.Checked(41));
  EXPECT_FALSE(d.ControlAs<QRadioButton>(41)->isChecked());
  d.SetCheck(40, true);
  d.SetCheck(41, true);
  EXPECT_FALSE(d.Checked(40));
}

TEST(Dialog, MessageMapRunsHandlersOfHiddenDisabledControlsAndOperatorEvents) {
  Dialog d(SmallTemplate());
  int hidden = 0, first = 0, second = 0, sel = 0, clicks = 0;
  d.Map(Event::Clicked, 21, [&] { ++hidden; });
  d.Map(Event::Clicked, 20, [&] { ++first; });
  d.Map(Event::Clicked, 20, [&] { ++second; });  // repeated entry: the first counts
  d.Map(Event::SelChange, 50, [&] { ++sel; });
  d.Map(Event::Click, 70, [&] { ++clicks; });
  d.Create();

  EXPECT_TRUE(d.Send(Event::Clicked, 21));
  EXPECT_EQ(hidden, 1);
  EXPECT_FALSE(d.Send(Event::DblClick, 21));
  EXPECT_FALSE(d.Send(Event::Clicked, 4242));

  d.ControlAs<QPushButton>(20)->click();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);

  // CBN_SELCHANGE comes from the operator's choice, not from a write.
  d.Select(50, 1);
  EXPECT_EQ(sel, 0);
  EXPECT_EQ(d.Text(50), "串口");
  emit d.ControlAs<QComboBox>(50)->activated(2);
  EXPECT_EQ(sel, 1);

  // A left click in the log pane is NM_CLICK.
  QWidget* viewport = d.ControlAs<LogView>(70)->viewport();
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &release);
  EXPECT_EQ(clicks, 1);
}

TEST(Dialog, WorkerWritesArriveOnTheGuiThreadAndClosedDialogsDropThem) {
  Dialog d(SmallTemplate());
  d.Create();
  std::thread([] {
    ui::SetText(kDlg, 10, "4001");
    ui::SetIpAddress(kDlg, 60, 0xC0A8006F);
    ui::Select(kDlg, 50, 2);
    ui::SetCheck(kDlg, 30, true);
    ui::Enable(kDlg, 12, true);
    ui::SetPosition(kDlg, 90, 40);
  }).join();
  // Nothing touched a widget off the GUI thread: the writes wait for the event loop.
  EXPECT_EQ(d.ControlAs<QLineEdit>(10)->text(), QString());
  test::ProcessPending();
  EXPECT_EQ(d.ControlAs<QLineEdit>(10)->text(), QString("4001"));
  EXPECT_EQ(d.ControlAs<IpAddressEdit>(60)->Text(), QString("192.168.0.111"));
  EXPECT_EQ(d.ControlAs<QComboBox>(50)->currentIndex(), 2);
  EXPECT_TRUE(d.ControlAs<QCheckBox>(30)->isChecked());
  EXPECT_TRUE(d.Control(12)->isEnabled());
  EXPECT_EQ(d.ControlAs<QProgressBar>(90)->value(), 40);

  // Posted while open, applied after the close: dropped, as is a write made after it.
  std::thread([] { ui::SetText(kDlg, 11, "late"); }).join();
  d.EndDialog(kIdCancel);
  std::thread([] { ui::SetText(kDlg, 11, "later"); }).join();
  test::ProcessPending();
  EXPECT_EQ(d.ControlAs<QLineEdit>(11)->text(), QString());
  EXPECT_FALSE(ui::IsDialogOpen(kDlg));
  EXPECT_EQ(ui::Text(kDlg, 10), "");

  // Opened again, the dialog starts from its template.
  d.Create();
  EXPECT_EQ(d.Text(10), "");
  EXPECT_FALSE(d.Enabled(12));
}

// A worker's writes to one control coalesce while they wait for the GUI thread: only
// the newest is applied (the edit's text changes once). Writes to other controls, and
// writes of another kind to the same control in between, all land in order.
TEST(Dialog, PostedWritesToOneControlCoalesceAndOthersAllLand) {
  Dialog d(SmallTemplate());
  d.Create();
  int changes = 0;
  QObject::connect(d.ControlAs<QLineEdit>(10), &QLineEdit::textChanged, [&] { ++changes; });
  std::thread([] {
    for (int i = 0; i <= 500; ++i) ui::SetText(kDlg, 10, std::to_string(i));
    ui::SetText(kDlg, 11, "other");
    ui::SetEntries(kDlg, 50, {"a", "b", "c"});
    ui::Select(kDlg, 50, 2);
    ui::SetEntries(kDlg, 50, {"x", "y"});  // clears the selection: the next one counts
    ui::Select(kDlg, 50, 1);
    ui::SetCheck(kDlg, 40, true);  // one radio group: the last check wins
    ui::SetCheck(kDlg, 41, true);
    ui::SetCheck(kDlg, 40, true);
    ui::SetCheck(kDlg, 42, true);
    ui::SetPosition(kDlg, 90, 30);
  }).join();
  test::ProcessPending();
  EXPECT_EQ(d.ControlAs<QLineEdit>(10)->text(), QString("500"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(d.Text(10), "500");
  EXPECT_EQ(d.ControlAs<QLineEdit>(11)->text(), QString("other"));
  EXPECT_EQ(d.Entries(50), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(d.ControlAs<QComboBox>(50)->currentIndex(), 1);
  EXPECT_TRUE(d.ControlAs<QRadioButton>(40)->isChecked());
  EXPECT_FALSE(d.ControlAs<QRadioButton>(41)->isChecked());
  EXPECT_TRUE(d.ControlAs<QRadioButton>(42)->isChecked());
  EXPECT_EQ(d.ControlAs<QProgressBar>(90)->value(), 30);
}

// A write made on the GUI thread stands against a worker's write of the same kind to
// the same control that was made before it and still waits: the older one is not
// applied over it ("断开" sets the scan counters to 0 while the scan thread's last
// counters wait). A worker's write made after it lands as usual.
TEST(Dialog, AGuiWriteIsNotUndoneByAnOlderWaitingWrite) {
  struct Case {
    const char* what;
    std::function<void()> older;  // a worker's, still waiting
    std::function<void()> gui;    // made on the GUI thread after it
    std::function<void(Dialog&)> check;
  };
  const Case cases[] = {
      {"text", [] { ui::SetText(kDlg, 10, "37"); }, [] { ui::SetText(kDlg, 10, "0"); },
       [](Dialog& d) {
         EXPECT_EQ(d.ControlAs<QLineEdit>(10)->text(), QString("0"));
         EXPECT_EQ(d.Text(10), "0");
       }},
      {"text behind another kind", [] {
         ui::SetText(kDlg, 10, "37");
         ui::Enable(kDlg, 10, true);
       },
       [] { ui::SetText(kDlg, 10, "0"); }, [](Dialog& d) { EXPECT_EQ(d.Text(10), "0"); }},
      {"check", [] { ui::SetCheck(kDlg, 30, true); }, [] { ui::SetCheck(kDlg, 30, false); },
       [](Dialog& d) { EXPECT_FALSE(d.ControlAs<QCheckBox>(30)->isChecked()); }},
      {"selection", [] { ui::Select(kDlg, 50, 2); }, [] { ui::Select(kDlg, 50, 0); },
       [](Dialog& d) { EXPECT_EQ(d.Selected(50), 0); }},
      {"address", [] { ui::SetIpAddress(kDlg, 60, 0x0A000001); }, [] { ui::ClearIpAddress(kDlg, 60); },
       [](Dialog& d) { EXPECT_TRUE(d.IpBlank(60)); }},
      {"enable", [] { ui::Enable(kDlg, 20, false); }, [] { ui::Enable(kDlg, 20, true); },
       [](Dialog& d) { EXPECT_TRUE(d.Control(20)->isEnabled()); }},
      {"position", [] { ui::SetPosition(kDlg, 90, 70); }, [] { ui::SetPosition(kDlg, 90, 0); },
       [](Dialog& d) { EXPECT_EQ(d.ControlAs<QProgressBar>(90)->value(), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dialog d(SmallTemplate());
    d.Create();
    std::thread(c.older).join();
    c.gui();
    test::ProcessPending();
    c.check(d);
  }

  // A worker's write made after the GUI thread's is the newest, and lands.
  Dialog d(SmallTemplate());
  d.Create();
  ui::SetText(kDlg, 10, "0");
  std::thread([] { ui::SetText(kDlg, 10, "38"); }).join();
  test::ProcessPending();
  EXPECT_EQ(d.Text(10), "38");
}

// What a worker writes and posts together is held until it is all there, and the GUI
// thread then takes it in one turn: work posted meanwhile by others runs first, and the
// message posted after the write finds the write applied.
TEST(Dialog, WritesPostedTogetherArriveAsOne) {
  Dialog d(SmallTemplate());
  const unsigned scan = RegisterWindowMessage("TOGETHER");
  std::vector<std::string> order;
  d.OnMessage(scan, [&](uintptr_t, intptr_t) {
    order.push_back("message, edit shows " + d.Text(10));
    return intptr_t(0);
  });
  d.Create();
  std::promise<void> posted, go;
  std::thread worker([&] {
    UiControls().Together([&] {
      UiControls().SetText(kDlg, 10, "7");
      PostMessage(kDlg, scan, 0, 0);
      posted.set_value();
      go.get_future().wait();
    });
  });
  posted.get_future().wait();
  PostToGui([&] { order.push_back("sentinel"); });
  test::ProcessPending();
  EXPECT_EQ(order, std::vector<std::string>{"sentinel"});
  EXPECT_EQ(d.ControlAs<QLineEdit>(10)->text(), QString());
  go.set_value();
  worker.join();
  test::ProcessPending();
  EXPECT_EQ(order, (std::vector<std::string>{"sentinel", "message, edit shows 7"}));
}

// Writing what a control already shows costs nothing: the edit is not set again, so no
// event, and the operator's cursor in it stays where it was.
TEST(Dialog, AWriteThatChangesNothingShownLeavesTheControlAlone) {
  Dialog d(SmallTemplate());
  d.Create();
  d.SetText(10, "17");
  auto* edit = d.ControlAs<QLineEdit>(10);
  int changes = 0;
  QObject::connect(edit, &QLineEdit::textChanged, [&] { ++changes; });
  edit->setCursorPosition(1);

  std::thread([] { ui::SetText(kDlg, 10, "17"); }).join();
  test::ProcessPending();
  d.SetText(10, "17");
  EXPECT_EQ(edit->cursorPosition(), 1);
  EXPECT_EQ(changes, 0);

  d.SetText(10, "18");  // a change is shown
  EXPECT_EQ(edit->text(), QString("18"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(d.Text(10), "18");
}

// A progress bar given a range without room (the blocks of an empty file: 0 to 0) shows
// an empty bar, as the desktop's does, not a busy indicator that keeps moving as if
// something were still under way.
TEST(Dialog, AProgressBarWithAnEmptyRangeShowsEmpty) {
  Dialog d(SmallTemplate());
  d.Create();
  d.show();
  auto* bar = d.ControlAs<QProgressBar>(90);
  d.SetPosition(90, 0);
  const QImage empty = bar->grab().toImage();
  std::thread([] { ui::SetRange(kDlg, 90, 0, 0); }).join();  // as the upgrade worker sets it
  test::ProcessPending();
  EXPECT_TRUE(bar->grab().toImage() == empty);
  d.SetRange(90, 0, 10);
  d.SetPosition(90, 10);
  EXPECT_FALSE(bar->grab().toImage() == empty);  // a full bar is drawn as one
  d.EndDialog(kIdCancel);
}

TEST(Dialog, WorkerReadsSeeWhatTheGuiShows) {
  Dialog d(SmallTemplate());
  d.Create();
  // The operator types and picks: widgets change without our write calls.
  d.ControlAs<QLineEdit>(10)->insert("192");
  d.ControlAs<QComboBox>(50)->setCurrentIndex(1);
  d.ControlAs<QCheckBox>(30)->click();
  d.ControlAs<IpAddressEdit>(60)->Field(0)->setText("10");
  d.Control(20)->setEnabled(false);
  std::string text, entry, ip;
  int index = -1;
  bool checked = false, enabled = true, blank = true;
  uint32_t address = 0;
  std::thread([&] {
    text = ui::Text(kDlg, 10);
    index = ui::Selected(kDlg, 50);
    entry = ui::Text(kDlg, 50);
    checked = ui::Checked(kDlg, 30);
    address = ui::IpAddress(kDlg, 60);
    blank = ui::IpBlank(kDlg, 60);
    ip = ui::Text(kDlg, 60);
    enabled = ui::Enabled(kDlg, 20);
  }).join();
  EXPECT_EQ(text, "192");
  EXPECT_EQ(index, 1);
  EXPECT_EQ(entry, "串口");
  EXPECT_TRUE(checked);
  EXPECT_EQ(address, 0x0A000000u);
  EXPECT_FALSE(blank);
  EXPECT_EQ(ip, "10...");
  EXPECT_FALSE(enabled);
}

// A worker that reads a tick on every pass reads its cell: the cell says what
// ui::Checked says, from before the dialog opens to after it closes.
TEST(Dialog, ACheckBoxCellFollowsItsTickAndItsDialog) {
  const std::atomic<bool>& cell = ui::CheckedCell(kDlg, 30);
  EXPECT_FALSE(cell.load()) << "no dialog yet";
  Dialog d(SmallTemplate());
  d.Create();
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d.windowHandle()));
  test::ClickControl(d, 30);
  ASSERT_TRUE(d.ControlAs<QCheckBox>(30)->isChecked());
  EXPECT_TRUE(cell.load()) << "ticked by the operator";
  EXPECT_FALSE(ui::CheckedCell(kDlg, 31).load()) << "another control's cell";
  std::thread([] { ui::SetCheck(kDlg, 30, false); }).join();
  test::ProcessPending();
  EXPECT_FALSE(cell.load()) << "cleared by a worker's write";
  d.SetCheck(30, true);
  EXPECT_TRUE(cell.load()) << "ticked by the program";
  EXPECT_EQ(&ui::CheckedCell(kDlg, 30), &cell) << "one cell per control";
  d.EndDialog(kIdCancel);
  EXPECT_FALSE(cell.load()) << "the dialog closed";
  EXPECT_EQ(cell.load(), ui::Checked(kDlg, 30));
}

TEST(Dialog, ListControlRowsColumnsAndSelection) {
  Dialog d(SmallTemplate());
  int clicked = -2;
  d.Map(Event::Click, 80, [&] { clicked = d.Selected(80); });
  d.Create();
  d.SetColumns(80, {{"序号", 40}, {"地址", 120}});
  std::thread([] { ui::SetRows(kDlg, 80, {{"0", "00 3a 05 12 34 "}, {"1", "00 3a 05 12 35 "}}); }).join();
  test::ProcessPending();
  auto* list = d.ControlAs<QTreeWidget>(80);
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(1)->text(1), QString("00 3a 05 12 35 "));
  EXPECT_EQ(d.Rows(80)[0][1], "00 3a 05 12 34 ");
  list->topLevelItem(1)->setSelected(true);
  EXPECT_EQ(d.Selected(80), 1);
  EXPECT_TRUE(d.Send(Event::Click, 80));
  EXPECT_EQ(clicked, 1);
}

TEST(Dialog, CustomWidgetTakesTheTemplateRectangle) {
  Dialog d(SmallTemplate());
  d.Create();
  auto* chart = new QWidget;
  ASSERT_TRUE(d.SetCustomWidget(95, chart));
  EXPECT_EQ(d.Control(95), chart);
  EXPECT_EQ(chart->parentWidget(), &d);
  EXPECT_EQ(chart->geometry(), QRect(180, 330, 150, 60));
  EXPECT_FALSE(d.SetCustomWidget(4242, new QWidget(&d)));

  // A line edit put in its place is written and read as the template's edits are.
  auto* edit = new LineEdit;
  ASSERT_TRUE(d.SetCustomWidget(95, edit));
  d.SetText(95, "42");
  EXPECT_EQ(edit->Text(), QString("42"));
  EXPECT_EQ(d.Text(95), "42");
}

class TimerDialog : public Dialog {
 public:
  TimerDialog() : Dialog(SmallTemplate()) {}
  std::vector<int> ticks;
  int oks = 0, cancels = 0, closes = 0;

 protected:
  void OnTimer(int id) override { ticks.push_back(id); }
  void OnOK() override { ++oks; }
  void OnCancel() override { ++cancels; }
  void OnClose() override { ++closes; }
};

TEST(Dialog, TimersTickUntilKilledOrClosed) {
  TimerDialog d;
  d.Create();
  d.FireTimer(7);
  EXPECT_EQ(d.ticks, std::vector<int>{7});
  d.SetTimer(1, 1);
  EXPECT_TRUE(test::ProcessUntil([&] { return d.ticks.size() >= 3; }));
  EXPECT_TRUE(d.KillTimer(1));
  EXPECT_FALSE(d.KillTimer(1));
  d.SetTimer(2, 1);
  d.EndDialog(kIdCancel);
  EXPECT_FALSE(d.TimerActive(2));
}

TEST(Dialog, EnterEscapeAndTheCloseBoxCallTheirHandlers) {
  TimerDialog d;
  d.Create();
  d.show();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(&d, &enter);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&d, &escape);
  d.close();
  EXPECT_EQ(d.oks, 1);
  EXPECT_EQ(d.cancels, 1);
  EXPECT_EQ(d.closes, 1);
  EXPECT_TRUE(d.IsOpen());  // each handler decided to stay open
}

// Enter presses the push button that has the keyboard focus, as the desktop's dialogs
// do: clicked with the mouse (or tabbed to), a button takes Enter as its own press, and
// the dialog is not confirmed under it. Elsewhere (an edit, a check box) Enter confirms,
// and a new showing starts with the focus on its first control. Typed through the window
// system.
TEST(Dialog, EnterPressesTheFocusedPushButtonAndConfirmsElsewhere) {
  TimerDialog d;
  int presses = 0;
  d.Map(Event::Clicked, 20, [&] { ++presses; });
  d.Create();
  d.show();
  // The keyboard goes to the active window; on an X server without a window manager
  // nothing activates a new window but the program's own request.
  d.activateWindow();
  QWindow* window = d.windowHandle();
  ASSERT_TRUE(window && QTest::qWaitForWindowActive(window));
  const auto click = [&](int id) { test::ClickControl(d, id); };
  click(20);
  ASSERT_EQ(presses, 1);
  ASSERT_EQ(QApplication::focusWidget(), d.Control(20));
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(window, key);
  EXPECT_EQ(presses, 3);
  EXPECT_EQ(d.oks, 0);
  // A disabled button cannot hold the focus; on an edit or a check box Enter confirms.
  click(10);
  QTest::keyClick(window, Qt::Key_Return);
  EXPECT_EQ(d.oks, 1);
  click(30);
  QTest::keyClick(window, Qt::Key_Return);
  EXPECT_EQ(d.oks, 2);
  EXPECT_EQ(presses, 3);
  // Each showing starts with the focus on its first control, not on the button last
  // pressed in the showing before.
  click(20);
  d.EndDialog(kIdCancel);
  d.Open();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  EXPECT_EQ(QApplication::focusWidget(), d.Control(10));
  QTest::keyClick(window, Qt::Key_Return);
  EXPECT_EQ(presses, 4);
  EXPECT_EQ(d.oks, 3);
  d.EndDialog(kIdCancel);
}

// A child dialog's open flag follows its showing: 1 from the moment its controls exist
// (OnInitDialog already sees it), 0 from the moment closing starts (the close handler
// already sees it), through reopening and through destruction while open.
TEST(Dialog, OpenFlagFollowsTheShowingOfEachChildDialog) {
  class Child : public Dialog {
   public:
    explicit Child(int id) : Dialog(ChildTemplate(id)) {
      Map(Event::Clicked, 5, [this] {
        EndDialog(kIdOk);
        flagAtClose = OpenFlagOf(Id())->load();
      });
    }
    static DialogTemplate ChildTemplate(int id) {
      DialogTemplate t;
      t.id = id;
      t.width = 50;
      t.height = 20;
      t.controls = {ControlTemplate{5, ControlKind::Button, "x", {}, {0, 0, 20, 10}}};
      return t;
    }
    int flagAtInit = -1, flagAtClose = -1;

   protected:
    bool OnInitDialog() override {
      flagAtInit = OpenFlagOf(Id())->load();
      return true;
    }
  };
  for (int id : {kParamDlg, kCalibDlg, kFactoryDlg, kWireDlg, kZoneDlg}) {
    std::atomic<int>& flag = *OpenFlagOf(id);
    {
      Child d(id);
      EXPECT_EQ(flag.load(), 0) << id;
      d.Create();
      EXPECT_EQ(d.flagAtInit, 1) << id;
      EXPECT_TRUE(DialogAcceptsWrites(id)) << id;
      d.Send(Event::Clicked, 5);
      EXPECT_EQ(d.flagAtClose, 0) << id;
      EXPECT_FALSE(DialogAcceptsWrites(id)) << id;
      d.Open();  // shown again
      EXPECT_EQ(flag.load(), 1) << id;
    }
    EXPECT_EQ(flag.load(), 0) << id;  // destroyed while open
  }
  EXPECT_EQ(OpenFlagOf(kMainDlg), nullptr);
  EXPECT_TRUE(DialogAcceptsWrites(kMainDlg));
}

TEST(Dialog, RegisteredMessagesArePostedFromAnyThread) {
  const unsigned alarming = RegisterWindowMessage("ALARMING");
  EXPECT_GE(alarming, 0xC000u);
  EXPECT_EQ(RegisterWindowMessage("ALARMING"), alarming);
  EXPECT_NE(RegisterWindowMessage("OTHER"), alarming);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);

  Dialog d(SmallTemplate());
  std::vector<std::pair<uintptr_t, intptr_t>> got;
  d.OnMessage(alarming, [&](uintptr_t w, intptr_t l) {
    EXPECT_TRUE(IsGuiThread());
    got.emplace_back(w, l);
    return intptr_t(0);
  });
  d.OnMessage(0, [&](uintptr_t, intptr_t) { return intptr_t(1); });  // number 0 is never handled
  d.Create();
  std::thread([&] {
    EXPECT_FALSE(IsGuiThread());
    PostMessage(kDlg, alarming, 1, 2);
    PostMessage(kDlg, kWmUser + 5, 3, 4);  // no handler: ignored
    PostMessage(kDlg, 0, 5, 6);
  }).join();
  EXPECT_TRUE(got.empty());
  test::ProcessPending();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (std::pair<uintptr_t, intptr_t>{1, 2}));
  EXPECT_EQ(d.SendMessage(0), 0);

  d.EndDialog(kIdCancel);
  d.PostMessage(alarming, 7, 8);
  test::ProcessPending();
  EXPECT_EQ(got.size(), 1u);
}

TEST(IpAddressEdit, AddressInHostOrderTextAndBlank) {
  IpAddressEdit ip;
  EXPECT_TRUE(ip.IsBlank());
  EXPECT_EQ(ip.Address(), 0u);
  ip.SetAddress(0xC0A8006F);
  EXPECT_EQ(ip.Text(), QString("192.168.0.111"));
  EXPECT_FALSE(ip.IsBlank());
  EXPECT_TRUE(ip.SetText("10.0.0.7"));
  EXPECT_EQ(ip.Address(), 0x0A000007u);
  EXPECT_FALSE(ip.SetText("10.0.0.256"));
  EXPECT_FALSE(ip.SetText("10.0.0"));
  EXPECT_EQ(ip.Address(), 0x0A000007u);
  ip.Clear();
  EXPECT_TRUE(ip.IsBlank());
  EXPECT_EQ(ip.Text(), QString());
}

// What the operator types into a field is one byte of the address: a key that would
// make it more than 255 (or is no digit) is not taken, so the address never wraps
// (300 is not 44, 256 is not 0).
TEST(IpAddressEdit, TypedFieldsNeverExceedOneByte) {
  struct Case {
    const char* typed;
    const char* field;  // what the first field then holds
  };
  const Case cases[] = {
      {"255", "255"}, {"192", "192"}, {"256", "25"}, {"300", "30"},
      {"999", "99"},  {"0", "0"},     {"-7", "7"},   {"1a2", "12"},
  };
  for (const Case& c : cases) {
    IpAddressEdit ip;
    ip.SetAddress(0x0A000001);  // 10.0.0.1
    QLineEdit* first = ip.Field(0);
    first->clear();
    for (const char* k = c.typed; *k; ++k) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar::fromLatin1(*k)));
      QCoreApplication::sendEvent(first, &press);
    }
    EXPECT_EQ(first->text().toStdString(), c.field) << c.typed;
    EXPECT_EQ(ip.Address(), (QString(c.field).toUInt() << 24) | 0x000001u) << c.typed;
    EXPECT_EQ(ip.Text().toStdString(), std::string(c.field) + ".0.0.1") << c.typed;
    // Pasted text is held to the same rule.
    first->clear();
    first->insert(QString(c.typed));
    EXPECT_LE(first->text().toUInt(), 255u) << c.typed;
    EXPECT_EQ(ip.Address() >> 24, first->text().toUInt()) << c.typed;
  }
}

}  // namespace
}  // namespace vesko

namespace vesko {
namespace {

// Pointer events on the client area and keys reach the handlers a drawing dialog maps.
TEST(Dialog, PointerWheelAndKeysReachTheirHandlers) {
  Dialog d(SmallTemplate());
  std::vector<std::string> seen;
  using P = Dialog::Pointer;
  for (P kind : {P::Move, P::LeftUp, P::RightUp, P::Wheel})
    d.OnPointer(kind, [&seen, kind](int x, int y, int delta) {
      seen.push_back(std::to_string(int(kind)) + ":" + std::to_string(x) + "," + std::to_string(y) + "," +
                     std::to_string(delta));
    });
  d.SetKeyFilter([&seen](int key, int) {
    if (key != Qt::Key_F5) return false;
    seen.push_back("F5");
    return true;
  });
  d.Create();
  EXPECT_TRUE(d.hasMouseTracking());

  QMouseEvent move(QEvent::MouseMove, QPointF(300, 280), QPointF(300, 280), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&d, &move);
  QMouseEvent right(QEvent::MouseButtonRelease, QPointF(301, 281), QPointF(301, 281), Qt::RightButton, Qt::NoButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(&d, &right);
  QWheelEvent wheel(QPointF(302, 282), QPointF(302, 282), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&d, &wheel);
  // A key pressed in a control passes the filter first.
  QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  QCoreApplication::sendEvent(d.Control(10), &f5);
  EXPECT_TRUE(d.SendPointer(P::LeftUp, 5, 6));
  EXPECT_FALSE(d.SendPointer(P::LeftDown, 5, 6));  // nothing mapped
  EXPECT_EQ(seen, (std::vector<std::string>{"0:300,280,0", "4:301,281,0", "5:302,282,-120", "F5", "2:5,6,0"}));

  EXPECT_FALSE(d.SendKey(Qt::Key_A));
  EXPECT_TRUE(d.SendKey(Qt::Key_Escape));
  EXPECT_FALSE(d.IsOpen());
}

}  // namespace
}  // namespace vesko
