// Conversion of SICK text telegrams into the binary layout.
#include <benchmark/benchmark.h>

#include <cstring>

#include "protocol/SickTelegram.h"
#include "tests/sensor/ScanFrames.h"

using namespace vesko;
using namespace vesko::sensor;

namespace {

// range(0) is the number of distances in the telegram (541, 1081 or 2000). Each resulting telegram
// must fit in kFrameBufSize bytes, because it is copied whole into buf.
void BM_SickTextToBinary(benchmark::State& state) {
  const Bytes telegram = SickTextTelegram(uint32_t(-450000), 2500, SampleDistances(std::size_t(state.range(0))));
  Bytes buf(kFrameBufSize), out(kFrameBufSize);
  for (auto _ : state) {
    std::memcpy(buf.data(), telegram.data(), telegram.size());  // the conversion rewrites its buffer
    // Both lengths are reset on every pass, because the call receives them by pointer.
    uint32_t len = uint32_t(telegram.size()), outLen = 0;
    benchmark::DoNotOptimize(SickAsciiScanToBinary(buf.data(), &len, out.data(), &outLen));
  }
  // Throughput counts the bytes of the text telegram taken in, not the binary bytes written to
  // out.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(telegram.size()));
}

}  // namespace

BENCHMARK(BM_SickTextToBinary)->Arg(541)->Arg(1081)->Arg(2000);
