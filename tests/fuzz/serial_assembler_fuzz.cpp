// The serial and debug-port frame assembler over arbitrary chunks.
#include "tests/fuzz/FuzzChunks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesko;
  const fuzz::Chunks chunks = fuzz::Split(data, size);
  fuzz::Differential(SerialPortRules(), chunks, true);
  fuzz::Differential(DebugPortRules(), chunks, (size & 1) != 0);
  return 0;
}
