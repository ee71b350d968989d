// Operator text through the strict readers: whatever is typed, a value that comes back
// lies in the range asked for, and the readers agree with one another.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/InputParse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int digits = data[0] % 10;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const int64_t min = -4500, max = 22500;
  if (auto v = vesko::ParseScaledDecimal(text, digits, min, max))
    if (*v < min || *v > max) std::abort();
  if (auto v = vesko::ParseDecimal(text, INT32_MIN, INT32_MAX)) {
    if (*v < INT32_MIN || *v > INT32_MAX) std::abort();
    if (vesko::ParseScaledDecimal(text, 0, INT32_MIN, INT32_MAX) != v) std::abort();
    // The same number in hundredths is the value times 100.
    auto h = vesko::ParseScaledDecimal(text, 2, int64_t(INT32_MIN) * 100, int64_t(INT32_MAX) * 100);
    if (!h || *h != *v * 100) std::abort();
  }
  if (auto v = vesko::ParseHex(text, 0xFFFF))
    if (*v > 0xFFFF) std::abort();
  // A MAC byte is a hex value of at most two digits.
  if (auto b = vesko::ParseHexByte(text)) {
    if (vesko::ParseHex(text, 0xFF) != uint32_t(*b)) std::abort();
    if (text.find_first_of("xX") != std::string_view::npos) std::abort();
  }
  return 0;
}
