// Geometry of the detection zones: device angles, the half-degree grid, the canvas
// mapping, the typed shapes (sectors and rectangle) and the sketched profiles (circle
// and polygon). Pure functions over plain values; the editor (ZoneEditor.h) keeps the
// state and draws.
//
// Conventions: zone points are centimetres, x to the right and y upwards, the sensor at
// the origin. A device angle is measured in degrees from the -x axis through +y: 0
// points left, 90 up, 180 right; the field of view runs from -45 to 225 and the wedge
// below the origin (y < 0 and |x| < |y|) is blind. Canvas pixels are client pixels, y
// downwards, the origin at (350, 350). Every conversion to an integer truncates towards
// zero.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesko::zones {

inline constexpr double kDegToRad = 0.017453291;
inline constexpr double kRadToDeg = 57.2957795;
inline constexpr int kOriginX = 350;
inline constexpr int kOriginY = 350;
inline constexpr int kCanvasRadius = 300;  // pixels: the drawable disc
// Pixels each way around the sensor within which a click counts as on it (a polygon's
// closing click), wedge or not.
inline constexpr int kOriginReach = 3;
inline constexpr int kMaxRadius = 3000;    // cm: the farthest a zone reaches
inline constexpr float kDefaultScale = 5.0f;

struct CmPoint {
  int x = 0, y = 0;  // cm; typed points hold int16 values
  bool operator==(const CmPoint&) const = default;
};

struct Pixel {
  int x = 0, y = 0;
  bool operator==(const Pixel&) const = default;
};

// ---- angles and the half-degree grid ----

// The device angle of an origin-relative point: 90 when x is 0 (whatever y is).
double AngleOfPoint(double x, double y);
// A value in half degrees rounded up / down to a whole half degree; a value within
// 0.0001 of a whole one counts as that one.
double CeilTol(double v);
double FloorTol(double v);

struct SectorAngles {
  float start = 0, end = 0;
  bool ordered = true;  // false: the start lies after the end (rule 30)
};
// The start angle from P1 rounded down and the end angle from P2 rounded up to the grid.
SectorAngles CalcSectorAngles(CmPoint p1, CmPoint p2);

// Integer part of the distance of a point from the origin (64-bit squares).
int64_t IntDistance(int64_t x, int64_t y);

// ---- canvas mapping ----

// The pixel of the point at device angle a and distance d cm at the scale (cm per
// pixel), in single precision as the canvas draws it.
Pixel PolarToCanvas(float a, uint16_t d, float scale);
// The point at device angle a and distance r cm, in cm (double precision).
CmPoint PolarPoint(double a, double r);
// A pixel relative to the origin, y upwards.
Pixel CanvasToOrigin(Pixel p);
// cm to pixel: (350 + x / scale, 350 - y / scale).
Pixel CmToCanvas(double x, double y, float scale);
// An origin-relative pixel lies in the blind wedge below the sensor (-45 to -135
// degrees, edges excluded).
bool InBlindWedge(Pixel fromOrigin);
// A pixel lies in the drawable field: within 300 pixels of the origin and out of the
// blind wedge (the pixels next to the origin count as inside).
bool IsInCanvasLimit(int px, int py, float scale);

// The line through two origin-relative pixels: y = m x + b, or x = b when vertical.
struct Line {
  bool vertical = false;
  double m = 0, b = 0;
};
Line LineThrough(Pixel a, Pixel b);
// True when the straight edge between two canvas pixels leaves the drawable field.
bool IsEdgeInCanvasLimit(Pixel p0, Pixel p1, float scale);

// ---- typed shapes ----

// The scale a sector of radius r is shown at: r * 1.2 / 200, at least 0.125.
float SectorScale(int r);
// The rectangle's scale: rmax * 1.2 / 200.
float RectScale(int rmax);

// Single sector (shape 1): its radius comes from P1, the end direction from P2. A sector
// read back from the sensor comes with the angles it holds (held): its points, rebuilt in
// whole centimetres, lie a little off its rays and would round to other half degrees.
struct SingleSector {
  int rule = 0;  // 0, or the failing rule (12 to 18, 30)
  int radius = 0;
  SectorAngles angles;
  bool hintHidden = false;  // P1 and P2 lie on one circle
};
SingleSector ComputeSingleSector(CmPoint p1, CmPoint p2, const SectorAngles* held = nullptr);

// Overlapping sectors (shape 2): inner radius through P1, outer start point on the
// start ray at P3's height. held as for the single sector.
struct OverlapSector {
  int rule = 0;  // 0, or the failing rule (19 to 31)
  int radius1 = 0, radius2 = 0;
  SectorAngles angles;
  bool anglesKnown = false;  // angles worked out (a later check may still fail)
  CmPoint outerStart;  // (x3, P3y)
  bool hintHidden = false;
};
OverlapSector ComputeOverlapSector(CmPoint p1, CmPoint p2, CmPoint p3, const SectorAngles* held = nullptr);
// x of the start ray at height y (the overlapping sector's outer start point).
double StartRayX(float s, int y, int xIfAlongX);

// Rectangle (shape 0): left x = P1x, right x = P2x, bottom y = P1y, top y = P3y.
struct NearFar {
  int16_t nearCm = 0, farCm = 0;
  bool operator==(const NearFar&) const = default;
};
struct RectProfile {
  int rule = 0;  // 0, or the failing rule (32 to 39)
  int rmax = 0;
  int16_t start100 = 0, end100 = 0;  // angles x 100
  std::vector<NearFar> steps;        // one per half-degree ray from the start
};
// checkRules false skips rules 32 to 38 (a rectangle read back from the sensor).
RectProfile ComputeRectProfile(CmPoint p1, CmPoint p2, CmPoint p3, bool checkRules = true);
// Where the line y = k x meets the rectangle: the nearest and farthest crossing, or
// nothing when it meets no edge. Computed in 32 bits and doubles.
bool RayRectNearFar(CmPoint p1, CmPoint p2, int p3y, float k, NearFar& out);

// ---- sketched profiles ----

struct Profile {
  float start = 0, end = 0;
  std::vector<int16_t> words;  // one distance (cm) per half-degree ray from the start
  // The half-degree rays from start to end, both included: the words a frame carries.
  int RayCount() const { return std::max(0, int(std::trunc((double(end) - start) * 2 + 1))); }
};
// The circle through the origin whose diameter ends at the clicked pixel.
Profile BuildCircleProfile(Pixel click, float scale);
// The polygon from the origin through the vertices (pixels, click order, the closing
// click last) back to the origin; vertices on the sensor at either end are the origin.
// One word per ray.
Profile BuildPolygonProfile(const std::vector<Pixel>& vertices, float scale);

}  // namespace vesko::zones
