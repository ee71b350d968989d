// The chart as the operator uses it while scans arrive from the test sensor: the view
// radios, the legend's check box, "清空", "单次清空" and "扫描数据" clicked through the
// window system on the real main window, between scans and while they stream. After
// each action, and after each scan that follows it, the window shows what a whole redraw
// of the chart gives. The ctest list runs it again at screen scales of 125 % and 150 %.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <chrono>
#include <functional>
#include <string>

#include "console/ChartViews.h"
#include "console/ConnectionPanel.h"
#include "console/VeskoDlg.h"
#include "link/LinkState.h"
#include "platform/ui/ChartWidget.h"
#include "protocol/Shared.h"
#include "tests/sensor/ScanFrames.h"
#include "tests/sensor/TestSensor.h"
#include "tests/ui/ClickControl.h"
#include "tests/ui/FastWindow.h"
#include "tests/ui/UiTestUtil.h"

namespace vesko {
namespace {

constexpr int kBtnClearChart = 1003;  // "清空"

TEST(ChartOperator, EveryDisplayOptionLeavesTheChartAsAWholeRedraw) {
  sensor::TestSensor sensor;
  ASSERT_TRUE(sensor.StartTcp());
  CVeskoDlg dlg(test::FastWindow());
  ASSERT_TRUE(dlg.Create());
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  ChartWidget& chart = dlg.Chart();
  const qreal ratio = dlg.devicePixelRatioF();
  SCOPED_TRACE(testing::Message() << "screen scale " << ratio);

  // The screen pixels that the chart reaches into, and whether they hold what the chart
  // painted whole gives.
  const QRect onScreen = QRectF(QPointF(chart.mapTo(&dlg, QPoint(0, 0))) * ratio, QSizeF(chart.size()) * ratio).toAlignedRect();
  // Offscreen, the window's stored image (a grab there is cut to the window's size in
  // pixels); on an X server, what the server shows.
  const bool offscreen = QGuiApplication::platformName() == "offscreen";
  auto shown = [&] {
    const QImage all = offscreen ? *static_cast<QImage*>(dlg.backingStore()->paintDevice())
                                 : dlg.screen()->grabWindow(dlg.winId()).toImage();
    EXPECT_TRUE(all.rect().contains(onScreen)) << "the chart lies beyond the screen";
    return all.convertToFormat(QImage::Format_RGB32).copy(onScreen);
  };
  auto expectWhole = [&](const std::string& when) {
    const QImage before = shown();
    if (ratio == 1) {
      EXPECT_EQ(before, chart.RenderImage(chart.size())) << when;
    }
    chart.update();
    test::ProcessPending();
    EXPECT_EQ(before, shown()) << when << ": a whole repaint changes what was shown";
  };
  auto clickLegend = [&] {
    const bool shownBefore = chart.Model().Series0().Shown();
    test::ClickAt(&dlg, &chart, chart.LegendCheckBox().center());
    EXPECT_NE(chart.Model().Series0().Shown(), shownBefore) << "the legend's check box took no click";
  };
  auto click = [&](int id) { return [&dlg, id] { test::ClickControl(dlg, id); }; };

  g_nDebugPort.store(sensor.DebugPort());
  dlg.SetText(kDeviceIpControl, "127.0.0.1");
  dlg.SetText(kDataPortEdit, std::to_string(sensor.DataPort()));
  test::ClickControl(dlg, kNetConnectButton);
  ASSERT_TRUE(sensor.WaitForConnections(true, true, std::chrono::seconds(3)));
  ASSERT_TRUE(test::ProcessUntil([] { return g_nLinkState.load() == kLinkUp; }));
  // One moving scan at a time, each waited for until it is drawn.
  sensor::MovingRoom room(2);
  double seconds = 0;
  auto scan = [&] {
    const uint64_t drawn = dlg.ScansDrawn();
    sensor.Send(sensor::Channel::Data, sensor::OwnScanFrame(-4500, 0, room.Scan(541, -45, 0.5, seconds)));
    seconds += 0.3;
    ASSERT_TRUE(test::ProcessUntil([&] { return dlg.ScansDrawn() > drawn; }));
    test::ProcessPending();
  };

  const struct Step {
    const char* what;
    std::function<void()> act;
  } steps[] = {
      {"legend unticked before any scan", clickLegend},
      {"legend ticked", clickLegend},
      {"first scans", [] {}},
      {"legend unticked", clickLegend},
      {"legend ticked again", clickLegend},
      {"xy坐标", click(kRadioXy)},
      {"极坐标", click(kRadioPolar)},
      {"单次清空 unticked", click(kCheckClearEach)},
      {"清空 while scans heap up", click(kBtnClearChart)},
      {"单次清空 ticked", click(kCheckClearEach)},
      {"扫描数据 ticked", click(kCheckScanDump)},
      {"扫描数据 unticked", click(kCheckScanDump)},
      {"xy坐标 again", click(kRadioXy)},
      {"legend unticked in x/y", clickLegend},
      {"legend ticked in x/y", clickLegend},
      {"清空", click(kBtnClearChart)},
  };
  for (const Step& step : steps) {
    step.act();
    test::ProcessPending();
    expectWhole(std::string(step.what) + ", before the next scan");
    for (int i = 0; i < 2; ++i) {
      scan();
      expectWhole(std::string(step.what) + ", scan " + std::to_string(i + 1));
    }
  }
  // The same while the sensor streams at 50 Hz: each action taken amid the scans, two
  // scans drawn after it, then the stream stopped and one scan more sent, which is the
  // last to be drawn.
  auto stream = [&](double perSecond) {
    sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, perSecond, 541, sensor::ScanMotion{true, 2});
  };
  for (const Step& step : steps) {
    stream(50);
    step.act();
    const uint64_t drawn = dlg.ScansDrawn();
    ASSERT_TRUE(test::ProcessUntil([&] { return dlg.ScansDrawn() >= drawn + 2; })) << step.what;
    stream(0);
    scan();
    expectWhole(std::string(step.what) + ", while scans stream");
  }
  test::ClickControl(dlg, kNetDisconnectButton);
  ASSERT_TRUE(test::ProcessUntil([] { return g_nLinkState.load() == kLinkDown; }));
  dlg.Shutdown();
  g_nDebugPort.store(4002);
}

}  // namespace
}  // namespace vesko
