#include "platform/LogSink.h"

#include <atomic>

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

}  // namespace vesko

namespace vesko {
namespace {
NullLogSink g_nullLog;
std::atomic<LogSink*> g_appLog{&g_nullLog};
}  // namespace
LogSink& AppLog() { return *g_appLog.load(); }
void SetAppLog(LogSink* sink) { g_appLog.store(sink ? sink : &g_nullLog); }
}  // namespace vesko
