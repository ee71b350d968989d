// Decoding of scans into points (distance, x, y, angle), without and with the text dump.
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

// "扫描数据" ticked: each scan's text as well, into a fresh string as the scan thread
// hands each scan's text over.
void BM_DecodeOwnScanWithDump(benchmark::State& state) {
  const Bytes frame = OwnScanFrame(-4500, 1, SampleDistances(std::size_t(state.range(0))));
  ScanDecoder decoder;
  auto record = std::make_unique<ScanRecord>();
  for (auto _ : state) {
    std::string text;
    decoder.Decode(frame.data(), frame.size(), FrameKind::Own, {true, false}, *record, text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));  // scans
}

}  // namespace

BENCHMARK(BM_DecodeOwnScan)->Arg(541)->Arg(1081)->Arg(4096);
BENCHMARK(BM_DecodeOwnScanWithDump)->Arg(541)->Arg(1081);
