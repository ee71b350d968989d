/*
 * Holds the process-wide editor state and the ZoneEditor handlers for the dialog's life, the
 * pointer, the wheel, the shape list and the plain controls. Every handler reads and writes the
 * shared ZoneEditorState, draws through the painter, and shows messages through the notifier. The
 * sketch shapes turn pixels into cm by 10 / byZoom, and the typed shapes by fScale. Changing the
 * shape or the zoom resets the sketch counters, so the held pixels never outlive the canvas they
 * were drawn on.
 */
#include "zones/ZoneEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zones/ZoneEditorParts.h"
#include "zones/ZoneFrames.h"
#include "zones/ZoneRules.h"

namespace vesko::zones {

// Created on the first call and kept until the process ends, so reopening the dialog sees the same
// values.
ZoneEditorState& ZoneState() {
  static ZoneEditorState state;
  return state;
}

ZoneEditor::ZoneEditor(ZoneEditorState& state, ZonePainter& painter, ZoneNotifier& notifier, ZoneControls& controls,
                       ZoneSender send)
    : st_(state), painter_(painter), notifier_(notifier), controls_(controls), send_(std::move(send)) {}

// Returns -1 when no shape is selected.
int ZoneEditor::Shape() const { return controls_.Selected(ctl::kComboShape); }

// While a query result is shown, shapes are drawn in the query pen.
void ZoneEditor::PenShape() { painter_.SetPen(st_.bShowingQuery ? kPenQuery : kPenShape); }

void ZoneEditor::Fail(int rule) {
  notifier_.MessageBox(RuleMessage(rule));
  // Only rules that RuleMarksInputError accepts set the flag; OnSelchangeShape clears it.
  if (RuleMarksInputError(rule)) st_.bInputError = true;
}

void ZoneEditor::OnInitDialog() {
  st_.byZoom = 1;
  controls_.Select(ctl::kComboZone, 0);
  controls_.Select(ctl::kComboSensitivity, 0);
  st_.ptOrigin = kOrigin;
  st_.ptPolyLast = kOrigin;
}

void ZoneEditor::OnPaint() {
  // Once the first paint is done, later paints leave the canvas alone until OnClose clears the
  // flag.
  if (st_.bFirstPaintDone) return;
  WipeCanvas();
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

void ZoneEditor::OnMouseMove(int x, int y) {
  // dy is flipped so that up is positive.
  const int dx = x - kOriginX, dy = kOriginY - y;
  // The wedge is the 90° sector straight down that DrawViewLimit leaves open: (10, -50) is in it,
  // and (60, -50) is not.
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
    // The marker shows near the origin only once two or more vertices are placed.
    if (std::abs(dx) <= kOriginReach && std::abs(dy) <= kOriginReach && st_.nPolyPoints >= 2) DrawOriginMarker(3);
    else EraseOriginMarker(3);
  }
  int rx, ry;
  if (shape >= ZONE_SHAPE_SECTOR_SKETCH && shape <= ZONE_SHAPE_POLYGON_SKETCH) {
    // Sketch shapes use 10 cm per pixel divided by the zoom, truncated: dx 50 at zoom 2 gives 250.
    rx = dx * 10 / st_.byZoom;
    ry = dy * 10 / st_.byZoom;
  } else {
    rx = Trunc(dx * st_.fScale);
    ry = Trunc(dy * st_.fScale);
  }
  char text[48];
  // The trailing spaces cover digits left over from a longer earlier text.
  std::snprintf(text, sizeof text, "[%d,%d]    ", rx, ry);
  painter_.Text({0, 0}, text);
}

void ZoneEditor::OnMouseWheel(int delta) {
  if (st_.bMouseInCanvas) {
    // The wheel steps the zoom by one, within 1 to 20.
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
    // Only a sketch started afresh goes on from the sensor: outside the field a polygon
    // being drawn goes on from its last vertex, on the canvas as in the profile.
    st_.ptPolyLast = st_.ptOrigin;
  }
}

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

// Fills one X, Y pair of read-back edits per point, in order, so it takes at most as many points
// as there are rows.
void ZoneEditor::WriteReadBacks(std::initializer_list<CmPoint> points) {
  std::size_t i = 0;
  for (const CmPoint& p : points) {
    controls_.SetText(kReadBackEdits[i++], Number(p.x));
    controls_.SetText(kReadBackEdits[i++], Number(p.y));
  }
}

void ZoneEditor::ResetCanvasFor(int shape, int zoom) {
  if (shape == ZONE_SHAPE_SECTOR_SKETCH) ResetSectorCanvas(zoom);
  else if (shape == ZONE_SHAPE_CIRCLE_SKETCH) ResetCircleCanvas(zoom);
  else ResetPolygonCanvas(zoom);
}

void ZoneEditor::OnSelchangeShape() {
  st_.bInputError = false;
  st_.bShowingQuery = false;
  // Any shape change clears the error, query and all-zones flags and restores the minimum width of
  // 200.
  st_.nMinWidth = 200;
  st_.bQueryAllZones = false;
  const int shape = Shape();
  // With no selection, byPrevShape stays as it was.
  if (shape < 0) return;
  // Typed shapes draw their defaults at the default scale; sketch shapes restart at zoom 1 with
  // the input edits emptied and disabled.
  if (shape <= ZONE_SHAPE_OVERLAP_SECTOR) {
    WipeCanvas();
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
  // Only a different shape clears the counters of every sketch.
  if (shape != st_.byPrevShape) {
    st_.nSectorClicks = st_.nCircleCount = st_.nPolyPoints = 0;
    st_.bPolyClosed = false;
  }
  st_.byPrevShape = uint8_t(shape);
}

// A single space empties the log pane.
void ZoneEditor::OnBnClickedClearLog() { controls_.SetText(ctl::kLogPane, " "); }

void ZoneEditor::OnBnClickedClearRedraw() {
  // For typed shapes, this button does nothing.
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
      // The next polygon edge starts from the origin again.
      st_.ptPolyLast = kOrigin;
      st_.bPolyClosed = false;
      break;
    default:
      break;
  }
}

// The circle count is left as it is.
void ZoneEditor::OnBnClickedResetCounts() { st_.nSectorClicks = st_.nPolyPoints = 0; }

void ZoneEditor::OnCustomdrawZoomSlider() {
  // Clamped to 1 to 20, the same range the wheel keeps.
  st_.byZoom = uint8_t(std::clamp(controls_.Position(ctl::kSliderZoom), 1, 20));
}

void ZoneEditor::OnReleasedcaptureZoomSlider() {
  OnCustomdrawZoomSlider();
  // After a drag ends, the zoom edit shows the clamped value.
  controls_.SetText(ctl::kEditZoom, Number(st_.byZoom));
}

}  // namespace vesko::zones
