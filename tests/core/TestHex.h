// Frames in tests are written as hex, so they read like a capture.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "protocol/FrameCodec.h"

namespace vesko::test {

// Reads hex digits two at a time and skips every other character, so "AA 88" and "AA88" both give
// two bytes; a lone digit left at the end is dropped, e.g. "A1F" gives only 0xA1.
inline std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> bytes;
  // -1 while no high digit is waiting; otherwise it holds the first digit of the pair being read.
  int nibble = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      bytes.push_back(uint8_t(nibble * 16 + v));
      nibble = -1;
    }
  }
  return bytes;
}

inline std::string ToHex(const uint8_t* p, std::size_t n) {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < n; ++i) {
    // Only bytes after the first get a leading blank; four chars hold " XX" and the terminating
    // NUL.
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", p[i]);
    s += buf;
  }
  return s;
}
inline std::string ToHex(const std::vector<uint8_t>& v) { return ToHex(v.data(), v.size()); }

// A family-88 frame with the payload given as bytes.
inline std::vector<uint8_t> BuildTestFrame(uint8_t cmd, uint8_t sub, const std::vector<uint8_t>& payload = {}) {
  // Sized for the largest frame the payload can make; cut to the length the call reports back.
  std::vector<uint8_t> out(payload.size() + kFrameOverhead);
  uint32_t len = 0;
  BuildFrame(cmd, sub, payload.data(), uint32_t(payload.size()), out.data(), &len);
  out.resize(len);
  return out;
}

}  // namespace vesko::test
