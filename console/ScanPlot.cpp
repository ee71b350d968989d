/*
 * Draws each scan record into series 0 of the chart and moves records between threads through a
 * one-slot mailbox. OnScanData feeds points to PlotScanPoint one at a time or hands the whole scan
 * to PlotScanArray. Both go through ChooseMode, which publishes the mode for other threads, and
 * MatchSeriesMode, which empties the series when the mode changes. Put and Take share one heap
 * slot under a mutex and copy through CopyScanRecord.
 */
#include "console/ScanPlot.h"

#include <algorithm>
#include <cstring>

#include "console/ChartViews.h"

namespace vesko {
namespace {

// A negative count becomes 0 and 5000 becomes 4096, so loops and copies stay inside the fixed
// arrays.
int ClampCount(int count) { return std::clamp(count, 0, kScanMaxPoints); }

}  // namespace

void CopyScanRecord(const ScanRecord& from, ScanRecord& to) {
  const int n = ClampCount(from.count);
  to.count = n;
  // Only the first n entries are copied; entries of `to` past n keep their old values.
  std::memcpy(to.distance, from.distance, sizeof(from.distance[0]) * std::size_t(n));
  std::memcpy(to.x, from.x, sizeof(from.x[0]) * std::size_t(n));
  std::memcpy(to.y, from.y, sizeof(from.y[0]) * std::size_t(n));
  std::memcpy(to.angle, from.angle, sizeof(from.angle[0]) * std::size_t(n));
}

void ScanPlotter::OnScanData(const ScanRecord& record) {
  const int n = ClampCount(record.count);
  // Read once: the boxes change only on this (the GUI) thread, never during a scan.
  const bool pointByPoint = options_.IsChecked(kRadio3d) || !options_.IsChecked(kCheckClearEach);
  for (int i = 0; i < n; ++i) {
    // The distances are widened to double because PlotScanArray takes doubles.
    distances_[i] = double(record.distance[i]);
    if (pointByPoint) PlotScanPoint(record.distance[i], record.x[i], record.y[i], record.angle[i]);
  }
  if (!pointByPoint) PlotScanArray(record.angle, distances_, record.x, record.y, n);
}

uint8_t ScanPlotter::ChooseMode() {
  uint8_t mode = kModeAngle;
  // The contour view plots y over x like the xy view, but first fixes the horizontal axis range.
  if (options_.IsChecked(kRadioContour)) {
    chart_.Axis(ChartAxisId::Horizontal).SetMinMax(kContourAxisMin, kContourAxisMax);
    mode = kModeXy;
  } else if (options_.IsChecked(kRadioXy)) {
    mode = kModeXy;
  }
  displayMode_.store(mode, std::memory_order_relaxed);
  return mode;
}

void ScanPlotter::MatchSeriesMode(uint8_t mode) {
  // Clearing on a mode change keeps angle points and xy points out of the same series.
  if (seriesMode_ != mode) {
    chart_.Series0().Clear();
    seriesMode_ = mode;
  }
}

int ScanPlotter::PlotScanPoint(int distance, double x, double y, double angle) {
  if (options_.IsChecked(kRadio3d)) {
    // The 3D view adds nothing; it only drops points of a mode other than the latest.
    if (!options_.IsChecked(kCheckFast)) MatchSeriesMode(DisplayMode());
    return 0;
  }
  const uint8_t mode = ChooseMode();
  // The mode is chosen before this return, so DisplayMode follows the view even when nothing is
  // drawn.
  if (options_.IsChecked(kCheckFast)) return 0;
  MatchSeriesMode(mode);
  ChartSeries& series = chart_.Series0();
  series.SetMarksVisible(options_.IsChecked(kCheckShowY));
  if (mode == kModeXy) series.AddXY(x, y, kChartRed);
  else series.AddXY(angle, double(distance), kChartRed);
  return 0;
}

void ScanPlotter::PlotScanArray(const double* angles, const double* distances, const double* x,
                                const double* y, int count) {
  const int n = ClampCount(count);
  const uint8_t mode = ChooseMode();
  if (options_.IsChecked(kCheckFast)) return;
  MatchSeriesMode(mode);
  ChartSeries& series = chart_.Series0();
  series.SetMarksVisible(options_.IsChecked(kCheckShowY));
  // The series keeps a copy of its own.
  series.AddArray(n, mode == kModeXy ? y : distances, mode == kModeXy ? x : angles);
}

ScanMailbox::ScanMailbox() : slot_(std::make_unique<ScanRecord>()) {}

bool ScanMailbox::Put(const ScanRecord& record) {
  std::lock_guard lock(mutex_);
  CopyScanRecord(record, *slot_);
  // Only the empty-to-full change returns true, so a second Put before a Take counts as a
  // replacement and posts no further notification.
  const bool wasEmpty = !full_;
  if (!wasEmpty) replaced_.fetch_add(1, std::memory_order_relaxed);
  full_ = true;
  return wasEmpty;
}

bool ScanMailbox::Take(ScanRecord& out) {
  std::lock_guard lock(mutex_);
  if (!full_) return false;
  CopyScanRecord(*slot_, out);
  // With the slot marked empty, the next Put returns true and so triggers a new notification.
  full_ = false;
  return true;
}

}  // namespace vesko
