// What the zone editor's files (ZoneEditor.cpp and the files named after each of its
// concerns) share: texts, the origin and the pixel arithmetic of the canvas.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "zones/ZoneEditor.h"

namespace vesko::zones {

inline constexpr const char* kQueryFailed = "查询失败\n";
inline constexpr float kDegToRadF = float(kDegToRad);
inline const Pixel kOrigin{kOriginX, kOriginY};
inline int Trunc(double v) { return int(std::trunc(std::clamp(std::isnan(v) ? 0.0 : v, -1e9, 1e9))); }
// The sketch canvas's scale at a zoom: 10 / zoom cm per pixel.
inline float SketchScale(int zoom) { return 10.0f / float(std::max(1, zoom)); }
inline Box Square(Pixel c, int r) { return {c.x - r, c.y - r, c.x + r, c.y + r}; }
// A point at r on the ray at device angle a, relative to the origin (single precision,
// the form for angles past 90 as the canvas computes it).
inline Pixel OnRay(float a, int r) {
  if (a <= 90) return {Trunc(-r * std::cos(a * kDegToRadF)), Trunc(r * std::sin(a * kDegToRadF))};
  return {Trunc(r * std::cos((180 - a) * kDegToRadF)), Trunc(r * std::sin((180 - a) * kDegToRadF))};
}
inline Pixel FromOrigin(Pixel rel) { return {kOriginX + rel.x, kOriginY - rel.y}; }
inline std::string Number(int v) { return std::to_string(v); }

}  // namespace vesko::zones
