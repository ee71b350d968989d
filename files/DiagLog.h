// Diagnostic log files of calibration and test runs, in the current directory: appended
// lines (most with a time stamp line before them), whole-file readers and hex helpers.
//
// The writers take a flag: 0 starts afresh (the writer's own file is deleted first; the
// dated writers delete "test.log" instead and keep appending to today's file), any other
// value appends. Each line written is followed by "\n" and the file is flushed to disk.
// Calls from several threads wait for each other; no text is dropped. Results: 1 done,
// 0 the file could not be opened, written or read.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vesko {

int LogCalibrationConverted(int flag, const std::string& text);  // "calibration_after_convert.log"
int LogTestState(int flag, const std::string& text);             // "test.log", with a header
int LogTestText(int flag, const std::string& text);              // "test.txt"
// Today's files: "温度电压_<y>_<m>_<d>.log" and so on.
int LogTemperatureVoltage(int flag, const std::string& text);
int LogMotorSpeed(int flag, const std::string& text);
int LogWaveCount(int flag, const std::string& text);
int LogEncoderFault(int flag, const std::string& text);
// The bytes as they are / the bytes and "\n", into the named file.
int LogRawBinary(int flag, const std::string& fileName, const uint8_t* bytes, std::size_t length);
int LogRawText(int flag, const std::string& fileName, const uint8_t* bytes, std::size_t length);
// The whole file ("calibration.log" / the named one) into the string.
int ReadCalibrationLog(std::string& content);
int ReadWholeFile(const std::string& fileName, std::string& content);

// The header line a new or empty "test.log" starts with.
extern const char* const kTestStateHeader;

// Two upper-case hex digits, high digit first, no terminator.
void ByteToHex(uint8_t byte, char out[2]);
// Copies the bytes except ' ', '\n' and '\r' into out (room for length bytes); the
// number kept goes to *count.
void StripBlanks(const uint8_t* bytes, std::size_t length, uint8_t* out, std::size_t* count);
// The byte of two hex digits; reading stops at the first character that is not one
// ("5Z" is 0x05, "ZZ" is 0).
uint8_t HexToByte(const char two[2]);

// The time stamp line: "%4d-%2d-%2d  %2d:%2d:%2d %4d  " of local time, milliseconds last.
std::string DiagTimeStamp(std::chrono::system_clock::time_point when);
// The clock the writers read (time stamps and dated names); tests set their own.
void SetDiagLogClock(std::function<std::chrono::system_clock::time_point()> clock);

}  // namespace vesko
