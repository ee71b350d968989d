// Feeds arbitrary bytes to the zone editor's reading of a query reply, as the command-
// reply thread hands it over (at most 4096 bytes of a frame): fields, words, every
// shape rebuilt from them, the all-zones scale and cycle.
#include <cstddef>
#include <cstdint>

#include "zones/ZoneReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesko::zones;
  const ZoneReply r = ParseZoneReply(data, size);
  (void)RectFromReply(r);
  (void)SectorFromReply(r, false);
  (void)SectorFromReply(r, true);
  if (r.zoom != 0) (void)CircleFromReply(r, 10.0f / float(r.zoom));
  (void)PolygonFromReply(r, 10);
  static ZoneQueryCycle cycle;
  if (cycle.Add(r)) cycle.Reset();
  cycle.SetScale(r.index, CalcZoneScale(r).scale);
  (void)cycle.LargestScale();
  return 0;
}
