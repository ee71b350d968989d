#include "platform/ChartModel.h"

#include <algorithm>
#include <cmath>

namespace vesko {

void ChartAxis::Changed() const {
  if (owner_) owner_->Touch();
}

void ChartAxis::SetMinMax(double minimum, double maximum) {
  if (!automatic_ && fixed_.minimum == minimum && fixed_.maximum == maximum) return;
  fixed_ = {minimum, maximum};
  automatic_ = false;
  Changed();
}

void ChartAxis::SetAutomatic(bool automatic) {
  if (automatic_ == automatic) return;
  automatic_ = automatic;
  Changed();
}

void ChartAxis::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  Changed();
}

void ChartAxis::SetLabelsOnAxis(bool on) {
  if (labelsOnAxis_ == on) return;
  labelsOnAxis_ = on;
  Changed();
}

void ChartAxis::SetLabelsAngle(int degrees) {
  if (labelsAngle_ == degrees) return;
  labelsAngle_ = degrees;
  Changed();
}

void ChartSeries::Changed() const {
  if (owner_) owner_->Touch();
}

void ChartSeries::Clear() {
  points_.clear();
  head_ = 0;
  Changed();
}

int ChartSeries::AddXY(double x, double y, ChartColor color) {
  points_.push_back({x, y, color});
  TrimToCapacity();
  Changed();
  return int(Count()) - 1;
}

void ChartSeries::AddArray(int count, const double* y, const double* x) {
  const std::size_t n = count > 0 ? std::min<std::size_t>(std::size_t(count), capacity_) : 0;
  // Past the capacity the newest values are the ones kept, as point by point.
  const std::size_t first = count > 0 ? std::size_t(count) - n : 0;
  if (n == Count()) {
    std::size_t i = 0;
    while (i < n) {
      const ChartPoint& held = Point(i);
      if (held.x != x[first + i] || held.y != y[first + i] || held.color != color_) break;
      ++i;
    }
    if (i == n) return;
  }
  points_.clear();
  head_ = 0;
  for (std::size_t i = first; i < first + n; ++i) points_.push_back({x[i], y[i], color_});
  Changed();
}

void ChartSeries::SetMarksVisible(bool visible) {
  if (marksVisible_ == visible) return;
  marksVisible_ = visible;
  Changed();
}

void ChartSeries::SetCapacity(std::size_t capacity) {
  capacity = std::max<std::size_t>(capacity, 1);
  if (capacity_ == capacity) return;
  capacity_ = capacity;
  TrimToCapacity();
  Changed();
}

void ChartSeries::SetShown(bool shown) {
  if (shown_ == shown) return;
  shown_ = shown;
  Changed();
}

void ChartSeries::TrimToCapacity() {
  if (Count() > capacity_) head_ = points_.size() - capacity_;
  // What gave way is moved out once it is a quarter of what is kept (or all of it, for a
  // small series): each added point costs a few moves at most, and the storage stays
  // within a quarter above the capacity.
  if (head_ > 0 && (head_ >= Count() || (head_ >= 4096 && head_ * 4 >= Count()))) {
    points_.erase(points_.begin(), points_.begin() + std::ptrdiff_t(head_));
    head_ = 0;
  }
}

namespace {

// Where v lies from the range's minimum (0) to its maximum (1); the middle for a range
// of one value. A range wider than the largest double is taken in halves.
double Share(double v, const ChartRange& r) {
  const double span = r.maximum - r.minimum;
  if (span == 0) return 0.5;
  if (std::isfinite(span)) return (v - r.minimum) / span;
  return (v / 2 - r.minimum / 2) / (r.maximum / 2 - r.minimum / 2);
}

}  // namespace

double ChartMapping::PixelX(double x) const { return left + Share(x, horizontal) * width; }

double ChartMapping::PixelY(double y) const { return top + height - Share(y, vertical) * height; }

ChartModel::ChartModel() {
  horizontal_.owner_ = this;
  vertical_.owner_ = this;
  depth_.owner_ = this;
  series_.owner_ = this;
  depth_.visible_ = false;  // the depth axis belongs to the 3D view
}

void ChartModel::Touch() {
  ++revision_;
  if (changed_) changed_();
}

void ChartModel::SetView3D(bool on) {
  if (view3D_ == on) return;
  view3D_ = on;
  Touch();
}

ChartAxis& ChartModel::Axis(ChartAxisId id) {
  switch (id) {
    case ChartAxisId::Vertical: return vertical_;
    case ChartAxisId::Depth: return depth_;
    default: return horizontal_;
  }
}

const ChartAxis& ChartModel::Axis(ChartAxisId id) const {
  return const_cast<ChartModel*>(this)->Axis(id);
}

ChartRange ChartModel::ShownRange(ChartAxisId id) const {
  const ChartAxis& axis = Axis(id);
  if (!axis.Automatic()) return axis.FixedRange();
  // All points sit on the front plane: the depth axis has nothing to follow.
  if (id == ChartAxisId::Depth || series_.Count() == 0) return {0, 1};

  const bool alongX = id == ChartAxisId::Horizontal;
  double lo = INFINITY, hi = -INFINITY;
  for (std::size_t i = 0; i < series_.Count(); ++i) {
    const ChartPoint& pt = series_.Point(i);
    // A point without a place, along either axis, is not drawn and takes no part.
    if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) continue;
    const double v = alongX ? pt.x : pt.y;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  if (lo > hi) return {0, 1};
  if (lo == hi) return {lo - 1, hi + 1};
  return {lo, hi};
}

ChartMapping ChartModel::Mapping(double left, double top, double width, double height) const {
  ChartMapping m;
  m.left = left;
  m.top = top;
  m.width = width;
  m.height = height;
  m.horizontal = ShownRange(ChartAxisId::Horizontal);
  m.vertical = ShownRange(ChartAxisId::Vertical);
  return m;
}

void ChartModel::SetChangedCallback(std::function<void()> callback) { changed_ = std::move(callback); }

}  // namespace vesko
