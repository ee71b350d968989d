// Configuration files of any content: reading and listing never go wrong, and a key that
// was written is read back with its value.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "files/IniFile.h"

namespace {
std::string TempFile() {
  static std::string name = [] {
    char pattern[] = "/tmp/vesko-config-fuzz-XXXXXX";
    int fd = ::mkstemp(pattern);
    if (fd >= 0) ::close(fd);
    return std::string(pattern);
  }();
  return name;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = TempFile();
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::string value;
  std::vector<std::string> names;
  vesko::IniReadKey(file, "net", "port", value);
  vesko::IniListSections(file, names);
  vesko::IniListKeys(file, "net", names);
  if (vesko::IniWriteKey(file, "net", "port", "4001") == vesko::kIniOk) {
    if (vesko::IniReadKey(file, "net", "port", value) != vesko::kIniOk || value != "4001") std::abort();
  }
  return 0;
}
