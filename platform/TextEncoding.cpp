#include "platform/TextEncoding.h"

#include <iconv.h>

#include <cerrno>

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
    // EILSEQ or EINVAL (a character cut off at the end): mark it and skip one byte.
    out.push_back('?');
    ++in;
    --inLeft;
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

}  // namespace vesko
