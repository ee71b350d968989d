#include "zones/ZoneEditor.h"

#include "zones/ZoneEditorParts.h"
#include "zones/ZoneFrames.h"

namespace vesko::zones {

bool ZoneEditor::ShowQueriedRect(const ZoneReply& r) {
  const std::optional<RectEdges> e = RectFromReply(r);
  if (!e) return false;
  const CmPoint p1{e->left, e->bottom}, p2{e->right, e->bottom}, p3{e->left, e->top};
  const bool drawn = DrawRectZone(p1, p2, p3);
  if (st_.bQueryAllZones) BlankReadBacks();
  else WriteReadBacks({p1, p2, p3});
  return drawn;
}

bool ZoneEditor::ShowQueriedSingleSector(const ZoneReply& r) {
  const std::optional<SectorPoints> p = SectorFromReply(r, false);
  if (!p) return false;
  const bool drawn = DrawSingleSector(p->p1, p->p2, &p->angles);
  if (st_.bQueryAllZones) BlankReadBacks();
  else WriteReadBacks({p->p1, p->p2});
  return drawn;
}

bool ZoneEditor::ShowQueriedOverlapSector(const ZoneReply& r) {
  const std::optional<SectorPoints> p = SectorFromReply(r, true);
  if (!p) return false;
  const bool drawn = DrawOverlapSector(p->p1, p->p2, p->p3, &p->angles);
  if (st_.bQueryAllZones) BlankReadBacks();
  else WriteReadBacks({p->p1, p->p2, p->p3});
  return drawn;
}

bool ZoneEditor::ShowQueriedSectorDraw(const ZoneReply& r) {
  const std::optional<SectorPoints> p = SectorFromReply(r, false);
  if (!p) return false;
  const bool drawn = DrawSectorFromPoints(p->p1, p->p2, &p->angles);
  BlankReadBacks();
  return drawn;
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
  // A query for all zones that has ended (its zones drawn, or the operator chose a shape
  // or set a zone while its answers were on their way) waits for none of them: those that
  // still come are not each shown as a zone asked for alone.
  if (!st_.bQueryAllZones && st_.byQueriedZone == kAllZones) return;
  const ZoneReply r = ParseZoneReply(bytes.data(), bytes.size());
  if (r.Empty()) {
    if (!st_.bQueryAllZones) return notifier_.MessageBox("此区域未设置");
    // No zone is valid: no reply follows, and the editor waits for no cycle.
    EndAllZonesQuery();
    return notifier_.MessageBox("所有区域均无效");
  }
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
    WipeCanvas();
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
    // A sketch drawn while this answer was on its way goes with the wiped canvas, as when
    // the shape is chosen: it is not sent, and the next polygon starts at the sensor.
    st_.nSectorClicks = st_.nCircleCount = 0;
    st_.ptPolyLast = kOrigin;
  }
  // A zone refused by the editor's own rules (its message shown) is not read either, as
  // an all-zones query lists it as invalid.
  if (!ShowQueried(r)) return notifier_.Log(kQueryFailed);
  notifier_.Log("查询成功\n");
}

}  // namespace vesko::zones
