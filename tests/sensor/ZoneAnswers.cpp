#include "tests/sensor/ZoneAnswers.h"

#include <array>
#include <memory>

#include "tests/sensor/ScanFrames.h"

namespace vesko::sensor {

namespace {

constexpr std::size_t kPayloadAt = 10;
constexpr std::size_t kTrailer = 5;  // check byte and tail

Bytes PayloadOf(const Bytes& frame) {
  if (frame.size() < kPayloadAt + kTrailer) return {};
  return Bytes(frame.begin() + kPayloadAt, frame.end() - kTrailer);
}

// A query reply for one zone: zone count, index, shape, zoom, sensitivity, then the
// angles and the shape's words as the set frame carried them.
Bytes ZoneReply(uint8_t count, uint8_t zone, const Bytes& set) {
  Bytes p = {count, zone, set[2], set[3], set[4]};
  p.insert(p.end(), set.begin() + 5, set.end());
  return Frame(0xF4, 1, p);
}

}  // namespace

void InstallZoneAnswers(TestSensor& sensor) {
  // Only the sensor's worker thread answers, so the zones need no lock.
  auto zones = std::make_shared<std::array<Bytes, 8>>();
  sensor.SetAnswer(0xE3, 1, [zones](const Bytes& request) {
    const Bytes p = PayloadOf(request);
    const bool ok = p.size() >= 9 && p[1] < 8;
    if (ok) (*zones)[p[1]] = p;
    return std::vector<Bytes>{Frame(0xF3, 1, {uint8_t(ok ? 0 : 1)})};
  });
  sensor.SetAnswer(0xE3, 2, [](const Bytes& request) {
    const Bytes p = PayloadOf(request);
    return std::vector<Bytes>{Frame(0xF3, 2, {uint8_t(p.size() == 2 && p[0] <= 8 ? 0 : 1)})};
  });
  sensor.SetAnswer(0xE4, 1, [zones](const Bytes& request) {
    const Bytes p = PayloadOf(request);
    const uint8_t zone = p.empty() ? 0xFF : p[0];
    std::vector<Bytes> replies;
    if (zone < 8) {
      if ((*zones)[zone].empty()) return std::vector<Bytes>{Frame(0xF4, 1, {})};  // not set
      replies.push_back(ZoneReply(1, zone, (*zones)[zone]));
    } else if (zone == 8) {
      uint8_t held = 0;
      for (const Bytes& z : *zones) held = uint8_t(held + (z.empty() ? 0 : 1));
      if (held == 0) return std::vector<Bytes>{Frame(0xF4, 1, {})};
      for (uint8_t z = 0; z < 8; ++z)
        if (!(*zones)[z].empty()) replies.push_back(ZoneReply(held, z, (*zones)[z]));
    }
    return replies;
  });
}

}  // namespace vesko::sensor
