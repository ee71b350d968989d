/*
 * Turns a held zone reply into a ZoneReply: header bytes 0 to 14 become fields, and big-endian
 * 16-bit words from byte 15 onward become signed words, bounded by both the length field and the
 * bytes held. The shape functions read only these parsed words and angles, except CircleFromReply,
 * which also reads a raw word through WordAtByte. CalcZoneScale picks the rectangle or sector
 * rebuild by shape and runs the matching ZoneRules check. ZoneQueryCycle keeps the usable replies
 * of an all-zones query by zone index, counts every reply it is given, and holds per-zone scales
 * until Reset.
 */
#include "zones/ZoneReply.h"

#include <algorithm>
#include <cmath>

#include "protocol/FrameCodec.h"
#include "zones/ZoneRules.h"

namespace vesko::zones {

namespace {

constexpr std::size_t kWordsAt = 15;
// Byte of w2, the first shape word: 15 + 2 × 2.
constexpr std::size_t kShapeWordsAt = 19;

int16_t Trunc16(double v) { return int16_t(std::trunc(std::clamp(std::isnan(v) ? 0.0 : v, -32768.0, 32767.0))); }
double Cos(double deg) { return std::cos(deg * kDegToRad); }
double Sin(double deg) { return std::sin(deg * kDegToRad); }

}  // namespace

std::optional<uint16_t> ZoneReply::WordAtByte(std::size_t offset) const {
  // Only bytes that belong to received words.
  const std::size_t end = kWordsAt + 2 * words.size();
  // The bound is the end of the decoded words, not the held bytes alone. With 3 words the end is
  // byte 21, so offset 19 is read and offset 20 is refused.
  if (offset < kWordsAt || offset + 2 > end || offset + 2 > bytes.size()) return std::nullopt;
  return ReadBe16(&bytes[offset]);
}

std::vector<int16_t> DecodeZoneReplyWords(const uint8_t* reply, std::size_t held) {
  // Below 10 bytes the length field at bytes 6 to 9 is not held.
  if (!reply || held < 10) return {};
  const uint32_t length = ReadBe32(reply + 6);
  const std::size_t byLength = length >= 20 ? (length - 20) / 2 : 0;
  const std::size_t byHeld = held >= kWordsAt ? (held - kWordsAt) / 2 : 0;
  // L = 28 allows 4 words; 22 bytes held allow (22 - 15) / 2 = 3, so the half-received fourth word
  // is dropped.
  const std::size_t n = std::min(byLength, byHeld);
  std::vector<int16_t> words(n);
  for (std::size_t i = 0; i < n; ++i) words[i] = int16_t(ReadBe16(reply + kWordsAt + 2 * i));
  return words;
}

ZoneReply ParseZoneReply(const uint8_t* reply, std::size_t held) {
  ZoneReply r;
  if (!reply) return r;
  // The words are bounded by this clamped count as well, because the same held value is passed on
  // at the end.
  held = std::min(held, kZoneReplyBufSize);
  r.bytes.assign(reply, reply + held);
  // Header bytes past held read as 0, so a short reply still parses, with zeroed fields.
  const auto byte = [&](std::size_t i) { return i < held ? reply[i] : uint8_t(0); };
  r.received = byte(0) != 0 || byte(1) != 0;
  r.length = held >= 10 ? ReadBe32(reply + 6) : 0;
  r.count = byte(10);
  r.index = byte(11);
  r.shape = byte(12);
  r.zoom = byte(13);
  r.sensitivity = byte(14);
  r.words = DecodeZoneReplyWords(reply, held);
  return r;
}

std::optional<RectEdges> RectFromReply(const ZoneReply& r) {
  const std::vector<int16_t>& w = r.words;
  const std::size_t n = w.size();
  // After the two angles the words come in (near, far) pairs, in the full-range form
  // too: a word left over is a reply that is not whole, whose last ray has no pair.
  if (n < 4 || n % 2 != 0) return std::nullopt;
  RectEdges e;
  // A rectangle of 271 rays (135 degrees) carries as many words in (near, far) pairs as
  // the full-range form does: its angles tell the two apart.
  const bool pairsOf271Rays = (int(w[1]) - int(w[0])) / 50 + 1 == 271;
  // The full-range form takes each edge from a word at a fixed position rather than from the
  // angles. The bottom is word 3 negated over √2, so 1000 gives -707.
  if (n == kFullRangeWords && !pairsOf271Rays) {
    e.left = -w[93];
    e.right = w[453];
    e.top = w[273];
    e.bottom = Trunc16(-w[3] / std::sqrt(2.0));
    return e;
  }
  const double s = r.Start();
  const double end = r.End();
  // Near and far distances of the first ray (words 2, 3) and of the last ray (the final pair).
  const double ns = w[2], fs = w[3], ne = w[n - 2], fe = w[n - 1];
  // The pair of the ray along the axis at device angle a, if the reply carries it: the
  // rays lie every half degree from the start, so it is step 2 |a - s|.
  const auto step = [&](double a, double& nk, double& fk) {
    // For s = -45 and a = 0, k = 90, so the pair is words 182 and 183.
    const std::size_t k = std::size_t(std::lround(2 * std::abs(a - s)));
    if (3 + 2 * k >= n) return false;
    nk = w[2 + 2 * k];
    fk = w[3 + 2 * k];
    return true;
  };
  double left, right, bottom, top, nk, fk;
  // The cases follow the quadrant span from start to end. Where the span crosses 0, 90 or 180
  // degrees, two edges come from the ray along that axis instead of from the end rays.
  if (s < 0 && end <= 0) {
    left = -fe * Cos(end), right = -ns * Cos(s), bottom = fs * Sin(s), top = ne * Sin(end);
  } else if (s < 0 && end > 0 && end <= 90) {
    if (!step(0, nk, fk)) return std::nullopt;
    left = -fk, right = -nk, bottom = fs * Sin(s), top = fe * Sin(end);
  } else if (s >= 0 && end <= 90) {
    left = -fs * Cos(s), right = -ne * Cos(end), bottom = ns * Sin(s), top = fe * Sin(end);
  } else if (s >= 0 && s < 90 && end > 90 && end <= 180) {
    if (!step(90, nk, fk)) return std::nullopt;
    left = -fs * Cos(s), right = fe * Cos(180 - end), bottom = nk, top = fk;
  } else if (s >= 90 && end <= 180) {
    left = ns * Cos(180 - s), right = fe * Cos(180 - end), bottom = ne * Sin(180 - end), top = fs * Sin(180 - s);
  } else if (s >= 90 && s < 180 && end > 180) {
    if (!step(180, nk, fk)) return std::nullopt;
    left = nk, right = fk, bottom = -fe * Sin(end - 180), top = fs * Sin(180 - s);
  } else if (s >= 180 && end <= 225) {
    left = ne * Cos(end - 180), right = fs * Cos(s - 180), bottom = -fe * Sin(end - 180), top = -ns * Sin(s - 180);
  } else {
    // No case fits, for example when the start is below 0 and the end is past 90, or the end is
    // past 225.
    return std::nullopt;
  }
  e.left = Trunc16(left);
  e.right = Trunc16(right);
  e.bottom = Trunc16(bottom);
  e.top = Trunc16(top);
  return e;
}

std::optional<SectorPoints> SectorFromReply(const ZoneReply& r, bool overlap) {
  if (r.words.size() < 4) return std::nullopt;
  const double s = r.Start(), e = r.End();
  // Words are read as unsigned, so a radius above 32767 stays positive. Without overlap, both
  // inner and outer are w3.
  const double inner = overlap ? uint16_t(r.words[2]) : uint16_t(r.words[3]);
  const double outer = uint16_t(r.words[3]);
  SectorPoints p;
  p.angles = {float(s), float(e)};
  p.p1 = PolarPoint(s, inner);
  p.p2 = PolarPoint(e, inner);
  p.p3 = PolarPoint(s, outer);
  return p;
}

std::optional<QueriedCircle> CircleFromReply(const ZoneReply& r, float scale) {
  // !(scale > 0) also refuses a NaN scale.
  if (r.words.size() < 2 || !(scale > 0)) return std::nullopt;
  const int w0 = r.words[0], w1 = r.words[1];
  double d;
  std::size_t at;
  if (w0 == -4500) {
    d = (w1 - 9000) / 100.0;
    // Rays are 2 bytes per half degree, so 4 bytes per degree. For Start -45 and w1 = 13500, d =
    // 45, and the byte is 19 + (45 + 45) × 4 = 379.
    const double off = std::trunc((d - r.Start()) * 4);
    if (off < 0) return std::nullopt;
    at = kShapeWordsAt + std::size_t(off);
  } else {
    // Either w0 + 90 degrees, when w1 is 22500, or the midpoint of the two angles: w0 = 0 and w1 =
    // 18000 give 90.
    d = w1 == 22500 ? (w0 + 9000) / 100.0 : (w0 + w1) / 200.0;
    at = kShapeWordsAt + 360;
  }
  // Nothing when that ray's word was not received.
  const std::optional<uint16_t> diameter = r.WordAtByte(at);
  if (!diameter) return std::nullopt;
  const Pixel end = CanvasToOrigin(PolarToCanvas(float(d), *diameter, scale));
  // The centre is halfway to the far end of the diameter, so the circle passes through the origin.
  const Pixel c{end.x / 2, end.y / 2};
  QueriedCircle q;
  // Canvas y grows downward, so the upward offset is subtracted.
  q.centre = {kOriginX + c.x, kOriginY - c.y};
  q.radius = int(IntDistance(c.x, c.y));
  return q;
}

std::optional<std::vector<Pixel>> PolygonFromReply(const ZoneReply& r, float scale) {
  if (r.words.size() < 3 || !(scale > 0)) return std::nullopt;
  std::vector<Pixel> points;
  for (std::size_t i = 0; i + 2 < r.words.size(); ++i)
    points.push_back(PolarToCanvas(float(r.Start() + 0.5 * double(i)), uint16_t(r.words[2 + i]), scale));
  return points;
}

ZoneScale CalcZoneScale(const ZoneReply& r) {
  ZoneScale out;
  switch (r.shape) {
    case 0: {
      const std::optional<RectEdges> e = RectFromReply(r);
      if (!e) {
        out.fitsNoCase = true;
        return out;
      }
      const CmPoint p1{e->left, e->bottom}, p2{e->right, e->bottom}, p3{e->left, e->top};
      if ((out.rule = CheckRectCorners(p1, p2, p3))) return out;
      int64_t rmax = 0;
      for (const CmPoint c : {p1, p2, p3, CmPoint{e->right, e->top}}) rmax = std::max(rmax, IntDistance(c.x, c.y));
      // The farthest corner × 1.2 / 200: 2500 gives 15.
      out.scale = float(double(rmax) * 1.2 / 200);
      return out;
    }
    case 1: {
      const std::optional<SectorPoints> p = SectorFromReply(r, false);
      if (!p) return out;
      const SingleSector s = ComputeSingleSector(p->p1, p->p2, &p->angles);
      if ((out.rule = s.rule)) return out;
      out.scale = float(s.radius * 1.2 / 200);
      return out;
    }
    case 2: {
      const std::optional<SectorPoints> p = SectorFromReply(r, true);
      if (!p) return out;
      const OverlapSector o = ComputeOverlapSector(p->p1, p->p2, p->p3, &p->angles);
      // Kept even when the rule below fails.
      if (o.radius1 > 0) out.radius1 = o.radius1;  // the inner radius passed
      if ((out.rule = o.rule)) return out;
      out.scale = float(o.radius2 * 1.2 / 200);
      return out;
    }
    case 3:
    case 4:
    case 5:
      // 10 / zoom, so zoom 4 gives 2.5. A zoom of 0 leaves scale 0.
      if (r.zoom != 0) out.scale = 10.0f / float(r.zoom);
      return out;
    default:
      return out;
  }
}

void ZoneQueryCycle::Reset() {
  replies_ = {};
  scales_ = {};
  count_ = 0;
}

bool ZoneQueryCycle::Add(const ZoneReply& r) {
  // Unusable replies are counted but not kept. A repeated index overwrites the earlier reply.
  if (r.Usable()) replies_[r.index] = r;
  ++count_;
  // A count of 0 never completes the cycle, and neither does any Add after the count has been
  // passed.
  return r.count != 0 && count_ == r.count;
}

void ZoneQueryCycle::SetScale(int zone, float scale) {
  // Zones outside 0 to 7 are ignored.
  if (zone >= 0 && zone < kZoneCount) scales_[std::size_t(zone)] = scale;
}

float ZoneQueryCycle::LargestScale() const { return *std::max_element(scales_.begin(), scales_.end()); }

std::string ZoneQueryCycle::ValidText() const {
  std::string text = "有效区域为：";
  for (int z = 0; z < kZoneCount; ++z)
    if (scales_[std::size_t(z)] != 0) text += "区域" + std::to_string(z + 1) + " ";
  return text + "\n";
}

std::string ZoneQueryCycle::InvalidText() const {
  std::string text = "无效区域为：";
  for (int z = 0; z < kZoneCount; ++z)
    if (scales_[std::size_t(z)] == 0) text += "区域" + std::to_string(z + 1) + " ";
  return text + "\n";
}

}  // namespace vesko::zones
