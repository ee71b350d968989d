// Drawing one 1621-point scan (270 degrees in sixths of a degree) into the chart at its
// stored size, offscreen. Aim: under 2 ms a frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "bench/UiBenchMain.h"
#include "console/ChartViews.h"
#include "platform/ChartModel.h"
#include "platform/ui/ChartWidget.h"
#include "tests/sensor/ScanFrames.h"

namespace {

constexpr int kPoints = 1621;

struct Scan {
  std::vector<double> angle, distance;
  Scan() {
    for (int i = 0; i < kPoints; ++i) {
      angle.push_back(-45.0 + i / 6.0);
      distance.push_back(800 + 300 * std::sin(i / 40.0));
    }
  }
};

// A new scan replaces the last one and the chart is drawn: one frame.
void BM_DrawScanFrame(benchmark::State& state) {
  const Scan scan;
  vesko::ChartWidget widget;
  vesko::ChartModel& model = widget.Model();
  vesko::ApplyPolarView(model);
  QImage image(980, 263, QImage::Format_RGB32);
  for (auto _ : state) {
    model.Series0().AddArray(kPoints, scan.distance.data(), scan.angle.data());
    QPainter p(&image);
    widget.Render(p, image.size());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_DrawScanFrame)->Unit(benchmark::kMicrosecond);

// The same frame as a paint draws it: the fixed layer copied from its image, then the
// points.
void BM_PaintScanFrameCachedLayer(benchmark::State& state) {
  const Scan scan;
  vesko::ChartWidget widget;
  vesko::ChartModel& model = widget.Model();
  vesko::ApplyPolarView(model);
  model.Axis(vesko::ChartAxisId::Vertical).SetMinMax(0, 1200);
  QImage image(980, 263, QImage::Format_RGB32);
  for (auto _ : state) {
    model.Series0().AddArray(kPoints, scan.distance.data(), scan.angle.data());
    QPainter p(&image);
    widget.PaintFrame(p, image.size());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PaintScanFrameCachedLayer)->Unit(benchmark::kMicrosecond);

// The same in the x/y view, where both axes follow the data.
void BM_DrawScanFrameAutoAxes(benchmark::State& state) {
  const Scan scan;
  vesko::ChartWidget widget;
  vesko::ChartModel& model = widget.Model();
  vesko::ApplyXyView(model);
  std::vector<double> x(kPoints), y(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    const double a = scan.angle[i] * M_PI / 180;
    x[i] = -scan.distance[i] * std::cos(a);
    y[i] = scan.distance[i] * std::sin(a);
  }
  QImage image(980, 263, QImage::Format_RGB32);
  for (auto _ : state) {
    model.Series0().AddArray(kPoints, y.data(), x.data());
    QPainter p(&image);
    widget.Render(p, image.size());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_DrawScanFrameAutoAxes)->Unit(benchmark::kMicrosecond);

// A scan replacing a scan in a shown window, as the program paints it (the backing
// store of the platform in use, offscreen by default): only the tiles the old and the
// new points touch, against the whole widget. The scans alternate between two that
// differ by a few centimetres, as a sensor's do. "area" is the share of the widget a
// paint covers, "rects" the rects of its region. The argument is a pause in ms before
// each scan, out of the timing: at 50 Hz the caches have gone cold by the next scan.
class PaintedArea : public QObject {
 public:
  double area = 0, rects = 0;
  int paints = 0;

 protected:
  bool eventFilter(QObject* widget, QEvent* e) override {
    if (e->type() != QEvent::Paint) return false;
    const QRegion& r = static_cast<QPaintEvent*>(e)->region();
    const QSize size = static_cast<QWidget*>(widget)->size();
    for (const QRect& rect : r) area += double(rect.width()) * rect.height() / (size.width() * size.height());
    rects += r.rectCount();
    ++paints;
    return false;
  }
};

// A pause before the next frame, left out of the timing.
void PauseOutsideTiming(benchmark::State& state, std::chrono::milliseconds pause) {
  if (pause.count() <= 0) return;
  state.PauseTiming();
  std::this_thread::sleep_for(pause);
  state.ResumeTiming();
}

void ScanReplacingScan(benchmark::State& state, bool whole) {
  const Scan scan;
  std::vector<double> other(scan.distance);
  for (int i = 0; i < kPoints; ++i) other[i] += 3 * std::sin(i * 1.7);
  vesko::ChartWidget widget;
  vesko::ChartModel& model = widget.Model();
  vesko::ApplyPolarView(model);
  model.Axis(vesko::ChartAxisId::Vertical).SetMinMax(0, 1200);
  widget.resize(980, 263);
  widget.show();
  PaintedArea painted;
  widget.installEventFilter(&painted);
  auto paintOne = [&](const std::vector<double>& distance) {
    const int before = widget.PaintCount();
    model.Series0().AddArray(kPoints, distance.data(), scan.angle.data());
    if (whole) widget.update();
    while (widget.PaintCount() == before) QApplication::processEvents(QEventLoop::AllEvents);
  };
  for (int i = 0; i < 4; ++i) paintOne(i % 2 ? other : scan.distance);  // shown, layer made
  painted.area = painted.rects = 0;
  painted.paints = 0;
  bool flip = false;
  const auto pause = std::chrono::milliseconds(state.range(0));
  for (auto _ : state) {
    PauseOutsideTiming(state, pause);
    paintOne(flip ? other : scan.distance);
    flip = !flip;
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  if (painted.paints > 0) {
    state.counters["area"] = painted.area / painted.paints;
    state.counters["rects"] = painted.rects / painted.paints;
  }
}
void BM_ScanReplacingScanTiles(benchmark::State& state) { ScanReplacingScan(state, false); }
void BM_ScanReplacingScanWhole(benchmark::State& state) { ScanReplacingScan(state, true); }
BENCHMARK(BM_ScanReplacingScanTiles)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(20);
BENCHMARK(BM_ScanReplacingScanWhole)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(20);

// Scans of a room as a sensor sees it (the test sensor's moving room: the sensor sways
// slowly and every point has up to +-2 cm of noise), with the distance axis following
// the data as in the polar view the program starts in: nearly every scan moves the
// range, so grid lines, labels and points shift by a pixel here and there. Painted as
// the program paints, in a shown window; the arguments are the points per scan and a
// pause in ms before each scan, out of the timing (at 50 Hz the caches go cold).
void BM_MovingScans(benchmark::State& state) {
  const int points = int(state.range(0));
  vesko::ChartWidget widget;
  vesko::ChartModel& model = widget.Model();
  vesko::ApplyPolarView(model);
  widget.resize(980, 263);
  widget.show();
  PaintedArea painted;
  widget.installEventFilter(&painted);
  vesko::sensor::MovingRoom room(2);
  const double step = 270.0 / (points - 1);
  std::vector<double> angle(static_cast<std::size_t>(points)), distance(static_cast<std::size_t>(points));
  for (int i = 0; i < points; ++i) angle[std::size_t(i)] = -45 + i * step;
  int scans = 0;
  auto paintOne = [&] {
    const std::vector<uint16_t> d = room.Scan(std::size_t(points), -45, step, 0.02 * scans++);
    std::copy(d.begin(), d.end(), distance.begin());
    const int before = widget.PaintCount();
    model.Series0().AddArray(points, distance.data(), angle.data());
    for (int i = 0; i < 100 && widget.PaintCount() == before; ++i) QApplication::processEvents(QEventLoop::AllEvents);
  };
  for (int i = 0; i < 4; ++i) paintOne();
  painted.area = painted.rects = 0;
  painted.paints = 0;
  const auto pause = std::chrono::milliseconds(state.range(1));
  for (auto _ : state) {
    PauseOutsideTiming(state, pause);
    paintOne();
  }
  state.SetItemsProcessed(state.iterations() * points);
  if (painted.paints > 0) {
    state.counters["area"] = painted.area / painted.paints;
    state.counters["rects"] = painted.rects / painted.paints;
  }
}
BENCHMARK(BM_MovingScans)->Unit(benchmark::kMicrosecond)->ArgsProduct({{541, 1081}, {0, 20}});

}  // namespace

int main(int argc, char** argv) { return vesko::bench::RunUiBenchmarks(argc, argv); }
