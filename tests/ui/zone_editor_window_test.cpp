// The zone editor's window: the launcher in the main window, the canvas that keeps its
// picture, and a typed rectangle and a sketched polygon sent to the test sensor, queried
// back through the command-reply thread and drawn again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "console/VeskoDlg.h"
#include "link/Discovery.h"
#include "link/LinkActions.h"
#include "link/LinkState.h"
#include "platform/Controls.h"
#include "platform/ui/LogView.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/UiServices.h"
#include "protocol/CommandThread.h"
#include "protocol/FactoryZoneReplies.h"
#include "tests/core/ReplyTestKit.h"
#include "tests/core/ZoneReplyFrames.h"
#include "tests/sensor/TestSensor.h"
#include "tests/sensor/ZoneAnswers.h"
#include "tests/ui/ClickControl.h"
#include "tests/ui/PickEntry.h"
#include "tests/ui/UiTestUtil.h"
#include "tests/ui/WindowSystem.h"
#include "zones/ZoneFrames.h"
#include "zones/ui/DealSecDlg.h"
#include "zones/ui/ZoneCanvas.h"

namespace vesko {
namespace {

using namespace std::chrono_literals;
using namespace zones;

Discovery& LoopbackOnly() {
  static Discovery d(nullptr, nullptr, [] {
    Discovery::Options o;
    o.destination = "127.0.0.1";
    o.bindAddress = "127.0.0.1";
    return o;
  }());
  return d;
}

CVeskoDlg::Options Fast() {
  CVeskoDlg::Options o;
  o.replyPause = 0ms;
  o.sysRoot = "/nonexistent-sys";
  o.discovery = &LoopbackOnly();
  o.exitProcess = [](int code) { ADD_FAILURE() << "process exit " << code; };
  return o;
}

QColor Pixel(const ZoneCanvas& c, int x, int y) { return QColor(c.Picture().pixel(x, y)); }
const QColor kQueryColour(229, 70, 236);

// Opens the main window and links it to the test sensor on 127.0.0.1, which keeps the
// zones it is sent and answers queries for them.
void LinkToTestSensor(sensor::TestSensor& sensor, CVeskoDlg& main) {
  sensor::InstallZoneAnswers(sensor);
  ASSERT_TRUE(sensor.StartTcp());
  ASSERT_TRUE(main.Create());
  g_nDebugPort.store(sensor.DebugPort());
  main.SetText(1415, "127.0.0.1");
  main.SetText(1417, std::to_string(sensor.DataPort()));
  ASSERT_TRUE(main.Send(Event::Clicked, 1173));
  ASSERT_TRUE(sensor.WaitForConnections(true, true, 5s));
}

// Picks a drop-down's entry as the operator does: a click opens its list, a click on the
// entry chooses it.
void ChooseThroughWindow(Dialog& dlg, int id, int index) {
  test::PickEntry(&dlg, dlg.ControlAs<QComboBox>(id), index);
  ASSERT_EQ(dlg.Selected(id), index) << id;
}

// Clicks into an edit and types its text there in place of what it holds.
void TypeThroughWindow(Dialog& dlg, int id, const std::string& text) {
  test::ClickControl(dlg, id);
  QTest::keyClick(dlg.windowHandle(), Qt::Key_A, Qt::ControlModifier);
  for (char c : text) QTest::keyClick(dlg.windowHandle(), c);
}

// Opens the editor as the launcher does; null if the window did not show.
QWindow* OpenEditor(CDealSecDlg& dlg) {
  ZoneState().bFirstPaintDone = false;
  dlg.Open();
  QWindow* window = dlg.windowHandle();
  return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
}

// The same, then picks the polygon sketch.
QWindow* OpenForPolygon(CDealSecDlg& dlg) {
  QWindow* window = OpenEditor(dlg);
  if (!window) return nullptr;
  ChooseThroughWindow(dlg, ctl::kComboShape, ZONE_SHAPE_POLYGON_SKETCH);
  return dlg.Selected(ctl::kComboShape) == ZONE_SHAPE_POLYGON_SKETCH ? window : nullptr;
}

class ZoneEditorWindow : public ::testing::Test {
 protected:
  void SetUp() override { SetAppUi(&ui); }
  void TearDown() override {
    SetAppUi(nullptr);
    QtUi().Resume();
  }
  ScriptedUi ui;
};

TEST(ZoneCanvasArcs, RunCounterClockwiseAndEqualRadialsMakeACircle) {
  const auto [a0, span] = ZoneCanvas::ArcAngles({50, 50, 650, 650}, {563, 563}, {137, 563});
  EXPECT_NEAR(a0, -45, 1e-9);
  EXPECT_NEAR(span, 270, 1e-9);  // over the top: the field of view
  EXPECT_NEAR(ZoneCanvas::ArcAngles({0, 0, 10, 10}, {10, 5}, {10, 5}).second, 360, 1e-9);
}

TEST_F(ZoneEditorWindow, LauncherOpensTheEditorModallyWithoutALink) {
  CVeskoDlg main(Fast());
  ASSERT_TRUE(main.Create());
  for (std::string_view pending : PendingMainHandlers()) EXPECT_NE(pending, "OnBtnZoneEditor");
  bool seen = false;
  QTimer::singleShot(0, [&seen] {
    auto* dlg = qobject_cast<CDealSecDlg*>(Dialog::Find(kZoneDlg));
    seen = dlg && dlg == g_pDealSecDlg && g_bZoneDlgOpen.load() == 1 && dlg->isModal();
    if (dlg) dlg->close();  // the close box
  });
  ASSERT_TRUE(main.Send(Event::Clicked, 1419));
  EXPECT_TRUE(seen);
  EXPECT_EQ(g_bZoneDlgOpen.load(), 0);
  EXPECT_EQ(g_pDealSecDlg, nullptr);
  EXPECT_TRUE(ui.Asked().empty());
  main.Shutdown();
}

// "操作" clicked again while the editor shows (a test stand's line reaches the hidden
// launcher under it) opens no second editor over the first: the open one stays the
// editor that replies and control writes reach, with the text typed into it.
TEST_F(ZoneEditorWindow, TheLauncherClickedAgainKeepsTheOpenEditor) {
  CVeskoDlg main(Fast());
  ASSERT_TRUE(main.Create());
  bool second = false, firstReached = false;
  QTimer::singleShot(0, [&] {
    auto* first = qobject_cast<CDealSecDlg*>(Dialog::Find(kZoneDlg));
    ASSERT_NE(first, nullptr);
    first->SetText(ctl::kEditP1X, "123");
    // Runs in the loop of whatever editor shows after the click: a second one is closed.
    QTimer::singleShot(0, [&] {
      Dialog* top = Dialog::Find(kZoneDlg);
      second = top != first;
      if (second && top) top->close();
    });
    EXPECT_TRUE(main.Send(Event::Clicked, 1419));
    firstReached = Dialog::Find(kZoneDlg) == first && g_pDealSecDlg == first && first->Text(ctl::kEditP1X) == "123";
    test::ProcessPending();
    first->close();
  });
  ASSERT_TRUE(main.Send(Event::Clicked, 1419));
  EXPECT_FALSE(second);
  EXPECT_TRUE(firstReached);
  EXPECT_EQ(g_pDealSecDlg, nullptr);
  main.Shutdown();
}

TEST_F(ZoneEditorWindow, TypedRectangleAndSketchedPolygonComeBackFromTheSensor) {
  sensor::TestSensor sensor;
  CVeskoDlg main(Fast());
  ASSERT_NO_FATAL_FAILURE(LinkToTestSensor(sensor, main));

  CDealSecDlg dlg;
  ZoneState().bFirstPaintDone = false;
  dlg.Open();
  ASSERT_EQ(g_pDealSecDlg, &dlg);
  const ZoneCanvas& canvas = dlg.Canvas();
  EXPECT_EQ(Pixel(canvas, 350, 100), QColor(255, 0, 0));  // the y axis
  const auto pane = [&dlg] { return dlg.LogPane(ctl::kLogPane)->toPlainText().toStdString(); };
  const auto count = [&pane](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = pane().find(what); at != std::string::npos; at = pane().find(what, at + 1)) ++n;
    return n;
  };

  // A rectangle typed for zone 1.
  dlg.Select(ctl::kComboShape, ZONE_SHAPE_RECT);
  ASSERT_TRUE(dlg.Send(Event::SelChange, ctl::kComboShape));
  const char* texts[6] = {"-100", "100", "100", "100", "0", "200"};
  for (int i = 0; i < 6; ++i) dlg.SetText(kInputEdits[i], texts[i]);
  ASSERT_TRUE(dlg.Send(Event::Clicked, ctl::kBtnSet));
  ASSERT_TRUE(sensor.WaitForFrames(1, 5s));
  EXPECT_EQ(sensor.Received().back().size(), 733u + 15);
  ASSERT_TRUE(test::ProcessUntil([&] { return count("设置成功") == 1; }));

  ASSERT_TRUE(dlg.Send(Event::Clicked, ctl::kBtnQuery));
  ASSERT_TRUE(test::ProcessUntil([&] { return count("查询成功") == 1; }));
  EXPECT_EQ(dlg.Text(ctl::kReadP1X), "-99");
  EXPECT_EQ(dlg.Text(ctl::kReadP1Y), "100");
  EXPECT_EQ(dlg.Text(ctl::kReadP3Y), "200");
  EXPECT_EQ(Pixel(canvas, 330, 201), kQueryColour);  // the top edge, drawn again from the reply
  // The shape list shows the queried shape, set without a change notification.
  EXPECT_EQ(dlg.Selected(ctl::kComboShape), ZONE_SHAPE_RECT);

  // A polygon sketched for zone 2: two vertices and the closing click at the origin.
  dlg.Select(ctl::kComboZone, 1);
  dlg.Select(ctl::kComboShape, ZONE_SHAPE_POLYGON_SKETCH);
  ASSERT_TRUE(dlg.Send(Event::SelChange, ctl::kComboShape));
  for (auto [x, y] : {std::pair{300, 300}, {400, 300}, {350, 350}})
    ASSERT_TRUE(dlg.SendPointer(Dialog::Pointer::LeftUp, x, y));
  EXPECT_EQ(Pixel(canvas, 350, 300), QColor(0, 0, 139));  // the sketched top edge
  ASSERT_TRUE(dlg.Send(Event::Clicked, ctl::kBtnSet));
  ASSERT_TRUE(sensor.WaitForFrames(3, 5s));
  EXPECT_EQ(sensor.Received().back()[12], ZONE_SHAPE_POLYGON_SKETCH);
  ASSERT_TRUE(test::ProcessUntil([&] { return count("设置成功") == 2; }));

  ASSERT_TRUE(dlg.Send(Event::Clicked, ctl::kBtnQuery));
  ASSERT_TRUE(test::ProcessUntil([&] { return count("查询成功") == 2; }));
  EXPECT_EQ(Pixel(canvas, 350, 300), kQueryColour);  // drawn again from the sensor's words
  EXPECT_EQ(Pixel(canvas, 330, 201), QColor(211, 236, 255));  // the rectangle's canvas was reset

  // Both zones at once.
  dlg.Select(ctl::kComboZone, 8);
  ASSERT_TRUE(dlg.Send(Event::Clicked, ctl::kBtnQuery));
  ASSERT_TRUE(test::ProcessUntil([&] { return count("有效区域为：区域1 区域2 \n") == 1; }));
  EXPECT_TRUE(ui.Asked().empty());
  // A picture of the editor for a look by eye, when asked for.
  if (const char* file = std::getenv("VESKO_ZONE_PICTURE")) dlg.grab().save(QString::fromUtf8(file), "PNG");

  dlg.close();
  EXPECT_EQ(g_bZoneDlgOpen.load(), 0);
  EXPECT_EQ(g_pDealSecDlg, nullptr);
  main.Shutdown();
}

TEST_F(ZoneEditorWindow, EnterPressesTheButtonThePointerFocused) {
  CDealSecDlg dlg;
  dlg.Open();
  ASSERT_TRUE(dlg.SendPointer(Dialog::Pointer::Move, 300, 300));  // over the canvas: "设置" takes the focus
  EXPECT_TRUE(dlg.SendKey(Qt::Key_Return));
  EXPECT_TRUE(dlg.IsOpen());
  ASSERT_EQ(ui.Asked().size(), 1u);
  EXPECT_EQ(ui.Asked()[0].text, "请选择区域形状");
  dlg.close();
}

// Right below the sensor a sector ray or a circle would point into the blind wedge: the
// click is refused with the editor's text for a sketch that leaves the field, at once.
// Clicked with the mouse on the canvas through the window system.
TEST_F(ZoneEditorWindow, SketchClickRightBelowTheSensorIsRefusedWithAMessage) {
  CDealSecDlg dlg;
  ZoneState().bFirstPaintDone = false;
  dlg.Open();
  QWindow* window = dlg.windowHandle();
  ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
  for (int shape : {ZONE_SHAPE_CIRCLE_SKETCH, ZONE_SHAPE_SECTOR_SKETCH}) {
    dlg.Select(ctl::kComboShape, shape);
    ASSERT_TRUE(dlg.Send(Event::SelChange, ctl::kComboShape));
    for (QPoint below : {QPoint(350, 352), QPoint(351, 352), QPoint(350, 353)}) {
      SCOPED_TRACE(std::to_string(shape) + " at " + std::to_string(below.x()) + "," + std::to_string(below.y()));
      const std::size_t before = ui.Asked().size();
      QTest::mouseClick(window, Qt::LeftButton, {}, below);
      ASSERT_EQ(ui.Asked().size(), before + 1);
      EXPECT_EQ(ui.Asked().back().text, "图形超出限定区域,请重画");
    }
    EXPECT_EQ(ZoneState().nCircleCount + ZoneState().nSectorClicks, 0);
    // A click above the sensor is taken without a word.
    const std::size_t before = ui.Asked().size();
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_EQ(ui.Asked().size(), before);
    EXPECT_EQ(ZoneState().nCircleCount + ZoneState().nSectorClicks, 1);
  }
  dlg.close();
}

// A pointer position between pixels (a scaled screen, a device reporting fractions)
// belongs to the pixel it lies in, as on the canvas that shows it: the polygon's
// vertices are the pixels clicked, not their right or lower neighbours. Clicked
// through the window system with fractional positions.
TEST_F(ZoneEditorWindow, AClickBetweenPixelsTakesThePixelItLiesIn) {
  CDealSecDlg dlg;
  QWindow* window = OpenForPolygon(dlg);
  ASSERT_TRUE(window);
  const struct {
    QPointF at;
    zones::Pixel pixel;
  } clicks[] = {{{300.5, 300.75}, {300, 300}}, {{400.9, 300.5}, {400, 300}}, {{352.6, 352.6}, {352, 352}}};
  for (const auto& c : clicks) {
    const QPointF global = window->mapToGlobal(c.at);
    qt_handleMouseEvent(window, c.at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, 0);
    qt_handleMouseEvent(window, c.at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {}, 0);
  }
  ASSERT_EQ(ZoneState().nPolyPoints, 3);
  EXPECT_TRUE(ZoneState().bPolyClosed);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ZoneState().ptPolygon[i].x, clicks[i].pixel.x) << i;
    EXPECT_EQ(ZoneState().ptPolygon[i].y, clicks[i].pixel.y) << i;
  }
  EXPECT_EQ(Pixel(dlg.Canvas(), 375, 300), QColor(0, 0, 139));  // the top edge, on row 300
  EXPECT_EQ(Pixel(dlg.Canvas(), 375, 301), QColor(211, 236, 255));
  dlg.close();
}

// Only a turn of the wheel zooms the sketch canvas (and so starts the sketch afresh): a
// sideways tilt or swipe, and the empty events a touchpad opens and ends a scroll with,
// carry no vertical turn and leave the sketch as it is. Through the window system.
TEST_F(ZoneEditorWindow, OnlyAVerticalWheelTurnZoomsTheSketch) {
  CDealSecDlg dlg;
  QWindow* window = OpenForPolygon(dlg);
  ASSERT_TRUE(window);
  for (QPoint at : {QPoint(300, 300), QPoint(400, 300)}) QTest::mouseClick(window, Qt::LeftButton, {}, at);
  ASSERT_EQ(ZoneState().nPolyPoints, 2);
  const QPoint at(380, 250);
  QTest::mouseMove(window, at);
  ASSERT_TRUE(ZoneState().bMouseInCanvas);
  const auto wheel = [&](QPoint angle, Qt::ScrollPhase phase) {
    QWindowSystemInterface::handleWheelEvent(window, at, window->mapToGlobal(at), {}, angle, {}, phase,
                                             Qt::MouseEventNotSynthesized);
    test::ProcessPending();
  };
  wheel({120, 0}, Qt::NoScrollPhase);
  wheel({-120, 0}, Qt::NoScrollPhase);
  wheel({0, 0}, Qt::ScrollBegin);
  wheel({0, 0}, Qt::ScrollEnd);
  EXPECT_EQ(ZoneState().byZoom, 1);
  EXPECT_EQ(ZoneState().nPolyPoints, 2);
  EXPECT_EQ(Pixel(dlg.Canvas(), 375, 300), QColor(0, 0, 139));  // the sketched edge
  // A turn up zooms in and starts afresh.
  wheel({0, 120}, Qt::NoScrollPhase);
  EXPECT_EQ(ZoneState().byZoom, 2);
  EXPECT_EQ(ZoneState().nPolyPoints, 0);
  EXPECT_EQ(Pixel(dlg.Canvas(), 375, 300), QColor(211, 236, 255));
  dlg.close();
}

// The cursor readout in the top-left corner is written over the one before: a short
// text after a long one leaves nothing of the long one behind. Moved through the window
// system; the corner compared with that of an editor that saw the short one only.
TEST_F(ZoneEditorWindow, TheCursorReadoutLeavesNothingOfTheOneBefore) {
  const auto corner = [](std::initializer_list<QPoint> moves) {
    CDealSecDlg dlg;
    ZoneState().bFirstPaintDone = false;
    dlg.Open();
    QWindow* window = dlg.windowHandle();
    EXPECT_TRUE(window && QTest::qWaitForWindowExposed(window));
    for (QPoint at : moves) QTest::mouseMove(window, at);
    QImage c = dlg.Canvas().Picture().copy(0, 0, 200, 30);
    dlg.close();
    return c;
  };
  const QImage fresh = corner({QPoint(351, 349)});  // "[5,5]"
  EXPECT_EQ(corner({QPoint(60, 60), QPoint(351, 349)}), fresh);  // after "[-1450,1450]"
  EXPECT_NE(corner({QPoint(60, 60)}), fresh);
}

// A query for all zones that could not be sent leaves no cycle waiting for replies: the
// typed shape set next is fitted to the canvas with its axes and labels. It was drawn
// at the scale of the shape before, with no axes, as an all-zones display draws each
// zone, until another shape was chosen. Without a link every send fails.
TEST_F(ZoneEditorWindow, AQueryForAllZonesThatWasNotSentLeavesTheNextShapeItsAxes) {
  CDealSecDlg dlg;
  ZoneState().bFirstPaintDone = false;
  dlg.Open();
  QWindow* window = dlg.windowHandle();
  ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
  ChooseThroughWindow(dlg, ctl::kComboShape, ZONE_SHAPE_RECT);
  ChooseThroughWindow(dlg, ctl::kComboZone, kAllZones);
  test::ClickControl(dlg, ctl::kBtnQuery);
  ASSERT_EQ(ui.Asked().size(), 1u);
  EXPECT_EQ(ui.Asked().back().text, "数据发送失败");

  ChooseThroughWindow(dlg, ctl::kComboZone, 0);
  const char* texts[6] = {"-1000", "1000", "1000", "1000", "0", "2000"};
  for (int i = 0; i < 6; ++i) TypeThroughWindow(dlg, kInputEdits[i], texts[i]);
  ASSERT_EQ(dlg.Text(ctl::kEditP3Y), "2000");
  test::ClickControl(dlg, ctl::kBtnSet);
  ASSERT_EQ(ui.Asked().size(), 2u);
  EXPECT_EQ(ui.Asked().back().text, "数据发送失败");
  const ZoneCanvas& canvas = dlg.Canvas();
  EXPECT_EQ(Pixel(canvas, 350, 100), QColor(255, 0, 0));  // the y axis
  EXPECT_EQ(Pixel(canvas, 330, 201), QColor(0, 0, 139));  // the top edge, 2000 cm up at 13.416 cm per pixel
  dlg.close();
}

// "清空" empties the log pane after everything logged into it before the click: a reply
// the command-reply thread wrote just before, still on its way to the window, is not
// shown after the clear. Clicked with the mouse through the window system.
TEST_F(ZoneEditorWindow, ClearingTheLogTakesTheRepliesLoggedBeforeTheClick) {
  CDealSecDlg dlg;
  dlg.Open();
  QWindow* window = dlg.windowHandle();
  ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
  test::ProcessPending();
  std::thread([] { UiLog().Write(LogTarget::Zone, "查询区域成功\n"); }).join();
  test::ClickControl(dlg, ctl::kBtnClearLog);
  test::ProcessPending();
  EXPECT_EQ(dlg.Text(ctl::kLogPane), " ");
  std::thread([] { UiLog().Write(LogTarget::Zone, "after\n"); }).join();
  test::ProcessPending();
  EXPECT_EQ(dlg.Text(ctl::kLogPane), " after\n");
  dlg.close();
}

// A reply's message box runs a loop of its own; a reply handed over meanwhile waits for
// the first one to finish instead of being handled inside it.
TEST_F(ZoneEditorWindow, RepliesAreHandledOneAtATimeAcrossAMessageBox) {
  SetAppUi(nullptr);  // real message boxes, each with its own event loop
  CDealSecDlg dlg;
  // A query for zone 1 is on its way.
  ZoneState().bQueryAllZones = false;
  ZoneState().byQueriedZone = 0;
  dlg.Open();
  const auto pane = [&dlg] { return dlg.LogPane(ctl::kLogPane)->toPlainText().toStdString(); };
  const auto closeBox = [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
  };
  std::string during;
  QTimer::singleShot(0, [&] {
    const std::vector<uint8_t> sector = test::ZoneReplyFrame(1, 0, 1, 1, 3, {3000, 6000, 0, 1000});
    std::thread([&sector] { EXPECT_TRUE(HandOverZoneReply(sector.data(), sector.size())); }).join();
    test::ProcessPending();  // the posted copy arrives inside the box's loop
    during = pane();
    closeBox();
  });
  QTimer::singleShot(5000, closeBox);  // never left hanging
  // An empty payload: "此区域未设置" in a box.
  dlg.OnZoneQueryReply({0xAA, 0x88, 0x88, 0xAA, 0xF4, 0x01, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x88, 0xAA, 0xAA, 0x88});
  EXPECT_EQ(during.find("查询成功"), std::string::npos);
  EXPECT_NE(pane().find("查询成功"), std::string::npos);
  EXPECT_EQ(dlg.Text(ctl::kReadP1X), "-866");
  dlg.close();
}

// The answer to a query can come while the box of an operator's action is open (on a slow
// link the operator has clicked on in the meantime). It is shown once the action has
// ended, as the answer alone shows it: not inside the box, where the rest of the action
// then wiped it or drew over it. Clicked and typed through the window system; the answer
// handed over as the command-reply thread hands it.
TEST_F(ZoneEditorWindow, AnAnswerThatComesWhileAnActionsBoxIsOpenIsShownAfterTheAction) {
  SetAppUi(nullptr);  // real message boxes, each with its own event loop
  const std::vector<uint8_t> answer = test::ZoneReplyFrame(1, 0, ZONE_SHAPE_SECTOR, 1, 3, {3000, 6000, 0, 1000});
  const struct {
    const char* action;
    int shape;
    std::vector<QPoint> clicks;
    std::vector<const char*> typed;  // then "设置"
    const char* box;
  } rows[] = {
      {"a polygon edge below the sensor", ZONE_SHAPE_POLYGON_SKETCH, {{200, 380}, {500, 380}}, {},
       "图形超出限定区域,请重画"},
      {"sector rays the wrong way round", ZONE_SHAPE_SECTOR_SKETCH, {{500, 300}, {200, 300}}, {},
       "P1与原点连接所成夹角应小于P2与原点连接所成夹角"},
      {"a typed sector refused", ZONE_SHAPE_SECTOR, {}, {"-100", "-150", "1000", "0"},
       "第三象限P1的横坐标绝对值应大于等于纵坐标绝对值"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.action);
    CDealSecDlg dlg;
    QWindow* window = OpenEditor(dlg);
    ASSERT_TRUE(window);
    ChooseThroughWindow(dlg, ctl::kComboShape, row.shape);
    for (std::size_t i = 0; i < row.typed.size(); ++i) TypeThroughWindow(dlg, kInputEdits[i], row.typed[i]);
    // A query for zone 1 is on its way.
    ZoneState().bQueryAllZones = false;
    ZoneState().byQueriedZone = 0;
    std::string shown;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !shown.empty()) return;
      shown = box->text().toStdString();
      std::thread([&answer] { EXPECT_TRUE(HandOverZoneReply(answer.data(), answer.size())); }).join();
      test::ProcessPending();  // the posted copy arrives inside the box's loop
      box->accept();
    });
    operatorHand.start(5);
    for (QPoint at : row.clicks) QTest::mouseClick(window, Qt::LeftButton, {}, at);
    if (!row.typed.empty()) test::ClickControl(dlg, ctl::kBtnSet);
    operatorHand.stop();
    test::ProcessPending();
    EXPECT_EQ(shown, row.box);
    EXPECT_NE(dlg.LogPane(ctl::kLogPane)->toPlainText().toStdString().find("查询成功"), std::string::npos);
    const QImage after = dlg.Canvas().Picture().copy();
    // The same answer shown again, with nothing in its way.
    dlg.OnZoneQueryReply(answer);
    EXPECT_TRUE(after == dlg.Canvas().Picture());
    EXPECT_EQ(dlg.Selected(ctl::kComboShape), ZONE_SHAPE_SECTOR);
    dlg.close();
  }
}

// A query for all zones is over once the operator chooses a shape or sets a zone while
// its answers are still on their way (a slow link). The answers that come after that are
// not shown one by one as if each had been asked for alone: each wiped the canvas, drew
// one zone, set the shape list to its shape and logged "查询成功". Clicked and typed
// through the window system; the test sensor holds two zones and reads the requests only
// once the operator's action is done, then answers them in order.
TEST_F(ZoneEditorWindow, AnswersToAnAllZonesQueryEndedByTheOperatorAreNotShownOneByOne) {
  sensor::TestSensor sensor;
  CVeskoDlg main(Fast());
  ASSERT_NO_FATAL_FAILURE(LinkToTestSensor(sensor, main));

  CDealSecDlg dlg;
  QWindow* window = OpenEditor(dlg);
  ASSERT_TRUE(window);
  const auto count = [&dlg](const std::string& what) {
    const std::string pane = dlg.LogPane(ctl::kLogPane)->toPlainText().toStdString();
    std::size_t n = 0;
    for (std::size_t at = pane.find(what); at != std::string::npos; at = pane.find(what, at + 1)) ++n;
    return n;
  };
  ChooseThroughWindow(dlg, ctl::kComboShape, ZONE_SHAPE_SECTOR);
  for (int zone : {0, 1}) {
    ChooseThroughWindow(dlg, ctl::kComboZone, zone);
    const char* texts[4] = {"-1000", "-1000", zone ? "100" : "1000", zone ? "100" : "-1000"};
    for (int i = 0; i < 4; ++i) TypeThroughWindow(dlg, kInputEdits[i], texts[i]);
    test::ClickControl(dlg, ctl::kBtnSet);
    ASSERT_TRUE(test::ProcessUntil([&] { return count("设置成功") == std::size_t(zone + 1); }));
  }

  const struct {
    const char* action;
    int shape;  // chosen while the answers are on their way, then "设置" when typed
    std::vector<const char*> typed;
  } rows[] = {
      {"a shape chosen", ZONE_SHAPE_POLYGON_SKETCH, {}},
      {"a zone set", ZONE_SHAPE_RECT, {"-100", "100", "100", "100", "0", "200"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.action);
    ChooseThroughWindow(dlg, ctl::kComboShape, ZONE_SHAPE_SECTOR);
    ChooseThroughWindow(dlg, ctl::kComboZone, kAllZones);
    sensor.PauseReading(sensor::Channel::Debug, true);
    test::ClickControl(dlg, ctl::kBtnQuery);
    ASSERT_TRUE(ui.Asked().empty());
    ASSERT_TRUE(ZoneState().bQueryAllZones);
    ChooseThroughWindow(dlg, ctl::kComboShape, row.shape);
    if (!row.typed.empty()) {
      ChooseThroughWindow(dlg, ctl::kComboZone, 0);
      for (std::size_t i = 0; i < row.typed.size(); ++i) TypeThroughWindow(dlg, kInputEdits[i], row.typed[i]);
      test::ClickControl(dlg, ctl::kBtnSet);
    }
    ASSERT_FALSE(ZoneState().bQueryAllZones);
    // After the answers, that of a zone's state ("使能") as the sign that they are in.
    test::ClickControl(dlg, ctl::kBtnEnable);
    const QImage before = dlg.Canvas().Picture().copy();
    const std::size_t done = count("设置成功") + (row.typed.empty() ? 1 : 2), found = count("查询成功");
    sensor.PauseReading(sensor::Channel::Debug, false);
    ASSERT_TRUE(test::ProcessUntil([&] { return count("设置成功") == done; }));
    test::ProcessPending();
    EXPECT_EQ(count("查询成功"), found);
    EXPECT_EQ(dlg.Selected(ctl::kComboShape), row.shape);
    EXPECT_TRUE(dlg.Canvas().Picture() == before);
    EXPECT_EQ(dlg.Text(ctl::kReadP1X), "");
    EXPECT_TRUE(ui.Asked().empty());
  }
  dlg.close();
  main.Shutdown();
}

// What the command-reply thread logs after a reply whose box the editor shows, both
// decoded before the window took either, is in the pane while the box is open: it does
// not wait for the box behind the reply.
TEST_F(ZoneEditorWindow, ALineLoggedAfterAReplyWithABoxShowsWhileTheBoxIsOpen) {
  SetAppUi(nullptr);  // a real message box, with its own event loop
  CDealSecDlg dlg;
  // A query for zone 1 is on its way.
  ZoneState().bQueryAllZones = false;
  ZoneState().byQueriedZone = 0;
  dlg.Open();
  test::ProcessPending();
  const auto pane = [&dlg] { return dlg.LogPane(ctl::kLogPane)->toPlainText().toStdString(); };
  ReplyQueue replies(std::make_shared<ManualResetEvent>());
  ReplyContext context(UiLog(), UiControls());
  std::atomic<int> run{0};
  CommandReplyThread decoder(replies, context, run, CommandReplyThread::Options{0ms, {}});
  decoder.Start();
  // The answer to a query for a zone that is not set ("此区域未设置" in a box), then the
  // answer to a zone set ("设置成功"): the second's line waits for the window once both
  // are decoded.
  for (const std::vector<uint8_t>& reply : {test::MakeFrame(0xF4, 0x01, ""), test::MakeFrame(0xF3, 0x01, "00")})
    replies.Push(reply.data(), reply.size());
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (UiLog().Pending() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_GT(UiLog().Pending(), 0u);
  std::string during;
  bool answered = false;
  QTimer operatorHand;
  QObject::connect(&operatorHand, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || answered) return;
    answered = true;
    test::ProcessPending();
    during = pane();
    box->accept();
  });
  operatorHand.start(5);
  ASSERT_TRUE(test::ProcessUntil([&] { return answered && !QApplication::activeModalWidget(); }));
  EXPECT_NE(during.find("设置成功"), std::string::npos) << during;
  decoder.Stop();
  dlg.close();
}

}  // namespace
}  // namespace vesko
