// A grid of tiles over the chart that remembers what each tile shows, as a signature of
// everything drawn over it that can change from frame to frame (grid lines, axis labels,
// point sprites: their places, colours and texts, in drawing order). A new frame then
// redraws only the tiles whose signatures differ from the frame before, instead of the
// whole chart: a point that stays where it was, or a grid line or label an axis range
// change leaves on its pixel, costs nothing. Tiles are counted from the area's top left
// corner; those on its right and bottom edges are cut to the area.
#pragma once

#include <QRect>
#include <QRegion>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vesko {

class ChartTiles {
 public:
  // Smaller tiles redraw less area but give a region of more rects, and each rect costs
  // the widget system, the paint and the window system a round of work of its own: with
  // a sensor's scans, where most points move a pixel in every scan, 16 x 16 costs less
  // than 16 x 8, 8 x 8 or 32 x 16 in all. Grid lines that move are not tiles: they are
  // repainted over their own pixels.
  static constexpr int kTileWidth = 16;
  static constexpr int kTileHeight = 16;

  // Forgets everything drawn; the grid now covers area, every tile bare.
  void Reset(const QRect& area);
  const QRect& Area() const { return area_; }

  // Adds something drawn over rect (cut to the area), told apart by what and colour, to
  // every tile it touches, after what was added before. Runs for every point of every
  // scan, hence inline.
  void Mark(const QRect& rect, uint64_t what, uint64_t colour) {
    const int left = std::max(rect.left(), area_.left()), right = std::min(rect.right(), area_.right());
    const int top = std::max(rect.top(), area_.top()), bottom = std::min(rect.bottom(), area_.bottom());
    if (left > right || top > bottom) return;
    const int x = left - area_.left(), y = top - area_.top(), x1 = right - area_.left(), y1 = bottom - area_.top();
    const int c0 = x / kTileWidth, c1 = x1 / kTileWidth;
    const int r0 = y / kTileHeight, r1 = y1 / kTileHeight;
    for (int row = r0; row <= r1; ++row)
      for (int c = c0; c <= c1; ++c) {
        const std::size_t i = std::size_t(row) * std::size_t(columns_) + std::size_t(c);
        uint64_t& s = tiles_[i];
        s = Fold(Fold(s, what), colour);
        Box& b = boxes_[i];
        b.left = uint8_t(std::min<int>(b.left, std::max(x - c * kTileWidth, 0)));
        b.right = uint8_t(std::max<int>(b.right, std::min(x1 - c * kTileWidth, kTileWidth - 1)));
        b.top = uint8_t(std::min<int>(b.top, std::max(y - row * kTileHeight, 0)));
        b.bottom = uint8_t(std::max<int>(b.bottom, std::min(y1 - row * kTileHeight, kTileHeight - 1)));
      }
  }
  // Where a and b differ (the whole of both areas when the areas differ): the tiles whose
  // signatures differ, each cut to the box of what either has drawn over it (outside
  // that box both show what lies under the marks), each row's runs merged into one rect
  // around their boxes.
  static QRegion Differing(const ChartTiles& a, const ChartTiles& b);

  // A place as one value, for Mark.
  static uint64_t Place(int x, int y) { return uint64_t(uint32_t(x)) | uint64_t(uint32_t(y)) << 32; }
  static uint64_t Fold(uint64_t signature, uint64_t value) {
    uint64_t h = (signature ^ value) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return h == kBare ? 1 : h;
  }

 private:
  static constexpr uint64_t kBare = 0;  // nothing drawn over the tile

  // The pixels of a tile that marks cover, from its top left corner; none while
  // left > right.
  struct Box {
    uint8_t left = 255, top = 255, right = 0, bottom = 0;
  };
  static_assert(kTileWidth <= 256 && kTileHeight <= 256, "a tile's box is kept in bytes");

  QRect area_;
  int columns_ = 0, rows_ = 0;
  std::vector<uint64_t> tiles_;  // each tile's signature, row by row
  std::vector<Box> boxes_;       // and its box
};

}  // namespace vesko
