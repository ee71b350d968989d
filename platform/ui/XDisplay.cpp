/*
 * Checks whether an image's pixels sit in memory this process shares with other processes.
 * SharedWithXServer reads the whole /proc/self/maps text and hands the image's first pixel address
 * to InSharedMapping, which finds the line whose range holds it.
 */
#include "platform/ui/XDisplay.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace vesko {

bool InSharedMapping(std::uintptr_t address, std::string_view maps) {
  // Each line: "start-end perms offset dev inode [path]", the addresses in hex.
  while (!maps.empty()) {
    const std::size_t eol = maps.find('\n');
    const std::string_view line = maps.substr(0, eol);
    // A last line without a newline is still parsed, and the loop then ends on the empty rest.
    maps = eol == std::string_view::npos ? std::string_view() : maps.substr(eol + 1);
    std::uintptr_t start = 0, end = 0;
    const char* p = line.data();
    const char* last = line.data() + line.size();
    auto r = std::from_chars(p, last, start, 16);
    if (r.ec != std::errc() || r.ptr == last || *r.ptr != '-') continue;
    r = std::from_chars(r.ptr + 1, last, end, 16);
    // r.ptr is at the space after the end address, and the four permission characters follow it,
    // so five bytes must remain for r.ptr[4] to stay inside the line.
    if (r.ec != std::errc() || last - r.ptr < 5 || *r.ptr != ' ') continue;
    if (address < start || address >= end) continue;
    // In "7f00-7f10 rw-s 0 ...", r.ptr[4] is 's', so true; with 'p' it is false.
    return r.ptr[4] == 's';
  }
  return false;
}

bool SharedWithXServer(const QImage& image) {
  // A null image has no pixels, and only the xcb platform can share them with an X server.
  if (image.isNull() || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  std::ifstream in("/proc/self/maps");
  const std::string maps{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Only the first pixel byte is looked up.
  return InSharedMapping(reinterpret_cast<std::uintptr_t>(image.constBits()), maps);
}

}  // namespace vesko
