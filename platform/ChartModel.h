// The scan chart as plain data: one point series (series 0), a horizontal, a vertical
// and a depth axis, the 3D switch and the series' value marks. The chart widget draws
// it; the views and the scan plotting change it. Owned and used by the GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vesko {

class ChartModel;

// Colours in the platform's blue-green-red order, 0x00BBGGRR: 255 is pure red.
using ChartColor = uint32_t;
inline constexpr ChartColor kChartRed = 0x0000FF;

struct ChartRgb {
  uint8_t r, g, b;
};
inline constexpr ChartRgb ToRgb(ChartColor c) {
  return {uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF)};
}

enum class ChartAxisId { Horizontal, Vertical, Depth };

struct ChartRange {
  double minimum = 0;
  double maximum = 0;
};

class ChartAxis {
 public:
  // A fixed range: the axis shows exactly minimum to maximum, and no longer follows the data.
  void SetMinMax(double minimum, double maximum);
  // Automatic: the axis follows the data.
  void SetAutomatic(bool automatic);
  void SetVisible(bool visible);
  // Label settings that the 3D view sets: labels drawn on the axis line, and their angle.
  void SetLabelsOnAxis(bool on);
  void SetLabelsAngle(int degrees);

  bool Automatic() const { return automatic_; }
  bool Visible() const { return visible_; }
  ChartRange FixedRange() const { return fixed_; }
  bool LabelsOnAxis() const { return labelsOnAxis_; }
  int LabelsAngle() const { return labelsAngle_; }

 private:
  friend class ChartModel;
  ChartModel* owner_ = nullptr;
  void Changed() const;

  bool automatic_ = true;
  bool visible_ = true;
  ChartRange fixed_{0, 100};
  bool labelsOnAxis_ = false;
  int labelsAngle_ = 0;
};

struct ChartPoint {
  double x, y;
  ChartColor color;
};

// Series 0. Points are kept in the order added. The series holds at most Capacity()
// points: past that the oldest give way, so a series fed point by point for hours keeps
// a bounded size. A setter that leaves the series as it was announces nothing.
class ChartSeries {
 public:
  static constexpr std::size_t kDefaultCapacity = std::size_t(1) << 20;

  // Empties the series.
  void Clear();
  // Adds one point; O(1) amortised. Returns its index.
  int AddXY(double x, double y, ChartColor color);
  // Puts a whole scan into the series in place of what it held (the caller's "clear
  // on every scan" relies on that). y and x hold count values; count <= 0 empties it.
  // A scan equal to the one held, point for point, changes nothing.
  void AddArray(int count, const double* y, const double* x);
  // The value marks: each point's y value written beside it.
  void SetMarksVisible(bool visible);

  bool MarksVisible() const { return marksVisible_; }
  std::size_t Count() const { return points_.size() - head_; }
  const ChartPoint& Point(std::size_t i) const { return points_[head_ + i]; }
  ChartColor Color() const { return color_; }
  const std::string& Title() const { return title_; }
  std::size_t Capacity() const { return capacity_; }
  void SetCapacity(std::size_t capacity);  // at least 1

  // The legend's check box: a hidden series is kept but not drawn.
  void SetShown(bool shown);
  bool Shown() const { return shown_; }

 private:
  friend class ChartModel;
  ChartModel* owner_ = nullptr;
  void Changed() const;
  void TrimToCapacity();

  // The points from head_ on; those before it have given way and are dropped in bulk.
  // The storage is kept across scans.
  std::vector<ChartPoint> points_;
  std::size_t head_ = 0;
  std::size_t capacity_ = kDefaultCapacity;
  ChartColor color_ = kChartRed;
  std::string title_ = "显示波形";
  bool marksVisible_ = false;
  bool shown_ = true;
};

// How data values map to pixels for a given plot area. Pixel y grows downwards.
struct ChartMapping {
  double left = 0, top = 0, width = 1, height = 1;  // the plot area in pixels
  ChartRange horizontal{0, 1}, vertical{0, 1};

  double PixelX(double x) const;
  double PixelY(double y) const;
};

class ChartModel {
 public:
  ChartModel();
  ChartModel(const ChartModel&) = delete;
  ChartModel& operator=(const ChartModel&) = delete;

  void SetView3D(bool on);
  bool View3D() const { return view3D_; }

  ChartAxis& Axis(ChartAxisId id);
  const ChartAxis& Axis(ChartAxisId id) const;
  ChartSeries& Series0() { return series_; }
  const ChartSeries& Series0() const { return series_; }

  const std::string& Title() const { return title_; }

  // The range an axis shows now: its fixed range, or for an automatic axis the extent
  // of the data along it (0 to 1 without data; one unit either side of a single value).
  ChartRange ShownRange(ChartAxisId id) const;
  ChartMapping Mapping(double left, double top, double width, double height) const;

  // Called after every change; the widget asks for one repaint per event-loop turn.
  void SetChangedCallback(std::function<void()> callback);
  // Counts the changes.
  uint64_t Revision() const { return revision_; }

 private:
  friend class ChartAxis;
  friend class ChartSeries;
  void Touch();

  std::function<void()> changed_;
  uint64_t revision_ = 0;
  bool view3D_ = false;
  ChartAxis horizontal_, vertical_, depth_;
  ChartSeries series_;
  std::string title_ = "激光扫描波形展示(单位cm)";
};

}  // namespace vesko
