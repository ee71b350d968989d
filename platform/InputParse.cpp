/*
 * Reads operator text with its own digit loops: each reader trims blanks, checks every character
 * itself and refuses the whole text at the first stray one. Magnitudes build up in 64 bits and
 * saturate at 2^62, so an overlong number is refused instead of wrapping.
 */
#include "platform/InputParse.h"

namespace vesko {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only spaces and tabs are trimmed; a trailing "\r" or newline stays in and refuses the text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Strips a sign; true for minus.
bool TakeSign(std::string_view& s) {
  if (s.empty()) return false;
  // Takes at most one sign: "--5" leaves "-5", whose minus then fails the digit test, and a lone
  // "-" leaves nothing.
  if (s.front() == '+' || s.front() == '-') {
    const bool negative = s.front() == '-';
    s.remove_prefix(1);
    return negative;
  }
  return false;
}

// Far above any range these readers serve; magnitudes saturate here instead of wrapping.
constexpr uint64_t kSaturated = uint64_t(1) << 62;

uint64_t SaturatingAppend(uint64_t value, unsigned digit, unsigned base) {
  // Testing before multiplying keeps value*base+digit below 2^62, and a saturated value stays
  // saturated on every later digit.
  if (value >= kSaturated / base) return kSaturated;
  return value * base + digit;
}

}  // namespace

std::optional<int64_t> ParseDecimal(std::string_view text, int64_t min, int64_t max) {
  if (text.find('.') != std::string_view::npos) return std::nullopt;  // a fraction is no integer
  return ParseScaledDecimal(text, 0, min, max);
}

std::optional<uint32_t> ParseHex(std::string_view text, uint32_t max) {
  std::string_view s = Trim(text);
  // "0x" alone leaves nothing and is refused below.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
  if (s.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : s) {
    unsigned digit;
    if (IsDigit(c)) digit = unsigned(c - '0');
    else if (c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
    else return std::nullopt;
    value = SaturatingAppend(value, digit, 16);
  }
  if (value > max) return std::nullopt;
  return uint32_t(value);
}

std::optional<uint8_t> ParseHexByte(std::string_view text) {
  const std::string_view s = Trim(text);
  if (s.empty() || s.size() > 2) return std::nullopt;  // "0x" alone is refused by ParseHex
  const auto v = ParseHex(s, 0xFF);
  if (!v) return std::nullopt;
  return uint8_t(*v);
}

std::optional<int64_t> ParseScaledDecimal(std::string_view text, int fractionDigits, int64_t min,
                                          int64_t max) {
  if (fractionDigits < 0 || fractionDigits > 9) return std::nullopt;
  std::string_view s = Trim(text);
  const bool negative = TakeSign(s);

  uint64_t magnitude = 0;  // integer part, then the kept fraction digits
  int digits = 0;
  int kept = 0;
  bool cutOff = false;  // a non-zero digit beyond the kept ones
  bool point = false;
  for (char c : s) {
    // Only the first point is taken; a second one fails the digit test, so "1.2.3" is refused.
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!IsDigit(c)) return std::nullopt;
    ++digits;
    if (!point) {
      magnitude = SaturatingAppend(magnitude, unsigned(c - '0'), 10);
    } else if (kept < fractionDigits) {
      magnitude = SaturatingAppend(magnitude, unsigned(c - '0'), 10);
      ++kept;
    } else if (c != '0') {
      cutOff = true;
    }
  }
  // A sign or point alone has no digit and is refused, while ".5" and "5." are read.
  if (digits == 0) return std::nullopt;
  // Pads a short fraction: "1.5" with 2 digits gives 15, then 150.
  for (; kept < fractionDigits; ++kept) magnitude = SaturatingAppend(magnitude, 0, 10);
  if (magnitude >= kSaturated) return std::nullopt;

  const int64_t value = negative ? -int64_t(magnitude) : int64_t(magnitude);
  // The exact value lies beyond the truncated one, away from zero, when digits were cut.
  if (value > max || (cutOff && !negative && value == max)) return std::nullopt;
  // For example "-0.005" with 2 digits truncates to 0 with a cut digit, so a min of 0 refuses it.
  if (value < min || (cutOff && negative && value == min)) return std::nullopt;
  return value;
}

}  // namespace vesko
