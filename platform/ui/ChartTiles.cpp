#include "platform/ui/ChartTiles.h"

#include <algorithm>

namespace vesko {

void ChartTiles::Reset(const QRect& area) {
  area_ = area;
  columns_ = area.isEmpty() ? 0 : (area.width() + kTileWidth - 1) / kTileWidth;
  rows_ = area.isEmpty() ? 0 : (area.height() + kTileHeight - 1) / kTileHeight;
  tiles_.assign(std::size_t(columns_) * std::size_t(rows_), kBare);
}

QRegion ChartTiles::Differing(const ChartTiles& a, const ChartTiles& b) {
  if (a.area_ != b.area_) return QRegion(a.area_) | QRegion(b.area_);
  // Rows are bands of equal top and height, their runs sorted from left to right and
  // apart: the banded form QRegion takes as it stands. A row whose runs are those of the
  // band above joins it.
  std::vector<QRect> runs;
  std::size_t band = 0;  // where the last band's runs begin
  const QRect& area = a.area_;
  for (int row = 0; row < a.rows_; ++row) {
    const std::size_t start = runs.size();
    const int top = area.top() + row * kTileHeight;
    const int height = std::min(kTileHeight, area.bottom() + 1 - top);
    const uint64_t* x = a.tiles_.data() + std::ptrdiff_t(row) * a.columns_;
    const uint64_t* y = b.tiles_.data() + std::ptrdiff_t(row) * a.columns_;
    for (int c = 0; c < a.columns_;) {
      if (x[c] == y[c]) {
        ++c;
        continue;
      }
      // Runs one tile apart are joined: a tile drawn once more costs less than a rect.
      const int first = c;
      int last = c;
      for (int k = c + 1; k < a.columns_ && k <= last + 2; ++k)
        if (x[k] != y[k]) last = k;
      c = last + 1;
      const int left = area.left() + first * kTileWidth;
      const int right = std::min(area.left() + c * kTileWidth, area.right() + 1);
      runs.emplace_back(left, top, right - left, height);
    }
    const std::size_t n = runs.size() - start;
    const bool same = n > 0 && start - band == n && runs[band].bottom() + 1 == top &&
                      std::equal(runs.begin() + std::ptrdiff_t(band), runs.begin() + std::ptrdiff_t(start),
                                 runs.begin() + std::ptrdiff_t(start), [](const QRect& x, const QRect& y) {
                                   return x.left() == y.left() && x.right() == y.right();
                                 });
    if (same) {
      for (std::size_t i = band; i < start; ++i) runs[i].setBottom(top + height - 1);
      runs.resize(start);
    } else if (n > 0) {
      band = start;
    }
  }
  QRegion region;
  if (!runs.empty()) region.setRects(runs.data(), int(runs.size()));
  return region;
}

}  // namespace vesko
