// Configuration files of any content: reading and listing never go wrong, and a key that
// was written is read back with its value.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "files/IniFile.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A real folder: a write makes its new file beside the old one.
  const vesko::fuzz::TemporaryFolder folder;
  const std::string file = (folder.Path() / "fuzz.ini").string();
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
