// The zone editor's requests: set a zone's shape (E3/1), set a zone's state (E3/2) and
// query zones (E4/1), in the sensor's own frame.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vesko::zones {

inline constexpr uint8_t kCmdZoneSet = 0xE3;
inline constexpr uint8_t kCmdZoneQuery = 0xE4;
inline constexpr uint8_t kSubZoneShape = 1;
inline constexpr uint8_t kSubZoneState = 2;
inline constexpr uint8_t kSubZoneQuery = 1;
inline constexpr uint8_t kAllZones = 8;
inline constexpr std::size_t kZoneHeadSize = 9;

// The shape codes (the entries of the shape list).
enum ZoneShape : int {
  ZONE_SHAPE_RECT = 0,
  ZONE_SHAPE_SECTOR = 1,
  ZONE_SHAPE_OVERLAP_SECTOR = 2,
  ZONE_SHAPE_SECTOR_SKETCH = 3,
  ZONE_SHAPE_CIRCLE_SKETCH = 4,
  ZONE_SHAPE_POLYGON_SKETCH = 5,
};

// The head every set-zone payload starts with.
struct ZoneSetHead {
  uint8_t zone = 0;         // 0 to 7
  uint8_t shape = 0;        // ZoneShape
  uint8_t zoom = 1;         // 1 to 20
  uint8_t sensitivity = 3;  // code: list index x 2 + 3
  int16_t start100 = 0, end100 = 0;
};

// An angle in degrees as the frames carry it: x 100, truncated.
int16_t Angle100(float degrees);
// The sensitivity code of a list index (0 to 4): 3, 5, 7, 9, 11.
inline uint8_t SensitivityCode(int index) { return uint8_t(index * 2 + 3); }

// The set-zone payload: the head, then the shape's words (big-endian int16).
std::vector<uint8_t> ZoneSetPayload(const ZoneSetHead& head, std::span<const int16_t> words);
// The whole set-zone frame. 0, or kSendTooLong (frame left empty) when the payload would
// not fit a 12,800-byte frame.
int BuildZoneSetFrame(const ZoneSetHead& head, std::span<const int16_t> words, std::vector<uint8_t>& frame);
// Enable (true) or disable a zone, 8 for all zones.
std::vector<uint8_t> ZoneStateFrame(uint8_t zone, bool enable);
// Query a zone, 8 for all zones.
std::vector<uint8_t> ZoneQueryFrame(uint8_t zone);

}  // namespace vesko::zones
