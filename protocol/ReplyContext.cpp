/*
 * Reads fixed-width text fields and the status byte that leads set replies, and logs success or
 * failure from that byte.
 */
#include "protocol/ReplyContext.h"

namespace vesko {

std::string PayloadReader::Text(std::size_t width) {
  std::string text;
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t off = pos_ + i;
    if (off >= size_) break;
    const char c = char(data_[off]);
    if (c == '\0') break;
    text.push_back(c);
  }
  // Advances the whole width even when a NUL or the payload end stops the text early, which keeps
  // later fields aligned.
  pos_ += width;
  return text;
}

std::optional<uint8_t> ReplyStatus(const Reply& reply) {
  const PayloadReader p(reply);
  if (!p.Has(0, 1)) return std::nullopt;
  return p.U8At(0);
}

void LogSetResult(ReplyContext& ctx, LogTarget target, const Reply& reply) {
  if (const auto status = ReplyStatus(reply)) ctx.Log(target, *status == 0 ? "设置成功\n" : "设置失败\n");
}

}  // namespace vesko
