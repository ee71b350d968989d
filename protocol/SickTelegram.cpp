#include "protocol/SickTelegram.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "protocol/FrameCodec.h"

namespace vesko {

int CheckSickBinaryFrame(const uint8_t* t, std::size_t len, uint8_t* out, uint32_t* outLen) {
  if (len < 9 || len - 8 > kFrameBufSize) return 1;
  for (int i = 0; i < 4; ++i)
    if (t[i] != 0x02) return 1;
  if (ReadBe32(t + 4) != len - 9) return 1;
  uint8_t x = 0;
  for (std::size_t i = 8; i + 1 < len; ++i) x ^= t[i];
  if (x != t[len - 1]) return 1;
  std::memcpy(out, t + 8, len - 8);
  *outLen = uint32_t(len - 8);
  return 0;
}

int IsSickAsciiScanFrame(const uint8_t* b, std::size_t len) {
  static constexpr char kCommand[] = "LMDscandata";
  if (len < 17 || b[0] != 0x02 || b[len - 1] != 0x03) return 1;
  if (b[1] != 's' || b[4] != ' ') return 1;
  return std::memcmp(b + 5, kCommand, sizeof(kCommand) - 1) == 0 ? 0 : 1;
}

std::size_t SickTextFieldsStart(const uint8_t* b, std::size_t len) {
  static constexpr std::string_view kChannel = " DIST1 ";
  const auto* end = b + len;
  const auto* name = std::search(b, end, kChannel.begin(), kChannel.end());
  if (name == end) return kSickTextFieldsAt;
  // The scale factor and the scale offset follow the name, a blank after each.
  const uint8_t* p = name + kChannel.size();
  for (int field = 0; field < 2; ++field) {
    p = std::find(p, end, uint8_t(' '));
    if (p == end) return kSickTextFieldsAt;
    ++p;
  }
  return std::size_t(p - b);
}

namespace {

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads the hex field at *pos (up to the next blank, which is skipped, or the end of
// the data). Returns kSickTextOk with the value, or the failure; a value above max (the
// largest its width holds) is malformed, not cut to the width.
int ReadField(const uint8_t* buf, std::size_t len, std::size_t* pos, uint32_t* value, uint32_t max) {
  if (*pos >= len) return kSickTextMalformed;  // the field is missing
  uint32_t v = 0;
  bool over = false;
  std::size_t chars = 0;
  std::size_t p = *pos;
  for (; p < len && buf[p] != ' '; ++p) {
    if (++chars > kSickFieldMaxChars) return kSickTextFieldTooLong;
    const int d = HexDigit(buf[p]);
    if (d < 0) return kSickTextMalformed;
    over = over || v > (max >> 4) || (v << 4 | uint32_t(d)) > max;
    v = (v << 4) | uint32_t(d);
  }
  if (over) return kSickTextMalformed;
  if (chars == 0) return kSickTextMalformed;  // two blanks in a row
  *pos = p < len ? p + 1 : p;
  *value = v;
  return kSickTextOk;
}

}  // namespace

int SickAsciiScanToBinary(uint8_t* buf, uint32_t* len, uint8_t* out, uint32_t* outLen) {
  // A telegram that closes with the closing fields (as every one the assembler takes
  // does) has its scan fields before them: a count over the distances sent must not
  // read those zeros as distances.
  std::size_t n = *len;
  if (n >= kSickTextFieldsAt + kSickTextTail.size() &&
      std::memcmp(buf + n - kSickTextTail.size(), kSickTextTail.data(), kSickTextTail.size()) == 0)
    n -= kSickTextTail.size();
  std::size_t pos = kSickTextFieldsAt;
  uint32_t start = 0, step = 0, count = 0;
  int r;
  if ((r = ReadField(buf, n, &pos, &start, UINT32_MAX)) != kSickTextOk) return r;
  if ((r = ReadField(buf, n, &pos, &step, UINT16_MAX)) != kSickTextOk) return r;
  if ((r = ReadField(buf, n, &pos, &count, UINT32_MAX)) != kSickTextOk) return r;
  if (count > kSickTextMaxPoints) return kSickTextMalformed;
  WriteBe32(out, start);
  WriteBe16(out + 4, uint16_t(step));
  WriteBe16(out + 6, uint16_t(count));
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t d = 0;
    if ((r = ReadField(buf, n, &pos, &d, UINT16_MAX)) != kSickTextOk) return r;
    WriteBe16(out + 8 + 2 * i, uint16_t(d));
  }
  const uint32_t total = 8 + 2 * count;
  // Every field took at least one character and one blank (the last one at least a
  // character) after a 96-byte header, so this stays inside the *len bytes just read.
  std::memcpy(buf, out, total);
  *len = total;
  *outLen = total;
  return kSickTextOk;
}

}  // namespace vesko
