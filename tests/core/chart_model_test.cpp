#include <gtest/gtest.h>

#include <cmath>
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
  for (int i = 0; i < 5; ++i) s.AddXY(i, i, kChartRed);
  EXPECT_EQ(Xs(s), (std::vector<double>{2, 3, 4}));
  const double v[] = {0, 1, 2, 3, 4, 5};
  s.AddArray(6, v, v);
  EXPECT_EQ(Xs(s), (std::vector<double>{3, 4, 5}));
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
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Horizontal).minimum, -3);
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Horizontal).maximum, 12);
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Vertical).maximum, 40);
  chart.Axis(ChartAxisId::Horizontal).SetMinMax(-45, 225);
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Horizontal).minimum, -45);
  EXPECT_DOUBLE_EQ(chart.ShownRange(ChartAxisId::Horizontal).maximum, 225);

  const ChartMapping m = chart.Mapping(100, 10, 270, 30);
  EXPECT_DOUBLE_EQ(m.PixelX(-45), 100);
  EXPECT_DOUBLE_EQ(m.PixelX(225), 370);
  EXPECT_DOUBLE_EQ(m.PixelY(7), 40);   // bottom
  EXPECT_DOUBLE_EQ(m.PixelY(40), 10);  // top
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

}  // namespace
}  // namespace vesko
