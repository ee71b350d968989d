// Workbook files of any content: the reader either refuses them or gives a workbook that
// the writer takes.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vesko::fuzz::UnlinkedFile in;
  in.Write(data, size);
  vesko::fuzz::ReadThenWrite(in.Path());
  return 0;
}
