// The scan decoder on arbitrary frame-ring slots of each kind.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "protocol/ScanDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesko;
  // Decoder and record are static, so state left by one input carries into the next.
  static ScanDecoder decoder;
  static auto record = std::make_unique<ScanRecord>();
  if (size == 0) return 0;
  const std::vector<uint8_t> slot(data + 1, data + size);
  std::string text;
  // Byte 0 sets everything but the slot: bits 2 and 3 switch the two text options, and the byte
  // modulo 3 picks the frame kind (0x0E gives both options on and kind 2).
  const ScanTextOptions opt{(data[0] & 4) != 0, (data[0] & 8) != 0};
  decoder.Decode(slot.data(), slot.size(), FrameKind(data[0] % 3), opt, *record, text);
  // Whatever the slot holds, the decoded point count must stay within 0 to kScanMaxPoints.
  if (record->count < 0 || record->count > kScanMaxPoints) std::abort();
  return 0;
}
