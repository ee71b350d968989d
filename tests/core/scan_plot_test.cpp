/*
 * Tests the chart views (polar, XY, 3D), the show-Y marks and chart clearing, then how ScanPlotter
 * draws a scan under each view and checkbox, and the ScanMailbox that passes records from a
 * producer to a consumer. The plotter takes the radio and checkbox ticks from FakeControls, so
 * each test changes ticks between OnScanData calls to steer it. ScanMailbox keeps only the newest
 * record: Put reports whether a notification must be sent, and Take empties the box so that the
 * next Put notifies again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "FakeControls.h"
#include "RecordingSinks.h"
#include "console/ChartViews.h"
#include "console/ScanPlot.h"
#include "SeriesValues.h"
#include "platform/ChartModel.h"

namespace vesko {
namespace {

using test::FakeControls;

using test::Xs;
using test::Ys;

// Polar fixes the horizontal range at -45 to 225. XY makes the axis automatic, so the shown
// maximum follows the data: a single point at x 500 shows up to 501.
TEST(ChartViews, PolarXyAnd3d) {
  ChartModel chart;
  ApplyPolarView(chart);  // as at start-up
  EXPECT_FALSE(chart.View3D());
  EXPECT_FALSE(chart.Axis(ChartAxisId::Horizontal).Automatic());
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Horizontal).minimum, -45);
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Horizontal).maximum, 225);

  chart.Series0().AddXY(500, 1, kChartRed);
  ApplyXyView(chart);
  EXPECT_TRUE(chart.Axis(ChartAxisId::Horizontal).Automatic());
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Horizontal).maximum, 501);
  EXPECT_EQ(chart.Series0().Count(), 1u) << "views do not empty the series";

  // The 3D view turns on a visible, automatic depth axis with flat labels on it, and the
  // horizontal minimum reads -45 again.
  Apply3dView(chart);
  EXPECT_TRUE(chart.View3D());
  const ChartAxis& depth = chart.Axis(ChartAxisId::Depth);
  EXPECT_TRUE(depth.Visible());
  EXPECT_TRUE(depth.LabelsOnAxis());
  EXPECT_EQ(depth.LabelsAngle(), 0);
  EXPECT_TRUE(depth.Automatic());
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Horizontal).minimum, -45);

  ApplyPolarView(chart);
  EXPECT_FALSE(chart.View3D());
}

TEST(ChartViews, ShowYAndClear) {
  ChartModel chart;
  FakeControls options;
  options.Tick(kCheckShowY, true);
  ApplyShowY(chart, options);
  EXPECT_TRUE(chart.Series0().MarksVisible());
  options.Tick(kCheckShowY, false);
  ApplyShowY(chart, options);
  EXPECT_FALSE(chart.Series0().MarksVisible());

  chart.Series0().AddXY(1, 1, kChartRed);
  test::RecordingControls controls;
  std::vector<std::string> order;
  StatusExtremesReset reset;
  // Each callback records how many control writes had happened when it ran. "pld after 4" and "apd
  // after 6" show that the resets are interleaved with the emptying of the edits, not run after
  // all of it.
  reset.resetPld = [&] { order.push_back("pld after " + std::to_string(controls.Writes().size())); };
  reset.resetApd = [&] { order.push_back("apd after " + std::to_string(controls.Writes().size())); };
  ClearChart(chart, controls, reset);
  EXPECT_EQ(chart.Series0().Count(), 0u);
  std::vector<test::ControlWrite> emptied;
  // The eight edits on the main dialog that ClearChart empties, in the order they are expected.
  for (int id : {1208, 1209, 1210, 1288, 1354, 1355, 1356, 1357})
    emptied.push_back({test::ControlWrite::Text, kMainDlg, id, "", 0});
  EXPECT_EQ(controls.Writes(), emptied);
  EXPECT_EQ(order, (std::vector<std::string>{"pld after 4", "apd after 6"}));
}

// A three-point scan: angles 0, 90, 180; distances 100, 200, 300.
std::unique_ptr<ScanRecord> SmallScan() {
  // The angle/distance pairs differ from the x/y pairs, so a test can tell which pair the plotter
  // drew: polar draws angle against distance, XY draws x against y.
  auto r = std::make_unique<ScanRecord>();
  r->count = 3;
  for (int i = 0; i < 3; ++i) {
    r->angle[i] = 90.0 * i;
    r->distance[i] = 100 * (i + 1);
    r->x[i] = 10.0 + i;
    r->y[i] = -5.0 - i;
  }
  return r;
}

struct PlotFixture : ::testing::Test {
  ChartModel chart;
  FakeControls options;
  // The plotter is built from chart and options, which are declared above it and so are
  // constructed first.
  std::unique_ptr<ScanPlotter> plotter = std::make_unique<ScanPlotter>(chart, options);
  std::unique_ptr<ScanRecord> scan = SmallScan();
  const ChartSeries& series = chart.Series0();

  // Ticks exactly one of the four view radios, as a radio group would.
  void View(int radio) {
    for (int id : {kRadioXy, kRadioPolar, kRadio3d, kRadioContour}) options.Tick(id, id == radio);
  }
};

TEST_F(PlotFixture, EachScanReplacesTheLastWhenClearEachIsTicked) {
  View(kRadioPolar);
  options.Tick(kCheckClearEach, true);
  plotter->OnScanData(*scan);
  plotter->OnScanData(*scan);
  // With clear-each ticked, the second scan replaces the first, so only three points remain.
  EXPECT_EQ(Xs(series), (std::vector<double>{0, 90, 180}));
  EXPECT_EQ(Ys(series), (std::vector<double>{100, 200, 300}));
  EXPECT_EQ(plotter->DisplayMode(), kModeAngle);
  for (std::size_t i = 0; i < series.Count(); ++i) EXPECT_EQ(series.Point(i).color, kChartRed);
}

TEST_F(PlotFixture, PointsAccumulateWithoutClearEach) {
  View(kRadioXy);
  plotter->OnScanData(*scan);
  plotter->OnScanData(*scan);
  EXPECT_EQ(Xs(series), (std::vector<double>{10, 11, 12, 10, 11, 12}));
  EXPECT_EQ(Ys(series), (std::vector<double>{-5, -6, -7, -5, -6, -7}));
  EXPECT_EQ(plotter->DisplayMode(), kModeXy);
}

// Switching views while scans arrive: the series never mixes the two modes, and the
// first scan of the new mode is drawn whole (not cleared point after point).
TEST_F(PlotFixture, ModeChangeEmptiesTheSeriesOnce) {
  // Whether or not clear-each is ticked, changing mode empties the series, so only the newest
  // scan's three points show.
  for (bool clearEach : {false, true}) {
    SCOPED_TRACE(clearEach);
    chart.Series0().Clear();
    options.Tick(kCheckClearEach, clearEach);
    View(kRadioXy);
    plotter->OnScanData(*scan);
    View(kRadioPolar);
    plotter->OnScanData(*scan);
    EXPECT_EQ(Xs(series), (std::vector<double>{0, 90, 180}));
    View(kRadioContour);
    plotter->OnScanData(*scan);
    EXPECT_EQ(Xs(series), (std::vector<double>{10, 11, 12}));
    // The contour view draws the x/y pairs but keeps a horizontal range of its own, 20 to 420 for
    // this scan.
    EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Horizontal).minimum, 20);
    EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Horizontal).maximum, 420);
  }
}

TEST_F(PlotFixture, ThreeDAddsNothingAndFastLeavesTheChartAlone) {
  View(kRadioXy);
  plotter->OnScanData(*scan);
  // Revision changes whenever the chart does. Comparing against it shows that the 3D view and "极速"
  // leave the chart untouched.
  const uint64_t before = chart.Revision();

  for (bool clearEach : {false, true}) {
    options.Tick(kCheckClearEach, clearEach);
    View(kRadio3d);
    plotter->OnScanData(*scan);
    EXPECT_EQ(Xs(series), (std::vector<double>{10, 11, 12}));
  }
  EXPECT_EQ(chart.Revision(), before);

  View(kRadioPolar);
  options.Tick(kCheckFast, true);
  plotter->OnScanData(*scan);
  EXPECT_EQ(Xs(series), (std::vector<double>{10, 11, 12})) << "chart kept";
  EXPECT_EQ(plotter->DisplayMode(), kModeAngle) << "the mode still follows the view";
  EXPECT_EQ(chart.Revision(), before);

  // The series still holds x/y points: the 3D view drops them once "极速" is off.
  options.Tick(kCheckFast, false);
  View(kRadio3d);
  plotter->OnScanData(*scan);
  EXPECT_EQ(series.Count(), 0u);
}

TEST_F(PlotFixture, MarksFollowShowYOnEveryPlot) {
  View(kRadioPolar);
  options.Tick(kCheckClearEach, true);
  options.Tick(kCheckShowY, true);
  plotter->OnScanData(*scan);
  EXPECT_TRUE(series.MarksVisible());
  options.Tick(kCheckShowY, false);
  options.Tick(kCheckClearEach, false);
  plotter->OnScanData(*scan);
  EXPECT_FALSE(series.MarksVisible());
}

TEST_F(PlotFixture, CountsOutsideTheRecordAreClamped) {
  View(kRadioPolar);
  options.Tick(kCheckClearEach, true);
  // An empty scan with clear-each ticked still clears the series. A negative count then adds
  // nothing.
  scan->count = 0;
  chart.Series0().AddXY(1, 1, kChartRed);
  plotter->OnScanData(*scan);
  EXPECT_EQ(series.Count(), 0u) << "an empty scan replaces the last one";

  scan->count = -7;
  options.Tick(kCheckClearEach, false);
  plotter->OnScanData(*scan);
  EXPECT_EQ(series.Count(), 0u);

  auto full = std::make_unique<ScanRecord>();
  for (int i = 0; i < kScanMaxPoints; ++i) {
    full->angle[i] = i;
    full->distance[i] = i;
    full->x[i] = full->y[i] = 0;
  }
  // A count 100 past the arrays is cut to kScanMaxPoints, the number of entries filled above.
  full->count = kScanMaxPoints + 100;
  options.Tick(kCheckClearEach, true);
  plotter->OnScanData(*full);
  EXPECT_EQ(series.Count(), std::size_t(kScanMaxPoints));
}

TEST(ScanMailbox, NewestRecordWinsAndOneNotificationIsPending) {
  ScanMailbox box;
  auto a = SmallScan(), b = SmallScan(), out = std::make_unique<ScanRecord>();
  // b differs from a in count and first distance, so Take shows which record it returned.
  b->count = 2;
  b->distance[0] = 777;
  EXPECT_FALSE(box.Take(*out));
  EXPECT_TRUE(box.Put(*a)) << "first record: notify";
  // A Put before any Take overwrites the waiting record and counts one replacement.
  EXPECT_FALSE(box.Put(*b)) << "a notification is already on its way";
  EXPECT_EQ(box.Replaced(), 1u);
  ASSERT_TRUE(box.Take(*out));
  EXPECT_EQ(out->count, 2);
  EXPECT_EQ(out->distance[0], 777);
  EXPECT_FALSE(box.Take(*out));
  EXPECT_TRUE(box.Put(*a)) << "taken: the next record notifies again";
}

// A producer far faster than its consumer: every record taken is the newest one put at
// that moment, none is torn, and no more notifications are pending than one.
TEST(ScanMailbox, FastProducerSlowConsumer) {
  ScanMailbox box;
  constexpr int kRecords = 2000;
  // Mirrors the notifications a real consumer would receive. The producer checks that no more than
  // one is ever outstanding.
  std::atomic<int> pending{0};
  std::atomic<bool> done{false};
  std::thread producer([&] {
    auto r = std::make_unique<ScanRecord>();
    for (int i = 1; i <= kRecords; ++i) {
      // The count varies and every distance carries the sequence number, so a torn copy would show
      // mixed values or a count that does not match its number.
      r->count = 1 + i % 64;
      for (int k = 0; k < r->count; ++k) r->distance[k] = i;
      if (box.Put(*r)) pending.fetch_add(1);
      EXPECT_LE(pending.load(), 1);
    }
    done = true;
  });
  auto out = std::make_unique<ScanRecord>();
  int last = 0, taken = 0;
  // The loop runs until the producer is done and its last notification is used, so the final
  // record is always taken.
  while (!done || pending.load() > 0) {
    if (pending.load() == 0) {
      std::this_thread::yield();
      continue;
    }
    pending.fetch_sub(1);
    if (!box.Take(*out)) continue;
    ++taken;
    const int seq = out->distance[0];
    EXPECT_EQ(out->count, 1 + seq % 64);
    for (int k = 0; k < out->count; ++k) ASSERT_EQ(out->distance[k], seq);
    EXPECT_GT(seq, last) << "never an older record after a newer one";
    last = seq;
  }
  producer.join();
  EXPECT_EQ(last, kRecords) << "the last record always arrives";
  // Every record was either taken or replaced by a newer one, so the two counts add up to all
  // 2000.
  EXPECT_EQ(uint64_t(taken) + box.Replaced(), uint64_t(kRecords));
}

}  // namespace
}  // namespace vesko
