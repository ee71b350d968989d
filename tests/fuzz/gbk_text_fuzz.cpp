// The sensor's GBK texts of any bytes: the UTF-8 made of them is always valid, ASCII
// passes unchanged, and a text cut before a byte below 0x40 (which no GBK character
// holds) converts to the start of the whole text's conversion.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/TextEncoding.h"

namespace {

bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n;
    uint32_t cp;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 1, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3, cp = b & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the input's bytes: a read past them is a fault the sanitizer reports.
  const std::string gbk(reinterpret_cast<const char*>(data), size);
  const std::string utf8 = vesko::GbkToUtf8(gbk);
  if (!ValidUtf8(utf8)) std::abort();
  bool ascii = true;
  for (char c : gbk) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii && utf8 != gbk) std::abort();
  // A byte below 0x40 ends whatever came before it: the text up to it converts alone.
  for (std::size_t i = 0; i < gbk.size(); ++i) {
    if (static_cast<unsigned char>(gbk[i]) >= 0x40) continue;
    const std::string head = vesko::GbkToUtf8(std::string_view(gbk).substr(0, i));
    if (utf8.compare(0, head.size(), head) != 0) std::abort();
    break;
  }
  return 0;
}
