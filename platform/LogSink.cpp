/*
 * Builds log text, as hex dumps and printf-style strings, and keeps the process's log sink in an
 * atomic pointer that falls back to a dropping sink on null.
 */
#include "platform/LogSink.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace vesko {

std::string FormatHexLog(const std::string& caption, const uint8_t* bytes, std::size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text = caption;
  text.reserve(caption.size() + count * 3 + 1);
  for (std::size_t i = 0; i < count; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
    text.push_back(' ');
  }
  text.push_back('\n');
  return text;
}

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  // This pass only measures: n is the length without the terminator, and a format error or empty
  // result leaves the string empty.
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    // One extra byte for the terminator vsnprintf writes, cut off again afterwards.
    out.resize(std::size_t(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(std::size_t(n));
  }
  va_end(args);
  return out;
}

}  // namespace vesko

namespace vesko {
namespace {
NullLogSink g_nullLog;
std::atomic<LogSink*> g_appLog{&g_nullLog};
}  // namespace
LogSink& AppLog() { return *g_appLog.load(); }
void SetAppLog(LogSink* sink) { g_appLog.store(sink ? sink : &g_nullLog); }
}  // namespace vesko
