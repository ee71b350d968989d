#include "zones/ZoneGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

#include "zones/ZoneRules.h"

namespace vesko::zones {

namespace {

constexpr double kTolerance = 0.0001;
constexpr float kDegToRadF = float(kDegToRad);

// Truncation towards zero into a range that the caller's type holds; NaN gives 0.
int64_t TruncClamp(double v, double lo, double hi) {
  if (std::isnan(v)) return 0;
  return int64_t(std::trunc(std::clamp(v, lo, hi)));
}
int ToInt(double v) { return int(TruncClamp(v, INT_MIN / 2, INT_MAX / 2)); }
int16_t ToWord(double v) { return int16_t(TruncClamp(v, -32768.0, 32767.0)); }
int ToPixel(double v) { return int(TruncClamp(v, -32768.0, 32767.0)); }

// Device angle of the ray at half-degree index h (0 at -45 degrees).
double RayAngle(int h) { return (h - 90) / 2.0; }

// An origin-relative pixel within the square that takes a polygon's closing click.
bool OnSensor(Pixel p) { return std::abs(p.x) <= kOriginReach && std::abs(p.y) <= kOriginReach; }

}  // namespace

double AngleOfPoint(double x, double y) {
  if (x == 0) return 90;
  const double t = std::atan(y / x) * kRadToDeg;
  return x < 0 ? -t : 180 - t;
}

double CeilTol(double v) {
  const double f = std::floor(v);
  return v - f < kTolerance ? f : std::ceil(v);
}

double FloorTol(double v) {
  const double c = std::ceil(v);
  return c - v < kTolerance ? c : std::floor(v);
}

SectorAngles CalcSectorAngles(CmPoint p1, CmPoint p2) {
  // t of the point in question; the angle is -t on the left and 180 - t on the right.
  const auto t2 = [](CmPoint p) { return 2 * std::atan(double(p.y) / double(p.x)) * kRadToDeg; };
  SectorAngles a;
  if (p1.x < 0) a.start = float(-CeilTol(t2(p1)) / 2);
  else if (p1.x == 0) a.start = 90;
  else a.start = float(180 - CeilTol(t2(p1)) / 2);
  if (p2.x < 0) a.end = float(-FloorTol(t2(p2)) / 2);
  else if (p2.x == 0) a.end = 90;
  else a.end = float(180 - FloorTol(t2(p2)) / 2);
  a.ordered = !(a.start > a.end);
  return a;
}

int64_t IntDistance(int64_t x, int64_t y) {
  return int64_t(std::sqrt(double(x * x + y * y)));
}

Pixel PolarToCanvas(float a, uint16_t d, float scale) {
  float x, y;
  if (a <= 90) {
    x = std::cos(a * kDegToRadF) * -float(d) / scale;
    y = std::sin(a * kDegToRadF) * float(d) / scale;
  } else {
    x = std::cos((180 - a) * kDegToRadF) * float(d) / scale;
    y = std::sin((180 - a) * kDegToRadF) * float(d) / scale;
  }
  return {kOriginX + ToPixel(x), kOriginY - ToPixel(y)};
}

CmPoint PolarPoint(double a, double r) {
  if (a <= 90) return {ToInt(-r * std::cos(a * kDegToRad)), ToInt(r * std::sin(a * kDegToRad))};
  return {ToInt(std::cos((180 - a) * kDegToRad) * r), ToInt(std::sin((180 - a) * kDegToRad) * r)};
}

Pixel CanvasToOrigin(Pixel p) { return {p.x - kOriginX, kOriginY - p.y}; }

Pixel CmToCanvas(double x, double y, float scale) {
  return {kOriginX + ToPixel(x / scale), kOriginY - ToPixel(y / scale)};
}

bool InBlindWedge(Pixel r) { return r.y < 0 && std::abs(int64_t(r.x)) < std::abs(int64_t(r.y)); }

bool IsInCanvasLimit(int px, int py, float /*scale*/) {
  const Pixel r = CanvasToOrigin({px, py});
  if (IntDistance(r.x, r.y) > kCanvasRadius) return false;
  if (std::abs(r.x) <= kOriginReach && std::abs(r.y) <= kOriginReach) return true;
  // The wedge is tested on the pixels themselves, which the circle and the polygon are
  // worked out from. Both coordinates share one scale, so centimetres tell nothing more,
  // and truncated to whole ones at under 1 cm per pixel they put a pixel just inside a
  // wedge edge on it.
  return !InBlindWedge(r);
}

Line LineThrough(Pixel a, Pixel b) {
  Line l;
  if (a.x == b.x) {
    l.vertical = true;
    l.b = a.x;
    return l;
  }
  l.m = double(b.y - a.y) / double(b.x - a.x);
  l.b = b.y - b.x * l.m;
  return l;
}

bool IsEdgeInCanvasLimit(Pixel p0, Pixel p1, float scale) {
  const Pixel a = CanvasToOrigin(p0), b = CanvasToOrigin(p1);
  const Line l = LineThrough(a, b);
  if (l.vertical) return false;
  // An edge from one side of the sensor to the other that crosses below it, by however
  // little, runs round the sensor's back: its column at x = 0 may round onto the sensor.
  // A vertex clicked on the sensor is the sensor itself, which the edge ends at.
  if (int64_t(a.x) * b.x < 0 && l.b < 0 && !OnSensor(a) && !OnSensor(b)) return true;
  const int from = std::min(a.x, b.x), columns = std::abs(b.x - a.x);
  for (int x = from; x < from + columns; ++x) {
    const int y = ToPixel(x * l.m + l.b);
    if (!IsInCanvasLimit(x + kOriginX, kOriginY - y, scale)) return true;
    // The square that lets the closing click in around the sensor is no way past its
    // back: an edge through its lower part would be met by the rays behind the sensor.
    if (y < 0 && y >= -kOriginReach && std::abs(x) < -y) return true;
  }
  return false;
}

float SectorScale(int r) { return std::max(float(r * 1.2 / 200), 0.125f); }

float RectScale(int rmax) {
  // A rectangle shrunk to the origin has no size to fit: it takes the sectors' finest scale.
  return rmax > 0 ? float(rmax * 1.2 / 200) : 0.125f;
}

namespace {

SectorAngles AnglesOf(CmPoint p1, CmPoint p2, const SectorAngles* held) {
  if (!held) return CalcSectorAngles(p1, p2);
  SectorAngles a = *held;
  a.ordered = !(a.start > a.end);
  return a;
}

}  // namespace

SingleSector ComputeSingleSector(CmPoint p1, CmPoint p2, const SectorAngles* held) {
  SingleSector s;
  s.radius = int(IntDistance(p1.x, p1.y));
  if ((s.rule = CheckSingleSector(s.radius, p1, p2))) return s;
  s.angles = AnglesOf(p1, p2, held);
  if (!s.angles.ordered) {
    s.rule = 30;
    return s;
  }
  s.hintHidden = int64_t(p1.x) * p1.x + int64_t(p1.y) * p1.y == int64_t(p2.x) * p2.x + int64_t(p2.y) * p2.y;
  return s;
}

double StartRayX(float s, int y, int xIfAlongX) {
  const double sd = s;
  if (sd < 0) return -std::trunc(y / std::tan(sd * kDegToRad));
  if (std::abs(sd) < kTolerance) return xIfAlongX;
  if (sd < 90) return -std::trunc(y / std::tan(sd * kDegToRad));
  if (std::abs(sd - 90) < kTolerance) return 0;
  if (sd < 180) return std::trunc(y / std::tan((180 - sd) * kDegToRad));
  if (std::abs(sd - 180) < kTolerance) return xIfAlongX;
  return std::trunc(y / std::tan((180 - sd) * kDegToRad));
}

OverlapSector ComputeOverlapSector(CmPoint p1, CmPoint p2, CmPoint p3, const SectorAngles* held) {
  OverlapSector o;
  o.rule = CheckOverlapSector(p1, p2, p3);
  // Read back, P1 and P3 are rebuilt on the start ray the sensor holds: P1 on the x axis
  // with P3 off it is P1's height, under 1 cm, cut to whole centimetres.
  if (held && o.rule == 28) o.rule = 0;
  if (o.rule) return o;
  o.angles = AnglesOf(p1, p2, held);
  o.anglesKnown = true;
  if (!o.angles.ordered) {
    o.rule = 30;
    return o;
  }
  const int64_t r1 = IntDistance(p1.x, p1.y);
  if (r1 > kMaxRadius) {
    o.rule = 31;
    return o;
  }
  o.radius1 = int(r1);
  const double x3 = StartRayX(o.angles.start, p3.y, p3.x);
  const double r2 = std::trunc(std::sqrt(x3 * x3 + double(p3.y) * p3.y));
  if (!(r2 <= kMaxRadius)) {
    o.rule = 31;
    return o;
  }
  o.radius2 = int(r2);
  o.outerStart = {int(x3), p3.y};
  o.hintHidden = int64_t(p1.x) * p1.x + int64_t(p1.y) * p1.y == int64_t(p2.x) * p2.x + int64_t(p2.y) * p2.y &&
                 int64_t(p1.x) * p3.y == int64_t(p1.y) * p3.x;
  return o;
}

bool RayRectNearFar(CmPoint p1, CmPoint p2, int p3y, float k, NearFar& out) {
  constexpr double kFar = double(int64_t(1) << 40);
  const double kd = k;
  const int64_t yL = TruncClamp(p1.x * kd, -kFar, kFar), yR = TruncClamp(p2.x * kd, -kFar, kFar);
  int64_t xB, xT;
  if (k != 0) {
    xB = TruncClamp(p2.y / kd, -kFar, kFar);
    xT = TruncClamp(p3y / kd, -kFar, kFar);
  } else {
    xB = xT = int64_t(p2.x) - p1.x;
  }
  const auto between = [](int64_t v, int64_t a, int64_t b) { return v >= std::min(a, b) && v <= std::max(a, b); };
  int64_t found[4];
  int n = 0;
  if (p1.x <= xB && xB <= p2.x) found[n++] = IntDistance(xB, p1.y);
  if (between(yL, p1.y, p3y)) found[n++] = IntDistance(p1.x, yL);
  if (p1.x <= xT && xT <= p2.x) found[n++] = IntDistance(xT, p3y);
  if (between(yR, p2.y, p3y)) found[n++] = IntDistance(p2.x, yR);
  if (n == 0) return false;
  const auto [lo, hi] = std::minmax_element(found, found + n);
  out = {int16_t(*lo), int16_t(*hi)};
  return true;
}

RectProfile ComputeRectProfile(CmPoint p1, CmPoint p2, CmPoint p3, bool checkRules) {
  RectProfile r;
  if (checkRules && (r.rule = CheckRect(p1, p2, p3))) return r;
  if ((r.rule = CheckRectCorners(p1, p2, p3))) return r;
  const CmPoint corners[] = {p1, p2, {p1.x, p3.y}, {p2.x, p3.y}};
  double lo = 1e9, hi = -1e9;
  for (const CmPoint& c : corners) {
    r.rmax = std::max(r.rmax, int(IntDistance(c.x, c.y)));
    const double a = AngleOfPoint(c.x, c.y);
    lo = std::min(lo, a);
    hi = std::max(hi, a);
  }
  if (p1.y < 0 && p1.x < 0 && p2.x > 0 && p3.y > 0) {  // around the sensor
    lo = -45;
    hi = 225;
  }
  const double start2 = std::clamp(CeilTol(2 * lo), -90.0, 450.0);
  const double end2 = std::clamp(FloorTol(2 * hi), -90.0, 450.0);
  r.start100 = int16_t(std::trunc(start2 * 50));
  r.end100 = int16_t(std::trunc(end2 * 50));
  const int count = std::max(0, int(std::trunc(end2 - start2 + 1)));

  const auto absMinMax = [](int a, int b) {
    return NearFar{int16_t(std::min(std::abs(a), std::abs(b))), int16_t(std::max(std::abs(a), std::abs(b)))};
  };
  NearFar last;
  for (int i = 0; i < count; ++i) {
    const double a = start2 / 2 + 0.5 * i;
    NearFar nf;
    if (std::abs(a - 90) < kTolerance) {
      nf = int64_t(p1.y) * p3.y < 0 ? NearFar{0, int16_t(std::abs(p3.y))} : absMinMax(p1.y, p3.y);
    } else if (std::abs(a) < kTolerance) {
      nf = int64_t(p1.x) * p2.x < 0 ? NearFar{0, int16_t(std::abs(p1.x))} : absMinMax(p1.x, p2.x);
    } else if (std::abs(a - 180) < kTolerance) {
      nf = int64_t(p1.x) * p2.x < 0 ? NearFar{0, int16_t(std::abs(p2.x))} : absMinMax(p1.x, p2.x);
    } else {
      const float k = float(-std::tan(a * kDegToRad));
      // A ray that only grazes a corner keeps the pair of the ray before it.
      if (!RayRectNearFar(p1, p2, p3.y, k, nf)) nf = last;
    }
    r.steps.push_back(nf);
    last = nf;
  }
  return r;
}

Profile BuildCircleProfile(Pixel click, float scale) {
  const Pixel p = CanvasToOrigin(click);
  const double d = FloorTol(2 * AngleOfPoint(p.x, p.y)) / 2;
  Profile out;
  // The circle is cut off at the edges of the field of view.
  out.start = float(std::max(-45.0, d - 90));
  out.end = float(std::min(225.0, d + 90));
  const int count = out.RayCount();
  const uint16_t diameter = uint16_t(TruncClamp(std::sqrt(double(p.x) * p.x + double(p.y) * p.y) * scale, 0, 65535));
  const int i0 = int(std::trunc((out.start - (d - 90)) * 2));
  for (int i = i0; i < i0 + count; ++i) {
    const double v = i <= 180 ? std::sin(i * 0.5 * kDegToRad) * diameter : std::cos((i - 180) * 0.5 * kDegToRad) * diameter;
    out.words.push_back(ToWord(v));
  }
  return out;
}

Profile BuildPolygonProfile(const std::vector<Pixel>& vertices, float scale) {
  Profile out;
  if (vertices.size() < 2) return out;
  std::vector<Pixel> v;
  for (const Pixel& p : vertices) v.push_back(CanvasToOrigin(p));
  // The polygon starts and ends at the sensor, and a vertex clicked on it (within the
  // square that takes the closing click) adds no edge there. Its angle is no direction
  // of the polygon either: 90 degrees right on the sensor, up to 252 just below it. So
  // real vertices on the sensor before the first and after the last one off it are left
  // out; the closing click stays last.
  const auto firstOff = std::find_if_not(v.begin(), v.end() - 1, OnSensor);
  if (firstOff != v.end() - 1) {
    const auto lastOff =
        std::find_if_not(std::make_reverse_iterator(v.end() - 1), std::make_reverse_iterator(firstOff), OnSensor);
    v.erase(lastOff.base(), v.end() - 1);
    v.erase(v.begin(), firstOff);
  }
  const std::size_t n = v.size();
  const auto angle2 = [](Pixel p) { return 2 * AngleOfPoint(p.x, p.y); };
  const auto length = [scale](Pixel p) { return std::sqrt(double(p.x) * p.x + double(p.y) * p.y) * scale; };

  // One word per ray: a vertex on the grid ends one edge and starts the next, and is
  // written once; rays an earlier edge has covered keep their word.
  int lastRay = INT_MIN;
  const auto write = [&](int h, double cm) {
    if (h <= lastRay) return;
    out.words.push_back(ToWord(cm));
    lastRay = h;
  };

  const double start2 = FloorTol(angle2(v[0]));
  out.start = float(start2 / 2);
  write(int(start2) + 90, length(v[0]));
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const Pixel a = v[i - 1], b = v[i];
    const double h0 = CeilTol(angle2(a)) + 90, h1 = FloorTol(angle2(b)) + 90;
    const Line l = LineThrough(a, b);
    for (int h = int(std::trunc(h0)); h <= h1; ++h) {
      if (h == 270) {  // the ray straight up meets the edge at x = 0 (or runs along it)
        write(h, scale * l.b);
        continue;
      }
      const double t = -std::tan(RayAngle(h) * kDegToRad);
      if (l.vertical) {
        write(h, std::sqrt(l.b * l.b + (l.b * t) * (l.b * t)) * scale);
      } else if (std::abs(t - l.m) < kTolerance) {
        // The edge lies along the ray: the nearer of its two ends.
        write(h, std::min(length(a), length(b)));
      } else {
        const double x = l.b / (t - l.m), y = x * t;
        write(h, std::sqrt(x * x + y * y) * scale);
      }
    }
  }
  const Pixel last = v[n - 2];
  const double end2 = CeilTol(angle2(last));
  out.end = float(end2 / 2);
  write(int(end2) + 90, length(last));
  return out;
}

}  // namespace vesko::zones
