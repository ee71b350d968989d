// What every reply decoder works with: a bounds-aware reader over the reply's payload,
// and the context through which it logs, writes controls and pauses.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/Controls.h"
#include "platform/LogSink.h"
#include "protocol/Rings.h"

namespace vesko {

// Reads big-endian fields one after the other. A field that reaches past the end of
// the payload reads as 0 (text as empty): a short reply never shows bytes of an
// earlier one.
class PayloadReader {
 public:
  PayloadReader(const uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}
  explicit PayloadReader(const Reply& reply) : PayloadReader(reply.PayloadData(), reply.PayloadSize()) {}

  uint8_t U8() { return Take<uint8_t>(1); }
  int8_t I8() { return int8_t(U8()); }
  uint16_t U16() { return Take<uint16_t>(2); }
  int16_t I16() { return int16_t(U16()); }
  uint32_t U32() { return Take<uint32_t>(4); }
  int32_t I32() { return int32_t(U32()); }
  // A fixed-width text field, up to its first NUL.
  std::string Text(std::size_t width);
  void Skip(std::size_t n) { pos_ += n; }
  void Seek(std::size_t offset) { pos_ = offset; }

  // Random access by payload offset, with the same rule.
  uint8_t U8At(std::size_t off) const { return ValueAt<uint8_t>(off, 1); }
  uint16_t U16At(std::size_t off) const { return ValueAt<uint16_t>(off, 2); }
  uint32_t U32At(std::size_t off) const { return ValueAt<uint32_t>(off, 4); }
  int32_t I32At(std::size_t off) const { return int32_t(U32At(off)); }

  std::size_t Pos() const { return pos_; }
  std::size_t Size() const { return size_; }
  // Whole fields of the given width that remain from the cursor.
  std::size_t Remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
  bool Has(std::size_t off, std::size_t width) const { return off <= size_ && width <= size_ - off; }

 private:
  template <typename T>
  T ValueAt(std::size_t off, std::size_t width) const {
    if (!Has(off, width)) return 0;
    uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v = (v << 8) | data_[off + i];
    return T(v);
  }
  template <typename T>
  T Take(std::size_t width) {
    T v = ValueAt<T>(pos_, width);
    pos_ += width;
    return v;
  }

  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The decoders' surroundings. Control writes bound for a child dialog that is not
// showing are dropped here; the main dialog always takes them.
class ReplyContext {
 public:
  ReplyContext(LogSink& log, ControlSink& controls) : log_(log), gated_(controls) {}

  void Log(LogTarget target, std::string text) { log_.Write(target, std::move(text)); }
  void Router(std::string text) { Log(LogTarget::Router, std::move(text)); }
  void Main(std::string text) { Log(LogTarget::Main, std::move(text)); }
  void Zone(std::string text) { Log(LogTarget::Zone, std::move(text)); }

  ControlSink& Controls() { return gated_; }
  void SetText(int dialog, int id, std::string text) { gated_.SetText(dialog, id, std::move(text)); }
  void SelectIndex(int dialog, int id, int index) { gated_.SelectIndex(dialog, id, index); }
  void SetIpAddress(int dialog, int id, uint32_t address) { gated_.SetIpAddress(dialog, id, address); }
  void SetCheck(int dialog, int id, bool checked) { gated_.SetCheck(dialog, id, checked); }

  // Pauses that decoders make: a real sleep of the decoding thread (tests shorten them).
  std::function<void(std::chrono::milliseconds)> pause = [](std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
  };

 private:
  LogSink& log_;
  GatedControlSink gated_;
};

// The wrong-sub-command texts.
inline constexpr const char* kWrongSubCmd = "收到回复，但是命令号不对!!\n";
inline constexpr const char* kWrongSubCmdPlain = "收到回复，但是命令号不对\n";
inline constexpr const char* kWrongSubCmdTwoBreaks = "收到回复，但是命令号不对\n\n";

// The status byte that leads a set or check reply (0 success), or none when the reply is
// too short to carry one: such a reply confirms nothing and is not taken for a success.
std::optional<uint8_t> ReplyStatus(const Reply& reply);

// The set result: payload byte 0 is 0 for success ("设置成功\n"), else "设置失败\n";
// nothing for a reply without its status.
void LogSetResult(ReplyContext& ctx, LogTarget target, const Reply& reply);

}  // namespace vesko
