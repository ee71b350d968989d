// The data-stream assembler over back-to-back scan frames cut into chunks of random
// sizes, as the data port delivers them.
#include <benchmark/benchmark.h>

#include <random>

#include "protocol/FrameAssembler.h"
#include "tests/sensor/ScanFrames.h"

using namespace vesko;
using namespace vesko::sensor;

namespace {

// Builds the stream and its cut once, outside the timed loop, so only ParseDataStream is measured.
void Assemble(benchmark::State& state, const Bytes& one, bool bulk) {
  // The stream holds whole copies of one frame, at least 4u << 20 = 4194304 bytes. It ends on a
  // frame boundary, so each pass starts on one too.
  Bytes stream;
  while (stream.size() < (4u << 20)) stream.insert(stream.end(), one.begin(), one.end());
  // A fixed seed gives the same cut on every run, so results stay comparable.
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> size(1, kFrameBufSize - 1);
  std::vector<std::pair<std::size_t, std::size_t>> chunks;
  for (std::size_t at = 0; at < stream.size();) {
    // Chunks run from 1 to kFrameBufSize - 1 bytes; only the last one is clipped to what is left
    // of the stream.
    const std::size_t n = std::min(size(rng), stream.size() - at);
    chunks.emplace_back(at, n);
    at += n;
  }
  uint64_t frames = 0;
  AssemblerRules rules = DataStreamRules();
  // The only difference between the OwnFrames541 and OwnFrames541ByteByByte runs.
  rules.bulkCopy = bulk;
  // frames counts across all iterations; with kIsRate the counter divides it by elapsed time to
  // give frames per second.
  FrameAssembler assembler(rules, [&](const uint8_t*, std::size_t, FrameKind) { ++frames; });
  for (auto _ : state) {
    // One assembler serves every pass, so any state it keeps carries from one pass to the next.
    for (const auto& [at, n] : chunks) assembler.ParseDataStream(stream.data() + at, n);
  }
  benchmark::DoNotOptimize(frames);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void BM_OwnFrames541(benchmark::State& s) { Assemble(s, OwnScanFrame(-4500, 0, SampleDistances(541)), true); }
void BM_OwnFrames541ByteByByte(benchmark::State& s) { Assemble(s, OwnScanFrame(-4500, 0, SampleDistances(541)), false); }
void BM_SickBinary1081(benchmark::State& s) { Assemble(s, SickBinaryTelegram(-450000, 2500, SampleDistances(1081)), true); }

}  // namespace

BENCHMARK(BM_OwnFrames541);
BENCHMARK(BM_OwnFrames541ByteByByte);
BENCHMARK(BM_SickBinary1081);
