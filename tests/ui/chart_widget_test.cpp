#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>
#include <QRadioButton>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "console/ChartViews.h"
#include "console/MainDialogTemplate.h"
#include "platform/ui/Dialog.h"
#include "platform/ChartModel.h"
#include "platform/ui/ChartTiles.h"
#include "platform/ui/ChartWidget.h"
#include "platform/ui/DirectPaint.h"
#include "console/ScanPlot.h"
#include "tests/core/FakeControls.h"
#include "tests/sensor/ScanFrames.h"
#include "tests/ui/UiTestUtil.h"

namespace vesko {
namespace {

bool IsRed(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QColor(255, 0, 0); }

// The room's 541-point scan at `seconds`, as distance against angle.
void AddRoomScan(ChartModel& model, sensor::MovingRoom& room, double seconds) {
  const std::vector<uint16_t> d = room.Scan(541, -45, 0.5, seconds);
  std::vector<double> x, y;
  for (int k = 0; k < 541; ++k) {
    x.push_back(-45 + k * 0.5);
    y.push_back(d[k]);
  }
  model.Series0().AddArray(541, y.data(), x.data());
}

int CountRed(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += IsRed(image, x, y);
  return n;
}

// Colour 255 of the series is pure red, drawn where the mapping puts the point; the
// fixed polar range puts -45 at the plot's left edge and 225 at its right.
TEST(ChartWidget, PointsAreDrawnRedWhereTheMappingPutsThem) {
  ChartWidget widget;
  ChartModel& model = widget.Model();
  ApplyPolarView(model);
  model.Axis(ChartAxisId::Vertical).SetMinMax(0, 1000);
  model.Series0().AddXY(90, 250, 255);
  const QSize size(980, 263);

  const ChartMapping m = widget.MappingFor(size);
  const QRect plot = widget.PlotArea(size);
  EXPECT_DOUBLE_EQ(m.PixelX(-45), plot.left());
  EXPECT_DOUBLE_EQ(m.PixelX(225), plot.right());
  EXPECT_DOUBLE_EQ(m.PixelY(0), plot.bottom());

  const QImage image = widget.RenderImage(size);
  const int px = int(std::lround(m.PixelX(90))), py = int(std::lround(m.PixelY(250)));
  EXPECT_TRUE(IsRed(image, px, py));
  EXPECT_TRUE(IsRed(image, px + 1, py));
  EXPECT_FALSE(IsRed(image, px + 6, py));
  EXPECT_FALSE(IsRed(image, int(std::lround(m.PixelX(0))), int(std::lround(m.PixelY(800)))));

  // The same model and size give the same pixels.
  EXPECT_EQ(widget.RenderImage(size), image);
}

TEST(ChartWidget, HiddenOrOutOfRangePointsLeaveNoRed) {
  ChartWidget widget;
  ChartModel& model = widget.Model();
  ApplyPolarView(model);
  model.Axis(ChartAxisId::Vertical).SetMinMax(0, 1000);
  const QSize size(980, 263);
  const int legendRed = CountRed(widget.RenderImage(size));  // the legend's symbol

  model.Series0().AddXY(300, 250, 255);        // beyond 225
  model.Series0().AddXY(NAN, 250, 255);        // no place at all
  model.Series0().AddXY(100, 1e300, 255);      // far off the top
  EXPECT_EQ(CountRed(widget.RenderImage(size)), legendRed);

  model.Series0().AddXY(100, 500, 255);
  EXPECT_GT(CountRed(widget.RenderImage(size)), legendRed);
  model.Series0().SetShown(false);  // the legend's check box
  EXPECT_EQ(CountRed(widget.RenderImage(size)), legendRed);
}

TEST(ChartWidget, ThreeDViewAndMarksRender) {
  ChartWidget widget;
  ChartModel& model = widget.Model();
  model.Series0().AddXY(10, 20, 255);
  model.Series0().AddXY(30, 40, 255);
  const QSize size(980, 263);
  const QImage flat = widget.RenderImage(size);
  Apply3dView(model);
  const QImage deep = widget.RenderImage(size);
  EXPECT_NE(flat, deep);
  EXPECT_LT(widget.PlotArea(size).width(), 980 - 56 - 16);
  const ChartMapping m = widget.MappingFor(size);
  EXPECT_TRUE(IsRed(deep, int(std::lround(m.PixelX(30))), int(std::lround(m.PixelY(40)))));

  model.SetView3D(false);
  const int plain = CountRed(widget.RenderImage(size));
  model.Series0().SetMarksVisible(true);
  EXPECT_GT(CountRed(widget.RenderImage(size)), plain) << "marks sit on red boxes";

  // Each point's mark shows, also for the points at the plot's edges, where a range
  // that follows the data puts its extremes: a mark is kept inside the plot.
  for (bool deepView : {false, true}) {
    SCOPED_TRACE(deepView);
    model.SetView3D(deepView);
    model.Series0().Clear();
    const double corners[][2] = {{0, 0}, {0, 100}, {100, 0}, {100, 100}, {50, 50}};
    for (const auto& c : corners) model.Series0().AddXY(c[0], c[1], 255);
    model.Series0().SetMarksVisible(false);
    const QImage bare = widget.RenderImage(size);
    model.Series0().SetMarksVisible(true);
    const QImage marked = widget.RenderImage(size);
    const ChartMapping cm = widget.MappingFor(size);
    for (const auto& c : corners) {
      const QRect near(int(std::lround(cm.PixelX(c[0]))) - 40, int(std::lround(cm.PixelY(c[1]))) - 30, 81, 61);
      int added = 0;
      for (int y = near.top(); y <= near.bottom(); ++y)
        for (int x = near.left(); x <= near.right(); ++x)
          if (bare.rect().contains(x, y)) added += IsRed(marked, x, y) - IsRed(bare, x, y);
      EXPECT_GT(added, 100) << "the mark of (" << c[0] << ", " << c[1] << ")";
    }
  }
  model.SetView3D(false);
}

// With both axes following the data, whatever the data: the chart is drawn, as a paint
// draws it, each point red where it lies between the data's extremes (a single value in
// the middle), and no tick label the same as its neighbour's.
TEST(ChartWidget, AxesFollowingAnyDataPlaceThePointsAndLabelTheTicks) {
  struct Case {
    const char* what;
    std::vector<QPointF> points;
  } cases[] = {
      {"one point", {{3, 7}}},
      {"all equal", {{5, 5}, {5, 5}, {5, 5}}},
      {"negative", {{-300, -20}, {-100, -900}, {-200, -450}}},
      {"one huge point", {{1e17, -1e17}}},
      {"huge values close together", {{1e16, 1e6}, {1e16 + 8, 1e6 + 0.8}, {1e16 + 4, 1e6 + 0.4}}},
      {"the whole range of doubles", {{-1e308, -1e308}, {0, 0}, {1e308, 1e308}}},
      {"points without a place among them", {{NAN, 1}, {10, INFINITY}, {-INFINITY, NAN}, {10, 20}, {30, 40}}},
  };
  const QSize size(980, 263);
  for (const Case& c : cases) {
    ChartWidget widget;
    ChartModel& model = widget.Model();
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (const QPointF& pt : c.points) {
      model.Series0().AddXY(pt.x(), pt.y(), kChartRed);
      if (!std::isfinite(pt.x()) || !std::isfinite(pt.y())) continue;
      lo[0] = std::min(lo[0], pt.x()), hi[0] = std::max(hi[0], pt.x());
      lo[1] = std::min(lo[1], pt.y()), hi[1] = std::max(hi[1], pt.y());
    }
    const QImage image = widget.RenderImage(size);
    QImage frame(size, QImage::Format_RGB32);
    {
      QPainter p(&frame);
      widget.PaintFrame(p, size);
    }
    EXPECT_EQ(frame, image) << c.what;
    const QRect plot = widget.PlotArea(size);
    const ChartMapping m = widget.MappingFor(size);
    for (const QPointF& pt : c.points) {
      if (!std::isfinite(pt.x()) || !std::isfinite(pt.y())) continue;
      // Where the point lies between the extremes, as a share of the plot.
      auto share = [](double v, double l, double h) { return l == h ? 0.5 : v / 2 / (h / 2 - l / 2) - l / 2 / (h / 2 - l / 2); };
      const int x = plot.left() + int(std::lround(share(pt.x(), lo[0], hi[0]) * (plot.width() - 1)));
      const int y = plot.bottom() - int(std::lround(share(pt.y(), lo[1], hi[1]) * (plot.height() - 1)));
      EXPECT_NEAR(m.PixelX(pt.x()), x, 1) << c.what << ": x of " << pt.x();
      EXPECT_NEAR(m.PixelY(pt.y()), y, 1) << c.what << ": y of " << pt.y();
      EXPECT_TRUE(IsRed(image, x, y)) << c.what << ": (" << pt.x() << ", " << pt.y() << ")";
    }
    // The vertical labels, one per grid line, each from a grid row to the next.
    std::vector<int> gridRows;
    for (int y = plot.top() + 1; y < plot.bottom(); ++y)
      if (image.pixelColor(plot.left() + 1, y) == QColor(220, 220, 220)) gridRows.push_back(y);
    for (std::size_t i = 1; i < gridRows.size(); ++i) {
      const QImage a = image.copy(0, gridRows[i - 1] - 8, plot.left() - 4, 16);
      const QImage b = image.copy(0, gridRows[i] - 8, plot.left() - 4, 16);
      EXPECT_FALSE(a == b) << c.what << ": the labels at rows " << gridRows[i - 1] << " and " << gridRows[i];
    }
  }
}

// A whole scan plotted in the polar view lands as red at (angle, distance), and in the
// x/y view at (x, y); a scan replaces the one before.
TEST(ChartWidget, PlottedScansAreRedWhereTheViewMapsThem) {
  ChartWidget widget;
  ChartModel& model = widget.Model();
  ApplyPolarView(model);
  model.Axis(ChartAxisId::Vertical).SetMinMax(0, 1000);
  test::FakeControls options;
  options.Tick(kCheckClearEach, true);
  options.Tick(kRadioPolar, true);
  ScanPlotter plotter(model, options);
  auto record = std::make_unique<ScanRecord>();
  record->count = 2;
  record->angle[0] = 30, record->distance[0] = 400, record->x[0] = 346.4, record->y[0] = 200;
  record->angle[1] = 150, record->distance[1] = 700, record->x[1] = -606.2, record->y[1] = 350;
  const QSize size(980, 263);
  auto redAt = [&](double x, double y) {
    const ChartMapping m = widget.MappingFor(size);
    return IsRed(widget.RenderImage(size), int(std::lround(m.PixelX(x))), int(std::lround(m.PixelY(y))));
  };

  plotter.OnScanData(*record);
  EXPECT_EQ(model.Series0().Count(), 2u);
  EXPECT_TRUE(redAt(30, 400));
  EXPECT_TRUE(redAt(150, 700));
  EXPECT_FALSE(redAt(90, 550));

  options.Tick(kRadioPolar, false);
  options.Tick(kRadioXy, true);
  ApplyXyView(model);
  record->count = 1;
  plotter.OnScanData(*record);
  EXPECT_EQ(model.Series0().Count(), 1u);
  model.Axis(ChartAxisId::Horizontal).SetMinMax(-1000, 1000);
  EXPECT_TRUE(redAt(346.4, 200));
}

// A paint copies the chart from the widget's own picture, which holds the fixed layer
// (background, frame, title, legend) with the axes and the points drawn over it: pixel
// for pixel a whole redraw. A new scan or an axis range (fixed or following the data)
// keeps the layer; a resize, the legend's check box and the view each renew it.
TEST(ChartWidget, CachedLayerLooksLikeAWholeRedrawAndIsRenewedWhenItChanges) {
  ChartWidget widget;
  ChartModel& model = widget.Model();
  ApplyPolarView(model);
  model.Axis(ChartAxisId::Vertical).SetMinMax(0, 1000);
  auto scan = [&](double distance) {
    std::vector<double> x, y;
    for (double a = -45; a <= 225; a += 0.5) {
      x.push_back(a);
      y.push_back(distance + 150 * std::sin(a / 20));
    }
    model.Series0().AddArray(int(x.size()), y.data(), x.data());
  };
  QSize size(980, 263);
  auto frame = [&] {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    widget.PaintFrame(p, size);
    return image;
  };

  scan(400);
  EXPECT_EQ(frame(), widget.RenderImage(size));
  EXPECT_EQ(widget.LayerRenewals(), 1);
  scan(600);
  const QImage next = frame();
  EXPECT_EQ(next, widget.RenderImage(size));
  EXPECT_EQ(widget.LayerRenewals(), 1) << "a scan alone keeps the layer";
  EXPECT_GT(CountRed(next), 541) << "the points are drawn";

  struct Step {
    const char* what;
    std::function<void()> change;
    bool renewsLayer;
  } steps[] = {
      {"resize", [&] { size = QSize(700, 320); }, true},
      {"fixed range", [&] { model.Axis(ChartAxisId::Vertical).SetMinMax(0, 2500); }, false},
      {"range following the data", [&] { model.Axis(ChartAxisId::Vertical).SetAutomatic(true); }, false},
      {"the data moves the range", [&] { scan(900); }, false},
      {"legend unticked", [&] { model.Series0().SetShown(false); }, true},
      {"legend ticked", [&] { model.Series0().SetShown(true); }, true},
      {"3D view", [&] { Apply3dView(model); }, true},
      {"a scan in the 3D view", [&] { scan(500); }, false},
      {"x/y view", [&] { ApplyXyView(model); }, true},
  };
  for (const Step& step : steps) {
    const int before = widget.LayerRenewals();
    step.change();
    EXPECT_EQ(frame(), widget.RenderImage(size)) << step.what;
    EXPECT_EQ(widget.LayerRenewals(), before + (step.renewsLayer ? 1 : 0)) << step.what;
  }
  model.Series0().SetMarksVisible(true);  // the marks belong to the points
  EXPECT_EQ(frame(), widget.RenderImage(size));

  // The widget's own paint takes the same way.
  widget.resize(size);
  EXPECT_EQ(widget.grab().toImage().convertToFormat(QImage::Format_RGB32), widget.RenderImage(size));
}

// On a screen of more device pixels than pixels the chart is drawn through the
// painter: a frame, and the frames after scans that move the range, in each view, equal
// a whole redraw; also in a chart a few pixels tall.
TEST(ChartWidget, AtTwoDevicePixelsPerPixelAFrameIsAWholeRedraw) {
  const std::pair<QSize, qreal> cases[] = {
      {{700, 300}, 2.0}, {{700, 300}, 1.5}, {{600, 60}, 2.0}, {{600, 60}, 1.5}};
  for (const auto& [size, ratio] : cases) {
    ChartWidget widget;
    ChartModel& model = widget.Model();
    sensor::MovingRoom room(2);
    const std::pair<const char*, std::function<void(ChartModel&)>> views[] = {
        {"polar", ApplyPolarView}, {"3D", Apply3dView}, {"x/y", ApplyXyView}};
    for (const auto& [view, apply] : views) {
      apply(model);
      for (int i = 0; i < 3; ++i) {
        AddRoomScan(model, room, 0.5 * i);
        const QSize pixels = (QSizeF(size) * ratio).toSize();
        QImage frame(pixels, QImage::Format_RGB32), whole(pixels, QImage::Format_RGB32);
        frame.setDevicePixelRatio(ratio);
        whole.setDevicePixelRatio(ratio);
        {
          QPainter p(&frame);
          widget.PaintFrame(p, size, ratio);
        }
        {
          QPainter p(&whole);
          widget.Render(p, size);
        }
        ASSERT_EQ(frame, whole) << view << " at " << ratio << ", scan " << i << ", height " << size.height();
      }
    }
  }
}

// However many changes arrive within one turn of the event loop, the widget paints once.
TEST(ChartWidget, RepaintsCoalescePerEventLoopTurn) {
  ChartWidget widget;
  ChartModel& model = widget.Model();
  widget.resize(980, 263);
  widget.show();
  // On an X server the window is shown, and painted, only once the server says so.
  ASSERT_TRUE(test::ProcessUntil([&] { return widget.PaintCount() > 0; }));
  QApplication::processEvents();
  const int settled = widget.PaintCount();

  for (int i = 0; i < 1000; ++i) model.Series0().AddXY(i % 270 - 45, i, 255);
  const double y[] = {1, 2}, x[] = {3, 4};
  model.Series0().AddArray(2, y, x);
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(widget.PaintCount(), settled + 1);

  QApplication::processEvents();
  EXPECT_EQ(widget.PaintCount(), settled + 1) << "no change, no paint";
}


// The chart in a top-level window of its own, with the regions of its paints recorded:
// paint events and paints straight into the window. What the paints left is read back
// from the backing store: on the offscreen platform grabWindow copies the window's
// stored image.
class ShownChart : public QObject {
 public:
  ChartWidget widget;
  std::vector<QRegion> painted;

  explicit ShownChart(QSize size) {
    widget.installEventFilter(this);
    SetDirectPaintObserver([this](QWidget* w, const QRegion& r) {
      if (w == &widget) painted.push_back(r);
    });
    widget.resize(size);
    widget.show();
    EXPECT_TRUE(test::ProcessUntil([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); }));
    Settle();
  }
  void Settle() {
    painted.clear();
    test::ProcessPending();
  }
  ~ShownChart() override { SetDirectPaintObserver(nullptr); }
  QImage OnScreen() const {
    return widget.screen()->grabWindow(widget.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  }
  QImage Redrawn() const { return widget.RenderImage(widget.size()); }
  // A polar scan of n points from angle `from` on, at distance about `distance`.
  void Scan(double distance, int n = 541, double from = -45, double step = 0.5) {
    std::vector<double> x, y;
    for (int i = 0; i < n; ++i) {
      x.push_back(from + i * step);
      y.push_back(distance + 150 * std::sin(x.back() / 20));
    }
    widget.Model().Series0().AddArray(n, y.data(), x.data());
  }
  // A click on the legend's check box, through the window system.
  void ClickLegend() {
    QTest::mouseClick(widget.windowHandle(), Qt::LeftButton, Qt::NoModifier, widget.LegendCheckBox().center());
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted.push_back(static_cast<QPaintEvent*>(e)->region());
    return false;
  }
};

// Scans that replace scans repaint only their tiles, and the screen holds after each
// exactly what a whole redraw gives: points moving, growing fewer and more, leaving the
// plot and coming back, fed whole or point by point over several turns, scans heaped up
// point by point as the plotting does without "单次清空", data of every shape; and
// across resizes (down to a sliver), range changes, clicks on the legend's check box,
// the views and the window hidden, which renew the layer.
TEST(ChartWidget, RepaintedRegionsLeaveTheScreenAsAWholeRedraw) {
  ShownChart chart(QSize(980, 263));
  ChartModel& model = chart.widget.Model();
  ApplyPolarView(model);
  model.Axis(ChartAxisId::Vertical).SetMinMax(0, 1000);
  chart.Scan(400);
  chart.Settle();
  ASSERT_EQ(chart.OnScreen(), chart.Redrawn());
  // The grab reads what was stored, not a new rendering: a change not yet painted is not there.
  chart.Scan(600);
  ASSERT_NE(chart.OnScreen(), chart.Redrawn());
  chart.Settle();
  ASSERT_EQ(chart.OnScreen(), chart.Redrawn());

  auto pointByPoint = [&](double distance) {
    model.Series0().Clear();
    for (int i = 0; i < 300; ++i) {
      model.Series0().AddXY(-45 + i * 0.9, distance + i, kChartRed);
      if (i % 100 == 99) test::ProcessPending();
    }
  };
  auto clickLegend = [&] { chart.ClickLegend(); };
  // A scan of the given distances over angles from -45 on, a step apart.
  auto distances = [&](std::vector<double> d, double step = 0.5) {
    std::vector<double> a;
    for (std::size_t i = 0; i < d.size(); ++i) a.push_back(-45 + double(i) * step);
    model.Series0().AddArray(int(d.size()), d.data(), a.data());
  };
  auto showAxes = [&](bool shown) {
    model.Axis(ChartAxisId::Horizontal).SetVisible(shown);
    model.Axis(ChartAxisId::Vertical).SetVisible(shown);
  };
  // Scans as the plotting draws them, "单次清空" unticked: added point by point.
  test::FakeControls options;
  options.Tick(kRadioPolar, true);
  ScanPlotter plotter(model, options);
  auto record = std::make_unique<ScanRecord>();
  auto heap = [&](int distance) {
    record->count = 271;
    for (int i = 0; i < record->count; ++i) {
      record->angle[i] = -45 + i;
      record->distance[i] = distance + i % 7 * 40;
    }
    plotter.OnScanData(*record);
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    bool renewsLayer;
  } steps[] = {
      {"points move", [&] { chart.Scan(450); }, false},
      {"fewer points", [&] { chart.Scan(300, 120, 60); }, false},
      {"more points", [&] { chart.Scan(700, 541, -45, 0.5); }, false},
      {"some beyond the plot", [&] { chart.Scan(950, 541, -100, 0.7); }, false},
      {"back inside", [&] { chart.Scan(500); }, false},
      {"point by point", [&] { pointByPoint(200); }, false},
      // A paint of a small area comes before the scan's own: the old points elsewhere
      // are still on screen and must be repainted all the same.
      {"a small paint first", [&] { chart.Scan(650); chart.widget.repaint(QRect(0, 0, 120, 80)); }, false},
      {"empty scan", [&] { model.Series0().Clear(); }, false},
      {"one point in a corner", [&] { chart.Scan(990, 1, -44); }, false},
      {"resize", [&] { chart.widget.resize(700, 320); }, true},
      {"after the resize", [&] { chart.Scan(400); }, false},
      {"range change", [&] { model.Axis(ChartAxisId::Vertical).SetMinMax(0, 2000); }, false},
      {"after the range change", [&] { chart.Scan(800); }, false},
      {"legend unticked", clickLegend, true},
      {"scan while hidden", [&] { chart.Scan(600); }, false},
      {"legend ticked", clickLegend, true},
      {"after the legend", [&] { chart.Scan(300); }, false},
      {"a scan heaped on the last", [&] { heap(300); }, false},
      {"and another", [&] { heap(700); }, false},
      {"all points equal", [&] { distances(std::vector<double>(541, 500), 0); }, false},
      {"points on the range's ends", [&] { distances({0, 2000, 0, 2000}, 90); }, false},
      {"negative and zero distances", [&] { distances({-300, 0, -1, 0, 250, -2000, 0}, 40); }, false},
      {"12,800 points", [&] { distances(std::vector<double>(12800, 900), 270.0 / 12800); }, false},
      {"12,800 points moved", [&] { distances(std::vector<double>(12800, 1200), 270.0 / 12800); }, false},
      {"range following the data", [&] { model.Axis(ChartAxisId::Vertical).SetAutomatic(true); }, false},
      {"x/y view", [&] { ApplyXyView(model); }, false},
      {"a scan in it", [&] { chart.Scan(400); }, false},
      {"3D view", [&] { Apply3dView(model); }, true},
      {"a sliver", [&] { chart.widget.resize(600, 60); }, true},
      {"a narrow strip", [&] { chart.widget.resize(75, 263); }, true},
      {"polar view", [&] { ApplyPolarView(model); }, true},
      {"a small square", [&] { chart.widget.resize(60, 60); }, true},
      {"a scan in it", [&] { chart.Scan(500); }, false},
      {"a short strip", [&] { chart.widget.resize(560, 50); }, true},
      {"its axes hidden", [&] { showAxes(false); }, false},
      {"emptied", [&] { model.Series0().Clear(); }, false},
      {"a narrow strip without axes", [&] { chart.widget.resize(70, 263); }, true},
      {"the axes shown", [&] { showAxes(true); }, false},
      {"back to its size", [&] { chart.widget.resize(980, 263); }, true},
      {"a scan while the window is hidden",
       [&] {
         chart.widget.hide();
         test::ProcessPending();
         chart.Scan(600);
         test::ProcessPending();
         chart.widget.show();
         ASSERT_TRUE(test::ProcessUntil([&] { return chart.widget.windowHandle()->isExposed(); }));
       },
       false},
      {"cleared", [&] { model.Series0().Clear(); }, false},
  };
  for (const Step& step : steps) {
    const int renewals = chart.widget.LayerRenewals();
    step.change();
    chart.Settle();
    EXPECT_EQ(chart.OnScreen(), chart.Redrawn()) << step.what;
    EXPECT_EQ(chart.widget.LayerRenewals(), renewals + (step.renewsLayer ? 1 : 0)) << step.what;
  }
}

// A scan repaints only the tiles whose sprites it changes: the same scan again paints
// nothing; one point moved, recoloured, or two overlapping points drawn the other way
// round repaint their tiles alone; and the screen holds a whole redraw after each.
TEST(ChartWidget, OnlyTilesWhoseSpritesChangeAreRepainted) {
  ShownChart chart(QSize(980, 263));
  ChartModel& model = chart.widget.Model();
  ApplyPolarView(model);
  model.Axis(ChartAxisId::Vertical).SetMinMax(0, 1000);
  ChartSeries& series = model.Series0();
  constexpr int kTile = ChartTiles::kTileWidth * ChartTiles::kTileHeight;
  const auto scan = [&](int moved, double by) {
    std::vector<double> x, y;
    for (int i = 0; i < 541; ++i) {
      x.push_back(-45 + i * 0.5);
      y.push_back(400 + 150 * std::sin(x.back() / 20) + (i == moved ? by : 0));
    }
    series.AddArray(541, y.data(), x.data());
  };
  const auto two = [&](ChartColor first, ChartColor second) {
    series.Clear();
    series.AddXY(90, 500, first);
    series.AddXY(90.2, 501, second);  // a pixel or two away: the sprites overlap
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    int maxTiles;  // of the repainted area; 0: no paint at all
  } steps[] = {
      {"the same scan again", [&] { scan(-1, 0); }, 0},
      {"one point moved", [&] { scan(270, 300); }, 8},
      {"and back", [&] { scan(-1, 0); }, 8},
      {"two points instead", [&] { two(kChartRed, 0x00FF00); }, 1000},
      {"the same two", [&] { two(kChartRed, 0x00FF00); }, 0},
      {"the other way round", [&] { two(0x00FF00, kChartRed); }, 4},
      {"one recoloured", [&] { two(0x00FF00, 0xFF0000); }, 4},
  };
  scan(-1, 0);
  chart.Settle();
  for (const Step& step : steps) {
    step.change();
    chart.Settle();
    EXPECT_EQ(chart.OnScreen(), chart.Redrawn()) << step.what;
    int area = 0;
    for (const QRegion& r : chart.painted)
      for (const QRect& rect : r) area += rect.width() * rect.height();
    if (step.maxTiles == 0) {
      EXPECT_TRUE(chart.painted.empty()) << step.what;
    } else {
      EXPECT_EQ(chart.painted.size(), 1u) << step.what;
      EXPECT_GT(area, 0) << step.what;
      EXPECT_LE(area, step.maxTiles * kTile) << step.what;
    }
  }
}

// Scans that move as a sensor's do, with the axes following the data: nearly every scan
// moves the range a little, so grid lines, labels and points shift by a pixel here and
// there. Each frame repaints only part of the chart, keeps the layer, and leaves the
// screen as a whole redraw; in the polar, 3D and x/y views.
TEST(ChartWidget, ScansThatMoveTheAxesRepaintPartOfTheChartAndMatchAWholeRedraw) {
  ShownChart chart(QSize(980, 263));
  ChartModel& model = chart.widget.Model();
  sensor::MovingRoom room(2);
  bool polar = true;
  int scans = 0;
  auto scan = [&] {
    const double seconds = 0.02 * scans++;
    const std::vector<uint16_t> d = room.Scan(541, -45, 0.5, seconds);
    std::vector<double> x, y;
    for (int k = 0; k < 541; ++k) {
      const double angle = -45 + k * 0.5;
      x.push_back(polar ? angle : d[k] * std::cos(angle * M_PI / 180));
      y.push_back(polar ? d[k] : d[k] * std::sin(angle * M_PI / 180));
    }
    model.Series0().AddArray(541, y.data(), x.data());
  };
  const QRect all = chart.widget.rect();
  const QRect plot = chart.widget.PlotArea(all.size());
  auto margins = [&](const QImage& image) {  // the axis labels' strips
    return std::pair{image.copy(0, 0, plot.left(), all.height()),
                     image.copy(0, plot.bottom() + 1, all.width(), all.height() - plot.bottom() - 1)};
  };
  struct View {
    const char* name;
    std::function<void()> apply;
    bool polar;
  } views[] = {
      {"polar", [&] { ApplyPolarView(model); }, true},
      {"3D", [&] { Apply3dView(model); }, true},
      {"x/y", [&] { ApplyXyView(model); }, false},
  };
  for (const View& view : views) {
    view.apply();
    polar = view.polar;
    scan();
    chart.Settle();
    ASSERT_EQ(chart.OnScreen(), chart.Redrawn()) << view.name;
    const int renewals = chart.widget.LayerRenewals();
    int rangeMoves = 0, labelMoves = 0;
    auto last = margins(chart.OnScreen());
    for (int i = 0; i < 30; ++i) {
      const ChartRange before = model.ShownRange(ChartAxisId::Vertical);
      scan();
      const ChartRange after = model.ShownRange(ChartAxisId::Vertical);
      rangeMoves += before.minimum != after.minimum || before.maximum != after.maximum;
      chart.Settle();
      const QImage shown = chart.OnScreen();
      ASSERT_EQ(shown, chart.Redrawn()) << view.name << ", scan " << i;
      ASSERT_EQ(chart.painted.size(), 1u) << view.name << ", scan " << i;
      int area = 0;
      for (const QRect& r : chart.painted[0]) area += r.width() * r.height();
      EXPECT_LT(area * 2, all.width() * all.height()) << view.name << ", scan " << i;
      const auto now = margins(shown);
      labelMoves += now != last;
      last = now;
    }
    EXPECT_EQ(chart.widget.LayerRenewals(), renewals) << view.name;
    EXPECT_GT(rangeMoves, 20) << view.name;
    EXPECT_GT(labelMoves, 0) << view.name << ": the labels moved in some frames";
  }
}

// A change in one corner of the plot repaints a small area there, not the plot; a whole
// scan replacing a scan repaints a region of at most a few hundred rects.
TEST(ChartWidget, PartialChangeRepaintsLessThanThePlot) {
  ShownChart chart(QSize(980, 263));
  ChartModel& model = chart.widget.Model();
  ApplyPolarView(model);
  model.Axis(ChartAxisId::Vertical).SetMinMax(0, 1000);
  const QRect plot = chart.widget.PlotArea(chart.widget.size());
  auto area = [](const QRegion& r) {
    int a = 0;
    for (const QRect& rect : r) a += rect.width() * rect.height();
    return a;
  };
  chart.Scan(900, 3, -44, 1);  // near the top left corner
  chart.Settle();
  chart.Scan(880, 3, -43, 1);
  chart.Settle();
  ASSERT_EQ(chart.painted.size(), 1u);
  const QRegion corner = chart.painted[0];
  const ChartMapping m = chart.widget.MappingFor(chart.widget.size());
  const QPoint last(int(std::lround(m.PixelX(-41))), int(std::lround(m.PixelY(880 + 150 * std::sin(-41.0 / 20)))));
  EXPECT_TRUE(corner.contains(QRect(last - QPoint(2, 2), QSize(5, 5)))) << "the new point's sprite";
  EXPECT_LT(area(corner) * 20, plot.width() * plot.height());
  EXPECT_TRUE(plot.adjusted(0, 0, -plot.width() / 2, -plot.height() / 2).contains(corner.boundingRect()));
  EXPECT_EQ(chart.OnScreen(), chart.Redrawn());

  chart.Scan(400);
  chart.Settle();
  chart.Scan(410);
  chart.Settle();
  ASSERT_EQ(chart.painted.size(), 1u);
  EXPECT_LT(area(chart.painted[0]), plot.width() * plot.height() / 2);
  EXPECT_LE(chart.painted[0].rectCount(), 300);
  EXPECT_EQ(chart.OnScreen(), chart.Redrawn());

  model.Series0().SetMarksVisible(true);  // the marks repaint the whole widget
  chart.Settle();
  chart.Scan(420);
  chart.Settle();
  ASSERT_EQ(chart.painted.size(), 1u);
  EXPECT_EQ(chart.painted[0], QRegion(chart.widget.rect()));
  EXPECT_EQ(chart.OnScreen(), chart.Redrawn());
}


// In a window the chart sits at a shift in the window's stored image, and a paint
// writes its pixels there itself: they land at the chart's place, and not on a widget
// over part of it. After each scan the window holds the chart as a whole redraw where
// it shows, and the widget over it untouched.
TEST(ChartWidget, InAWindowPaintsOnlyWhereItShows) {
  QWidget window;
  window.resize(1100, 400);
  QPalette grey;
  grey.setColor(QPalette::Window, QColor(90, 90, 90));
  window.setPalette(grey);
  window.setAutoFillBackground(true);
  auto* chart = new ChartWidget(&window);
  chart->setGeometry(37, 41, 980, 300);
  auto* over = new QWidget(&window);  // opaque, over the plot's middle
  QPalette blue;
  blue.setColor(QPalette::Window, QColor(0, 0, 200));
  over->setPalette(blue);
  over->setAutoFillBackground(true);
  over->setGeometry(400, 150, 200, 90);
  over->raise();
  window.show();
  ASSERT_TRUE(test::ProcessUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
  ChartModel& model = chart->Model();
  ApplyPolarView(model);
  sensor::MovingRoom room(2);
  const QRect overOnChart = over->geometry().translated(-chart->pos());
  for (int i = 0; i < 6; ++i) {
    AddRoomScan(model, room, 0.3 * i);
    test::ProcessPending();
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage redrawn = chart->RenderImage(chart->size());
    for (int py = 0; py < chart->height(); ++py)
      for (int px = 0; px < chart->width(); ++px) {
        const QRgb want = overOnChart.contains(px, py) ? qRgb(0, 0, 200) : redrawn.pixel(px, py);
        ASSERT_EQ(shown.pixel(chart->x() + px, chart->y() + py), want) << "scan " << i << " at " << px << "," << py;
      }
    ASSERT_EQ(shown.pixel(10, 10), qRgb(90, 90, 90)) << "the window around the chart";
    ASSERT_EQ(shown.pixel(chart->geometry().right() + 5, 200), qRgb(90, 90, 90));
  }
}

// The main window's template builds in the dialog framework: every control is there,
// the four view radios are one group, and the chart takes the place of control 1082.
TEST(MainTemplateWindow, BuildsWithTheChartInPlace) {
  Dialog d(MainDialogTemplate());
  d.Create();
  auto* chart = new ChartWidget;  // the dialog owns it from here on
  ASSERT_TRUE(d.SetCustomWidget(1082, chart));
  for (const ControlTemplate& c : MainDialogTemplate().controls)
    if (c.id != -1) {
      EXPECT_NE(d.Control(c.id), nullptr) << c.id;
    }
  EXPECT_EQ(d.Control(1082), chart);
  EXPECT_EQ(chart->geometry(), d.ToPixels({13, 236, 653, 175}));

  d.ControlAs<QRadioButton>(1093)->click();
  EXPECT_TRUE(d.Checked(1093));
  d.SetCheck(1253, true);  // hidden, but in the same group
  EXPECT_FALSE(d.Checked(1093));
  d.ControlAs<QRadioButton>(1092)->click();
  EXPECT_FALSE(d.Checked(1253));
  EXPECT_TRUE(d.Checked(1092));
  d.EndDialog(kIdCancel);
}

}  // namespace
}  // namespace vesko
