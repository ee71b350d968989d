// The SICK telegram checks and the text conversion on arbitrary bytes.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "protocol/FrameCodec.h"
#include "protocol/SickTelegram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesko;
  const std::size_t n = size < kFrameBufSize ? size : kFrameBufSize;
  // Exactly the input's bytes: a read past them is a fault the sanitizer reports.
  std::vector<uint8_t> buf(data, data + n);
  std::vector<uint8_t> out(kFrameBufSize);
  uint32_t len = uint32_t(n), outLen = 0;
  IsSickAsciiScanFrame(buf.data(), n);
  const std::size_t fieldsAt = SickTextFieldsStart(buf.data(), n);
  if (fieldsAt != kSickTextFieldsAt && fieldsAt > n) std::abort();
  CheckSickBinaryFrame(buf.data(), n, out.data(), &outLen);
  if (n > 0 && SickAsciiScanToBinary(buf.data(), &len, out.data(), &outLen) == kSickTextOk) {
    if (outLen != len || outLen > n || outLen < 8) std::abort();
    if ((outLen - 8) / 2 != ReadBe16(out.data() + 6)) std::abort();
  }
  return 0;
}
