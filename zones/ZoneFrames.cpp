/*
 * Builds the zone editor's request frames: the set-zone payload is the nine-byte head followed by
 * each shape word in big-endian order, and every request is wrapped with its command and
 * sub-command through the local Frame helper.
 */
#include "zones/ZoneFrames.h"

#include <cmath>

#include "protocol/FrameCodec.h"

namespace vesko::zones {

namespace {

// The buffer is sized to the payload plus kFrameOverhead and cut to the length BuildFrame reports;
// a failed build gives an empty vector.
std::vector<uint8_t> Frame(uint8_t cmd, uint8_t sub, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> frame(payload.size() + kFrameOverhead);
  uint32_t len = 0;
  if (BuildFrame(cmd, sub, payload.data(), uint32_t(payload.size()), frame.data(), &len) != 0) return {};
  frame.resize(len);
  return frame;
}

}  // namespace

// Truncates towards zero: 45.678 degrees gives 4567.
int16_t Angle100(float degrees) { return int16_t(std::trunc(double(degrees) * 100)); }

std::vector<uint8_t> ZoneSetPayload(const ZoneSetHead& head, std::span<const int16_t> words) {
  // Byte 0 is always 0; three words make 9 + 6 = 15 bytes.
  std::vector<uint8_t> p(kZoneHeadSize + 2 * words.size());
  p[0] = 0;
  p[1] = head.zone;
  p[2] = head.shape;
  p[3] = head.zoom;
  p[4] = head.sensitivity;
  WriteBe16(&p[5], uint16_t(head.start100));
  WriteBe16(&p[7], uint16_t(head.end100));
  for (std::size_t i = 0; i < words.size(); ++i) WriteBe16(&p[kZoneHeadSize + 2 * i], uint16_t(words[i]));
  return p;
}

int BuildZoneSetFrame(const ZoneSetHead& head, std::span<const int16_t> words, std::vector<uint8_t>& frame) {
  frame.clear();
  // The size is checked before building, so an oversized payload never reaches BuildFrame and the
  // frame stays empty.
  if (kZoneHeadSize + 2 * words.size() > kMaxPayload) return kSendTooLong;
  frame = Frame(kCmdZoneSet, kSubZoneShape, ZoneSetPayload(head, words));
  return frame.empty() ? int(kSendTooLong) : 0;
}

std::vector<uint8_t> ZoneStateFrame(uint8_t zone, bool enable) {
  return Frame(kCmdZoneSet, kSubZoneState, {zone, uint8_t(enable ? 1 : 0)});
}

std::vector<uint8_t> ZoneQueryFrame(uint8_t zone) { return Frame(kCmdZoneQuery, kSubZoneQuery, {zone}); }

}  // namespace vesko::zones
