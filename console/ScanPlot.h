// Scan plotting: each decoded scan drawn into series 0 of the chart, as y over x or
// distance over angle, by the display options of the moment. Runs on the GUI thread.
//
// Hand-over from the scan thread: the thread puts each record into a ScanMailbox and
// posts one notification only when the mailbox was empty; the GUI thread takes the
// newest record when the notification arrives. Scans that come faster than the chart
// is drawn replace one another instead of queueing up.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/ChartModel.h"
#include "platform/ControlReader.h"
#include "protocol/ScanRecord.h"

namespace vesko {

// What the series shows: y over x (also the contour view) or distance over angle.
enum DisplayMode : uint8_t { kModeXy = 0, kModeAngle = 1 };

class ScanPlotter {
 public:
  ScanPlotter(ChartModel& chart, const ControlReader& options) : chart_(chart), options_(options) {}

  // Draws one scan: the whole scan at once when "单次清空" is ticked (and 3D is not
  // selected), else point by point. A count outside 0 .. kScanMaxPoints is clamped.
  void OnScanData(const ScanRecord& record);
  // The whole scan in one call; it replaces what the series held.
  void PlotScanArray(const double* angles, const double* distances, const double* x,
                     const double* y, int count);
  // One point, added to what the series holds. Returns 0.
  int PlotScanPoint(int distance, double x, double y, double angle);

  // The mode of the latest plot (follows the selected view even while "极速" is ticked);
  // readable from any thread.
  uint8_t DisplayMode() const { return displayMode_.load(std::memory_order_relaxed); }

 private:
  uint8_t ChooseMode();  // also sets the contour range
  // Empties the series when it holds points of another mode than `mode`.
  void MatchSeriesMode(uint8_t mode);

  ChartModel& chart_;
  const ControlReader& options_;
  std::atomic<uint8_t> displayMode_{kModeXy};
  uint8_t seriesMode_ = kModeXy;  // the mode of the points in the series
  double distances_[kScanMaxPoints];
};

// Newest-wins hand-over of scan records between one producer and one consumer thread.
class ScanMailbox {
 public:
  ScanMailbox();
  // Producer. Copies the record in; true when the consumer must be notified (nothing
  // was waiting), false when a record not yet taken was replaced by this one.
  bool Put(const ScanRecord& record);
  // Consumer. Copies the newest record out; false when none is waiting.
  bool Take(ScanRecord& out);
  // Records replaced before they were taken.
  uint64_t Replaced() const { return replaced_.load(std::memory_order_relaxed); }

 private:
  std::mutex mutex_;
  std::unique_ptr<ScanRecord> slot_;
  bool full_ = false;
  std::atomic<uint64_t> replaced_{0};
};

// Copies the points in use (count clamped to 0 .. kScanMaxPoints).
void CopyScanRecord(const ScanRecord& from, ScanRecord& to);

}  // namespace vesko
