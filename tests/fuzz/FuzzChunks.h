// Cuts a fuzz input into chunks: the first two bytes seed the chunk sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocol/FrameAssembler.h"

namespace vesko::fuzz {

struct Chunks {
  const uint8_t* data;
  std::size_t size;
  uint32_t seed;
};

inline Chunks Split(const uint8_t* data, std::size_t size) {
  if (size < 2) return {data, size, 1};
  return {data + 2, size - 2, uint32_t(data[0] << 8 | data[1]) | 1u};
}

// Calls f(chunk, length) over the input in pseudo-random chunk sizes of 1 to 12,799.
template <typename F>
void ForEachChunk(const Chunks& c, F f) {
  uint32_t x = c.seed;
  std::size_t at = 0;
  while (at < c.size) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const std::size_t want = (x & 0x100) ? 1 + x % 64 : 1 + x % 12799;
    const std::size_t n = want < c.size - at ? want : c.size - at;
    f(c.data + at, n);
    at += n;
  }
}

struct Captured {
  std::vector<uint8_t> bytes;
  FrameKind kind;
  bool operator==(const Captured&) const = default;
};

// Runs the rules over the chunks with and without bulk copying; both must cut the same
// frames, and every frame must fit a frame buffer.
inline void Differential(AssemblerRules rules, const Chunks& c, bool tickEachChunk) {
  std::vector<Captured> got[2];
  for (int bulk = 0; bulk < 2; ++bulk) {
    rules.bulkCopy = bulk == 1;
    FrameAssembler a(rules, [&](const uint8_t* f, std::size_t n, FrameKind k) {
      if (n > 12800) std::abort();
      got[bulk].push_back({std::vector<uint8_t>(f, f + n), k});
    });
    ForEachChunk(c, [&](const uint8_t* p, std::size_t n) {
      if (tickEachChunk) a.Tick();
      a.Feed(p, n);
    });
  }
  if (!(got[0] == got[1])) std::abort();
}

}  // namespace vesko::fuzz
