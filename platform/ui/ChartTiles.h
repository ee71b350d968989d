// A coarse grid of tiles over the chart's plot area that remembers where points stand,
// so that a new scan repaints only the tiles its points leave or reach instead of the
// whole widget. Tiles are counted from the area's top left corner; those on its right
// and bottom edges are cut to the area.
#pragma once

#include <QRect>
#include <QRegion>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vesko {

class ChartTiles {
 public:
  // Tiles are kTileSize pixels square. Smaller tiles repaint less area but give a
  // region of more rects, each of which costs the painter a clip and a copy.
  static constexpr int kTileSize = 32;

  // Forgets every mark; the grid now covers area.
  void Reset(const QRect& area);
  const QRect& Area() const { return area_; }

  // Marks every tile that rect (cut to the area) touches. Runs for every point of
  // every scan, hence inline.
  void Mark(const QRect& rect) {
    const int left = std::max(rect.left(), area_.left()), right = std::min(rect.right(), area_.right());
    const int top = std::max(rect.top(), area_.top()), bottom = std::min(rect.bottom(), area_.bottom());
    if (left > right || top > bottom) return;
    const int c0 = (left - area_.left()) / kTileSize, c1 = (right - area_.left()) / kTileSize;
    const int r0 = (top - area_.top()) / kTileSize, r1 = (bottom - area_.top()) / kTileSize;
    for (int row = r0; row <= r1; ++row)
      std::fill(marked_.begin() + row * columns_ + c0, marked_.begin() + row * columns_ + c1 + 1, uint8_t(1));
  }
  // Marks the tiles other marks; other covers the same area.
  void Add(const ChartTiles& other);
  // Unmarks the tiles that the region covers whole: what stood there has been painted over.
  void Unmark(const QRegion& painted);
  bool Empty() const;
  // The marked tiles, each row's runs merged into one rect.
  QRegion Region() const;

 private:
  QRect area_;
  int columns_ = 0, rows_ = 0;
  std::vector<uint8_t> marked_;  // row by row
};

}  // namespace vesko
