// A coarse grid of tiles over the chart's plot area that remembers which point sprites
// each tile holds, as a signature of their places and colours in drawing order. A new
// scan then repaints only the tiles whose sprites differ from those on screen, instead
// of the whole widget: a point that stays where it was costs nothing. Tiles are counted
// from the area's top left corner; those on its right and bottom edges are cut to the
// area.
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

  // Forgets every sprite; the grid now covers area, every tile as the bare layer shows it.
  void Reset(const QRect& area);
  // The same, but no tile shows anything known: each differs from every scan.
  void Forget(const QRect& area);
  const QRect& Area() const { return area_; }

  // Adds a sprite drawn over rect (cut to the area) in colour to every tile it touches,
  // after those added before. Runs for every point of every scan, hence inline.
  void Mark(const QRect& rect, uint32_t colour) {
    const int left = std::max(rect.left(), area_.left()), right = std::min(rect.right(), area_.right());
    const int top = std::max(rect.top(), area_.top()), bottom = std::min(rect.bottom(), area_.bottom());
    if (left > right || top > bottom) return;
    const uint64_t place = uint64_t(uint32_t(rect.x())) | uint64_t(uint32_t(rect.y())) << 32;
    const int c0 = (left - area_.left()) / kTileSize, c1 = (right - area_.left()) / kTileSize;
    const int r0 = (top - area_.top()) / kTileSize, r1 = (bottom - area_.top()) / kTileSize;
    for (int row = r0; row <= r1; ++row)
      for (int c = c0; c <= c1; ++c) {
        uint64_t& s = sprites_[std::size_t(row) * std::size_t(columns_) + std::size_t(c)];
        s = Fold(Fold(s, place), colour);
      }
  }
  // What a paint of the region left, the sprites drawn being now's (same area): the
  // tiles it covers whole show now's sprites; one it covers in part, where now's differ
  // from what stood there, shows a mix that matches no scan, and is repainted next time.
  void Painted(const QRegion& region, const ChartTiles& now);
  // The tiles whose sprites differ between a and b (same area), each row's runs merged
  // into one rect.
  static QRegion Differing(const ChartTiles& a, const ChartTiles& b);

 private:
  // No sprite; and a tile partly painted over, which equals no other signature.
  static constexpr uint64_t kBare = 0, kMixed = ~uint64_t(0);
  static uint64_t Fold(uint64_t signature, uint64_t value) {
    uint64_t h = (signature ^ value) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return h == kBare || h == kMixed ? 1 : h;
  }

  QRect area_;
  int columns_ = 0, rows_ = 0;
  std::vector<uint64_t> sprites_;  // each tile's signature, row by row
};

}  // namespace vesko
