/*
 * Writes and reads the diagnostic log files. Every writer and reader takes the one LogMutex and
 * opens a LogFile, which is positioned at the file's end. Writers may unlink a file first when the
 * flag is 0, then write their lines. The result 1 or 0 comes from Close, which reflects the open,
 * every write, the fsync and the close. The writers' clock can be swapped by tests; the hex
 * helpers stand apart from the files.
 */
#include "files/DiagLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace vesko {

const char* const kTestStateHeader = "\t时间\t\t   光栅状态\t   分车器状态\t   底层状态";

namespace {

// One file at a time: a second caller waits until the first has closed its file.
std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}

std::function<std::chrono::system_clock::time_point()>& Clock() {
  // Empty until SetDiagLogClock is called, so Now falls back to the system clock.
  static std::function<std::chrono::system_clock::time_point()> clock;
  return clock;
}

std::chrono::system_clock::time_point Now() {
  auto& clock = Clock();
  return clock ? clock() : std::chrono::system_clock::now();
}

std::tm LocalTime(std::chrono::system_clock::time_point when) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  // localtime_r fills the caller's tm instead of a shared static one.
  localtime_r(&t, &tm);
  return tm;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    // A signal-interrupted write is retried. A 0 or any other error ends the loop with false.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// An open log file; closed (and flushed to disk) by Close or the destructor.
class LogFile {
 public:
  // O_CREAT makes a missing file. Without O_APPEND, the lseek to the end is what places the writes
  // after the existing content. size_ keeps the length at opening.
  explicit LogFile(const std::string& name)
      : fd_(::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR)) {
    if (fd_ >= 0) {
      off_t end = ::lseek(fd_, 0, SEEK_END);
      if (end < 0) ok_ = false;
      size_ = end < 0 ? 0 : end;
    }
    // A failed open leaves ok_ false, so every Write is skipped and Close returns false.
    ok_ = ok_ && fd_ >= 0;
  }
  ~LogFile() { Close(); }
  bool Ok() const { return ok_; }
  off_t Size() const { return size_; }
  void Write(const void* data, std::size_t size) {
    // After the first failed write, later writes are skipped.
    if (ok_) ok_ = WriteAll(fd_, data, size);
  }
  void Line(const std::string& text) {
    Write(text.data(), text.size());
    Write("\n", 1);
  }
  bool ReadAll(std::string& content) {
    // pread from offset 0 reads size_ bytes without moving the file position. A file that shrank
    // since opening returns 0 and fails the read.
    content.assign(static_cast<std::size_t>(size_), '\0');
    std::size_t done = 0;
    while (ok_ && done < content.size()) {
      ssize_t n = ::pread(fd_, content.data() + done, content.size() - done,
                          static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok_ = false;
      else done += static_cast<std::size_t>(n);
    }
    if (!ok_) content.clear();
    return ok_;
  }
  bool Close() {
    if (fd_ >= 0) {
      // The data is synced to disk before closing, so a result of 1 means it reached the disk.
      // Failure of either step makes Close false.
      if (::fsync(fd_) != 0) ok_ = false;
      if (::close(fd_) != 0) ok_ = false;
      fd_ = -1;
    }
    return ok_;
  }

 private:
  int fd_;
  bool ok_ = true;
  off_t size_ = 0;
};

enum class Stamp { None, Before };

int WriteLog(int flag, const std::string& file, const std::string& deleteOnFresh,
             Stamp stamp, const std::string& text) {
  std::lock_guard<std::mutex> lock(LogMutex());
  // The unlink result is ignored: a missing file is fine on a fresh start.
  if (flag == 0) ::unlink(deleteOnFresh.c_str());
  LogFile f(file);
  if (stamp == Stamp::Before) f.Line(DiagTimeStamp(Now()));
  f.Line(text);
  // 1 only when the open and every write, fsync and close succeeded.
  return f.Close() ? 1 : 0;
}

std::string DatedName(const char* stem) {
  std::tm tm = LocalTime(Now());
  // tm_year counts from 1900 and tm_mon from 0. Month and day are not zero-padded.
  return std::string(stem) + "_" + std::to_string(tm.tm_year + 1900) + "_" +
         std::to_string(tm.tm_mon + 1) + "_" + std::to_string(tm.tm_mday) + ".log";
}

int WriteDated(int flag, const char* stem, const std::string& text) {
  return WriteLog(flag, DatedName(stem), "test.log", Stamp::Before, text);
}

int ReadLog(const std::string& file, std::string& content) {
  std::lock_guard<std::mutex> lock(LogMutex());
  content.clear();
  LogFile f(file);
  // When the open failed, ReadAll is skipped and content stays empty.
  bool ok = f.Ok() && f.ReadAll(content);
  // Close runs even after a failed read, so the file is always closed.
  return f.Close() && ok ? 1 : 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string DiagTimeStamp(std::chrono::system_clock::time_point when) {
  std::tm tm = LocalTime(when);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  // Times before the epoch give a negative remainder, which is brought back into 0..999.
  if (ms < 0) ms += 1000;
  char buffer[50];
  // Fields are padded with blanks, not zeros: 9:05:03 and 37 ms give " 9: 5: 3   37".
  std::snprintf(buffer, sizeof buffer, "%4d-%2d-%2d  %2d:%2d:%2d %4d  ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buffer;
}

void SetDiagLogClock(std::function<std::chrono::system_clock::time_point()> clock) {
  std::lock_guard<std::mutex> lock(LogMutex());
  Clock() = std::move(clock);
}

int LogCalibrationConverted(int flag, const std::string& text) {
  const std::string file = "calibration_after_convert.log";
  // Only a fresh start (flag 0) gets a stamp line; appended lines have none.
  return WriteLog(flag, file, file, flag == 0 ? Stamp::Before : Stamp::None, text);
}

int LogTestState(int flag, const std::string& text) {
  const std::string file = "test.log";
  std::lock_guard<std::mutex> lock(LogMutex());
  if (flag == 0) ::unlink(file.c_str());
  LogFile f(file);
  // The header depends on the size at opening, so this does not go through WriteLog. After a
  // flag-0 unlink the size is 0, so the header comes first.
  if (f.Ok() && f.Size() == 0) f.Line(kTestStateHeader);
  f.Line(text);
  return f.Close() ? 1 : 0;
}

int LogTestText(int flag, const std::string& text) {
  return WriteLog(flag, "test.txt", "test.txt", Stamp::Before, text);
}

int LogTemperatureVoltage(int flag, const std::string& text) {
  return WriteDated(flag, "温度电压", text);
}
int LogMotorSpeed(int flag, const std::string& text) { return WriteDated(flag, "电机转速", text); }
int LogWaveCount(int flag, const std::string& text) { return WriteDated(flag, "波形计数", text); }
int LogEncoderFault(int flag, const std::string& text) { return WriteDated(flag, "码盘异常", text); }

int LogRawBinary(int flag, const std::string& fileName, const uint8_t* bytes, std::size_t length) {
  std::lock_guard<std::mutex> lock(LogMutex());
  if (flag == 0) ::unlink(fileName.c_str());
  LogFile f(fileName);
  // The bytes are written as they are, with no newline.
  f.Write(bytes, length);
  return f.Close() ? 1 : 0;
}

int LogRawText(int flag, const std::string& fileName, const uint8_t* bytes, std::size_t length) {
  std::lock_guard<std::mutex> lock(LogMutex());
  if (flag == 0) ::unlink(fileName.c_str());
  LogFile f(fileName);
  f.Write(bytes, length);
  f.Write("\n", 1);
  return f.Close() ? 1 : 0;
}

int ReadCalibrationLog(std::string& content) { return ReadLog("calibration.log", content); }

int ReadWholeFile(const std::string& fileName, std::string& content) {
  return ReadLog(fileName, content);
}

void ByteToHex(uint8_t byte, char out[2]) {
  static const char kDigits[] = "0123456789ABCDEF";
  // For example, 0x3A gives '3' then 'A'.
  out[0] = kDigits[byte >> 4];
  out[1] = kDigits[byte & 0x0F];
}

void StripBlanks(const uint8_t* bytes, std::size_t length, uint8_t* out, std::size_t* count) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < length; ++i) {
    // Only these three bytes are dropped; tabs and other characters are kept.
    if (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r') continue;
    out[kept++] = bytes[i];
  }
  // count may be null when the caller does not need the number.
  if (count) *count = kept;
}

uint8_t HexToByte(const char two[2]) {
  int value = 0;
  for (int i = 0; i < 2; ++i) {
    int digit = HexValue(two[i]);
    // For "5Z", the 5 is taken, then 'Z' stops the loop, giving 0x05.
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  return static_cast<uint8_t>(value);
}

}  // namespace vesko
