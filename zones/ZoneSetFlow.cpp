#include "zones/ZoneEditor.h"

#include "zones/ZoneFrames.h"
#include "zones/ZoneRules.h"

namespace vesko::zones {

namespace {

constexpr const char* kSetStart = "\n开始设置检测区域\n";
constexpr const char* kSendFailed = "数据发送失败";

}  // namespace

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

void ZoneEditor::OnBnClickedSet() {
  ReadInputs();
  st_.bShowingQuery = false;
  // The shape set replaces what a query showed: an all-zones cycle that never completed
  // (a reply lost or unreadable) is waited for no longer, else the shape would be drawn
  // as one of its zones, at the scale before and with no axes or labels.
  if (st_.bQueryAllZones) EndAllZonesQuery();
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
      WipeCanvas();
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

void ZoneEditor::OnBnClickedQuery() {
  const int zone = controls_.Selected(ctl::kComboZone);
  if (zone < 0) return Refuse("请选择待查询区域");
  notifier_.Log("\n开始查询区域\n");
  // A query that did not go out gets no replies: the editor stays as it was, not waiting
  // for an all-zones cycle (whose drawings keep the scale and draw no axes or labels).
  // Its replies reach this thread after the send returns.
  if (!Send(ZoneQueryFrame(uint8_t(zone)))) return Refuse(kSendFailed);
  st_.bQueryAllZones = zone == kAllZones;
  st_.byQueriedZone = uint8_t(zone);
  // A cycle that never completed is not carried into this one.
  st_.queryCycle.Reset();
  st_.bShowingQuery = true;
  st_.nSectorClicks = st_.nCircleCount = st_.nPolyPoints = 0;
  st_.bPolyClosed = false;
  st_.ptPolyLast = st_.ptOrigin;  // the next polygon starts at the sensor
  st_.bInputError = false;
}

void ZoneEditor::SendState(bool enable) {
  const int zone = controls_.Selected(ctl::kComboZone);
  if (zone < 0) return Refuse(enable ? "请选择使能区域" : "请选择禁止区域");
  notifier_.Log("\n开始设置区域状态\n");
  if (!Send(ZoneStateFrame(uint8_t(zone), enable))) Refuse("发送失败");
}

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

}  // namespace vesko::zones
