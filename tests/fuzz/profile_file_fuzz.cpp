// Profile files of any content through the console's file toolbox: a key that was
// written reads back with its value, and a key of another section reads as before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "files/FileUtils.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A real folder: a write makes its new file beside the old one.
  const vesko::fuzz::TemporaryFolder folder;
  std::ofstream(folder.Path() / "fuzz.ini", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const vesko::FileUtils files(folder.Path().string());
  const std::string baud = files.GetProfileString("serial", "baud", "none", "fuzz.ini");
  const int port = files.GetProfileInt("net", "port", 7, "fuzz.ini");
  (void)port;
  if (files.WriteProfileString("Net", "Port", "4001", "fuzz.ini")) {
    if (files.GetProfileString("net", "port", "none", "fuzz.ini") != "4001") std::abort();
    if (files.GetProfileInt("NET", "PORT", 7, "fuzz.ini") != 4001) std::abort();
    if (files.GetProfileString("serial", "baud", "none", "fuzz.ini") != baud) std::abort();
  }
  return 0;
}
