/*
 * Draws on the canvas in client pixels around the origin (350, 350), with 20 pixels per axis tick.
 * DrawAxes labels the ticks for a given scale in cm per pixel. The label helpers place P1 to P4
 * beside a shape's corners but off the axes. The view limit, the circle through the origin and the
 * origin marker are erased by drawing them again in an erase pen. The reset helpers wipe the
 * canvas, set the scale from the zoom and redraw the axes and the view limit.
 */
#include "zones/ZoneEditor.h"

#include <algorithm>

#include "zones/ZoneEditorParts.h"

namespace vesko::zones {

void ZoneEditor::DrawAxes(float scale) {
  // OnPaint sets this flag just before its first DrawAxes; any axes drawing clears it.
  st_.bPaintPending = false;
  painter_.SetPen(kPenAxes);
  painter_.Line({350, 30}, {350, 665});
  painter_.Line({30, 350}, {670, 350});
  const auto label = [scale](int i, bool negative) {
    // A label is i ticks of 20 pixels times the scale, truncated: with scale 5 and i = 4 it reads
    // 400.
    const int16_t v = int16_t(Trunc(i * double(scale) * 20));
    return Number(negative ? -v : v);
  };
  // 15 ticks on each side cover 300 pixels; ticks 0, 4, 8 and 12 are major, 10 pixels long with a
  // label, and the others are 5 pixels long.
  for (int i = 0; i <= 15; ++i) {
    const bool major = i % 4 == 0;
    const int len = major ? 10 : 5;
    painter_.Line({350 + 20 * i, 350}, {350 + 20 * i, 350 - len});
    if (major) painter_.Text({340 + 20 * i, 355}, label(i, false));
    // Tick 0 and its label are drawn once, on the positive x side only.
    if (i == 0) continue;
    painter_.Line({350 - 20 * i, 350}, {350 - 20 * i, 350 - len});
    painter_.Line({350, 350 - 20 * i}, {350 + len, 350 - 20 * i});
    painter_.Line({350, 350 + 20 * i}, {350 + len, 350 + 20 * i});
    if (major) {
      // Negative x labels step 21 pixels per tick, not 20: at i = 12 the tick is at 110 and the
      // label at 88.
      painter_.Text({340 - 21 * i, 355}, label(i, true));
      // Screen y grows downward, so positive y labels go above the origin and negative ones below.
      painter_.Text({310, 340 - 20 * i}, label(i, false));
      painter_.Text({310, 340 + 20 * i}, label(i, true));
    }
  }
  painter_.Text({660, 355}, "x/cm");
  painter_.Text({355, 35}, "y/cm");
  // Arrowheads at the ends of the x and y axes.
  painter_.Line({665, 345}, {670, 350});
  painter_.Line({670, 350}, {665, 355});
  painter_.Line({345, 35}, {350, 30});
  painter_.Line({350, 30}, {355, 35});
}

// P1 and P3 go 20 pixels left of their corners, and P2 and P4 5 pixels right; P1 and P2 go below
// their corners, and P3 and P4 above. A label that falls on the y axis band (x 300 to 355) or the
// x axis band (y 340 to 380) is pushed out of it. Only the first count labels are drawn.
void ZoneEditor::DrawPointLabels(const std::array<Pixel, 4>& c, int count) {
  std::array<Pixel, 4> at = {Pixel{c[0].x - 20, c[0].y + 5}, Pixel{c[1].x + 5, c[1].y + 5},
                             Pixel{c[2].x - 20, c[2].y - 10}, Pixel{c[3].x + 5, c[3].y - 10}};
  for (int k = 0; k < count; ++k) {
    Pixel& p = at[std::size_t(k)];
    const bool left = k == 0 || k == 2;
    if (p.x >= 300 && p.x <= 355) p.x = left ? 286 : 355;
    if (p.y >= 340 && p.y <= 380) p.y = k < 2 ? 380 : 330;
  }
  for (int k = 0; k < count; ++k) painter_.Text(at[std::size_t(k)], "P" + Number(k + 1));
}

void ZoneEditor::DrawPointLabelsAlt(const std::array<Pixel, 4>& c, int count) {
  std::array<Pixel, 4> at;
  // The offsets depend on whether a corner lies below pixel row 365.
  if (c[0].y > 365) {
    at[0] = {c[0].x + 10, c[0].y - 10};
    at[2] = {c[2].x + 10, c[2].y + 10};
  } else {
    at[0] = {c[0].x - 20, c[0].y + 10};
    at[2] = {c[2].x - 20, c[2].y - 10};
  }
  if (c[1].y > 365) {
    at[1] = {c[1].x - 10, c[1].y - 10};
    at[3] = {c[3].x - 10, c[3].y + 10};
  } else {
    at[1] = {c[1].x + 10, c[1].y + 10};
    at[3] = {c[3].x + 10, c[3].y - 10};
  }
  for (int k = 0; k < count; ++k) {
    Pixel& p = at[std::size_t(k)];
    if (p.x >= 300 && p.x <= 355) p.x = (k == 0 || k == 2) ? 286 : 355;
  }
  const bool leftHalf = c[0].x < 0;
  // All four y values are adjusted, but only the first count labels are drawn.
  for (int k = 0; k < 4; ++k) {
    Pixel& p = at[std::size_t(k)];
    const bool odd = k == 0 || k == 2;  // P1, P3
    if (p.y >= 340 && p.y <= 380) p.y = (odd == leftHalf) ? 380 : 330;
  }
  for (int k = 0; k < count; ++k) painter_.Text(at[std::size_t(k)], "P" + Number(k + 1));
}

void ZoneEditor::DrawViewLimit() {
  painter_.SetPen(kPenViewLimit);
  // The box is the 300-pixel circle around the origin; both end radials lie 213 pixels below it,
  // 45° each side of straight down. The counter-clockwise arc therefore runs over the top and
  // leaves the 90° wedge below open, and the two lines close that wedge at the origin.
  painter_.Arc({50, 50, 650, 650}, {563, 563}, {137, 563});
  painter_.Line({563, 563}, kOrigin);
  painter_.Line(kOrigin, {137, 563});
}

void ZoneEditor::DrawCircleThroughOrigin(Pixel p) {
  // The circle through the origin and p has its centre at half p's offset, truncated: p 100 pixels
  // right gives centre (50, 0) and radius 50.
  const Pixel d = CanvasToOrigin(p), c{d.x / 2, d.y / 2};
  const int r = int(IntDistance(c.x, c.y));
  PenShape();
  painter_.Circle(Square(FromOrigin(c), r));
}

void ZoneEditor::EraseCircleThroughOrigin(Pixel p) {
  const Pixel d = CanvasToOrigin(p), c{d.x / 2, d.y / 2};
  // Erasing draws the same circle again in the erase pen.
  painter_.SetPen(kPenEraseCircle);
  painter_.Circle(Square(FromOrigin(c), int(IntDistance(c.x, c.y))));
}

// n is the marker's radius in pixels.
void ZoneEditor::DrawOriginMarker(int n) {
  painter_.SetPen(kPenAxes);
  painter_.Circle(Square(kOrigin, n));
}

void ZoneEditor::EraseOriginMarker(int n) {
  painter_.SetPen(kPenErase);
  painter_.Circle(Square(kOrigin, n));
}

void ZoneEditor::WipeCanvas() {
  painter_.Clear();
  controls_.Show(ctl::kStaticHint, false);
}

// The circle reset does exactly the same.
void ZoneEditor::ResetSectorCanvas(int zoom) {
  WipeCanvas();
  st_.fScale = SketchScale(zoom);
  DrawAxes(st_.fScale);
  DrawViewLimit();
}

void ZoneEditor::ResetCircleCanvas(int zoom) { ResetSectorCanvas(zoom); }

void ZoneEditor::ResetPolygonCanvas(int zoom) {
  ResetSectorCanvas(zoom);
  // Its vertices are gone with the picture: no polygon is closed, and a new one can be
  // drawn (choosing the polygon again keeps the other sketch counters).
  st_.nPolyPoints = 0;
  st_.bPolyClosed = false;
}

}  // namespace vesko::zones
