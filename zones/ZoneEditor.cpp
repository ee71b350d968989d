#include "zones/ZoneEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zones/ZoneFrames.h"
#include "zones/ZoneRules.h"

namespace vesko::zones {

namespace {

constexpr const char* kSetStart = "\n开始设置检测区域\n";
constexpr const char* kRedrawFirst = "若想重画图形，请选择清空重画";
constexpr const char* kOutsideField = "图形超出限定区域,请重画";
constexpr const char* kSendFailed = "数据发送失败";
constexpr const char* kQueryFailed = "查询失败\n";
constexpr float kDegToRadF = float(kDegToRad);
const Pixel kOrigin{kOriginX, kOriginY};

struct DefaultShape {
  CmPoint p1, p2, p3;
};
constexpr DefaultShape kDefaults[3] = {
    {{-100, 100}, {100, 100}, {0, 200}},          // rectangle
    {{-1000, -1000}, {1000, -1000}, {0, 0}},      // single sector
    {{-600, -600}, {600, -600}, {-1000, -1000}},  // overlapping sectors
};

int Trunc(double v) { return int(std::trunc(std::clamp(std::isnan(v) ? 0.0 : v, -1e9, 1e9))); }
Box Square(Pixel c, int r) { return {c.x - r, c.y - r, c.x + r, c.y + r}; }
// A point at r on the ray at device angle a, relative to the origin (single precision,
// the form for angles past 90 as the canvas computes it).
Pixel OnRay(float a, int r) {
  if (a <= 90) return {Trunc(-r * std::cos(a * kDegToRadF)), Trunc(r * std::sin(a * kDegToRadF))};
  return {Trunc(r * std::cos((180 - a) * kDegToRadF)), Trunc(r * std::sin((180 - a) * kDegToRadF))};
}
Pixel FromOrigin(Pixel rel) { return {kOriginX + rel.x, kOriginY - rel.y}; }
bool NearOrigin(Pixel p) {
  return std::abs(p.x - kOriginX) <= kOriginReach && std::abs(p.y - kOriginY) <= kOriginReach;
}
std::string Number(int v) { return std::to_string(v); }

}  // namespace

ZoneEditorState& ZoneState() {
  static ZoneEditorState state;
  return state;
}

ZoneEditor::ZoneEditor(ZoneEditorState& state, ZonePainter& painter, ZoneNotifier& notifier, ZoneControls& controls,
                       ZoneSender send)
    : st_(state), painter_(painter), notifier_(notifier), controls_(controls), send_(std::move(send)) {}

int ZoneEditor::Shape() const { return controls_.Selected(ctl::kComboShape); }

void ZoneEditor::PenShape() { painter_.SetPen(st_.bShowingQuery ? kPenQuery : kPenShape); }

void ZoneEditor::Fail(int rule) {
  notifier_.MessageBox(RuleMessage(rule));
  if (RuleMarksInputError(rule)) st_.bInputError = true;
}

bool ZoneEditor::Send(const std::vector<uint8_t>& frame) { return !frame.empty() && send_ && send_(frame) == 0; }

bool ZoneEditor::SendZone(uint8_t shape, const std::vector<int16_t>& words) {
  ZoneSetHead head{st_.byZoneIndex, shape, st_.byZoom, st_.bySensitivity, Angle100(st_.fStartAngle),
                   Angle100(st_.fEndAngle)};
  if (shape == ZONE_SHAPE_RECT && st_.nZoneData.size() >= 2) {
    head.start100 = st_.nZoneData[0];
    head.end100 = st_.nZoneData[1];
  }
  std::vector<uint8_t> frame;
  if (BuildZoneSetFrame(head, words, frame) != 0 || !Send(frame)) {
    notifier_.MessageBox(kSendFailed);
    return false;
  }
  return true;
}

// ---- life ----

void ZoneEditor::OnInitDialog() {
  st_.byZoom = 1;
  controls_.Select(ctl::kComboZone, 0);
  controls_.Select(ctl::kComboSensitivity, 0);
  st_.ptOrigin = kOrigin;
  st_.ptPolyLast = kOrigin;
}

void ZoneEditor::OnPaint() {
  if (st_.bFirstPaintDone) return;
  painter_.Clear();
  st_.fScale = kDefaultScale;
  st_.bPaintPending = true;
  DrawAxes(st_.fScale);
  st_.bFirstPaintDone = true;
}

void ZoneEditor::OnClose() {
  st_.bFirstPaintDone = false;
  st_.bPolyClosed = false;
  st_.nSectorClicks = st_.nCircleCount = st_.nPolyPoints = 0;
}

// ---- pointer ----

void ZoneEditor::OnMouseMove(int x, int y) {
  const int dx = x - kOriginX, dy = kOriginY - y;
  const bool wedge = dy < 0 && std::abs(dx) < std::abs(dy);
  if (IntDistance(dx, dy) > kCanvasRadius || wedge) {
    st_.bMouseInCanvas = false;
  } else {
    controls_.Focus(ctl::kBtnSet);
    st_.bMouseInCanvas = true;
  }
  const int shape = Shape();
  if (shape == ZONE_SHAPE_POLYGON_SKETCH) {
    if (wedge) {
      EraseOriginMarker(3);
      return;
    }
    if (std::abs(dx) <= kOriginReach && std::abs(dy) <= kOriginReach && st_.nPolyPoints >= 2) DrawOriginMarker(3);
    else EraseOriginMarker(3);
  }
  int rx, ry;
  if (shape >= ZONE_SHAPE_SECTOR_SKETCH && shape <= ZONE_SHAPE_POLYGON_SKETCH) {
    rx = dx * 10 / st_.byZoom;
    ry = dy * 10 / st_.byZoom;
  } else {
    rx = Trunc(dx * st_.fScale);
    ry = Trunc(dy * st_.fScale);
  }
  char text[48];
  std::snprintf(text, sizeof text, "[%d,%d]    ", rx, ry);
  painter_.Text({0, 0}, text);
}

void ZoneEditor::OnMouseWheel(int delta) {
  if (st_.bMouseInCanvas) {
    st_.byZoom = delta > 0 ? uint8_t(std::min(20, st_.byZoom + 1)) : uint8_t(std::max(1, st_.byZoom - 1));
    switch (Shape()) {
      case ZONE_SHAPE_SECTOR_SKETCH:
        st_.nSectorClicks = 0;
        ResetSectorCanvas(st_.byZoom);
        break;
      case ZONE_SHAPE_CIRCLE_SKETCH:
        st_.nCircleCount = 0;
        ResetCircleCanvas(st_.byZoom);
        break;
      case ZONE_SHAPE_POLYGON_SKETCH:
        st_.nPolyPoints = 0;
        st_.bPolyClosed = false;
        ResetPolygonCanvas(st_.byZoom);
        break;
      default:
        break;
    }
  }
  st_.ptPolyLast = st_.ptOrigin;
}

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
  st_.nRadius1 = int16_t(IntDistance(p1.x, p1.y));
  const SectorAngles a = CalcSectorAngles(p1, p2);
  st_.fStartAngle = a.start;
  st_.fEndAngle = a.end;
  if (!a.ordered) {
    Fail(30);
    st_.bInputError = true;
    st_.nSectorClicks = uint8_t(std::max(0, st_.nSectorClicks - 2));
    for (int i = 0; i < 2; ++i) {
      const CmPoint p = i == 0 ? p1 : p2;
      st_.ptSectorRay[std::size_t(i)] = {kOriginX + p.x * st_.byZoom / 10, kOriginY - p.y * st_.byZoom / 10};
      EraseSketchLine(kOrigin, st_.ptSectorRay[std::size_t(i)]);
    }
    return;
  }
  const float s = st_.fScale;
  const int r = Trunc(std::sqrt(double(p1.x / s) * double(p1.x / s) + double(p1.y / s) * double(p1.y / s)));
  const Box box = Square(kOrigin, r);
  const Pixel e = FromOrigin(OnRay(st_.fEndAngle, r));
  const Pixel start{Trunc(kOriginX + p1.x / s), Trunc(kOriginY - p1.y / s)};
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

// ---- controls ----

void ZoneEditor::ClearCoordEdits() {
  for (int id : kInputEdits) controls_.SetText(id, "");
  for (int id : kReadBackEdits) controls_.SetText(id, "");
}

void ZoneEditor::EnableInputEdits(bool enabled) {
  for (int id : kInputEdits) controls_.Enable(id, enabled);
}

void ZoneEditor::BlankReadBacks() {
  for (int id : kReadBackEdits) controls_.SetText(id, " ");
}

void ZoneEditor::WriteReadBacks(std::initializer_list<CmPoint> points) {
  std::size_t i = 0;
  for (const CmPoint& p : points) {
    controls_.SetText(kReadBackEdits[i++], Number(p.x));
    controls_.SetText(kReadBackEdits[i++], Number(p.y));
  }
}

void ZoneEditor::DrawDefault(int shape) {
  const DefaultShape& d = kDefaults[shape];
  if (shape == ZONE_SHAPE_RECT) DrawRectZone(d.p1, d.p2, d.p3);
  else if (shape == ZONE_SHAPE_SECTOR) DrawSingleSector(d.p1, d.p2);
  else DrawOverlapSector(d.p1, d.p2, d.p3);
}

void ZoneEditor::ResetCanvasFor(int shape, int zoom) {
  if (shape == ZONE_SHAPE_SECTOR_SKETCH) ResetSectorCanvas(zoom);
  else if (shape == ZONE_SHAPE_CIRCLE_SKETCH) ResetCircleCanvas(zoom);
  else ResetPolygonCanvas(zoom);
}

void ZoneEditor::OnSelchangeShape() {
  st_.bInputError = false;
  st_.bShowingQuery = false;
  st_.nMinWidth = 200;
  st_.bQueryAllZones = false;
  const int shape = Shape();
  if (shape < 0) return;
  if (shape <= ZONE_SHAPE_OVERLAP_SECTOR) {
    painter_.Clear();
    EnableInputEdits(true);
    st_.fScale = kDefaultScale;
    DrawDefault(shape);
  } else {
    st_.ptPolyLast = kOrigin;
    ClearCoordEdits();
    EnableInputEdits(false);
    st_.byZoom = 1;
    ResetCanvasFor(shape, 1);
    // The wiped canvas takes the circle and the sector rays with it: they are held in
    // pixels of the zoom they were drawn at, which is gone.
    if (shape == ZONE_SHAPE_SECTOR_SKETCH) st_.nSectorClicks = 0;
    else if (shape == ZONE_SHAPE_CIRCLE_SKETCH) st_.nCircleCount = 0;
  }
  if (shape != st_.byPrevShape) {
    st_.nSectorClicks = st_.nCircleCount = st_.nPolyPoints = 0;
    st_.bPolyClosed = false;
  }
  st_.byPrevShape = uint8_t(shape);
}

void ZoneEditor::ReadInputs() {
  int16_t* values[6] = {&st_.nP1X, &st_.nP1Y, &st_.nP2X, &st_.nP2Y, &st_.nP3X, &st_.nP3Y};
  for (std::size_t i = 0; i < 6; ++i) *values[i] = ParseCoordinate(controls_.Text(kInputEdits[i]));
  st_.nMinWidth = ParseCoordinate(controls_.Text(ctl::kEditMinWidth));
}

void ZoneEditor::OnBnClickedSet() {
  ReadInputs();
  st_.bShowingQuery = false;
  controls_.Show(ctl::kStaticHint, false);
  const int zone = controls_.Selected(ctl::kComboZone), sens = controls_.Selected(ctl::kComboSensitivity);
  st_.byZoneIndex = uint8_t(zone);
  st_.bySensitivity = uint8_t(sens);
  const int shape = Shape();

  SetForm form;
  form.shape = shape;
  form.zone = zone;
  form.sensitivity = sens;
  for (std::size_t i = 0; i < 6; ++i) form.texts[i] = controls_.Text(kInputEdits[i]);
  form.p1 = {st_.nP1X, st_.nP1Y};
  form.p2 = {st_.nP2X, st_.nP2Y};
  form.p3 = {st_.nP3X, st_.nP3Y};
  if (const int rule = CheckSetForm(form)) return Fail(rule);

  st_.bySensitivity = SensitivityCode(sens);
  notifier_.Log(kSetStart);
  const CmPoint p1 = form.p1, p2 = form.p2, p3 = form.p3;
  switch (shape) {
    case ZONE_SHAPE_RECT:
    case ZONE_SHAPE_SECTOR:
    case ZONE_SHAPE_OVERLAP_SECTOR: {
      painter_.Clear();
      bool drawn;
      if (shape == ZONE_SHAPE_RECT) {
        drawn = DrawRectZone(p1, p2, p3);
      } else if (shape == ZONE_SHAPE_SECTOR) {
        controls_.SetText(ctl::kEditP3X, " ");
        controls_.SetText(ctl::kEditP3Y, " ");
        drawn = DrawSingleSector(p1, p2);
      } else {
        drawn = DrawOverlapSector(p1, p2, p3);
      }
      if (!drawn || st_.bInputError) {
        st_.bInputError = false;
        st_.fScale = kDefaultScale;
        if (shape != ZONE_SHAPE_RECT) DrawAxes(kDefaultScale);
        DrawDefault(shape);
      } else if (shape == ZONE_SHAPE_RECT) {
        SendZone(ZONE_SHAPE_RECT, std::vector<int16_t>(st_.nZoneData.begin() + 2, st_.nZoneData.end()));
      } else if (shape == ZONE_SHAPE_SECTOR) {
        SendZone(ZONE_SHAPE_SECTOR, {0, st_.nRadius1});
      } else {
        SendZone(ZONE_SHAPE_OVERLAP_SECTOR, {st_.nRadius1, st_.nRadius2});
      }
      break;
    }
    case ZONE_SHAPE_SECTOR_SKETCH:
      if (const int rule = CheckSketchDone(shape, st_.nSectorClicks, st_.nCircleCount, st_.bPolyClosed))
        return Fail(rule);
      SendZone(ZONE_SHAPE_SECTOR_SKETCH, {0, st_.nRadius1});
      break;
    case ZONE_SHAPE_CIRCLE_SKETCH:
    case ZONE_SHAPE_POLYGON_SKETCH: {
      // A closed polygon whose vertices were forgotten since (the canvas reset when the
      // polygon is chosen again, the 1440 button) is no polygon to send.
      const bool polygonHeld = st_.bPolyClosed && st_.nPolyPoints >= 3;
      if (const int rule = CheckSketchDone(shape, st_.nSectorClicks, st_.nCircleCount, polygonHeld))
        return Fail(rule);
      const Profile p = BuildSketchProfile(shape);
      // A polygon whose last vertex turns back below a ray an earlier edge reached has a
      // profile that runs past its end angle: no frame carries it, as none carries one
      // drawn the wrong way round.
      const bool oneWordPerRay = p.words.size() == std::size_t(p.RayCount());
      if (shape == ZONE_SHAPE_POLYGON_SKETCH && (CheckPolygonOrder(p.start, p.end) || !oneWordPerRay)) Fail(40);
      else SendZone(uint8_t(shape), p.words);
      break;
    }
    default:
      return;
  }
  st_.nSectorClicks = st_.nCircleCount = st_.nPolyPoints = 0;
  st_.bPolyClosed = false;
  st_.bShowingQuery = false;
}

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

void ZoneEditor::OnBnClickedQuery() {
  const int zone = controls_.Selected(ctl::kComboZone);
  if (zone < 0) return Refuse("请选择待查询区域");
  notifier_.Log("\n开始查询区域\n");
  st_.bQueryAllZones = zone == kAllZones;
  st_.byQueriedZone = uint8_t(zone);
  // A cycle that never completed is not carried into this one.
  st_.queryCycle.Reset();
  if (!Send(ZoneQueryFrame(uint8_t(zone)))) return Refuse(kSendFailed);
  st_.bShowingQuery = true;
  st_.nSectorClicks = st_.nCircleCount = st_.nPolyPoints = 0;
  st_.bPolyClosed = false;
  st_.bInputError = false;
}

void ZoneEditor::SendState(bool enable) {
  const int zone = controls_.Selected(ctl::kComboZone);
  if (zone < 0) return Refuse(enable ? "请选择使能区域" : "请选择禁止区域");
  notifier_.Log("\n开始设置区域状态\n");
  if (!Send(ZoneStateFrame(uint8_t(zone), enable))) Refuse("发送失败");
}

void ZoneEditor::OnBnClickedClearLog() { controls_.SetText(ctl::kLogPane, " "); }

void ZoneEditor::OnBnClickedClearRedraw() {
  switch (Shape()) {
    case ZONE_SHAPE_SECTOR_SKETCH:
      ResetSectorCanvas(st_.byZoom);
      st_.nSectorClicks = 0;
      break;
    case ZONE_SHAPE_CIRCLE_SKETCH:
      ResetCircleCanvas(st_.byZoom);
      st_.nCircleCount = 0;
      break;
    case ZONE_SHAPE_POLYGON_SKETCH:
      ResetPolygonCanvas(st_.byZoom);
      st_.ptPolyLast = kOrigin;
      st_.bPolyClosed = false;
      break;
    default:
      break;
  }
}

void ZoneEditor::OnBnClickedResetCounts() { st_.nSectorClicks = st_.nPolyPoints = 0; }

void ZoneEditor::OnBnClickedResend() {
  switch (Shape()) {
    case ZONE_SHAPE_SECTOR_SKETCH:
      if (st_.bInputError) {
        st_.bInputError = false;
        st_.fScale = kDefaultScale;
      } else {
        SendZone(ZONE_SHAPE_SECTOR, {0, st_.nRadius1});
      }
      break;
    case ZONE_SHAPE_CIRCLE_SKETCH:
    case ZONE_SHAPE_POLYGON_SKETCH:
      BuildSketchProfile(Shape());
      break;
    default:
      break;
  }
}

void ZoneEditor::OnCustomdrawZoomSlider() {
  st_.byZoom = uint8_t(std::clamp(controls_.Position(ctl::kSliderZoom), 1, 20));
}

void ZoneEditor::OnReleasedcaptureZoomSlider() {
  OnCustomdrawZoomSlider();
  controls_.SetText(ctl::kEditZoom, Number(st_.byZoom));
}

// ---- drawing ----

void ZoneEditor::DrawAxes(float scale) {
  st_.bPaintPending = false;
  painter_.SetPen(kPenAxes);
  painter_.Line({350, 30}, {350, 665});
  painter_.Line({30, 350}, {670, 350});
  const auto label = [scale](int i, bool negative) {
    const int16_t v = int16_t(Trunc(i * double(scale) * 20));
    return Number(negative ? -v : v);
  };
  for (int i = 0; i <= 15; ++i) {
    const bool major = i % 4 == 0;
    const int len = major ? 10 : 5;
    painter_.Line({350 + 20 * i, 350}, {350 + 20 * i, 350 - len});
    if (major) painter_.Text({340 + 20 * i, 355}, label(i, false));
    if (i == 0) continue;
    painter_.Line({350 - 20 * i, 350}, {350 - 20 * i, 350 - len});
    painter_.Line({350, 350 - 20 * i}, {350 + len, 350 - 20 * i});
    painter_.Line({350, 350 + 20 * i}, {350 + len, 350 + 20 * i});
    if (major) {
      painter_.Text({340 - 21 * i, 355}, label(i, true));
      painter_.Text({310, 340 - 20 * i}, label(i, false));
      painter_.Text({310, 340 + 20 * i}, label(i, true));
    }
  }
  painter_.Text({660, 355}, "x/cm");
  painter_.Text({355, 35}, "y/cm");
  painter_.Line({665, 345}, {670, 350});
  painter_.Line({670, 350}, {665, 355});
  painter_.Line({345, 35}, {350, 30});
  painter_.Line({350, 30}, {355, 35});
}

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
  for (int k = 0; k < 4; ++k) {
    Pixel& p = at[std::size_t(k)];
    const bool odd = k == 0 || k == 2;  // P1, P3
    if (p.y >= 340 && p.y <= 380) p.y = (odd == leftHalf) ? 380 : 330;
  }
  for (int k = 0; k < count; ++k) painter_.Text(at[std::size_t(k)], "P" + Number(k + 1));
}

void ZoneEditor::DrawViewLimit() {
  painter_.SetPen(kPenViewLimit);
  painter_.Arc({50, 50, 650, 650}, {563, 563}, {137, 563});
  painter_.Line({563, 563}, kOrigin);
  painter_.Line(kOrigin, {137, 563});
}

void ZoneEditor::DrawCircleThroughOrigin(Pixel p) {
  const Pixel d = CanvasToOrigin(p), c{d.x / 2, d.y / 2};
  const int r = int(IntDistance(c.x, c.y));
  PenShape();
  painter_.Circle(Square(FromOrigin(c), r));
}

void ZoneEditor::EraseCircleThroughOrigin(Pixel p) {
  const Pixel d = CanvasToOrigin(p), c{d.x / 2, d.y / 2};
  painter_.SetPen(kPenEraseCircle);
  painter_.Circle(Square(FromOrigin(c), int(IntDistance(c.x, c.y))));
}

void ZoneEditor::DrawOriginMarker(int n) {
  painter_.SetPen(kPenAxes);
  painter_.Circle(Square(kOrigin, n));
}

void ZoneEditor::EraseOriginMarker(int n) {
  painter_.SetPen(kPenErase);
  painter_.Circle(Square(kOrigin, n));
}

void ZoneEditor::ResetSectorCanvas(int zoom) {
  painter_.Clear();
  st_.fScale = 10.0f / float(std::max(1, zoom));
  DrawAxes(st_.fScale);
  DrawViewLimit();
}

void ZoneEditor::ResetCircleCanvas(int zoom) { ResetSectorCanvas(zoom); }

void ZoneEditor::ResetPolygonCanvas(int zoom) {
  ResetSectorCanvas(zoom);
  st_.nPolyPoints = 0;
}

bool ZoneEditor::DrawSingleSector(CmPoint p1, CmPoint p2) {
  const SingleSector s = ComputeSingleSector(p1, p2);
  st_.nRadius1 = int16_t(s.radius);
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
  const int r = Trunc(std::sqrt(double(p1.x / sc) * double(p1.x / sc) + double(p1.y / sc) * double(p1.y / sc)));
  const float e = st_.fEndAngle;
  const Pixel end{kOriginX - Trunc(r * std::cos(e * kDegToRadF)), kOriginY - Trunc(r * std::sin(e * kDegToRadF))};
  const Pixel start = CmToCanvas(p1.x, p1.y, sc);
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

bool ZoneEditor::DrawOverlapSector(CmPoint p1, CmPoint p2, CmPoint p3) {
  const OverlapSector o = ComputeOverlapSector(p1, p2, p3);
  // The angles are kept once worked out, also when a later check fails.
  if (o.anglesKnown) {
    st_.fStartAngle = o.angles.start;
    st_.fEndAngle = o.angles.end;
  }
  if (o.rule == 30) st_.nSectorClicks = uint8_t(std::max(0, st_.nSectorClicks - 2));
  if (o.rule) {
    Fail(o.rule);
    return false;
  }
  st_.nRadius1 = int16_t(o.radius1);
  st_.nRadius2 = int16_t(o.radius2);
  if (!st_.bQueryAllZones) {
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
  if (st_.fStartAngle < st_.fEndAngle) {
    painter_.Arc(Square(kOrigin, Trunc(o.radius1 / sc)), inEnd, inP1);
    painter_.Arc(Square(kOrigin, Trunc(o.radius2 / sc)), outEnd, outStart);
  }
  painter_.Line(outStart, inP1);
  painter_.Line(inEnd, outEnd);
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
  st_.nZoneData = {r.start100, r.end100};
  for (const NearFar& nf : r.steps) st_.nZoneData.insert(st_.nZoneData.end(), {nf.nearCm, nf.farCm});
  st_.nZoneDataCount = uint16_t(r.steps.size());
  if (!st_.bQueryAllZones) DrawAxes(st_.fScale);
  const float sc = st_.fScale;
  const Pixel c1 = CmToCanvas(p1.x, p1.y, sc), c2 = CmToCanvas(p2.x, p2.y, sc);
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

bool ZoneEditor::DrawSectorFromPoints(CmPoint p1, CmPoint p2) {
  const SingleSector s = ComputeSingleSector(p1, p2);
  st_.nRadius1 = int16_t(s.radius);
  if (s.rule) {
    Fail(s.rule);
    return false;
  }
  st_.fStartAngle = s.angles.start;
  st_.fEndAngle = s.angles.end;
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

// ---- query replies ----

bool ZoneEditor::ShowQueriedRect(const ZoneReply& r) {
  const std::optional<RectEdges> e = RectFromReply(r);
  if (!e) return false;
  const CmPoint p1{e->left, e->bottom}, p2{e->right, e->bottom}, p3{e->left, e->top};
  DrawRectZone(p1, p2, p3);
  if (st_.bQueryAllZones) BlankReadBacks();
  else WriteReadBacks({p1, p2, p3});
  return true;
}

bool ZoneEditor::ShowQueriedSingleSector(const ZoneReply& r) {
  const std::optional<SectorPoints> p = SectorFromReply(r, false);
  if (!p) return false;
  DrawSingleSector(p->p1, p->p2);
  if (st_.bQueryAllZones) BlankReadBacks();
  else WriteReadBacks({p->p1, p->p2});
  return true;
}

bool ZoneEditor::ShowQueriedOverlapSector(const ZoneReply& r) {
  const std::optional<SectorPoints> p = SectorFromReply(r, true);
  if (!p) return false;
  DrawOverlapSector(p->p1, p->p2, p->p3);
  if (st_.bQueryAllZones) BlankReadBacks();
  else WriteReadBacks({p->p1, p->p2, p->p3});
  return true;
}

bool ZoneEditor::ShowQueriedSectorDraw(const ZoneReply& r) {
  const std::optional<SectorPoints> p = SectorFromReply(r, false);
  if (!p) return false;
  DrawSectorFromPoints(p->p1, p->p2);
  BlankReadBacks();
  return true;
}

bool ZoneEditor::ShowQueriedCircle(const ZoneReply& r) {
  const std::optional<QueriedCircle> c = CircleFromReply(r, st_.fScale);
  if (!c) return false;
  PenShape();
  painter_.Circle(Square(c->centre, c->radius));
  return true;
}

bool ZoneEditor::ShowQueriedPolygon(const ZoneReply& r) {
  const std::optional<std::vector<Pixel>> points = PolygonFromReply(r, st_.fScale);
  if (!points) return false;
  PenShape();
  const std::vector<Pixel>& p = *points;
  painter_.Line(kOrigin, p.front());
  for (std::size_t i = 1; i < p.size(); ++i) painter_.Line(p[i], p[i - 1]);
  painter_.Line(p.back(), kOrigin);
  return true;
}

bool ZoneEditor::ShowQueried(const ZoneReply& r) {
  switch (r.shape) {
    case ZONE_SHAPE_RECT: return ShowQueriedRect(r);
    case ZONE_SHAPE_SECTOR: return ShowQueriedSingleSector(r);
    case ZONE_SHAPE_OVERLAP_SECTOR: return ShowQueriedOverlapSector(r);
    case ZONE_SHAPE_SECTOR_SKETCH: return ShowQueriedSectorDraw(r);
    case ZONE_SHAPE_CIRCLE_SKETCH: return ShowQueriedCircle(r);
    case ZONE_SHAPE_POLYGON_SKETCH: return ShowQueriedPolygon(r);
    default: return false;
  }
}

void ZoneEditor::OnZoneQueryReply(const std::vector<uint8_t>& bytes) {
  st_.bInputError = false;
  const ZoneReply r = ParseZoneReply(bytes.data(), bytes.size());
  if (r.Empty()) return notifier_.MessageBox(st_.bQueryAllZones ? "所有区域均无效" : "此区域未设置");
  if (!r.received) {
    notifier_.Log(kQueryFailed);
    return notifier_.MessageBox("未接收到数据");
  }
  if (st_.bQueryAllZones) return AddToCycle(r);

  // A zone that cannot be stored or scaled is not shown.
  if (!r.Usable()) return notifier_.Log(kQueryFailed);
  // The answer to an earlier query for another zone, come after this one was asked for,
  // is not shown as this one's.
  if (st_.byQueriedZone < kZoneCount && r.index != st_.byQueriedZone) return;
  st_.bySensitivity = uint8_t((int(r.sensitivity) - 3) / 2);
  controls_.Select(ctl::kComboSensitivity, (int(r.sensitivity) - 3) / 2);
  if (r.shape > ZONE_SHAPE_POLYGON_SKETCH) return notifier_.Log(kQueryFailed);
  if (r.shape <= ZONE_SHAPE_OVERLAP_SECTOR) {
    if (r.shape == ZONE_SHAPE_SECTOR) {
      controls_.SetText(ctl::kReadP3X, " ");
      controls_.SetText(ctl::kReadP3Y, " ");
    }
    painter_.Clear();
    // The list is set without its change notification: the coordinate edits, disabled
    // while a sketch was chosen, are opened for the typed shape shown.
    EnableInputEdits(true);
    controls_.Select(ctl::kComboShape, r.shape);
  } else {
    ClearCoordEdits();
    EnableInputEdits(false);
    st_.byZoom = r.zoom;
    controls_.Select(ctl::kComboShape, r.shape);
    ResetCanvasFor(r.shape, r.zoom);
  }
  if (!ShowQueried(r)) return notifier_.Log(kQueryFailed);
  notifier_.Log("查询成功\n");
}

void ZoneEditor::AddToCycle(const ZoneReply& r) {
  ZoneQueryCycle& cycle = st_.queryCycle;
  const bool complete = cycle.Add(r);
  if (r.count == 0) return notifier_.Log("所有区域均无效\n\n");
  if (r.Usable()) {
    if (r.shape >= ZONE_SHAPE_SECTOR_SKETCH && r.shape <= ZONE_SHAPE_POLYGON_SKETCH) st_.byZoom = r.zoom;
    const ZoneScale s = CalcZoneScale(r);
    if (s.rule) Fail(s.rule);
    if (s.radius1 >= 0) st_.nRadius1 = int16_t(s.radius1);
    cycle.SetScale(r.index, s.scale);
  } else {
    notifier_.Log(kQueryFailed);
  }
  if (!complete) return;

  st_.fScale = cycle.LargestScale();
  painter_.Clear();
  DrawAxes(st_.fScale);
  if (st_.fScale > 0) {
    for (int zone = 0; zone < kZoneCount; ++zone)
      if (cycle.Scale(zone) != 0 && cycle.Stored(zone)) ShowQueried(*cycle.Stored(zone));
  }
  notifier_.Log(cycle.ValidText());
  notifier_.Log(cycle.InvalidText());
  controls_.Select(ctl::kComboSensitivity, -1);
  cycle.Reset();
  notifier_.Log("查询成功\n");
  st_.bQueryAllZones = false;
}

}  // namespace vesko::zones
