// Zone geometry: angles and the half-degree grid, the canvas mapping, the typed shapes
// and the sketched profiles, with the worked values of the editor's shapes.
#include <gtest/gtest.h>

#include <cmath>

#include "zones/ZoneGeometry.h"
#include "zones/ZoneRules.h"

namespace vesko::zones {
namespace {

TEST(ZoneGeometry, AnglesOfPoints) {
  struct Case {
    double x, y, angle;
  } cases[] = {{-1, -1, -45}, {1, -1, 225}, {0, -5, 90}, {0, 5, 90}, {-1000, 0, 0}, {1000, 0, 180}, {-1, 1, 45}};
  for (const Case& c : cases) EXPECT_NEAR(AngleOfPoint(c.x, c.y), c.angle, 1e-6) << c.x << "," << c.y;
  EXPECT_EQ(AngleOfPoint(-1000, 0), 0.0);  // exactly
}

TEST(ZoneGeometry, TolerantRoundingToTheHalfDegreeGrid) {
  EXPECT_EQ(CeilTol(89.99999994), 90);
  EXPECT_EQ(CeilTol(90.00005), 90);  // within 0.0001 of the grid: that half degree
  EXPECT_EQ(CeilTol(90.2), 91);
  EXPECT_EQ(FloorTol(89.99995), 90);
  EXPECT_EQ(FloorTol(89.8), 89);
  EXPECT_EQ(FloorTol(-89.99999994), -90);
}

TEST(ZoneGeometry, SingleSectors) {
  struct Case {
    const char* name;
    CmPoint p1, p2;
    int rule;
    float start, end;
    int radius;
    float scale;
    bool hintHidden;
  } cases[] = {
      {"default sector", {-1000, -1000}, {1000, -1000}, 0, -45, 225, 1414, 8.484f, true},
      {"widened outwards", {-100, 10}, {100, 10}, 0, 5.5f, 174.5f, 100, 0.6f, true},
      {"finest scale", {-10, 10}, {10, 10}, 0, 45, 135, 14, 0.125f, true},
      {"start on the -x axis, end straight up", {-1000, 0}, {0, 500}, 0, 0, 90, 1000, 6.0f, false},
      {"third quadrant P1", {-100, -150}, {1000, 0}, 15, 0, 0, 180, 0, false},
      {"x = 0 counts as third quadrant", {0, -150}, {1000, 0}, 15, 0, 0, 150, 0, false},
      {"radius first", {-2200, -2100}, {2200, -2100}, 12, 0, 0, 3041, 0, false},
      {"reversed rays", {1000, 10}, {-1000, 10}, 30, 0, 0, 1000, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SingleSector s = ComputeSingleSector(c.p1, c.p2);
    EXPECT_EQ(s.rule, c.rule);
    EXPECT_EQ(s.radius, c.radius);
    if (c.rule) continue;
    EXPECT_EQ(s.angles.start, c.start);
    EXPECT_EQ(s.angles.end, c.end);
    EXPECT_FLOAT_EQ(SectorScale(s.radius), c.scale);
    EXPECT_EQ(s.hintHidden, c.hintHidden);
  }
}

TEST(ZoneGeometry, OverlappingSectors) {
  const OverlapSector d = ComputeOverlapSector({-600, -600}, {600, -600}, {-1000, -1000});
  EXPECT_EQ(d.rule, 0);
  EXPECT_EQ(d.radius1, 848);
  EXPECT_EQ(d.radius2, 1414);
  EXPECT_EQ(d.outerStart, (CmPoint{-1000, -1000}));
  EXPECT_TRUE(d.hintHidden);

  const OverlapSector moved = ComputeOverlapSector({-600, -600}, {600, -600}, {-1000, -900});
  EXPECT_EQ(moved.outerStart, (CmPoint{-900, -900}));
  EXPECT_EQ(moved.radius2, 1272);
  EXPECT_FALSE(moved.hintHidden);

  EXPECT_EQ(ComputeOverlapSector({-600, -600}, {600, -600}, {-2500, -2500}).rule, 31);  // outer radius
  EXPECT_EQ(ComputeOverlapSector({-2200, -2100}, {2200, -2100}, {-2300, -2200}).rule, 31);  // inner radius
}

TEST(ZoneGeometry, RectangleProfile) {
  const RectProfile r = ComputeRectProfile({-100, 100}, {100, 100}, {0, 200});
  ASSERT_EQ(r.rule, 0);
  EXPECT_EQ(r.start100, 4500);
  EXPECT_EQ(r.end100, 13500);
  ASSERT_EQ(r.steps.size(), 181u);
  EXPECT_EQ(r.steps[90], (NearFar{100, 200}));  // straight up
  EXPECT_EQ(r.rmax, 223);
  EXPECT_FLOAT_EQ(RectScale(r.rmax), 1.338f);

  // So far and small that no whole half-degree ray meets it.
  const RectProfile tiny = ComputeRectProfile({-2000, 1150}, {-1999, 1150}, {0, 1151});
  EXPECT_EQ(tiny.rule, 0);
  EXPECT_TRUE(tiny.steps.empty());
  EXPECT_EQ(tiny.start100, 3000);
  EXPECT_EQ(tiny.end100, 2950);
}

// Each ray's near and far distance through a typed rectangle against the ray's entry
// into and exit from the rectangle worked out apart (slabs, exact radians). The crossings
// are taken in whole centimetres: a ray that passes a corner by less than one may be
// taken through the edge beyond it, so the bounds allow for the rectangle grown by 1 cm.
TEST(ZoneGeometry, RectangleProfileMeetsTheRectangleAlongEachRay) {
  struct Case {
    CmPoint p1, p2, p3;
  } const cases[] = {
      {{-100, 100}, {100, 100}, {0, 200}},   {{-2000, -500}, {-600, -500}, {0, 1500}},
      {{300, -200}, {1200, -200}, {0, 900}}, {{-2500, 300}, {2500, 300}, {0, 800}},
      {{-37, 211}, {58, 211}, {0, 290}},     {{-500, 0}, {700, 0}, {0, 400}},
      {{200, -150}, {900, -150}, {0, -10}},  {{-1900, 40}, {-1200, 40}, {0, 2300}},
      {{300, -10}, {1200, -10}, {0, 500}},
  };
  // Where the ray at a enters and leaves the box [x0, x1] x [y0, y1]; false if it misses.
  const auto slabs = [](double a, double x0, double x1, double y0, double y1, double& enter, double& leave) {
    const double rad = a * M_PI / 180, u[2] = {-std::cos(rad), std::sin(rad)}, lo[2] = {x0, y0}, hi[2] = {x1, y1};
    enter = 0, leave = 1e9;
    for (int k = 0; k < 2; ++k) {
      if (std::abs(u[k]) < 1e-9) continue;
      enter = std::max(enter, std::min(lo[k] / u[k], hi[k] / u[k]));
      leave = std::min(leave, std::max(lo[k] / u[k], hi[k] / u[k]));
    }
    return enter <= leave;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.p1.x) + "," + std::to_string(c.p1.y) + " " + std::to_string(c.p2.x) + " " +
                 std::to_string(c.p3.y));
    const RectProfile r = ComputeRectProfile(c.p1, c.p2, c.p3);
    ASSERT_EQ(r.rule, 0);
    for (std::size_t i = 0; i < r.steps.size(); ++i) {
      const double a = r.start100 / 100.0 + 0.5 * double(i);
      double enter, leave, enterGrown, leaveGrown;
      // A ray that misses it by rounding keeps its neighbour's pair.
      if (!slabs(a, c.p1.x, c.p2.x, c.p1.y, c.p3.y, enter, leave)) continue;
      ASSERT_TRUE(slabs(a, c.p1.x - 1, c.p2.x + 1, c.p1.y - 1, c.p3.y + 1, enterGrown, leaveGrown));
      EXPECT_GE(r.steps[i].nearCm, std::trunc(enterGrown) - 1) << "ray " << a;
      EXPECT_LE(r.steps[i].nearCm, std::trunc(enter) + 1) << "ray " << a;
      EXPECT_GE(r.steps[i].farCm, std::trunc(leave) - 1) << "ray " << a;
      EXPECT_LE(r.steps[i].farCm, std::trunc(leaveGrown) + 1) << "ray " << a;
    }
  }
}

// Near 0.5 degrees the crossing with the bottom edge lies at x = 63598, beyond 16 bits:
// kept in 16 bits it wrapped into the rectangle and gave a far distance of 2017.
TEST(ZoneGeometry, RayCrossingsDoNotWrapIn16Bits) {
  NearFar nf;
  const float k = float(-std::tan(0.5 * kDegToRad));
  ASSERT_TRUE(RayRectNearFar({-2000, -555}, {-1000, -555}, 100, k, nf));
  EXPECT_EQ(nf, (NearFar{1000, 2000}));

  const RectProfile r = ComputeRectProfile({-2000, -555}, {-1000, -555}, {0, 100});
  ASSERT_EQ(r.rule, 0);
  EXPECT_EQ(r.start100, -2900);
  ASSERT_GT(r.steps.size(), 59u);
  EXPECT_EQ(r.steps[59], (NearFar{1000, 2000}));  // the ray at 0.5 degrees
}

// Squares of coordinates near the ends of 16 bits pass 2^31: they are taken in 64 bits.
TEST(ZoneGeometry, FarPointsAreMeasuredIn64Bits) {
  EXPECT_EQ(IntDistance(-32768, -32768), 46340);
  EXPECT_EQ(ComputeSingleSector({-32768, -32768}, {32767, -32768}).rule, 12);
  EXPECT_EQ(ComputeSingleSector({-32768, -32768}, {32767, -32768}).radius, 46340);
  EXPECT_EQ(CheckRectCorners({-32768, 32767}, {-32767, 32767}, {0, 32767}), 39);
  EXPECT_EQ(ComputeRectProfile({-32768, 32767}, {-32767, 32767}, {0, 32767}).rule, 39);
}

TEST(ZoneGeometry, CanvasMapping) {
  EXPECT_EQ(PolarToCanvas(90, 100, 5), (Pixel{350, 330}));  // single precision: sin reaches 1
  EXPECT_EQ(PolarToCanvas(0, 100, 5), (Pixel{330, 350}));
  EXPECT_EQ(PolarToCanvas(180, 100, 5), (Pixel{370, 350}));
  EXPECT_EQ(PolarPoint(30, 1000), (CmPoint{-866, 499}));  // double: sin 30 is 0.49999996
  EXPECT_EQ(PolarPoint(60, 1000), (CmPoint{-500, 866}));
}

TEST(ZoneGeometry, CanvasLimit) {
  EXPECT_TRUE(IsInCanvasLimit(650, 350, 5));
  EXPECT_FALSE(IsInCanvasLimit(651, 350, 5));
  for (int zoom = 1; zoom <= 20; ++zoom) EXPECT_TRUE(IsInCanvasLimit(350, 352, 10.0f / zoom)) << zoom;
  EXPECT_FALSE(IsInCanvasLimit(350, 370, 10));
  // Pixels are turned into cm by multiplying with the scale: divided, this click 9
  // pixels into the blind wedge came out as (0, 0) cm and passed.
  EXPECT_FALSE(IsInCanvasLimit(355, 359, 10));
  // Below 1 cm per pixel the product truncates too: a pixel one inside a wedge edge
  // is still in the wedge, one on the edge is not.
  for (int zoom = 1; zoom <= 20; ++zoom) {
    const float scale = 10.0f / zoom;
    EXPECT_FALSE(IsInCanvasLimit(200, 501, scale)) << zoom;
    EXPECT_FALSE(IsInCanvasLimit(500, 501, scale)) << zoom;
    EXPECT_FALSE(IsInCanvasLimit(356, 357, scale)) << zoom;
    EXPECT_TRUE(IsInCanvasLimit(200, 500, scale)) << zoom;
    EXPECT_TRUE(IsInCanvasLimit(501, 501, scale)) << zoom;
  }

  EXPECT_TRUE(IsEdgeInCanvasLimit({200, 380}, {500, 380}, 10));  // through the blind wedge
  EXPECT_FALSE(IsEdgeInCanvasLimit({300, 300}, {400, 300}, 10));
  EXPECT_FALSE(IsEdgeInCanvasLimit({360, 100}, {360, 600}, 10));  // vertical: never reported
  // The square around the sensor that lets the closing click in is no way past the
  // sensor's back for an edge: one that passes up to 3 pixels below the sensor is
  // refused as well, at every zoom; one through the sensor itself is not.
  for (int zoom = 1; zoom <= 20; ++zoom) {
    EXPECT_TRUE(IsEdgeInCanvasLimit({150, 352}, {550, 352}, 10.0f / zoom)) << zoom;
    EXPECT_TRUE(IsEdgeInCanvasLimit({250, 349}, {450, 353}, 10.0f / zoom)) << zoom;
    EXPECT_FALSE(IsEdgeInCanvasLimit({150, 350}, {550, 350}, 10.0f / zoom)) << zoom;
    // Half a pixel below the sensor: every column it crosses rounds onto the sensor's
    // row, yet the rays above the sensor do not meet it (its profile went out with
    // distances met behind the sensor and a negative one straight up).
    EXPECT_TRUE(IsEdgeInCanvasLimit({150, 350}, {550, 351}, 10.0f / zoom)) << zoom;
    EXPECT_TRUE(IsEdgeInCanvasLimit({650, 356}, {50, 345}, 10.0f / zoom)) << zoom;
  }
}

TEST(ZoneGeometry, CircleProfiles) {
  struct Case {
    const char* name;
    Pixel click;
    float start, end;
    std::size_t words;
    std::vector<std::pair<std::size_t, int>> at;
  } cases[] = {
      {"straight up", {350, 250}, 0, 180, 361, {{0, 0}, {90, 707}, {180, 999}, {360, 0}}},
      {"to the right", {450, 350}, 90, 225, 271, {{0, 0}, {270, 707}}},
      // The diameter at 45 degrees: the start is cut at the field's edge, -45.
      {"at 45 degrees", {300, 300}, -45, 135, 361, {}},
      // A click next to the origin at -72 degrees: cut at both edges, no wrap past 225.
      {"below the origin", {349, 353}, -45, 18, 127, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Profile p = BuildCircleProfile(c.click, 10);
    EXPECT_EQ(p.start, c.start);
    EXPECT_EQ(p.end, c.end);
    ASSERT_EQ(p.words.size(), c.words);
    for (auto [i, v] : c.at) EXPECT_EQ(p.words[i], v) << i;
    for (int16_t w : p.words) EXPECT_GE(w, 0);
  }
}

TEST(ZoneGeometry, CircleProfileMeetsTheCircleAlongEachRay) {
  // Worked out apart from the editor: the circle through the sensor whose diameter, in
  // whole centimetres, lies on the clicked direction rounded down to a half degree; a ray
  // at a meets it at the diameter's projection on the ray, in exact radians.
  const Pixel clicks[] = {{350, 250}, {450, 350}, {300, 300}, {349, 353}, {50, 326},  {263, 301},
                          {611, 497}, {351, 60},  {140, 140}, {560, 560}, {402, 370}, {337, 349}};
  for (const Pixel& click : clicks) {
    for (int zoom : {1, 2, 7, 20}) {
      SCOPED_TRACE(std::to_string(click.x) + "," + std::to_string(click.y) + " zoom " + std::to_string(zoom));
      const float scale = 10.0f / float(zoom);
      const Pixel o = CanvasToOrigin(click);
      double direction = 180 - std::atan2(o.y, o.x) * 180 / M_PI;
      if (direction > 270) direction -= 360;
      const double d = std::floor(2 * direction + 1e-4) / 2;
      const double diameter = std::trunc(std::hypot(o.x, o.y) * double(scale));
      const Profile p = BuildCircleProfile(click, scale);
      EXPECT_EQ(p.start, std::max(-45.0, d - 90));
      EXPECT_EQ(p.end, std::min(225.0, d + 90));
      ASSERT_EQ(p.words.size(), std::size_t(p.RayCount()));
      for (std::size_t i = 0; i < p.words.size(); ++i) {
        const double a = p.start + 0.5 * double(i);
        EXPECT_NEAR(p.words[i], std::trunc(diameter * std::cos((a - d) * M_PI / 180)), 1) << "ray " << a;
      }
    }
  }
}

TEST(ZoneGeometry, PolygonProfileHasOneWordPerRay) {
  // Vertices on the rays 0, 45, 135 and 180 degrees end one edge and start the next:
  // written twice, every later word stood half a degree off its ray.
  const Profile square = BuildPolygonProfile({{250, 350}, {250, 250}, {450, 250}, {450, 350}, {351, 351}}, 10);
  EXPECT_EQ(square.start, 0);
  EXPECT_EQ(square.end, 180);
  ASSERT_EQ(square.words.size(), 361u);
  EXPECT_EQ(square.words[0], 1000);
  EXPECT_EQ(square.words[90], 1414);   // the corner at 45 degrees
  EXPECT_EQ(square.words[180], 1000);  // straight up: the top edge at 100 pixels
  EXPECT_EQ(square.words[270], 1414);
  EXPECT_EQ(square.words[360], 1000);

  const Profile off = BuildPolygonProfile({{247, 343}, {301, 241}, {421, 262}, {461, 353}, {350, 350}}, 10);
  EXPECT_EQ(off.words.size(), std::size_t((off.end - off.start) * 2 + 1));
}

// The distance from the sensor to the polygon's boundary along the device angle a,
// worked out apart from the editor: the nearest crossing of the ray with an edge, in
// exact radians and double precision.
double RayToPolygon(const std::vector<Pixel>& ring, double a) {
  const double rad = a * M_PI / 180, ux = -std::cos(rad), uy = std::sin(rad);
  double best = -1;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Pixel p = ring[i], q = ring[(i + 1) % ring.size()];
    const double ex = q.x - p.x, ey = q.y - p.y, den = ux * ey - uy * ex;
    if (std::abs(den) < 1e-12) continue;
    const double s = (p.x * ey - p.y * ex) / den, t = (p.x * uy - p.y * ux) / den;
    if (s > 1e-9 && t > -1e-9 && t < 1 + 1e-9 && (best < 0 || s < best)) best = s;
  }
  return best;
}

TEST(ZoneGeometry, PolygonProfileMeetsTheEdgesAlongEachRay) {
  struct Case {
    const char* name;
    std::vector<Pixel> vertices;  // canvas pixels, the closing click left out
  } cases[] = {
      {"square on the grid", {{250, 350}, {250, 250}, {450, 250}, {450, 350}}},
      {"off the grid", {{247, 343}, {301, 241}, {421, 262}, {461, 353}}},
      {"concave arrowhead", {{150, 350}, {300, 300}, {350, 100}, {400, 300}, {550, 350}}},
      {"vertical edges across the ray straight up", {{250, 330}, {250, 200}, {420, 200}, {420, 360}}},
      {"below the horizon on both sides", {{100, 500}, {200, 200}, {500, 200}, {600, 500}}},
      {"edges near the rays at 45 and 135 degrees", {{344, 345}, {150, 151}, {551, 150}, {356, 345}}},
      // The edge from the vertex at 45 degrees runs out along that ray: the ray keeps the
      // vertex it reached first.
      {"an edge along the ray at 45 degrees", {{250, 350}, {279, 279}, {208, 208}, {350, 150}, {450, 350}}},
      {"at the rim", {{51, 351}, {138, 138}, {350, 51}, {562, 138}, {649, 351}, {562, 562}}},
  };
  for (const Case& c : cases) {
    for (int zoom : {1, 3, 7, 20}) {
      SCOPED_TRACE(std::string(c.name) + ", zoom " + std::to_string(zoom));
      const float scale = 10.0f / float(zoom);
      std::vector<Pixel> clicks = c.vertices;
      clicks.push_back({350, 350});
      const Profile p = BuildPolygonProfile(clicks, scale);
      ASSERT_EQ(p.words.size(), std::size_t(p.RayCount()));
      std::vector<Pixel> ring{{0, 0}};
      for (const Pixel& v : c.vertices) ring.push_back(CanvasToOrigin(v));
      for (std::size_t i = 0; i < p.words.size(); ++i) {
        const double a = p.start + 0.5 * double(i);
        double px;
        if (i == 0) px = std::hypot(ring[1].x, ring[1].y);  // the end rays: the end vertices
        else if (i + 1 == p.words.size()) px = std::hypot(ring.back().x, ring.back().y);
        else px = RayToPolygon(ring, a);
        ASSERT_GE(px, 0) << a;
        EXPECT_NEAR(p.words[i], std::trunc(px * scale), 1) << "ray " << a << " degrees";
      }
    }
  }
}

}  // namespace
}  // namespace vesko::zones
