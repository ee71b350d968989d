#include "platform/TextEncoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace vesko {

namespace {

class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (ok()) iconv_close(cd_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Without a converter only ASCII can be shown faithfully.
std::string AsciiOnly(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (char c : in) out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
  return out;
}

// The byte ranges of a two-byte GBK character.
bool IsGbkLead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }
bool IsGbkTrail(uint8_t b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  IconvHandle cd("UTF-8", "GBK");
  if (!cd.ok()) return AsciiOnly(gbk);

  std::string out;
  char buf[256];
  char* in = const_cast<char*>(gbk.data());
  size_t inLeft = gbk.size();
  while (inLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof(buf);
    const size_t r = iconv(cd.get(), &in, &inLeft, &dst, &dstLeft);
    out.append(buf, size_t(dst - buf));
    if (r != size_t(-1)) continue;
    if (errno == E2BIG) continue;  // buffer full: drain and go on
    // EILSEQ or EINVAL (a character cut off at the end): mark it and skip it. A lead
    // byte with a trail byte after it is one character the converter has no mapping for
    // (user-defined or empty places): both bytes go, or the trail byte would be read as
    // the lead of a character that is not there and take the next one's lead with it.
    out.push_back('?');
    const size_t skip = inLeft >= 2 && IsGbkLead(uint8_t(in[0])) && IsGbkTrail(uint8_t(in[1])) ? 2 : 1;
    in += skip;
    inLeft -= skip;
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

}  // namespace vesko
