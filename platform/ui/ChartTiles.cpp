#include "platform/ui/ChartTiles.h"

#include <algorithm>

namespace vesko {

void ChartTiles::Reset(const QRect& area) {
  area_ = area;
  columns_ = area.isEmpty() ? 0 : (area.width() + kTileSize - 1) / kTileSize;
  rows_ = area.isEmpty() ? 0 : (area.height() + kTileSize - 1) / kTileSize;
  sprites_.assign(std::size_t(columns_) * std::size_t(rows_), kBare);
}

void ChartTiles::Forget(const QRect& area) {
  Reset(area);
  std::fill(sprites_.begin(), sprites_.end(), kMixed);
}

void ChartTiles::Painted(const QRegion& region, const ChartTiles& now) {
  if (now.area_ != area_) return;
  // The tiles from first to last along one direction that [lo, hi] (pixels, both ends
  // included) lies over whole (whole = true) or touches; from > to when there are none.
  auto tiles = [](int lo, int hi, int origin, int end, int count, bool whole) {
    lo = std::max(lo, origin);
    hi = std::min(hi, end);
    if (lo > hi) return std::pair{1, 0};
    int from = (lo - origin) / kTileSize, to = (hi - origin) / kTileSize;
    if (whole) {
      if (lo > origin + from * kTileSize) ++from;
      if (hi < std::min(origin + (to + 1) * kTileSize - 1, end)) --to;
    }
    return std::pair{from, std::min(to, count - 1)};
  };
  auto each = [&](const QRect& r, bool whole, auto&& fn) {
    const auto [c0, c1] = tiles(r.left(), r.right(), area_.left(), area_.right(), columns_, whole);
    const auto [r0, r1] = tiles(r.top(), r.bottom(), area_.top(), area_.bottom(), rows_, whole);
    for (int row = r0; row <= r1; ++row)
      for (int c = c0; c <= c1; ++c) fn(std::size_t(row) * std::size_t(columns_) + std::size_t(c));
  };
  // Touched first, then covered whole: a tile that several rects cover between them
  // stays mixed, and is only painted once more than needed.
  for (const QRect& r : region)
    each(r, false, [&](std::size_t i) {
      if (sprites_[i] != now.sprites_[i]) sprites_[i] = kMixed;
    });
  for (const QRect& r : region) each(r, true, [&](std::size_t i) { sprites_[i] = now.sprites_[i]; });
}

QRegion ChartTiles::Differing(const ChartTiles& a, const ChartTiles& b) {
  if (a.area_ != b.area_) return QRegion(a.area_) | QRegion(b.area_);
  // Rows are bands of equal top and height, their runs sorted from left to right and
  // apart: the banded form QRegion takes as it stands.
  std::vector<QRect> runs;
  const QRect& area = a.area_;
  for (int row = 0; row < a.rows_; ++row) {
    const int top = area.top() + row * kTileSize;
    const int height = std::min(kTileSize, area.bottom() + 1 - top);
    const uint64_t* x = a.sprites_.data() + std::ptrdiff_t(row) * a.columns_;
    const uint64_t* y = b.sprites_.data() + std::ptrdiff_t(row) * a.columns_;
    for (int c = 0; c < a.columns_;) {
      if (x[c] == y[c]) {
        ++c;
        continue;
      }
      const int first = c;
      while (c < a.columns_ && x[c] != y[c]) ++c;
      const int left = area.left() + first * kTileSize;
      const int right = std::min(area.left() + c * kTileSize, area.right() + 1);
      runs.emplace_back(left, top, right - left, height);
    }
  }
  QRegion region;
  if (!runs.empty()) region.setRects(runs.data(), int(runs.size()));
  return region;
}

}  // namespace vesko
