// Scan frames and telegrams as the sensor sends them, for the test sensor, the tests,
// the fuzz seeds and the benchmarks. Header-only so the benchmarks need only the core.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/FrameCodec.h"
#include "protocol/SickTelegram.h"

namespace vesko::sensor {

using Bytes = std::vector<uint8_t>;

// Distances that vary from point to point (cm for own frames, mm for SICK).
inline std::vector<uint16_t> SampleDistances(std::size_t n, uint16_t base = 1000) {
  std::vector<uint16_t> d(n);
  for (std::size_t i = 0; i < n; ++i) d[i] = uint16_t(base + (i * 37) % 2000);
  return d;
}

// The step code of an own frame (0.5, 0.33, 0.25 or 0.125 degree) that spreads n points
// nearest to the sensor's 270 degrees.
inline uint16_t OwnStepCodeFor(std::size_t n) {
  const double steps[] = {0.5, 0.33, 0.25, 0.125};
  uint16_t best = 0;
  for (uint16_t code = 1; code < 4; ++code)
    if (std::abs(steps[code] * double(n - 1) - 270) < std::abs(steps[best] * double(n - 1) - 270)) best = code;
  return best;
}

// A room as a sensor standing in it sees it, scan after scan: the sensor sways slowly
// (on a circle of 30 cm, once in 8 s), so every distance drifts by a few centimetres a
// second, and each point is off by up to +-noise cm at random, anew in every scan, as
// a real sensor's measurements are. Angles from start on by step, in degrees.
class MovingRoom {
 public:
  MovingRoom(int noise, uint32_t seed = 12345) : noise_(noise), random_(seed ? seed : 1) {}

  // The distances at `seconds` into the stream, `unit` per cm (10 for millimetres).
  std::vector<uint16_t> Scan(std::size_t n, double start, double step, double seconds, int unit = 1) {
    constexpr double kPi = 3.14159265358979323846;
    const double sway = 2 * kPi * seconds / 8;
    const double sx = 30 * std::cos(sway), sy = 30 * std::sin(sway);
    // Walls at x = -500 and 700 cm, y = -300 and 600 cm, the sensor near (0, 0).
    std::vector<uint16_t> d(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double a = (start + double(i) * step) * kPi / 180;
      const double c = std::cos(a), s = std::sin(a);
      double reach = 1e9;
      if (c > 1e-9) reach = std::min(reach, (700 - sx) / c);
      if (c < -1e-9) reach = std::min(reach, (-500 - sx) / c);
      if (s > 1e-9) reach = std::min(reach, (600 - sy) / s);
      if (s < -1e-9) reach = std::min(reach, (-300 - sy) / s);
      const double cm = std::clamp(std::round(reach) + double(Noise()), 1.0, 6000.0);
      d[i] = uint16_t(cm * unit);
    }
    return d;
  }

 private:
  int Noise() {
    if (noise_ <= 0) return 0;
    random_ ^= random_ << 13;  // xorshift32
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return int(random_ % uint32_t(2 * noise_ + 1)) - noise_;
  }
  int noise_;
  uint32_t random_;
};

inline void PutBe16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
inline void PutBe32(Bytes& b, uint32_t v) {
  PutBe16(b, uint16_t(v >> 16));
  PutBe16(b, uint16_t(v));
}

inline Bytes Frame(uint8_t cmd, uint8_t sub, const Bytes& payload) {
  Bytes out(payload.size() + kFrameOverhead);
  uint32_t len = 0;
  BuildFrame(cmd, sub, payload.data(), uint32_t(payload.size()), out.data(), &len);
  out.resize(len);
  return out;
}

// The same frame with the family-77 head and tail.
inline Bytes Family77(Bytes f) {
  std::memcpy(f.data(), kHead77, 4);
  std::memcpy(f.data() + f.size() - 4, kTail77, 4);
  return f;
}

// D5 scan frame: start in hundredths of a degree, step code (0: 0.5 degree), distances
// in cm. Sub-command 1 adds the time-stamp flag (0 here); sub-command 3 adds one
// little-endian value per point (extra). The first two payload bytes (frame bytes 10
// and 11), which the console does not read, carry spare: a scan's number, say.
inline Bytes OwnScanFrame(int16_t startCenti, uint16_t stepCode, const std::vector<uint16_t>& dist, uint8_t sub = 1,
                          const std::vector<uint16_t>& extra = {}, uint16_t spare = 0) {
  Bytes p;
  PutBe16(p, spare);
  PutBe16(p, uint16_t(startCenti));
  PutBe16(p, stepCode);
  PutBe16(p, uint16_t(dist.size()));
  for (uint16_t d : dist) PutBe16(p, d);
  if (sub == 1) p.push_back(0);
  if (sub == 3) {
    for (uint16_t v : extra) {
      p.push_back(uint8_t(v));
      p.push_back(uint8_t(v >> 8));
    }
  }
  return Frame(0xD5, sub, p);
}

// SICK binary scan telegram: 02 02 02 02, length, "sSN LMDscandata " and header bytes up
// to data offset 69, start (1/10000 degree), step, count, distances (mm), closing
// fields, XOR.
inline Bytes SickBinaryTelegram(int32_t start, uint16_t step, const std::vector<uint16_t>& dist) {
  Bytes data;
  for (char c : std::string_view("sSN LMDscandata ")) data.push_back(uint8_t(c));
  while (data.size() < 69) data.push_back(uint8_t(data.size()));
  PutBe32(data, uint32_t(start));
  PutBe16(data, step);
  PutBe16(data, uint16_t(dist.size()));
  for (uint16_t d : dist) PutBe16(data, d);
  for (int i = 0; i < 6; ++i) PutBe16(data, 0);
  Bytes t = {2, 2, 2, 2};
  PutBe32(t, uint32_t(data.size()));
  uint8_t x = 0;
  for (uint8_t b : data) x ^= b;
  t.insert(t.end(), data.begin(), data.end());
  t.push_back(x);
  return t;
}

// SICK text scan telegram: STX, a 95-character header, the scan fields in uppercase hex
// with a blank after each, the closing fields "0 0 0 0 0 0 " and ETX.
inline Bytes SickTextTelegram(uint32_t start, uint16_t step, const std::vector<uint16_t>& dist) {
  std::string s = "\x02";
  s += kSickTextTemplate;
  char field[16];
  auto put = [&](uint32_t v) {
    std::snprintf(field, sizeof field, "%X ", v);
    s += field;
  };
  put(start);
  put(step);
  put(uint32_t(dist.size()));
  for (uint16_t d : dist) put(d);
  s += kSickTextTail;
  return Bytes(s.begin(), s.end());
}

inline Bytes FromHex(std::string_view hex) {
  Bytes out;
  int nibbles = 0;
  uint8_t cur = 0;
  for (char c : hex) {
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    cur = uint8_t((cur << 4) | v);
    if (++nibbles % 2 == 0) out.push_back(cur);
  }
  return out;
}

}  // namespace vesko::sensor
