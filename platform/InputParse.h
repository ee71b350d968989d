// Strict readers for what the operator types into edits. A field is taken only when the
// whole text (blanks around it aside) is one number in range: no trailing garbage, no
// "nan" or "inf", no integer or hexadecimal value that wraps. Every refused text gives
// std::nullopt, and the caller logs its input-error line.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vesko {

// An edit counts as empty when it holds no character at all.
inline bool IsEmptyText(std::string_view text) { return text.empty(); }

// Decimal integer with an optional sign, within [min, max].
std::optional<int64_t> ParseDecimal(std::string_view text, int64_t min, int64_t max);

// Hexadecimal digits, with or without a leading 0x or 0X, at most max.
std::optional<uint32_t> ParseHex(std::string_view text, uint32_t max);

// One byte of a MAC address: one or two hexadecimal digits, either case, no prefix.
std::optional<uint8_t> ParseHexByte(std::string_view text);

// A decimal number (optional sign, digits, optional point and fraction) read exactly as
// text and scaled by 10^fractionDigits, truncated towards zero: "0.29" with 2 digits is
// 29, "12.345" is 1234, "-45" is -4500. The exact value typed must lie within
// [min, max] given in the same scaled units ("225.001" is above 22500 and refused).
// fractionDigits is 0 to 9.
std::optional<int64_t> ParseScaledDecimal(std::string_view text, int fractionDigits, int64_t min,
                                          int64_t max);

}  // namespace vesko
