// Conversion of the sensor's texts (GBK, code page 936) to UTF-8 for display.
#pragma once

#include <string>
#include <string_view>

namespace vesko {

// Converts GBK bytes to UTF-8. ASCII passes unchanged; a byte that starts no valid
// GBK character (or a character cut off at the end) becomes "?", and conversion goes
// on with the next byte, so the result is always valid UTF-8. A lead and a trail byte
// without a character of their own become one "?" together.
std::string GbkToUtf8(std::string_view gbk);

}  // namespace vesko
