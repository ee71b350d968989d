/*
 * Table-driven checks of the integer and fixed-point text parsers. Each row feeds one text and its
 * bounds to a parser and compares the std::optional result, where nullopt means the text was
 * refused. The rows pin down several rules: surrounding spaces are trimmed, and a leading sign
 * parses but is then judged by the range. Trailing junk, inner spaces, other bases and non-numbers
 * are refused. Values too large for the accumulator are reported as refusal, never wrapped.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "platform/InputParse.h"

namespace vesko {
namespace {

// Largest int32_t, held as int64_t so rows can also name values just past it, such as 2147483648,
// which must be refused at this bound.
constexpr int64_t kI32Max = 2147483647;

TEST(InputParse, Decimal) {
  struct Row {
    const char* text;
    int64_t min, max;
    std::optional<int64_t> want;
  };
  // The two '-5' rows differ only in min: the sign is accepted by the parser and the range
  // decides, so the same text passes with min -10 and fails with min 0.
  const Row rows[] = {
      {"100", 0, kI32Max, 100},
      {"  42 ", 0, kI32Max, 42},
      {"+7", 0, kI32Max, 7},
      {"-5", -10, 10, -5},
      {"-5", 0, kI32Max, std::nullopt},
      {"2147483647", 0, kI32Max, kI32Max},
      {"2147483648", 0, kI32Max, std::nullopt},
      {"4294967386", 0, kI32Max, std::nullopt},  // would wrap to 90
      {"99999999999999999999999999", 0, kI32Max, std::nullopt},
      {"100ms", 0, kI32Max, std::nullopt},
      {"1 0", 0, kI32Max, std::nullopt},
      {"1.5", 0, kI32Max, std::nullopt},
      {"0x10", 0, kI32Max, std::nullopt},
      {"", 0, kI32Max, std::nullopt},
      {"   ", 0, kI32Max, std::nullopt},
      {"-", -10, 10, std::nullopt},
      {"nan", 0, kI32Max, std::nullopt},
  };
  // The streamed text names the failing row, since EXPECT_EQ alone reports only the two optionals.
  for (const Row& r : rows) EXPECT_EQ(ParseDecimal(r.text, r.min, r.max), r.want) << "'" << r.text << "'";
}

TEST(InputParse, Hex) {
  struct Row {
    const char* text;
    uint32_t max;
    std::optional<uint32_t> want;
  };
  // max bounds the value, not the digit count: '1ff' is 511 and fails against 0xFF. An optional 0x
  // prefix is accepted, but '0x' alone, a sign or a non-hex digit is refused.
  const Row rows[] = {
      {"7ff", 0xFFFFFFFF, 0x7FF},   {"0x7FF", 0xFFFFFFFF, 0x7FF},    {"a0", 0xFF, 0xA0},
      {"B1", 0xFF, 0xB1},           {"ffffffff", 0xFFFFFFFF, 0xFFFFFFFF},
      {"100000000", 0xFFFFFFFF, std::nullopt},  // would wrap to 0
      {"1ff", 0xFF, std::nullopt},  {"0x", 0xFF, std::nullopt},      {"g1", 0xFF, std::nullopt},
      {"-1", 0xFF, std::nullopt},   {"", 0xFF, std::nullopt},        {" 2 ", 0xFF, 2},
  };
  for (const Row& r : rows) EXPECT_EQ(ParseHex(r.text, r.max), r.want) << "'" << r.text << "'";
}

// A MAC edit holds one byte: one or two hex digits, nothing else.
TEST(InputParse, HexByte) {
  struct Row {
    const char* text;
    std::optional<uint8_t> want;
  };
  // ' ff ' passes because spaces are trimmed before the one-or-two digit rule is applied. Unlike
  // ParseHex, a 0x prefix is refused here even with a single digit after it.
  const Row rows[] = {
      {"a0", 0xA0}, {"B1", 0xB1}, {"2", 0x02}, {" ff ", 0xFF}, {"00", 0},
      {"100", std::nullopt},  // three digits: over-long, not cut to 0x10
      {"0x7", std::nullopt},  {"0x", std::nullopt}, {"g", std::nullopt}, {"1g", std::nullopt},
      {"-1", std::nullopt},   {"", std::nullopt},   {"  ", std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(ParseHexByte(r.text), r.want) << "'" << r.text << "'";
}

TEST(InputParse, ScaledDecimalIsExact) {
  struct Row {
    const char* text;
    int digits;
    int64_t min, max;
    std::optional<int64_t> want;
  };
  // digits is the number of decimal places kept, and extra places are dropped toward zero, so
  // '12.345' gives 1234 and '-12.345' gives -1234. The range is judged on the exact value, so
  // '225.001' and '-45.001' are refused although truncation would land on a bound. '-0.001' is
  // likewise refused for min 0.
  const Row rows[] = {
      {"0.29", 2, -4500, 22500, 29},  // 0.29f * 100 would give 28
      {"12.345", 2, -4500, 22500, 1234},
      {"-12.345", 2, -4500, 22500, -1234},
      {"-45", 2, -4500, 22500, -4500},
      {"225", 2, -4500, 22500, 22500},
      {"225.00", 2, -4500, 22500, 22500},
      {"225.001", 2, -4500, 22500, std::nullopt},
      {"-45.001", 2, -4500, 22500, std::nullopt},
      {"-45.5", 2, -4500, 22500, std::nullopt},
      {".5", 2, -4500, 22500, 50},
      {"5.", 2, -4500, 22500, 500},
      {"-0.001", 2, 0, 100, std::nullopt},
      {"12.5", 3, INT32_MIN, INT32_MAX, 12500},
      {"-1", 3, INT32_MIN, INT32_MAX, -1000},
      {"4.1", 3, INT32_MIN, INT32_MAX, 4100},
      {"abc", 2, -4500, 22500, std::nullopt},
      {"nan", 2, -4500, 22500, std::nullopt},
      {"inf", 2, -4500, 22500, std::nullopt},
      {"-inf", 2, -4500, 22500, std::nullopt},
      {"1e2", 2, -4500, 22500, std::nullopt},
      {"1.2.3", 2, -4500, 22500, std::nullopt},
      {".", 2, -4500, 22500, std::nullopt},
      {"10abc", 2, -4500, 22500, std::nullopt},
      {"1000000000000000000000", 2, -4500, 22500, std::nullopt},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ParseScaledDecimal(r.text, r.digits, r.min, r.max), r.want) << "'" << r.text << "'";
}

}  // namespace
}  // namespace vesko
