#include "platform/ui/ChartTiles.h"

#include <algorithm>

namespace vesko {

void ChartTiles::Reset(const QRect& area) {
  area_ = area;
  columns_ = area.isEmpty() ? 0 : (area.width() + kTileWidth - 1) / kTileWidth;
  rows_ = area.isEmpty() ? 0 : (area.height() + kTileHeight - 1) / kTileHeight;
  tiles_.assign(std::size_t(columns_) * std::size_t(rows_), kBare);
  boxes_.assign(tiles_.size(), Box{});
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
    int rowTop = kTileHeight, rowBottom = -1;
    const std::ptrdiff_t at = std::ptrdiff_t(row) * a.columns_;
    const uint64_t* x = a.tiles_.data() + at;
    const uint64_t* y = b.tiles_.data() + at;
    const Box* xb = a.boxes_.data() + at;
    const Box* yb = b.boxes_.data() + at;
    for (int c = 0; c < a.columns_;) {
      if (x[c] == y[c]) {
        ++c;
        continue;
      }
      // Runs one tile apart are joined: a tile drawn once more costs less than a rect.
      // A run reaches from the first pixel of its differing tiles' boxes to the last.
      int left = kTileWidth * a.columns_, right = -1;
      int last = c;
      for (int k = c; k < a.columns_ && k <= last + 2; ++k) {
        if (x[k] == y[k]) continue;
        last = k;
        for (const Box& box : {xb[k], yb[k]}) {
          if (box.left > box.right) continue;
          left = std::min(left, k * kTileWidth + box.left);
          right = std::max(right, k * kTileWidth + box.right);
          rowTop = std::min<int>(rowTop, box.top);
          rowBottom = std::max<int>(rowBottom, box.bottom);
        }
      }
      c = last + 1;
      if (right >= left) runs.emplace_back(area.left() + left, top, right - left + 1, height);
    }
    // The row's runs share their top and height (a region's band): from the first row
    // of pixels their boxes have to the last.
    if (runs.size() > start) {
      const int bandTop = top + rowTop, bandBottom = top + std::min(rowBottom, height - 1);
      for (std::size_t i = start; i < runs.size(); ++i) {
        runs[i].setTop(bandTop);
        runs[i].setBottom(bandBottom);
      }
    }
    const std::size_t n = runs.size() - start;
    const bool same = n > 0 && start - band == n && runs[band].bottom() + 1 == runs[start].top() &&
                      std::equal(runs.begin() + std::ptrdiff_t(band), runs.begin() + std::ptrdiff_t(start),
                                 runs.begin() + std::ptrdiff_t(start), [](const QRect& x, const QRect& y) {
                                   return x.left() == y.left() && x.right() == y.right();
                                 });
    if (same) {
      for (std::size_t i = band; i < start; ++i) runs[i].setBottom(runs[start].bottom());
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
