// The data-stream assembler over arbitrary chunks: bulk copying and byte-by-byte
// stepping cut the same frames; every own frame passes its check.
#include "protocol/FrameCodec.h"
#include "tests/fuzz/FuzzChunks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesko;
  const fuzz::Chunks chunks = fuzz::Split(data, size);
  fuzz::Differential(DataStreamRules(), chunks, true);
  FrameAssembler a(DataStreamRules(), [](const uint8_t* f, std::size_t n, FrameKind k) {
    static uint8_t out[kFrameBufSize];
    uint32_t len = 0;
    if (k == FrameKind::Own && CheckFrame(f, uint32_t(n), out, &len) != 0) std::abort();
  });
  fuzz::ForEachChunk(chunks, [&](const uint8_t* p, std::size_t n) { a.ParseDataStream(p, n); });
  return 0;
}
