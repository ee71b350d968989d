// The serial port list over a made-up sysfs tree: ttys of any name, with or without a
// device, a "type" file, a USB device with or without its product string some folders
// up, a driver link. The list holds each tty that has a device and is not a UART slot
// of type 0, at most 20, sorted by prefix and then by the number the name ends with;
// each entry is the name (its node's path: "!" read as the "/" it stands for), " #"
// and its description, the product string where the device's own folder has one; the
// port an entry opens is its own.
// The input is records of: a flags byte (bit 0 a device, bit 1 a type file, bit 2 a
// product string, bit 3 a USB vendor id, bits 4-6 the folders up to them, bit 7 a
// driver link), then the name, the type file's and the product's text and the driver's
// name, each a length byte and that many bytes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/LinkActions.h"
#include "link/PortList.h"
#include "tests/fuzz/FuzzFiles.h"

namespace {

namespace fs = std::filesystem;

struct Reader {
  const uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::string Field() {
    if (at >= size) return {};
    const std::size_t want = data[at++];
    const std::size_t len = std::min(want, size - at);
    std::string s(reinterpret_cast<const char*>(data + at), len);
    at += len;
    return s;
  }
};

// A file name: no '/' and no NUL, not "." or "..", at most 60 bytes.
std::string FileName(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '/' || c == '\0'; }), s.end());
  s.resize(std::min<std::size_t>(s.size(), 60));
  return s == "." || s == ".." ? std::string() : s;
}

void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string FirstLineTrimmed(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::pair<std::string, long> Key(const std::string& name) {
  std::size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  const std::string tail = name.substr(digits, 9);
  return {name.substr(0, digits), tail.empty() ? -1 : std::stol(tail)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vesko::fuzz::TemporaryFolder root;
  const fs::path classDir = root.Path() / "class" / "tty";
  fs::create_directories(classDir);
  std::set<std::string> listed, nodes;
  std::vector<std::pair<std::string, std::string>> ownProduct;  // name, the product of the device's own folder
  Reader in{data, size};
  for (int i = 0; in.at < size && i < 40; ++i) {
    const uint8_t flags = in.data[in.at++];
    const std::string name = FileName(in.Field());
    const std::string type = in.Field(), product = in.Field(), driver = FileName(in.Field());
    // A tty is listed by its node: sysfs writes each "/" of the node's path as "!". The
    // kernel gives every node a name of its own inside /dev.
    std::string node = name;
    std::replace(node.begin(), node.end(), '!', '/');
    node.erase(0, node.find_first_not_of('/'));
    if (node.empty() || !nodes.insert(node).second) continue;
    const fs::path tty = classDir / name;
    fs::create_directory(tty);
    if (flags & 2) WriteFile(tty / "type", type);
    if (!(flags & 1)) continue;
    // The device's folder, five folders down in a tree of its own.
    const fs::path top = root.Path() / "devices" / std::to_string(i);
    const fs::path device = top / "a" / "b" / "c" / "d" / "e";
    fs::create_directories(device);
    fs::create_directory_symlink(device, tty / "device");
    const int up = (flags >> 4) & 7;
    fs::path at = device;
    for (int k = 0; k < up; ++k) at = at.parent_path();
    if (flags & 4) WriteFile(at / "product", product);
    if (flags & 8) WriteFile(at / "idVendor", "1a86\n");
    if ((flags & 0x80) && !driver.empty()) fs::create_directory_symlink(root.Path() / "drivers" / driver, device / "driver");
    if ((flags & 2) && FirstLineTrimmed(type) == "0") continue;
    listed.insert(node);
    if ((flags & 4) && up == 0 && !FirstLineTrimmed(product).empty()) ownProduct.emplace_back(node, FirstLineTrimmed(product));
  }

  vesko::NullLogSink log;
  vesko::SerialPortList list(root.Path().string(), &log);
  const auto fill = list.FillSerialPortCombo();
  const auto& names = list.Names();
  const auto& entries = list.Entries();
  if (listed.empty() ? fill != vesko::SerialPortList::Fill::NoPorts : fill != vesko::SerialPortList::Fill::Rebuilt)
    std::abort();
  if (names.size() != std::min<std::size_t>(listed.size(), vesko::SerialPortList::kMaxPorts)) std::abort();
  if (entries.size() != names.size()) std::abort();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!listed.count(names[i])) std::abort();
    if (entries[i].rfind(names[i] + " #", 0) != 0) std::abort();
    if (i > 0 && Key(names[i]) < Key(names[i - 1])) std::abort();
    for (const auto& [n, p] : ownProduct)
      if (n == names[i] && entries[i] != names[i] + " #" + p) std::abort();
    // Opening the entry opens its port (for names as the kernel gives them: letters,
    // digits, '_' and the '/' of a node in a folder).
    const bool plain = std::all_of(names[i].begin(), names[i].end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '/';
    });
    if (plain && vesko::PortNameFromEntry(entries[i]) != names[i]) std::abort();
  }
  // The names left out for the limit sort after the last one listed.
  if (!names.empty())
    for (const std::string& n : listed)
      if (std::find(names.begin(), names.end(), n) == names.end() && Key(n) < Key(names.back())) std::abort();
  // The same tree again: nothing new to show.
  if (!listed.empty() && list.FillSerialPortCombo() != vesko::SerialPortList::Fill::Unchanged) std::abort();
  return 0;
}
