/*
 * Draws ZoneEditor's three zone shapes from points in centimetres. Each drawing method gets the
 * geometry and a rule code from a Compute function; a non-zero rule goes to Fail and the method
 * returns false. Otherwise the method stores radii, angles or zone data in st_. Unless all zones
 * are being queried, it also picks a scale and draws the axes and point labels. It then draws the
 * outline through painter_ and clears bInputError.
 */
#include "zones/ZoneEditor.h"

#include <algorithm>
#include <cmath>

#include "zones/ZoneEditorParts.h"
#include "zones/ZoneFrames.h"
#include "zones/ZoneRules.h"

namespace vesko::zones {

namespace {

struct DefaultShape {
  CmPoint p1, p2, p3;
};
// Indexed by the shape number, so DrawDefault needs shape to be 0, 1 or 2; the single sector
// ignores its third point.
constexpr DefaultShape kDefaults[3] = {
    {{-100, 100}, {100, 100}, {0, 200}},          // rectangle
    {{-1000, -1000}, {1000, -1000}, {0, 0}},      // single sector
    {{-600, -600}, {600, -600}, {-1000, -1000}},  // overlapping sectors
};

}  // namespace

// shape indexes kDefaults unchecked; any value that is neither the rectangle nor the sector draws
// overlapping sectors.
void ZoneEditor::DrawDefault(int shape) {
  const DefaultShape& d = kDefaults[shape];
  if (shape == ZONE_SHAPE_RECT) DrawRectZone(d.p1, d.p2, d.p3);
  else if (shape == ZONE_SHAPE_SECTOR) DrawSingleSector(d.p1, d.p2);
  else DrawOverlapSector(d.p1, d.p2, d.p3);
}

void ZoneEditor::ReadInputs() {
  // The first six entries of kInputEdits must follow this order: P1 x and y, P2, then P3.
  int16_t* values[6] = {&st_.nP1X, &st_.nP1Y, &st_.nP2X, &st_.nP2Y, &st_.nP3X, &st_.nP3Y};
  for (std::size_t i = 0; i < 6; ++i) *values[i] = ParseCoordinate(controls_.Text(kInputEdits[i]));
  st_.nMinWidth = ParseCoordinate(controls_.Text(ctl::kEditMinWidth));
}

bool ZoneEditor::DrawSingleSector(CmPoint p1, CmPoint p2, const SectorAngles* held) {
  const SingleSector s = ComputeSingleSector(p1, p2, held);
  st_.nRadius1 = int16_t(s.radius);
  // Rule 30 still keeps the computed angles and takes back two sector clicks before failing,
  // floored at zero: one click becomes zero.
  if (s.rule == 30) {
    st_.fStartAngle = s.angles.start;
    st_.fEndAngle = s.angles.end;
    st_.nSectorClicks = uint8_t(std::max(0, st_.nSectorClicks - 2));
  }
  if (s.rule) {
    Fail(s.rule);
    return false;
  }
  st_.fStartAngle = s.angles.start;
  st_.fEndAngle = s.angles.end;
  if (!st_.bQueryAllZones) {
    st_.fScale = SectorScale(s.radius);
    DrawAxes(st_.fScale);
  }
  const float sc = st_.fScale;
  PenShape();
  // The arc radius in pixels is p1's distance from the origin after scaling: p1 (300, 400) at
  // scale 10 gives 50.
  const int r = Trunc(std::sqrt(double(p1.x / sc) * double(p1.x / sc) + double(p1.y / sc) * double(p1.y / sc)));
  const float e = st_.fEndAngle;
  const Pixel end{kOriginX - Trunc(r * std::cos(e * kDegToRadF)), kOriginY - Trunc(r * std::sin(e * kDegToRadF))};
  const Pixel start = CmToCanvas(p1.x, p1.y, sc);
  // With equal angles no arc is drawn, since the canvas would turn equal radials into a full
  // circle.
  if (st_.fStartAngle != st_.fEndAngle) painter_.Arc(Square(kOrigin, r), end, start);
  if (!st_.bQueryAllZones) {
    DrawPointLabels({start, end, Pixel{}, Pixel{}}, 2);
    controls_.Show(ctl::kStaticHint, !(s.hintHidden || st_.bShowingQuery));
  }
  PenShape();
  painter_.Line(start, kOrigin);
  painter_.Line(kOrigin, end);
  st_.bInputError = false;
  return true;
}

bool ZoneEditor::DrawOverlapSector(CmPoint p1, CmPoint p2, CmPoint p3, const SectorAngles* held) {
  const OverlapSector o = ComputeOverlapSector(p1, p2, p3, held);
  // The angles are kept once worked out, also when a later check fails.
  if (o.anglesKnown) {
    st_.fStartAngle = o.angles.start;
    st_.fEndAngle = o.angles.end;
  }
  // Unlike the single sector, rule 30 here leaves the angle update to anglesKnown.
  if (o.rule == 30) st_.nSectorClicks = uint8_t(std::max(0, st_.nSectorClicks - 2));
  if (o.rule) {
    Fail(o.rule);
    return false;
  }
  st_.nRadius1 = int16_t(o.radius1);
  st_.nRadius2 = int16_t(o.radius2);
  if (!st_.bQueryAllZones) {
    // The outer radius sets the scale, so the whole shape fits the axes.
    st_.fScale = SectorScale(o.radius2);
    DrawAxes(st_.fScale);
  }
  const float sc = st_.fScale;
  const double e = st_.fEndAngle;
  const auto onEndRay = [&](int r) {
    return CmToCanvas(std::trunc(-r * std::cos(e * kDegToRad)), std::trunc(r * std::sin(e * kDegToRad)), sc);
  };
  const Pixel inP1 = CmToCanvas(p1.x, p1.y, sc), inEnd = onEndRay(o.radius1), outEnd = onEndRay(o.radius2);
  const Pixel outStart = CmToCanvas(o.outerStart.x, o.outerStart.y, sc);
  PenShape();
  // When the start angle is not below the end angle, only the connecting and radial lines are
  // drawn.
  if (st_.fStartAngle < st_.fEndAngle) {
    painter_.Arc(Square(kOrigin, Trunc(o.radius1 / sc)), inEnd, inP1);
    painter_.Arc(Square(kOrigin, Trunc(o.radius2 / sc)), outEnd, outStart);
  }
  painter_.Line(outStart, inP1);
  painter_.Line(inEnd, outEnd);
  // The inner sector's radii are drawn dashed in red, over the outer shape's pen.
  painter_.SetPen(0xFF0000, true);
  painter_.Line(inP1, kOrigin);
  painter_.Line(kOrigin, inEnd);
  if (!st_.bQueryAllZones) {
    DrawPointLabelsAlt({inP1, inEnd, outStart, outEnd}, 4);
    controls_.Show(ctl::kStaticHint, !(o.hintHidden || st_.bShowingQuery));
  }
  st_.bInputError = false;
  return true;
}

bool ZoneEditor::DrawRectZone(CmPoint p1, CmPoint p2, CmPoint p3) {
  PenShape();
  const RectProfile r = ComputeRectProfile(p1, p2, p3, !st_.bShowingQuery);
  if (r.rule) {
    Fail(r.rule);
    return false;
  }
  if (!st_.bQueryAllZones) st_.fScale = RectScale(r.rmax);
  // nZoneData holds start100 and end100, then one near/far pair per step; nZoneDataCount counts
  // steps, so three steps give eight values and a count of 3.
  st_.nZoneData = {r.start100, r.end100};
  for (const NearFar& nf : r.steps) st_.nZoneData.insert(st_.nZoneData.end(), {nf.nearCm, nf.farCm});
  st_.nZoneDataCount = uint16_t(r.steps.size());
  if (!st_.bQueryAllZones) DrawAxes(st_.fScale);
  const float sc = st_.fScale;
  const Pixel c1 = CmToCanvas(p1.x, p1.y, sc), c2 = CmToCanvas(p2.x, p2.y, sc);
  // The far corners take p3's y with p1's and p2's x, so p3.x plays no part.
  const Pixel c3 = CmToCanvas(p1.x, p3.y, sc), c4 = CmToCanvas(p2.x, p3.y, sc);
  PenShape();
  painter_.Line(c1, c2);
  painter_.Line(c2, c4);
  painter_.Line(c4, c3);
  painter_.Line(c3, c1);
  if (!st_.bQueryAllZones) DrawPointLabels({c1, c2, c3, c4}, 4);
  st_.bInputError = false;
  return true;
}

bool ZoneEditor::DrawSectorFromPoints(CmPoint p1, CmPoint p2, const SectorAngles* held) {
  const SingleSector s = ComputeSingleSector(p1, p2, held);
  st_.nRadius1 = int16_t(s.radius);
  if (s.rule) {
    Fail(s.rule);
    return false;
  }
  st_.fStartAngle = s.angles.start;
  st_.fEndAngle = s.angles.end;
  // Uses the current scale and draws no axes, labels or hint; bInputError is left unchanged.
  const float sc = st_.fScale;
  const int r = Trunc(std::sqrt(double(p1.x / sc) * double(p1.x / sc) + double(p1.y / sc) * double(p1.y / sc)));
  const Pixel end = FromOrigin(OnRay(st_.fEndAngle, r));
  const Pixel start = CmToCanvas(p1.x, p1.y, sc);
  PenShape();
  if (st_.fStartAngle != st_.fEndAngle) painter_.Arc(Square(kOrigin, r), end, start);
  painter_.Line(start, kOrigin);
  painter_.Line(kOrigin, end);
  return true;
}

}  // namespace vesko::zones
