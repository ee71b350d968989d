// A zone query reply (F4/1) read back: its fields, its words bounded by the bytes that
// were actually received, the shapes rebuilt from them, and the cycle that gathers the
// replies of an all-zones query.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zones/ZoneGeometry.h"

namespace vesko::zones {

// The editor keeps at most this much of one reply.
inline constexpr std::size_t kZoneReplyBufSize = 4096;
inline constexpr int kZoneCount = 8;
// A rectangle reply of this many words is the full-range form around the sensor, unless
// its angles span the 271 rays whose (near, far) pairs make as many words.
inline constexpr std::size_t kFullRangeWords = 544;

struct ZoneReply {
  uint32_t length = 0;     // the frame's length field
  bool received = false;   // bytes 0 and 1 are not both 0
  uint8_t count = 0;       // replies of an all-zones cycle (the sensor's valid zones)
  uint8_t index = 0;       // zone 0 to 7
  uint8_t shape = 0;
  uint8_t zoom = 0;
  uint8_t sensitivity = 0;  // code 3, 5, 7, 9, 11
  // w0, w1 (the angles x 100), then the shape's words; only words wholly received.
  std::vector<int16_t> words;
  std::vector<uint8_t> bytes;  // the reply as held (at most 4096 bytes)

  bool Empty() const { return length == 15; }
  // A zone index of 8 or more, or a sketched shape (3 to 5) with a zoom of 0, cannot be
  // shown; the typed shapes do not use the zoom.
  bool Usable() const { return index < kZoneCount && (zoom != 0 || shape < 3 || shape > 5); }
  float Start() const { return words.size() > 0 ? float(words[0] / 100.0) : 0.f; }
  float End() const { return words.size() > 1 ? float(words[1] / 100.0) : 0.f; }
  // The 16-bit word at a byte offset of the frame (19 is w2), if it was received.
  std::optional<uint16_t> WordAtByte(std::size_t offset) const;
};

// The words: word i at bytes 15 + 2i; (L - 20) / 2 of them for L >= 20, never more than
// the bytes held carry.
std::vector<int16_t> DecodeZoneReplyWords(const uint8_t* reply, std::size_t held);
ZoneReply ParseZoneReply(const uint8_t* reply, std::size_t held);

// ---- shapes rebuilt from a reply ----

struct RectEdges {
  int left = 0, right = 0, bottom = 0, top = 0;
};
// The rectangle's edges from its first, last and (where it straddles an axis) middle
// rays. Nothing when the reply is too short or its angles fit no case.
std::optional<RectEdges> RectFromReply(const ZoneReply& r);

struct SectorPoints {
  CmPoint p1, p2, p3;
  SectorAngles angles;  // as the sensor holds them: w0 / 100 and w1 / 100
};
// Single or sketched sector: P1, P2 on the radius w3. Overlapping: P1, P2 on w2, P3 on w3.
std::optional<SectorPoints> SectorFromReply(const ZoneReply& r, bool overlap);

struct QueriedCircle {
  Pixel centre;  // canvas pixel
  int radius = 0;
};
std::optional<QueriedCircle> CircleFromReply(const ZoneReply& r, float scale);
// The polygon's points on the canvas at the scale (n - 2 of them); nothing for fewer
// than 3 words.
std::optional<std::vector<Pixel>> PolygonFromReply(const ZoneReply& r, float scale);

// ---- the all-zones cycle ----

// The scale a zone of an all-zones cycle needs, and the rule its shape failed (then
// scale 0). radius1 is the overlapping sector's inner radius when it passed.
struct ZoneScale {
  int rule = 0;
  float scale = 0;
  int radius1 = -1;
  bool fitsNoCase = false;
};
ZoneScale CalcZoneScale(const ZoneReply& r);

class ZoneQueryCycle {
 public:
  // Back to an empty cycle (the query for all zones was sent).
  void Reset();
  // Counts and keeps one reply. True when it completes the cycle (the count reached the
  // reply's zone count); the stored replies and scales stay until Reset.
  bool Add(const ZoneReply& r);
  void SetScale(int zone, float scale);
  float Scale(int zone) const { return scales_[std::size_t(zone)]; }
  const std::optional<ZoneReply>& Stored(int zone) const { return replies_[std::size_t(zone)]; }
  int Counted() const { return count_; }
  // The largest of the zones' scales (0 when none has one).
  float LargestScale() const;
  // "有效区域为：区域1 ...\n" and "无效区域为：...\n".
  std::string ValidText() const;
  std::string InvalidText() const;

 private:
  std::array<std::optional<ZoneReply>, kZoneCount> replies_;
  std::array<float, kZoneCount> scales_{};
  int count_ = 0;
};

}  // namespace vesko::zones
