#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "SeriesValues.h"
#include "platform/ChartModel.h"

namespace vesko {
namespace {

using test::Xs;
using test::Ys;

TEST(ChartModel, ColourIsBlueGreenRed) {
  EXPECT_EQ(ToRgb(255).r, 255);
  EXPECT_EQ(ToRgb(255).g, 0);
  EXPECT_EQ(ToRgb(255).b, 0);
  EXPECT_EQ(ToRgb(0xFF0000).b, 255);
  ChartModel chart;
  EXPECT_EQ(chart.Series0().Color(), kChartRed);
  chart.Series0().AddXY(1, 2, 0x00FF00);
  EXPECT_EQ(chart.Series0().Point(0).color, 0x00FF00u);
}

TEST(ChartModel, AddArrayReplacesAndAddXYAppends) {
  ChartModel chart;
  ChartSeries& s = chart.Series0();
  s.AddXY(5, 50, kChartRed);
  const double y[] = {10, 20, 30}, x[] = {1, 2, 3};
  s.AddArray(3, y, x);
  EXPECT_EQ(Xs(s), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Ys(s), (std::vector<double>{10, 20, 30}));
  s.AddArray(2, y, x);  // the next scan replaces the last one
  EXPECT_EQ(Xs(s), (std::vector<double>{1, 2}));
  s.AddXY(9, 90, kChartRed);
  EXPECT_EQ(Xs(s), (std::vector<double>{1, 2, 9}));
  s.AddArray(0, nullptr, nullptr);
  EXPECT_EQ(s.Count(), 0u);
}

// Points added one by one for hours must not grow without bound: the oldest give way.
TEST(ChartModel, SeriesKeepsAtMostItsCapacity) {
  ChartModel chart;
  ChartSeries& s = chart.Series0();
  EXPECT_EQ(s.Capacity(), ChartSeries::kDefaultCapacity);
  s.SetCapacity(3);
  for (int i = 0; i < 5; ++i) {
    const int index = s.AddXY(i, i, kChartRed);  // the new point's index among those kept
    ASSERT_EQ(index, std::min(i, 2));
    EXPECT_EQ(s.Point(std::size_t(index)).x, i);
  }
  EXPECT_EQ(Xs(s), (std::vector<double>{2, 3, 4}));
  const double v[] = {0, 1, 2, 3, 4, 5};
  s.AddArray(6, v, v);
  EXPECT_EQ(Xs(s), (std::vector<double>{3, 4, 5}));

  // Long runs past the capacity, for a small and a large capacity: always the newest,
  // in order, however the storage makes room.
  for (std::size_t capacity : {std::size_t(7), std::size_t(10000)}) {
    s.Clear();
    s.SetCapacity(capacity);
    const int added = int(capacity) * 3 + 5;
    for (int i = 0; i < added; ++i) s.AddXY(i, -i, kChartRed);
    ASSERT_EQ(s.Count(), capacity);
    for (std::size_t i = 0; i < capacity; ++i) {
      const double want = double(added - int(capacity) + int(i));
      ASSERT_EQ(s.Point(i).x, want) << capacity << " at " << i;
      ASSERT_EQ(s.Point(i).y, -want);
    }
    s.SetCapacity(2);  // a smaller capacity keeps the two newest
    EXPECT_EQ(Xs(s), (std::vector<double>{double(added - 2), double(added - 1)}));
  }
}

TEST(ChartModel, RangesFixedOrFollowingTheData) {
  ChartModel chart;
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Horizontal).minimum, 0);  // empty: 0 .. 1
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Horizontal).maximum, 1);
  ChartSeries& s = chart.Series0();
  s.AddXY(-3, 7, kChartRed);
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Vertical).minimum, 6);  // one value: +-1
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Vertical).maximum, 8);
  s.AddXY(12, 40, kChartRed);
  s.AddXY(NAN, INFINITY, kChartRed);  // takes no part in the extent
  s.AddXY(NAN, -500, kChartRed);      // nor do points with one place only
  s.AddXY(1000, -INFINITY, kChartRed);
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Horizontal).minimum, -3);
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Horizontal).maximum, 12);
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Vertical).minimum, 7);
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Vertical).maximum, 40);
  chart.Axis(ChartAxisId::Horizontal).SetMinMax(-45, 225);
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Horizontal).minimum, -45);
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Horizontal).maximum, 225);

  const ChartMapping m = chart.Mapping(100, 10, 270, 30);
  EXPECT_DOUBLE_EQ(m.PixelX(-45), 100);
  EXPECT_DOUBLE_EQ(m.PixelX(225), 370);
  EXPECT_DOUBLE_EQ(m.PixelY(7), 40);   // bottom
  EXPECT_DOUBLE_EQ(m.PixelY(40), 10);  // top

  // A range wider than the largest double: its ends still at the plot's edges, the
  // middle in the middle.
  chart.Axis(ChartAxisId::Horizontal).SetMinMax(-1e308, 1e308);
  chart.Axis(ChartAxisId::Vertical).SetMinMax(1.5e308, -1.5e308);  // upside down
  const ChartMapping wide = chart.Mapping(100, 10, 270, 30);
  EXPECT_DOUBLE_EQ(wide.PixelX(-1e308), 100);
  EXPECT_DOUBLE_EQ(wide.PixelX(0), 235);
  EXPECT_DOUBLE_EQ(wide.PixelX(1e308), 370);
  EXPECT_DOUBLE_EQ(wide.PixelY(1.5e308), 40);
  EXPECT_DOUBLE_EQ(wide.PixelY(-1.5e308), 10);
}

TEST(ChartModel, EveryChangeIsAnnounced) {
  ChartModel chart;
  int calls = 0;
  chart.SetChangedCallback([&] { ++calls; });
  chart.SetView3D(true);
  chart.Axis(ChartAxisId::Depth).SetVisible(true);
  chart.Series0().AddXY(1, 1, kChartRed);
  chart.Series0().SetMarksVisible(true);
  chart.Series0().Clear();
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(chart.Revision(), 5u);
}

// A scan equal to the one shown, or a setting written again as it is, changes nothing on
// the chart: nothing is announced, so nothing is placed or painted again. Any real
// difference is announced.
TEST(ChartModel, AWriteThatChangesNothingIsNotAnnounced) {
  const double y[] = {10, 20, 30}, x[] = {1, 2, 3};
  const double y2[] = {10, 21, 30}, x2[] = {1, 2, 4};
  const double yLong[] = {5, 10, 20, 30}, xLong[] = {0, 1, 2, 3};
  struct Case {
    const char* what;
    std::function<void(ChartModel&)> write;
    bool announced;
  };
  const std::vector<Case> cases = {
      {"the same scan", [&](ChartModel& c) { c.Series0().AddArray(3, y, x); }, false},
      {"the same newest points past the capacity",
       [&](ChartModel& c) {
         c.Series0().SetCapacity(3);
         c.Series0().AddArray(4, yLong, xLong);
       },
       true},  // the capacity itself changed
      {"one distance differs", [&](ChartModel& c) { c.Series0().AddArray(3, y2, x); }, true},
      {"one angle differs", [&](ChartModel& c) { c.Series0().AddArray(3, y, x2); }, true},
      {"one point fewer", [&](ChartModel& c) { c.Series0().AddArray(2, y, x); }, true},
      {"no points", [&](ChartModel& c) { c.Series0().AddArray(0, nullptr, nullptr); }, true},
      {"the same marks setting", [](ChartModel& c) { c.Series0().SetMarksVisible(false); }, false},
      {"marks on", [](ChartModel& c) { c.Series0().SetMarksVisible(true); }, true},
      {"the same fixed range", [](ChartModel& c) { c.Axis(ChartAxisId::Horizontal).SetMinMax(-45, 225); }, false},
      {"another fixed range", [](ChartModel& c) { c.Axis(ChartAxisId::Horizontal).SetMinMax(-45, 226); }, true},
      {"the vertical axis fixed at its old fixed range",
       [](ChartModel& c) { c.Axis(ChartAxisId::Vertical).SetMinMax(0, 100); }, true},  // it was automatic
      {"the same visibility", [](ChartModel& c) { c.Axis(ChartAxisId::Vertical).SetVisible(true); }, false},
      {"the same view", [](ChartModel& c) { c.SetView3D(false); }, false},
      {"shown again", [](ChartModel& c) { c.Series0().SetShown(true); }, false},
      {"hidden", [](ChartModel& c) { c.Series0().SetShown(false); }, true},
  };
  for (const Case& k : cases) {
    ChartModel chart;
    chart.Axis(ChartAxisId::Horizontal).SetMinMax(-45, 225);
    chart.Series0().AddArray(3, y, x);
    int calls = 0;
    chart.SetChangedCallback([&] { ++calls; });
    const uint64_t before = chart.Revision();
    k.write(chart);
    EXPECT_EQ(calls > 0, k.announced) << k.what;
    EXPECT_EQ(chart.Revision() != before, k.announced) << k.what;
  }

  // Past the capacity, the newest points are what is compared: the scan they make is
  // the one shown.
  {
    ChartModel chart;
    chart.Series0().SetCapacity(3);
    chart.Series0().AddArray(3, y, x);
    int calls = 0;
    chart.SetChangedCallback([&] { ++calls; });
    chart.Series0().AddArray(4, yLong, xLong);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Xs(chart.Series0()), (std::vector<double>{1, 2, 3}));
  }

  // The same values in another colour are another picture.
  ChartModel chart;
  chart.Series0().AddXY(1, 10, 0x00FF00);
  int calls = 0;
  chart.SetChangedCallback([&] { ++calls; });
  chart.Series0().AddArray(1, y, x);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(chart.Series0().Point(0).color, kChartRed);
}

}  // namespace
}  // namespace vesko
