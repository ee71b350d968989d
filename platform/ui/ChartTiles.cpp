#include "platform/ui/ChartTiles.h"

#include <algorithm>

namespace vesko {

void ChartTiles::Reset(const QRect& area) {
  area_ = area;
  columns_ = area.isEmpty() ? 0 : (area.width() + kTileSize - 1) / kTileSize;
  rows_ = area.isEmpty() ? 0 : (area.height() + kTileSize - 1) / kTileSize;
  marked_.assign(std::size_t(columns_) * std::size_t(rows_), 0);
}

void ChartTiles::Add(const ChartTiles& other) {
  if (other.area_ != area_) return;
  for (std::size_t i = 0; i < marked_.size(); ++i) marked_[i] |= other.marked_[i];
}

void ChartTiles::Unmark(const QRegion& painted) {
  // The tiles from first to last along one direction that lie whole within [lo, hi]
  // (pixels, both ends included); from > to when none does.
  auto within = [](int lo, int hi, int origin, int end, int count) {
    const int from = lo <= origin ? 0 : (lo - origin + kTileSize - 1) / kTileSize;
    const int to = hi >= end ? count - 1 : (hi + 1 - origin) / kTileSize - 1;
    return std::pair{from, to};
  };
  for (const QRect& r : painted) {
    const auto [c0, c1] = within(r.left(), r.right(), area_.left(), area_.right(), columns_);
    const auto [r0, r1] = within(r.top(), r.bottom(), area_.top(), area_.bottom(), rows_);
    if (r.right() < area_.left() || r.bottom() < area_.top() || c0 > c1 || r0 > r1) continue;
    for (int row = r0; row <= r1; ++row)
      std::fill_n(marked_.begin() + std::ptrdiff_t(row) * columns_ + c0, c1 - c0 + 1, uint8_t(0));
  }
}

bool ChartTiles::Empty() const { return std::find(marked_.begin(), marked_.end(), 1) == marked_.end(); }

QRegion ChartTiles::Region() const {
  // Rows are bands of equal top and height, their runs sorted from left to right and
  // apart: the banded form QRegion takes as it stands.
  std::vector<QRect> runs;
  for (int row = 0; row < rows_; ++row) {
    const int top = area_.top() + row * kTileSize;
    const int height = std::min(kTileSize, area_.bottom() + 1 - top);
    const uint8_t* tiles = marked_.data() + std::ptrdiff_t(row) * columns_;
    for (int c = 0; c < columns_;) {
      if (!tiles[c]) {
        ++c;
        continue;
      }
      const int first = c;
      while (c < columns_ && tiles[c]) ++c;
      const int left = area_.left() + first * kTileSize;
      const int right = std::min(area_.left() + c * kTileSize, area_.right() + 1);
      runs.emplace_back(left, top, right - left, height);
    }
  }
  QRegion region;
  if (!runs.empty()) region.setRects(runs.data(), int(runs.size()));
  return region;
}

}  // namespace vesko
