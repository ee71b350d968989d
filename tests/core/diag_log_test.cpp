/*
 * Exercises the diagnostic log writers and readers with the clock and time zone pinned, so every
 * stamp is known in advance. SetUp installs a fixed clock and UTC, and TearDown restores both so
 * other tests see real time again. A writer's first argument is 0 for a fresh start and 1 to
 * append. Every call reports 1 on success and 0 when its file cannot be opened.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include "files/DiagLog.h"
#include "tests/core/TempDir.h"

namespace vesko {
namespace {

using test::ReadBytes;
using test::TempDir;
using namespace std::chrono;

// 2026-03-05 07:08:09.012 UTC, read in UTC.
class DiagLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    SetDiagLogClock([] { return system_clock::time_point(seconds(1772694489) + milliseconds(12)); });
  }
  void TearDown() override {
    SetDiagLogClock(nullptr);
    ::unsetenv("TZ");
    ::tzset();
  }
  // Each field is right-aligned in spaces: two columns for month, day, hour, minute and second,
  // and three for milliseconds, so month 3 becomes " 3" and 12 ms becomes " 12". Two blanks
  // separate date, time and milliseconds, and two more follow.
  static constexpr const char* kStamp = "2026- 3- 5   7: 8: 9   12  ";
  TempDir dir{true};
};

TEST_F(DiagLogTest, TimeStampFormat) {
  EXPECT_EQ(DiagTimeStamp(system_clock::time_point(seconds(1772694489) + milliseconds(12))), kStamp);
  EXPECT_EQ(DiagTimeStamp(system_clock::time_point(seconds(1798761599) + milliseconds(999))),
            "2026-12-31  23:59:59  999  ");
}

TEST_F(DiagLogTest, TestStateHeaderOnlyInAnEmptyFile) {
  const std::string header = std::string(kTestStateHeader) + "\n";
  // The header line is written only while the file is empty, so the second append adds just its
  // text.
  EXPECT_EQ(LogTestState(1, "a"), 1);
  EXPECT_EQ(LogTestState(1, "b"), 1);
  EXPECT_EQ(ReadBytes("test.log"), header + "a\nb\n");
  EXPECT_EQ(LogTestState(0, "c"), 1);  // starts afresh
  EXPECT_EQ(ReadBytes("test.log"), header + "c\n");
}

TEST_F(DiagLogTest, WritersStampAndStartAfresh) {
  const std::string stamp = std::string(kStamp) + "\n";
  EXPECT_EQ(LogCalibrationConverted(1, "old"), 1);
  // LogCalibrationConverted stamps only a fresh file: the 0 here drops "old", and the later append
  // adds its text with no stamp.
  EXPECT_EQ(LogCalibrationConverted(0, "标定"), 1);
  EXPECT_EQ(LogCalibrationConverted(1, "next"), 1);
  EXPECT_EQ(ReadBytes("calibration_after_convert.log"), stamp + "标定\nnext\n");

  EXPECT_EQ(LogTestText(0, "x"), 1);
  EXPECT_EQ(LogTestText(1, "y"), 1);
  EXPECT_EQ(ReadBytes("test.txt"), stamp + "x\n" + stamp + "y\n");

  const uint8_t raw[] = {0x00, 0x0A, 0xFF};
  EXPECT_EQ(LogRawBinary(0, "raw.bin", raw, 3), 1);
  EXPECT_EQ(LogRawBinary(1, "raw.bin", raw, 3), 1);
  // Raw binary writes add neither a stamp nor a newline, so the append simply doubles the three
  // bytes.
  EXPECT_EQ(ReadBytes("raw.bin"), std::string("\x00\x0A\xFF\x00\x0A\xFF", 6));
  EXPECT_EQ(LogRawText(0, "raw.txt", raw + 2, 1), 1);
  EXPECT_EQ(ReadBytes("raw.txt"), "\xFF\n");
}

// The dated writers delete "test.log" on a fresh start and keep appending to today's file.
TEST_F(DiagLogTest, DatedWritersKeepTheirFile) {
  struct Row {
    int (*write)(int, const std::string&);
    const char* file;
  } rows[] = {
      {LogTemperatureVoltage, "温度电压_2026_3_5.log"},
      {LogMotorSpeed, "电机转速_2026_3_5.log"},
      {LogWaveCount, "波形计数_2026_3_5.log"},
      {LogEncoderFault, "码盘异常_2026_3_5.log"},
  };
  const std::string stamp = std::string(kStamp) + "\n";
  for (const auto& r : rows) {
    ASSERT_EQ(LogTestState(1, "state"), 1);
    EXPECT_EQ(r.write(0, "one"), 1);
    EXPECT_FALSE(std::filesystem::exists("test.log")) << r.file;
    EXPECT_EQ(r.write(0, "two"), 1);
    // The second fresh start did not truncate. The dated name carries year, month and day without
    // zero padding.
    EXPECT_EQ(ReadBytes(r.file), stamp + "one\n" + stamp + "two\n");
  }
}

TEST_F(DiagLogTest, ReadersReturnWholeFilesAndReportFailures) {
  const uint8_t raw[] = {'a', 0, 'b'};
  ASSERT_EQ(LogRawBinary(0, "calibration.log", raw, 3), 1);
  std::string content = "stale";
  EXPECT_EQ(ReadCalibrationLog(content), 1);
  EXPECT_EQ(content, std::string("a\0b", 3));
  EXPECT_EQ(ReadWholeFile("calibration.log", content), 1);
  EXPECT_EQ(content.size(), 3u);
  // A file that cannot be opened is a failure, for writers and readers alike.
  std::filesystem::create_directory("folder");
  // Opening a directory as a file fails: the reader returns 0 and leaves the output empty rather
  // than keeping the earlier content.
  EXPECT_EQ(ReadWholeFile("folder", content), 0);
  EXPECT_EQ(content, "");
  EXPECT_EQ(LogRawText(1, "no/such/dir.txt", raw, 1), 0);
  EXPECT_EQ(LogRawBinary(1, "folder", raw, 1), 0);
}

// Writers on several threads wait for each other: every line arrives, each text right
// after its own time stamp.
TEST_F(DiagLogTest, ConcurrentWritersLoseNothing) {
  constexpr int kThreads = 6, kLines = 60;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) LogTestText(1, "t" + std::to_string(t) + "-" + std::to_string(i));
    });
  for (auto& t : threads) t.join();
  std::string all = ReadBytes("test.txt");
  int texts = 0;
  std::size_t pos = 0;
  // Walks the file two lines at a time, a stamp line and then a text line that must begin with
  // 't'. Text from another thread landing between them would break the pairing.
  for (std::string line; pos < all.size();) {
    std::size_t end = all.find('\n', pos);
    std::string stamp = all.substr(pos, end - pos);
    ASSERT_EQ(stamp, kStamp);
    pos = end + 1;
    end = all.find('\n', pos);
    ASSERT_EQ(all[pos], 't');
    pos = end + 1;
    ++texts;
  }
  EXPECT_EQ(texts, kThreads * kLines);
}

TEST(DiagHex, DigitsAndBlanks) {
  char two[2];
  ByteToHex(0x5A, two);
  EXPECT_EQ(std::string(two, 2), "5A");
  ByteToHex(0x0F, two);
  EXPECT_EQ(std::string(two, 2), "0F");
  struct Row {
    const char* text;
    uint8_t byte;
  } rows[] = {{"5a", 0x5A}, {"FF", 0xFF}, {"00", 0}, {"5Z", 0x05}, {"ZZ", 0}};
  // Either case is read; with a non-hex character, "5Z" still yields 0x05 and "ZZ" yields 0.
  for (const auto& r : rows) EXPECT_EQ(HexToByte(r.text), r.byte) << r.text;
  const std::string in = "AA 88\r\n 88 AA ";
  uint8_t out[32];
  std::size_t count = 99;
  // StripBlanks drops spaces, carriage returns and line feeds, and it overwrites count, here 99,
  // with the number of bytes kept.
  StripBlanks(reinterpret_cast<const uint8_t*>(in.data()), in.size(), out, &count);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), count), "AA8888AA");
}

}  // namespace
}  // namespace vesko
