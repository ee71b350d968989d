/*
 * Collects the replies of an all-zones query in the shared query cycle and draws them once the
 * cycle is complete. Each usable reply adds its scale and may update the sketch zoom and nRadius1.
 * When Add reports the last reply, the canvas is wiped, the axes are drawn at the largest scale
 * and every stored zone with a scale is shown. A reply with count 0 ends the query at once.
 * EndAllZonesQuery resets the cycle and clears bQueryAllZones.
 */
#include "zones/ZoneEditor.h"

#include "zones/ZoneEditorParts.h"
#include "zones/ZoneFrames.h"
#include "zones/ZoneRules.h"

namespace vesko::zones {

void ZoneEditor::AddToCycle(const ZoneReply& r) {
  ZoneQueryCycle& cycle = st_.queryCycle;
  // Add runs before any check, so an unusable reply still counts towards completion and only logs
  // the failure text.
  const bool complete = cycle.Add(r);
  if (r.count == 0) {
    // The sensor holds no valid zone: no reply follows.
    EndAllZonesQuery();
    return notifier_.Log("所有区域均无效\n\n");
  }
  if (r.Usable()) {
    // Only the sketch shapes carry a zoom, so only their replies move byZoom.
    if (r.shape >= ZONE_SHAPE_SECTOR_SKETCH && r.shape <= ZONE_SHAPE_POLYGON_SKETCH) st_.byZoom = r.zoom;
    const ZoneScale s = CalcZoneScale(r);
    // A failed rule shows its message, but the reply's scale is still stored below.
    if (s.rule) Fail(s.rule);
    // Only a non-negative radius1 overwrites nRadius1.
    if (s.radius1 >= 0) st_.nRadius1 = int16_t(s.radius1);
    cycle.SetScale(r.index, s.scale);
  } else {
    notifier_.Log(kQueryFailed);
  }
  if (!complete) return;

  // Every zone is drawn at this one scale, the largest in the cycle.
  st_.fScale = cycle.LargestScale();
  WipeCanvas();
  // A sketch drawn while the answers were on their way goes with the wiped canvas.
  st_.nSectorClicks = st_.nCircleCount = st_.nPolyPoints = 0;
  st_.bPolyClosed = false;
  st_.ptPolyLast = kOrigin;
  DrawAxes(st_.fScale);
  // When the largest scale is not positive, only the axes are drawn; zones with scale 0 or no
  // stored reply are skipped.
  if (st_.fScale > 0) {
    for (int zone = 0; zone < kZoneCount; ++zone)
      if (cycle.Scale(zone) != 0 && cycle.Stored(zone)) ShowQueried(*cycle.Stored(zone));
  }
  notifier_.Log(cycle.ValidText());
  notifier_.Log(cycle.InvalidText());
  // Index -1 clears the sensitivity combo, since an index out of range clears the selection.
  controls_.Select(ctl::kComboSensitivity, -1);
  notifier_.Log("查询成功\n");
  EndAllZonesQuery();
}

void ZoneEditor::EndAllZonesQuery() {
  st_.queryCycle.Reset();
  st_.bQueryAllZones = false;
}

}  // namespace vesko::zones
