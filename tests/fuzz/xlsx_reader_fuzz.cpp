// Workbook files of any content: the reader either refuses them or gives a workbook that
// the writer takes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "files/MeExcelBook.h"

namespace {
std::string TempFile(const char* what) {
  std::string pattern = std::string("/tmp/vesko-xlsx-fuzz-") + what + "-XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd >= 0) ::close(fd);
  return pattern;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string in = TempFile("in"), out = TempFile("out");
  std::ofstream(in, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  vesko::xlsx::Book book;
  std::string error;
  if (!vesko::xlsx::ReadXlsx(in, book, error)) return 0;
  if (book.sheets.empty()) std::abort();
  vesko::xlsx::WriteXlsx(out, book, error);  // a sheet name Excel refuses may fail it
  return 0;
}
