// Drawing one 1621-point scan (270 degrees in sixths of a degree) into the chart at its
// stored size, offscreen. Aim: under 2 ms a frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

#include "console/ChartViews.h"
#include "platform/ChartModel.h"
#include "platform/ui/ChartWidget.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
