// SICK-family scan telegrams: the binary telegram check, the text telegram test and the
// conversion of a text telegram into the compact binary layout the scan decoder reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vesko {

// What replaces STX and the device's own header fields up to the scale offset of a text
// telegram; the scan fields start at offset 96 of the assembled telegram.
inline constexpr std::string_view kSickTextTemplate =
    "sRA LMDscandata 1 1 0 0 0 1 1 11111111 11112222 0 0 7 0 0 1388 168 0 1 DIST1 3f800000 00000000 ";
static_assert(kSickTextTemplate.size() == 95);
inline constexpr std::size_t kSickTextFieldsAt = 96;
// The closing fields and ETX that end a text telegram the assembler accepts.
inline constexpr std::string_view kSickTextTail = "0 0 0 0 0 0 \x03";
static_assert(kSickTextTail.size() == 13);
// 8 + 2N bytes must fit one frame buffer.
inline constexpr std::size_t kSickTextMaxPoints = 6396;
inline constexpr std::size_t kSickFieldMaxChars = 255;

// Results of SickAsciiScanToBinary.
enum SickTextResult : int {
  kSickTextOk = 0,
  kSickTextMalformed = 1,  // too short, a field missing, a count over kSickTextMaxPoints, a non-hex character,
                           // a value wider than its field, a count that runs into the closing fields
  kSickTextFieldTooLong = 2,
};

// A binary telegram: 02 02 02 02, big-endian data length L, L data bytes, XOR of the data.
// 0 when valid: the data and the check byte (len - 8 bytes) are copied to out, which has
// room for kFrameBufSize bytes. 1 otherwise (also when that would not fit).
int CheckSickBinaryFrame(const uint8_t* telegram, std::size_t len, uint8_t* out, uint32_t* outLen);

// Where the scan fields (start angle on) of a text telegram begin: after the fields of
// its first channel's name "DIST1", scale factor and scale offset. A sensor writes its
// header fields (serial number, counters, times) as wide as their values, so that place
// moves from telegram to telegram. kSickTextFieldsAt (the template's end) when the
// telegram names no such channel.
std::size_t SickTextFieldsStart(const uint8_t* bytes, std::size_t len);

// 0 when the bytes are one text scan telegram (STX "s?? LMDscandata" ... ETX, 17 bytes
// or more), 1 otherwise.
int IsSickAsciiScanFrame(const uint8_t* bytes, std::size_t len);

// Converts a buffer holding STX, the template and the scan fields (start angle, angle
// step, count N, N distances; uppercase or lowercase hex, single blanks between them)
// into start angle (4 bytes), step (2), N (2) and the N distances (2 each), big-endian.
// On success the buffer is rewritten with those 8 + 2N bytes, *len and *outLen are set
// to 8 + 2N and the bytes are copied to out (room for kFrameBufSize). Never reads past
// *len bytes of buf. Fields after the last distance are not read; when the buffer ends
// with the closing fields (kSickTextTail), the distances must end before them (1 else).
int SickAsciiScanToBinary(uint8_t* buf, uint32_t* len, uint8_t* out, uint32_t* outLen);

}  // namespace vesko
