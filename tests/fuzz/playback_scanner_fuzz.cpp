// The recording scanner over arbitrary file contents: every frame it hands out passes
// the own-frame check, fits a frame buffer and is found again by a scanner fed the same
// bytes one at a time.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/Playback.h"
#include "protocol/FrameCodec.h"
#include "tests/fuzz/FuzzChunks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesko;
  static uint8_t out[kFrameBufSize], check[kFrameBufSize];
  const fuzz::Chunks chunks = fuzz::Split(data, size);
  PlaybackScanner bytewise;
  std::vector<std::vector<uint8_t>> frames;
  for (std::size_t i = 0; i < chunks.size; ++i) {
    if (const std::size_t n = bytewise.Feed(chunks.data[i], out)) {
      uint32_t len = 0;
      if (n > kFrameBufSize || CheckFrame(out, uint32_t(n), check, &len) != 0 || len != n) std::abort();
      frames.emplace_back(out, out + n);
    }
  }
  // In chunks: the last frame of each chunk is the last of those found byte by byte.
  PlaybackScanner chunked;
  std::size_t seen = 0;
  fuzz::ForEachChunk(chunks, [&](const uint8_t* p, std::size_t n) {
    PlaybackScanner probe = chunked;  // counts the frames this chunk completes
    std::size_t completed = 0;
    for (std::size_t i = 0; i < n; ++i) completed += probe.Feed(p[i], out) ? 1 : 0;
    const std::size_t last = chunked.ScanPlaybackBytes(p, n, out);
    seen += completed;
    if (completed == 0 ? last != 0 : (last != frames[seen - 1].size() || std::memcmp(out, frames[seen - 1].data(), last) != 0))
      std::abort();
  });
  if (seen != frames.size()) std::abort();
  return 0;
}
