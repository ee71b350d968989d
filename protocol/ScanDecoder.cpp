#include "protocol/ScanDecoder.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>

#include "protocol/ReplyContext.h"

namespace vesko {

namespace {

// Writes the characters right-aligned in a field of the width, as printf pads; returns
// the end.
char* PutPadded(char* out, const char* first, const char* last, std::size_t width) {
  const std::size_t n = std::size_t(last - first);
  if (n < width) out = std::fill_n(out, width - n, ' ');
  return std::copy(first, last, out);
}

// "%.2f" of an angle that is a float (all the decoder has): a float times 100 is exact
// in a double (24 bits and 7), so rounding that to a whole number, an exact tie to the
// even one, gives printf's digits without working out any others. Else nullptr.
char* PutFloatHundredths(char* out, double angle) {
  if (!(std::fabs(angle) < 1e7) || double(float(angle)) != angle) return nullptr;
  auto units = static_cast<unsigned long long>(std::fabs(std::nearbyint(angle * 100.0)));
  char digits[24];
  char* p = std::end(digits);
  *--p = char('0' + units % 10);
  units /= 10;
  *--p = char('0' + units % 10);
  units /= 10;
  *--p = '.';
  do {
    *--p = char('0' + units % 10);
    units /= 10;
  } while (units != 0);
  if (std::signbit(angle)) *--p = '-';  // "-0.00" too, as printf writes it
  return std::copy(p, std::end(digits), out);
}

}  // namespace

void AppendDumpPoint(std::string& text, double angle, int distance) {
  char field[400];
  char* end = PutFloatHundredths(field, angle);
  if (!end) end = std::to_chars(field, std::end(field), angle, std::chars_format::fixed, 2).ptr;  // correctly rounded
  char point[440];
  char* out = PutPadded(point, field, end, 6);
  *out++ = '\t';
  end = std::to_chars(field, std::end(field), distance).ptr;
  out = PutPadded(out, field, end, 5);
  *out++ = '\t';
  text.append(point, std::size_t(out - point));
}

namespace {

// Where the scan fields sit in a slot of each kind.
struct SlotLayout {
  std::size_t startAt, stepAt, countAt, firstDistance;
  bool start32;         // start angle 32-bit (else 16-bit)
  double startDivisor;  // to degrees
  int distanceDivisor;  // to cm
  std::size_t trailer;  // bytes after the data: check byte and tail
  const char* title;
};

constexpr SlotLayout kLayouts[] = {
    {12, 14, 16, 18, false, 100.0, 1, 5, "\nNorvane协议\n"},         // own D5 frame
    {69, 73, 75, 77, true, 10000.0, 10, 1, "\nSick 二进制协议\n"},  // SICK binary, from its command text
    {0, 4, 6, 8, true, 10000.0, 10, 0, "\nSick Ascii码协议\n"},     // converted SICK text
};

constexpr float kStepCodes[] = {0.5f, 0.33f, 0.25f, 0.125f};

// A sub-command 1 frame's flag and time stamp: flag, year, month, day, hour, minute,
// second, microseconds.
constexpr std::size_t kStampBytes = 12;

// Bounded big-endian reads: a field that is not wholly inside the slot reads as 0.
struct SlotReader {
  const uint8_t* p;
  std::size_t len;
  uint32_t Be(std::size_t at, std::size_t width) const {
    if (at > len || width > len - at) return 0;
    uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v = (v << 8) | p[at + i];
    return v;
  }
  uint8_t U8(std::size_t at) const { return uint8_t(Be(at, 1)); }
  uint16_t U16(std::size_t at) const { return uint16_t(Be(at, 2)); }
  uint32_t U32(std::size_t at) const { return Be(at, 4); }
};

// A SICK binary telegram's encoders: their number (16-bit) at data offset 52, then
// each one's position (32-bit) and speed (16-bit) before the channels. The scan fields
// sit at the layout's offsets with none; each encoder moves them on by its 6 bytes.
constexpr std::size_t kSickEncodersAt = 52;
constexpr std::size_t kSickEncoderBytes = 6;
constexpr std::size_t kSickChannelNameAt = 56;  // "DIST1", with no encoder
constexpr std::string_view kSickDistChannel = "DIST1";
constexpr std::size_t kNoChannel = std::size_t(-1);

// Where a SICK binary slot's distance channel is named, after the encoders' values;
// kNoChannel when its name is not there (the layout's offsets are then used as they are).
std::size_t SickDistChannel(const SlotReader& r) {
  const std::size_t name = kSickChannelNameAt + std::size_t(r.U16(kSickEncodersAt)) * kSickEncoderBytes;
  if (name > r.len || r.len - name < kSickDistChannel.size()) return kNoChannel;
  return std::memcmp(r.p + name, kSickDistChannel.data(), kSickDistChannel.size()) == 0 ? name : kNoChannel;
}

// A channel's values are value * scale factor + scale offset millimetres (the factor is 1
// but on sensors whose range passes 65 m, which send 2 mm units).
struct ChannelScale {
  float factor = 1, offset = 0;
  bool Applies() const {
    return (factor != 1.0f || offset != 0.0f) && std::isfinite(factor) && factor > 0 && std::isfinite(offset);
  }
  int32_t Millimetres(int32_t value) const {
    const double mm = double(value) * double(factor) + double(offset);
    return mm <= 0 ? 0 : mm >= double(INT32_MAX) ? INT32_MAX : int32_t(mm);
  }
};

}  // namespace

const ScanDecoder::Directions& ScanDecoder::DirectionsFor(float start, float step, int count) {
  Directions& t = *directions_;
  const bool same = t.count > 0 && std::memcmp(&t.start, &start, sizeof start) == 0 &&
                    std::memcmp(&t.step, &step, sizeof step) == 0;
  if (!same) t.count = 0;
  for (int i = t.count; i < count; ++i) {
    const float angle = float(i) * step + start;
    const float theta = float(double(angle) * 2.0 * M_PI / 360.0);
    t.angle[i] = angle;
    t.cos[i] = std::cos(double(theta));
    t.sin[i] = std::sin(double(theta));
  }
  t.start = start;
  t.step = step;
  t.count = std::max(t.count, count);
  return t;
}

ScanHeader ScanDecoder::Decode(const uint8_t* slot, std::size_t len, FrameKind kind, ScanTextOptions opt,
                               ScanRecord& rec, std::string& text) {
  const SlotReader r{slot, std::min(len, kFrameBufSize)};
  SlotLayout L = kLayouts[std::size_t(kind) < 3 ? std::size_t(kind) : 0];
  ChannelScale scale;
  if (kind == FrameKind::SickBinary) {
    if (const std::size_t name = SickDistChannel(r); name != kNoChannel) {
      const std::size_t shift = name - kSickChannelNameAt;
      L.startAt += shift;
      L.stepAt += shift;
      L.countAt += shift;
      L.firstDistance += shift;
      // The name's 5 characters, then the scale factor and the scale offset (floats).
      scale.factor = std::bit_cast<float>(r.U32(name + kSickDistChannel.size()));
      scale.offset = std::bit_cast<float>(r.U32(name + kSickDistChannel.size() + 4));
    }
  }
  const bool scaled = scale.Applies();
  const bool sick = kind != FrameKind::Own;

  ScanHeader h;
  h.start = L.start32 ? float(int32_t(r.U32(L.startAt)) / L.startDivisor)
                      : float(int16_t(r.U16(L.startAt)) / L.startDivisor);
  if (sick) {
    step_ = float(r.U16(L.stepAt) / 10000.0);
  } else {
    const uint16_t code = r.U16(L.stepAt);
    if (code < 4) step_ = kStepCodes[code];
  }
  h.step = step_;
  h.count = r.U16(L.countAt);

  if (opt.dumpScans && !(sick && opt.fast)) {
    text += L.title;
    text += Format("距离结果帧，起始角度：%4.2f，步进值：%4.2f，总个数：%d\n", h.start, h.step, int(h.count));
    text += "角度  距离(cm)  角度  距离(cm)  角度  距离(cm)  \n";
  }

  // The data ends before the trailer; points are cut to what it holds.
  const std::size_t dataEnd = r.len > L.trailer ? r.len - L.trailer : 0;
  const std::size_t held = dataEnd > L.firstDistance ? (dataEnd - L.firstDistance) / 2 : 0;
  const int n = int(std::min<std::size_t>({h.count, std::size_t(kScanMaxPoints), held}));
  const uint8_t sub = r.U8(5);  // an own frame's sub-command; other kinds' byte 5 is tested alike
  const bool dumpPoints = opt.dumpScans && (sub == 1 || sick);

  rec.count = n;
  const Directions& dir = DirectionsFor(h.start, h.step, n);
  // A point takes 13 characters or a few more, a line break every three.
  if (dumpPoints) text.reserve(text.size() + std::size_t(n) * 15 + 64);
  for (int i = 0; i < n; ++i) {
    int32_t d = r.U16(L.firstDistance + 2 * std::size_t(i));
    if (scaled) d = scale.Millimetres(d);
    d /= L.distanceDivisor;  // SICK distances are millimetres
    const float angle = dir.angle[i];
    rec.distance[i] = d;
    rec.x[i] = d * dir.cos[i];
    rec.y[i] = d * dir.sin[i];
    rec.angle[i] = angle;
    if (dumpPoints) {
      AppendDumpPoint(text, double(angle), d);
      if ((i + 1) % 3 == 0 || i == n - 1) text += "\n";
    }
  }

  // What follows the distances, placed after all the distances the frame announced.
  // Only the data is read for it: the check byte and the tail are no flag or time stamp.
  const std::size_t after = L.firstDistance + 2 * std::size_t(h.count);
  if (sub == 1) {
    if (opt.dumpScans && dataEnd >= after + kStampBytes && r.U8(after) == 1) {
      text += Format("时间戳：%4d-%2.2d-%2.2d  %2.2d:%2.2d:%2.2d %04dus", r.U16(after + 1), r.U8(after + 3),
                     r.U8(after + 4), r.U8(after + 5), r.U8(after + 6), r.U8(after + 7), int(r.U32(after + 8)));
    }
  } else if (sub == 3) {
    for (int i = 0; i < n; ++i) {
      const std::size_t at = after + 2 * std::size_t(i);
      if (at + 2 > dataEnd) break;  // the frame holds no more values
      sub3_[i] = int32_t(uint32_t(slot[at] | (slot[at + 1] << 8)) << 7);  // low byte first
      // The point's own angle: at a step other than half a degree, start + i * 0.5 is
      // another point's.
      if (!opt.fast) text += Format("%4.2f\t%d\t%d\n", rec.angle[i], rec.distance[i], sub3_[i]);
    }
  }
  return h;
}

}  // namespace vesko
