#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <cmath>
#include <functional>
#include <vector>
#include <QRadioButton>

#include "console/ChartViews.h"
#include "console/MainDialogTemplate.h"
#include "platform/ui/Dialog.h"
#include "platform/ChartModel.h"
#include "platform/ui/ChartWidget.h"
#include "console/ScanPlot.h"
#include "tests/core/FakeControls.h"

namespace vesko {
namespace {

bool IsRed(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QColor(255, 0, 0); }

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

// A paint copies the fixed layer (background, frame, grid, labels, title, legend) from
// its image and draws the points over it: pixel for pixel a whole redraw. A new scan
// keeps the layer; a resize, an axis range (fixed or following the data), the legend's
// check box and the view each renew it.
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
  } steps[] = {
      {"resize", [&] { size = QSize(700, 320); }},
      {"fixed range", [&] { model.Axis(ChartAxisId::Vertical).SetMinMax(0, 2500); }},
      {"range following the data", [&] { model.Axis(ChartAxisId::Vertical).SetAutomatic(true); }},
      {"the data moves the range", [&] { scan(900); }},
      {"legend unticked", [&] { model.Series0().SetShown(false); }},
      {"legend ticked", [&] { model.Series0().SetShown(true); }},
      {"3D view", [&] { Apply3dView(model); }},
      {"x/y view", [&] { ApplyXyView(model); }},
  };
  for (const Step& step : steps) {
    const int before = widget.LayerRenewals();
    step.change();
    EXPECT_EQ(frame(), widget.RenderImage(size)) << step.what;
    EXPECT_EQ(widget.LayerRenewals(), before + 1) << step.what;
  }
  model.Series0().SetMarksVisible(true);  // the marks belong to the points
  EXPECT_EQ(frame(), widget.RenderImage(size));

  // The widget's own paint takes the same way.
  widget.resize(size);
  EXPECT_EQ(widget.grab().toImage().convertToFormat(QImage::Format_RGB32), widget.RenderImage(size));
}

// However many changes arrive within one turn of the event loop, the widget paints once.
TEST(ChartWidget, RepaintsCoalescePerEventLoopTurn) {
  ChartWidget widget;
  ChartModel& model = widget.Model();
  widget.resize(980, 263);
  widget.show();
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
