// The main window: start-up, clearing the log, and the one way out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <thread>
#include <functional>

#include <QGroupBox>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <map>

#include "console/ConnectionPanel.h"
#include "link/LinkState.h"
#include "console/VeskoDlg.h"
#include "platform/ui/ChartWidget.h"
#include "platform/ui/DirectPaint.h"
#include "platform/ui/ControlAccess.h"
#include "platform/ui/LogView.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/UiServices.h"
#include "protocol/FrameCodec.h"
#include "protocol/Shared.h"
#include "tests/sensor/TestSensor.h"
#include "tests/ui/ClickControl.h"
#include "tests/ui/FastWindow.h"
#include "tests/ui/UiTestUtil.h"
#include "tests/ui/WaysOut.h"

namespace vesko {
namespace {

CVeskoDlg::Options Fast() {
  CVeskoDlg::Options options;
  options.replyPause = std::chrono::milliseconds(0);
  options.discovery = &test::LoopbackDiscovery();
  return options;
}

TEST(VeskoDlg, StartsWithTheBannerTheSinksAndTheCommandThread) {
  CVeskoDlg dlg(Fast());
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.LogText(), kLogBanner);
  EXPECT_EQ(&AppLog(), &UiLog());
  EXPECT_EQ(&AppControls(), &UiControls());
  EXPECT_EQ(g_bCmdThreadRun.load(), 1);
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("北京澜拓维科技有限公司"));

  // "ALARMING" is registered and handled without any visible effect.
  ASSERT_NE(g_uMsgAlarming.load(), 0u);
  PostMessage(kMainDlg, g_uMsgAlarming.load(), 1, 2);
  test::ProcessPending();
  EXPECT_EQ(dlg.LogText(), kLogBanner);

  // A worker's control write through the installed sink reaches the dialog.
  std::thread([] { AppControls().SetText(kMainDlg, 1041, "清列表框!"); }).join();
  test::ProcessPending();
  EXPECT_EQ(ui::Text(kMainDlg, 1041), "清列表框!");
  dlg.Shutdown();
}

// While a sensor streams moving scans, the chart and the two scan counters are drawn
// straight into the shown window (nothing in the window lies over them that would make
// them go Qt's slower way), and the window then shows what their paint gives.
TEST(VeskoDlg, StreamedScansAreDrawnStraightIntoTheWindow) {
  sensor::TestSensor sensor;
  ASSERT_TRUE(sensor.StartTcp());
  CVeskoDlg dlg(Fast());
  ASSERT_TRUE(dlg.Create());
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  ChartWidget& chart = dlg.Chart();
  QWidget* const counters[] = {dlg.Control(1158), dlg.Control(1159)};
  // They are stacked above their siblings to be drawn straight in: that must hide none
  // of them. Only a group box may lie under one, around it, where it shows no more than
  // its empty inside.
  for (QWidget* w : {static_cast<QWidget*>(&chart), counters[0], counters[1]})
    for (QObject* o : w->parentWidget()->children()) {
      auto* sibling = qobject_cast<QWidget*>(o);
      if (!sibling || sibling == w || sibling->isWindow() || !sibling->isVisible()) continue;
      const bool around = qobject_cast<QGroupBox*>(sibling) && sibling->geometry().contains(w->geometry());
      EXPECT_TRUE(!sibling->geometry().intersects(w->geometry()) || around)
          << sibling->metaObject()->className() << " over " << w->metaObject()->className();
    }
  std::map<QWidget*, int> direct;
  SetDirectPaintObserver([&](QWidget* w, const QRegion& r) {
    if (!r.isEmpty()) ++direct[w];
  });
  g_nDebugPort.store(sensor.DebugPort());
  dlg.SetText(1415, "127.0.0.1");
  dlg.SetText(1417, std::to_string(sensor.DataPort()));
  // "连接" clicked as the operator does, through the window system.
  QWidget* connect = dlg.Control(kNetConnectButton);
  ASSERT_TRUE(connect && connect->isEnabled());
  test::ClickControl(dlg, kNetConnectButton);
  ASSERT_TRUE(sensor.WaitForConnections(true, true, std::chrono::seconds(3)));
  sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, 50, 541, sensor::ScanMotion{true, 2});
  EXPECT_TRUE(test::ProcessUntil(
      [&] { return direct[&chart] >= 10 && direct[counters[0]] >= 3 && direct[counters[1]] >= 3; }))
      << "chart " << direct[&chart] << ", counters " << direct[counters[0]] << " and " << direct[counters[1]];
  sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, 0);
  QWidget* disconnect = dlg.Control(kNetDisconnectButton);
  ASSERT_TRUE(disconnect && disconnect->isVisible() && disconnect->isEnabled());
  test::ClickControl(dlg, kNetDisconnectButton);
  ASSERT_TRUE(test::ProcessUntil([] { return g_nLinkState.load() == kLinkDown; })) << "the link is not down";
  SetDirectPaintObserver(nullptr);
  // Once the last scans on their way are in, the window shows what a paint gives (nothing
  // but the direct paints draws the chart and the counters while nothing else changes).
  const auto shownAsPainted = [&] {
    const QImage shown = dlg.screen()->grabWindow(dlg.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    bool same = shown.copy(QRect(chart.mapTo(&dlg, QPoint(0, 0)), chart.size())) == chart.RenderImage(chart.size());
    for (QWidget* counter : counters)
      same = same && shown.copy(QRect(counter->mapTo(&dlg, QPoint(0, 0)), counter->size())) ==
                         counter->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return same;
  };
  EXPECT_TRUE(test::ProcessUntil(shownAsPainted));
  dlg.Shutdown();
  g_nDebugPort.store(4002);
}

TEST(VeskoDlg, ClickingThePaneEmptiesItAndClearListWritesTheBannerAgain) {
  CVeskoDlg dlg(Fast());
  dlg.Create();
  AppendLog("\n开始读取软件版本号\n");
  EXPECT_TRUE(dlg.Send(Event::Click, kMainLogPane));
  EXPECT_EQ(dlg.LogText(), "");
  AppendLog("x\n");
  EXPECT_TRUE(dlg.Send(Event::DblClick, kMainLogPane));
  EXPECT_EQ(dlg.LogText(), "");
  AppendLog("y\n");
  EXPECT_TRUE(dlg.Send(Event::Clicked, 1041));
  EXPECT_EQ(dlg.LogText(), kLogBanner);
  dlg.Shutdown();
}

TEST(VeskoDlg, ExitCloseEnterAndEscapeAllTakeTheOrderlyWayOut) {
  for (const test::WayOut& c : test::WaysOut()) {
    CVeskoDlg dlg(Fast());
    dlg.Create();
    dlg.show();
    c.leave(dlg);
    EXPECT_TRUE(dlg.IsShutDown()) << c.name;
    EXPECT_FALSE(dlg.IsOpen()) << c.name;
    EXPECT_FALSE(dlg.isVisible()) << c.name;
    EXPECT_EQ(g_bCmdThreadRun.load(), 0) << c.name;
    // The thread was woken and joined before the sinks went: its last line is in.
    EXPECT_EQ(dlg.LogText(), std::string(kLogBanner) + "\n命令处理线程退出成功\n") << c.name;
    EXPECT_NE(&AppLog(), &UiLog()) << c.name;
    EXPECT_NE(&AppControls(), &UiControls()) << c.name;
    // Writes after the end are dropped, not applied to a closed window.
    std::thread([] { AppControls().SetText(kMainDlg, 1041, "late"); }).join();
    test::ProcessPending();
    EXPECT_EQ(ui::Text(kMainDlg, 1041), "") << c.name;
  }
}

// "退出" taken from within a modal window over the main one (as a test stand's line is
// carried out while a child dialog or a message box shows): that window closes with
// the main one, so its loop, and the launcher's click under it, return.
TEST(VeskoDlg, TheWayOutFromWithinAModalWindowClosesIt) {
  struct Case {
    const char* what;
    int launcher;  // the main window's button that opens it
    int dialog;    // the dialog it opens; 0 for a message box
  } cases[] = {
      {"zone editor", 1419, kZoneDlg},
      {"calibration", 1272, kCalibDlg},
      {"factory test", 1305, kFactoryDlg},
      {"message box", 1272, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CVeskoDlg dlg(Fast());
    ASSERT_TRUE(dlg.Create());
    // Without a device the launcher only says so, in a message box.
    if (c.dialog == 0) g_bCmdThreadRun.store(0);
    bool shown = false, openAfterExit = true;
    QTimer::singleShot(0, [&] {
      QWidget* top = QApplication::activeModalWidget();
      shown = top && top != &dlg && (c.dialog == 0 || top == Dialog::Find(c.dialog));
      EXPECT_TRUE(dlg.Send(Event::Clicked, 1004));  // "退出"
      openAfterExit = QApplication::activeModalWidget() == top && top != nullptr;
      if (openAfterExit) {  // left open: close it from here, so the test can end
        if (auto* child = qobject_cast<Dialog*>(top)) child->EndDialog(kIdCancel);
        else if (auto* box = qobject_cast<QDialog*>(top)) box->reject();
      }
    });
    EXPECT_TRUE(dlg.Send(Event::Clicked, c.launcher));  // returns once that window has closed
    EXPECT_TRUE(shown);
    EXPECT_FALSE(openAfterExit);
    EXPECT_TRUE(dlg.IsShutDown());
    EXPECT_FALSE(dlg.IsOpen());
    QtUi().Resume();
  }
}

TEST(VeskoDlg, AboutBoxClosesWithItsButton) {
  CVeskoDlg dlg(Fast());
  dlg.Create();
  QTimer::singleShot(0, [] {
    Dialog* about = Dialog::Find(kAboutDlg);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), QString::fromUtf8("关于 Vesko"));
    EXPECT_EQ(about->Text(kIdOk), "确定");
    about->ControlAs<QPushButton>(kIdOk)->click();
  });
  dlg.ShowAbout();
  EXPECT_EQ(Dialog::Find(kAboutDlg), nullptr);
  dlg.Shutdown();
}

}  // namespace
}  // namespace vesko

namespace vesko {
namespace {

TEST(VeskoDlg, AStuckDecoderDoesNotHoldTheWayOut) {
  std::atomic<bool> release{false}, decoding{false};
  CVeskoDlg::Options options = Fast();
  options.stopTimeout = std::chrono::milliseconds(50);
  options.decode = [&](const Reply&, ReplyContext&) {
    decoding = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  {
    CVeskoDlg dlg(options);
    dlg.Create();
    const uint8_t reply[] = {0xAA, 0x88, 0x88, 0xAA, 0xB2, 0x01, 0, 0, 0, 15, 0xB3, 0x88, 0xAA, 0xAA, 0x88};
    g_ReplyQueue.Push(reply, sizeof reply);
    ASSERT_TRUE(test::ProcessUntil([&] { return decoding.load(); }));
    // The decoder runs until released after the dialog is gone: a shutdown that waited
    // for it, not for its stop bound, would never return.
    dlg.Shutdown();
    EXPECT_FALSE(dlg.IsOpen());
    EXPECT_NE(&AppLog(), &UiLog());
    EXPECT_EQ(CVeskoDlg::AbandonedThreadsRunning(), 1);
  }
  // The dialog is gone; the thread finishes its reply and ends on its own.
  release = true;
  EXPECT_TRUE(test::ProcessUntil([] { return CVeskoDlg::AbandonedThreadsRunning() == 0; }));
  // Its last line, queued as it ended, is drained now: left queued, it would land in the
  // next window that a test opens.
  UiLog().Flush();
}

}  // namespace
}  // namespace vesko

namespace vesko {
namespace {

TEST(VeskoDlg, RepliesFromAReceiverLandInThePaneOfTheOpenDialog) {
  CVeskoDlg dlg(Fast());
  dlg.Create();
  DialogTemplate paramTemplate;
  paramTemplate.id = kParamDlg;
  paramTemplate.width = 100;
  paramTemplate.height = 100;
  paramTemplate.controls = {{kParamLogPane, ControlKind::RichEdit, "", {}, {0, 0, 100, 100}}};
  Dialog param(paramTemplate);
  param.Create();

  auto receive = [] {
    uint8_t frame[32];
    uint32_t len = 0;
    BuildFrame(0xB2, 99, nullptr, 0, frame, &len);  // a sub-command the family does not know
    std::thread([&] { g_ReplyQueue.Push(frame, len); }).join();
  };
  g_bParamDlgOpen = 1;
  receive();
  EXPECT_TRUE(test::ProcessUntil([&] { return param.LogPane(kParamLogPane)->toPlainText() != ""; }));
  EXPECT_EQ(param.Text(kParamLogPane), kWrongSubCmd);
  g_bParamDlgOpen = 0;
  receive();
  EXPECT_TRUE(test::ProcessUntil([&] { return dlg.LogText() != kLogBanner; }));
  EXPECT_EQ(dlg.LogText(), std::string(kLogBanner) + kWrongSubCmd);
  dlg.Shutdown();
}

}  // namespace
}  // namespace vesko
