#include "zones/ZoneEditor.h"

#include <algorithm>
#include <cmath>

#include "zones/ZoneEditorParts.h"
#include "zones/ZoneFrames.h"
#include "zones/ZoneRules.h"

namespace vesko::zones {

namespace {

constexpr const char* kRedrawFirst = "若想重画图形，请选择清空重画";
constexpr const char* kOutsideField = "图形超出限定区域,请重画";

bool NearOrigin(Pixel p) {
  return std::abs(p.x - kOriginX) <= kOriginReach && std::abs(p.y - kOriginY) <= kOriginReach;
}

}  // namespace

CmPoint ZoneEditor::ClickToCm(Pixel p) const {
  return {Trunc((p.x - kOriginX) * st_.fScale), Trunc((kOriginY - p.y) * st_.fScale)};
}

void ZoneEditor::OnLButtonUp(int x, int y) {
  const Pixel click{x, y};
  const int shape = Shape();
  if (shape < ZONE_SHAPE_SECTOR_SKETCH || shape > ZONE_SHAPE_POLYGON_SKETCH) return;
  ClearCoordEdits();
  if (!IsInCanvasLimit(x, y, st_.fScale)) return;
  // Next to the sensor the field lets a polygon be closed, below the sensor too; a sector
  // ray or a circle's diameter clicked there would point into the blind wedge. The click
  // looks like one inside the field, so the operator is told why nothing was drawn.
  if (shape != ZONE_SHAPE_POLYGON_SKETCH && InBlindWedge(CanvasToOrigin(click))) return Refuse(kOutsideField);
  // The frame carries the zoom, whose scale the sketch is worked out at. A canvas left at
  // another scale (an all-zones query draws the zones at the scale the largest needs, 0
  // when none is valid) starts the sketch afresh at its zoom, as "清空重画" does.
  if (st_.fScale != SketchScale(st_.byZoom)) OnBnClickedClearRedraw();
  if (shape == ZONE_SHAPE_SECTOR_SKETCH) {
    if (st_.nSectorClicks >= 2) return Refuse(kRedrawFirst);
    st_.bShowingQuery = false;
    DrawSketchLine(kOrigin, click);
    st_.ptSector[st_.nSectorClicks++] = click;
    if (st_.nSectorClicks == 2) {
      EraseSketchLine(kOrigin, click);
      SketchSector(ClickToCm(st_.ptSector[0]), ClickToCm(st_.ptSector[1]));
    }
  } else if (shape == ZONE_SHAPE_CIRCLE_SKETCH) {
    if (st_.nCircleCount >= 1) return Refuse(kRedrawFirst);
    st_.bShowingQuery = false;
    DrawCircleThroughOrigin(click);
    st_.ptCircle = click;
    st_.nCircleCount = 1;
  } else {
    if (st_.bPolyClosed) return Refuse(kRedrawFirst);
    const bool closing = NearOrigin(click) && st_.nPolyPoints + 1 >= 3;
    // The vertex array holds 24 points, the closing click included: the last free one
    // is kept for the click that closes the polygon.
    if (st_.nPolyPoints >= kMaxPolygonPoints || (st_.nPolyPoints == kMaxPolygonPoints - 1 && !closing))
      return Refuse(kRedrawFirst);
    st_.bShowingQuery = false;
    DrawSketchLine(st_.ptPolyLast, click);
    st_.ptPolygon[st_.nPolyPoints++] = click;
    if (closing) {
      st_.bPolyClosed = true;
      st_.ptPolyLast = kOrigin;
      return;
    }
    st_.ptPolyLast = click;
    if (st_.nPolyPoints >= 2 && IsEdgeInCanvasLimit(st_.ptPolygon[st_.nPolyPoints - 2], click, st_.fScale)) {
      notifier_.MessageBox(kOutsideField);
      ResetPolygonCanvas(st_.byZoom);
      st_.bPolyClosed = false;
      st_.nPolyPoints = 0;
      st_.ptPolyLast = kOrigin;
    }
  }
}

void ZoneEditor::SketchSector(CmPoint p1, CmPoint p2) {
  // A click the canvas takes lies under 301 pixels out, which at zoom 1 is up to 3009 cm:
  // the radius stops at the 3000 cm a zone reaches, within the pixel it was clicked at.
  st_.nRadius1 = int16_t(std::min<int64_t>(IntDistance(p1.x, p1.y), kMaxRadius));
  // A ray clicked on the sensor, (0, 0) cm, has no direction (and as the first, no
  // radius): refused as the typed sector's points at the origin are.
  int rule = CheckSingleSector(st_.nRadius1, p1, p2);
  const SectorAngles a = CalcSectorAngles(p1, p2);
  st_.fStartAngle = a.start;
  st_.fEndAngle = a.end;
  if (!rule && !a.ordered) rule = 30;
  if (rule) {
    Fail(rule);
    st_.bInputError = true;
    st_.nSectorClicks = uint8_t(std::max(0, st_.nSectorClicks - 2));
    // The rays are erased where they were drawn, at the clicks: worked back from the
    // centimetres they lie a pixel off once the scale is not a whole number of cm.
    for (std::size_t i = 0; i < 2; ++i) {
      st_.ptSectorRay[i] = st_.ptSector[i];
      EraseSketchLine(kOrigin, st_.ptSectorRay[i]);
    }
    return;
  }
  const float s = st_.fScale;
  const int r = Trunc(std::sqrt(double(p1.x / s) * double(p1.x / s) + double(p1.y / s) * double(p1.y / s)));
  const Box box = Square(kOrigin, r);
  const Pixel e = FromOrigin(OnRay(st_.fEndAngle, r));
  // The first click itself: worked back from its centimetres it lies a pixel off the ray
  // drawn once the scale is not a whole number of cm, and the ray is erased from here.
  const Pixel start = st_.ptSector[0];
  PenShape();
  if (st_.fStartAngle != st_.fEndAngle) painter_.Arc(box, e, start);
  painter_.Line(kOrigin, e);
  st_.rcSectorArc = box;
  st_.ptSector = {start, e};
}

void ZoneEditor::RemoveLastPoint(bool redrawAxes) {
  bool removed = false;
  switch (Shape()) {
    case ZONE_SHAPE_SECTOR_SKETCH:
      if (st_.nSectorClicks >= 1) {
        const std::size_t last = st_.nSectorClicks - 1u;
        if (st_.nSectorClicks % 2 == 0) {
          painter_.SetPen(kPenErase);
          painter_.Arc(st_.rcSectorArc, st_.ptSector[last], st_.ptSector[last - 1]);
        }
        EraseSketchLine(kOrigin, st_.ptSector[last]);
        --st_.nSectorClicks;
        removed = true;
      }
      break;
    case ZONE_SHAPE_CIRCLE_SKETCH:
      if (st_.nCircleCount >= 1) {
        EraseCircleThroughOrigin(st_.ptCircle);
        --st_.nCircleCount;
        removed = true;
      }
      break;
    case ZONE_SHAPE_POLYGON_SKETCH:
      if (st_.nPolyPoints >= 1) {
        const std::size_t last = st_.nPolyPoints - 1u;
        if (st_.nPolyPoints == 1) {
          EraseSketchLine(kOrigin, st_.ptPolygon[0]);
          st_.ptPolyLast = kOrigin;
        } else {
          EraseSketchLine(st_.ptPolygon[last], st_.ptPolygon[last - 1]);
          st_.ptPolyLast = st_.ptPolygon[last - 1];
        }
        --st_.nPolyPoints;
        removed = true;
      }
      st_.bPolyClosed = false;
      break;
    default:
      break;
  }
  if (redrawAxes && removed) DrawAxes(st_.fScale);
}

void ZoneEditor::OnRButtonUp(int, int) { RemoveLastPoint(true); }

Profile ZoneEditor::BuildSketchProfile(int shape) {
  const Profile p = shape == ZONE_SHAPE_CIRCLE_SKETCH
                        ? BuildCircleProfile(st_.ptCircle, st_.fScale)
                        : BuildPolygonProfile({st_.ptPolygon.begin(), st_.ptPolygon.begin() + st_.nPolyPoints}, st_.fScale);
  st_.fStartAngle = p.start;
  st_.fEndAngle = p.end;
  st_.nZoneData = p.words;
  st_.nZoneDataCount = uint16_t(p.words.size());
  return p;
}

}  // namespace vesko::zones
