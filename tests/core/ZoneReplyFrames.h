// Zone query reply frames (F4/1) for tests: zone count, index, shape, zoom,
// sensitivity code, then the words.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/FrameCodec.h"

namespace vesko::test {

inline std::vector<uint8_t> ZoneReplyFrame(int count, int index, int shape, int zoom, int sens,
                                           const std::vector<int>& words) {
  std::vector<uint8_t> payload = {uint8_t(count), uint8_t(index), uint8_t(shape), uint8_t(zoom), uint8_t(sens)};
  for (int w : words) payload.insert(payload.end(), {uint8_t(uint16_t(w) >> 8), uint8_t(w)});
  std::vector<uint8_t> frame(payload.size() + kFrameOverhead);
  uint32_t len = 0;
  BuildFrame(0xF4, 1, payload.data(), uint32_t(payload.size()), frame.data(), &len);
  frame.resize(len);
  return frame;
}

}  // namespace vesko::test
