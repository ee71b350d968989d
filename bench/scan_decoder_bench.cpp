// Decoding of scans into points (distance, x, y, angle), without the text dump.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "protocol/ScanDecoder.h"
#include "tests/sensor/ScanFrames.h"

using namespace vesko;
using namespace vesko::sensor;

namespace {

void BM_DecodeOwnScan(benchmark::State& state) {
  const Bytes frame = OwnScanFrame(-4500, 0, SampleDistances(std::size_t(state.range(0))));
  ScanDecoder decoder;
  auto record = std::make_unique<ScanRecord>();
  std::string text;
  for (auto _ : state) {
    decoder.Decode(frame.data(), frame.size(), FrameKind::Own, {}, *record, text);
    benchmark::DoNotOptimize(record->x[record->count - 1]);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));  // scans
}

}  // namespace

BENCHMARK(BM_DecodeOwnScan)->Arg(541)->Arg(1081)->Arg(4096);
