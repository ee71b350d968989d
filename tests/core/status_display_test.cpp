// The status and diagnostic frame displays, fed whole frames as the GUI thread gets them.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "dialogs/param/StatusDisplay.h"
#include "protocol/FrameCodec.h"
#include "protocol/LaserParamIds.h"
#include "tests/core/RecordingSinks.h"
#include "tests/core/TestHex.h"

namespace vesko {
namespace {

using namespace param;
using test::ControlWrite;

// Writes v most significant byte first. For example, 0x1388 gives 00 00 13 88, the order the frame
// payloads below are built in.
std::vector<uint8_t> Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
std::vector<uint8_t> Be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
// Joins the parts in the order given, so a payload's field order is the order of the list.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The status payload is 12 bytes: APD millivolts (4), PLD millivolts (4), chip temperature (2),
// APD temperature (2). The signed temperatures are cast to 16 bits, so -7 goes out as
// two's-complement FF F9.
std::vector<uint8_t> StatusFrame(uint8_t sub, uint32_t apdMv, uint32_t pldMv, int16_t chip, int16_t apdTemp) {
  return test::BuildTestFrame(0xDC, sub, Cat({Be32(apdMv), Be32(pldMv), Be16(uint16_t(chip)), Be16(uint16_t(apdTemp))}));
}
// The diagnostic payload is 16 bytes under command 0xD5, sub-command 2: period (4), high time (2),
// low time (2), duty (4), motor speed (4).
std::vector<uint8_t> DiagFrame(uint32_t period, uint16_t high, uint16_t low, uint32_t duty, uint32_t motor) {
  return test::BuildTestFrame(0xD5, 2, Cat({Be32(period), Be16(high), Be16(low), Be32(duty), Be32(motor)}));
}

// Every display output lands in recording sinks. The alarm callback only counts its calls, and the
// clock always returns one fixed time, so the raw-log header text below can be matched exactly.
struct Fixture {
  test::RecordingControls controls;
  test::RecordingLog log;
  int alarms = 0;
  StatusDisplay display{StatusDisplay::Env{controls, log, [this] { ++alarms; },
                                           [] { return LocalTimeMs{2026, 3, 7, 9, 5, 2, 41}; }}};

  // The last text written into a control, or "-" when none was.
  std::string Last(int dialog, int id) const {
    std::string text = "-";
    // Only Text writes count, and a later write to the same control replaces an earlier one.
    for (const ControlWrite& w : controls.Writes())
      if (w.kind == ControlWrite::Text && w.dialog == dialog && w.id == id) text = w.text;
    return text;
  }
  // Counts writes of every kind, not only text, so a zero proves the control was left untouched.
  int WritesTo(int dialog, int id) const {
    int n = 0;
    for (const ControlWrite& w : controls.Writes()) n += (w.dialog == dialog && w.id == id);
    return n;
  }
  // raw stands for the raw-log box; the display decides from the sub-command and this flag whether
  // to log the frame.
  void Status(const std::vector<uint8_t>& f, bool raw = false) { display.ShowStatusFrame(f, raw); }
  void Diag(const std::vector<uint8_t>& f) { display.ShowDiagFrame(f); }
};

TEST(StatusDisplay, VoltagesTemperaturesAndTheirExtremes) {
  Fixture f;
  // 0x1388 mV is 5000 mV and shows as "5.00". 12345 mV rounds to "12.35". This first frame sets
  // both extremes.
  f.Status(StatusFrame(1, 0x1388, 12345, 41, -7));
  EXPECT_EQ(f.Last(kMainDlg, kEditApdVolt), "5.00");
  EXPECT_EQ(f.Last(kMainDlg, kEditApdVoltMax), "5.00");
  EXPECT_EQ(f.Last(kMainDlg, kEditApdVoltMin), "5.00");
  EXPECT_EQ(f.Last(kMainDlg, kEditPldVolt), "12.35");
  EXPECT_EQ(f.Last(kMainDlg, kEditChipTemp), "41");
  EXPECT_EQ(f.Last(kMainDlg, kEditApdTemp), "-7");

  struct Step {
    uint32_t apdMv;
    const char* shown;
    const char* max;  // "-" : not written by this frame
    const char* min;
  };
  // Controls are cleared before each step, so "-" means this frame wrote nothing. 4000 drops below
  // the minimum of 5000, 6500 rises above the maximum, and 5000 lies between them and writes
  // neither.
  const Step steps[] = {
      {4000, "4.00", "-", "4.00"},
      {6500, "6.50", "6.50", "-"},
      {5000, "5.00", "-", "-"},
      {123456789, "123456.79", "123456.79", "-"},  // large values are not cut to four digits
  };
  for (const Step& s : steps) {
    f.controls.Clear();
    f.Status(StatusFrame(2, s.apdMv, 12345, 41, -7));
    EXPECT_EQ(f.Last(kMainDlg, kEditApdVolt), s.shown) << s.apdMv;
    EXPECT_EQ(f.Last(kMainDlg, kEditApdVoltMax), s.max) << s.apdMv;
    EXPECT_EQ(f.Last(kMainDlg, kEditApdVoltMin), s.min) << s.apdMv;
  }
  // "清空" starts the extremes again: the next frame is both.
  f.display.ResetApdExtremes();
  f.controls.Clear();
  // The PLD maximum is not rewritten because 12345 equals the stored maximum, while the reset APD
  // pair takes 5000 as both.
  f.Status(StatusFrame(1, 5000, 12345, 41, -7));
  EXPECT_EQ(f.Last(kMainDlg, kEditApdVoltMax), "5.00");
  EXPECT_EQ(f.Last(kMainDlg, kEditApdVoltMin), "5.00");
  EXPECT_EQ(f.Last(kMainDlg, kEditPldVoltMax), "-");  // the PLD pair was not reset
  // No frame here had the raw flag set, so nothing was logged.
  EXPECT_TRUE(f.log.Lines().empty());
}

TEST(StatusDisplay, RawLogOnlyForSubCommandTwoWithTheBoxTickedAndWholeFrame) {
  Fixture f;
  // Sub-command 1 with the box ticked, and sub-command 2 without it: neither case logs.
  f.Status(StatusFrame(1, 5000, 5000, 1, 1), true);
  f.Status(StatusFrame(2, 5000, 5000, 1, 1), false);
  EXPECT_TRUE(f.log.Lines().empty());

  // A long status frame: every byte is logged, none past its end.
  std::vector<uint8_t> payload(185, 0xAB);
  // 185 payload bytes plus the frame overhead come to the 200 checked next.
  const std::vector<uint8_t> frame = test::BuildTestFrame(0xDC, 2, payload);
  ASSERT_EQ(frame.size(), 200u);
  f.Status(frame, true);
  const std::vector<test::LogLine> lines = f.log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].target, LogTarget::Main);
  // The time in the header comes from the fixture's fixed clock.
  EXPECT_EQ(lines[0].text, "收到数据，长度为:200,时间：2026-03-07  09:05:02   41ms \n");
  EXPECT_EQ(lines[1].target, LogTarget::Main);
  EXPECT_EQ(lines[1].text, FormatHexLog("内容:", frame.data(), frame.size()));
  // Each byte takes three characters, after the prefix and before one closing character, so the
  // log stops at the frame's last byte.
  EXPECT_EQ(lines[1].text.size(), std::string("内容:").size() + 200 * 3 + 1);
}

TEST(StatusDisplay, TheSixtyFirstRepeatedApdTemperaturePostsAlarmingOnce) {
  struct Case {
    const char* name;
    std::vector<int16_t> temps;
    int alarms;
    int stall;  // the counter after the frames
  };
  auto repeat = [](std::vector<int16_t> head, int16_t t, int n) {
    head.insert(head.end(), n, t);
    return head;
  };
  // Each case starts from a fresh display whose stored APD temperature is 0, so a first 0 already
  // counts as a repeat. The 61st repeat alarms and sets the count back to 0. In the last case, 41
  // fives are followed by 40 sixes: the first 6 resets the count, and the 39 after it leave 39.
  const Case cases[] = {
      {"a first 0 repeats the initial 0", repeat({}, 0, 60), 0, 60},
      {"61 zeros from the start", repeat({}, 0, 61), 1, 0},
      {"60 repetitions after a change", repeat({5}, 5, 60), 0, 60},
      {"61 repetitions after a change", repeat({5}, 5, 61), 1, 0},
      {"the count starts again", repeat(repeat({5}, 5, 61), 5, 60), 1, 60},
      {"twice", repeat(repeat({5}, 5, 61), 5, 61), 2, 0},
      {"a change resets the count", repeat(repeat({5}, 5, 40), 6, 40), 0, 39},
  };
  for (const Case& c : cases) {
    Fixture f;
    for (int16_t t : c.temps) f.Status(StatusFrame(1, 5000, 5000, 0, t));
    EXPECT_EQ(f.alarms, c.alarms) << c.name;
    EXPECT_EQ(f.display.ApdTempStall(), c.stall) << c.name;
  }
}

TEST(StatusDisplay, OtherFramesAreNotShown) {
  Fixture f;
  // Sub-command 3 and command 0xD5 are not status reports. The diagnostic path takes only 0xD5
  // sub-command 2. Below, a two-byte fragment and an empty frame are ignored too.
  f.Status(test::BuildTestFrame(0xDC, 3, Be32(5000)));
  f.Status(test::BuildTestFrame(0xD5, 2, Be32(5000)));
  f.Diag(test::BuildTestFrame(0xD5, 1, Be32(50)));
  f.Diag(test::BuildTestFrame(0xDC, 2, Be32(50)));
  f.Status({0xAA, 0x88});
  f.Diag({});
  EXPECT_TRUE(f.controls.Writes().empty());
  EXPECT_EQ(f.alarms, 0);
}

// A report cut short carries no values: nothing is shown, no extreme moves and the
// APD temperature's watch does not count it; the raw-frame log still shows what came.
TEST(StatusDisplay, AFrameCutShortShowsNothing) {
  Fixture f;
  // Sets APD to 5.0 V and PLD to 12.0 V as both extremes. The APD temperature -7 differs from the
  // stored 0, so the stall count stays 0.
  f.Status(StatusFrame(1, 5000, 12000, 41, -7));
  const std::vector<uint8_t> whole = StatusFrame(2, 6000, 13000, 42, -7);
  const std::size_t payload = whole.size() - kFrameOverhead;
  for (std::size_t n = 0; n < payload; ++n) {
    f.controls.Clear();
    f.log.Clear();
    const std::vector<uint8_t> cut =
        test::BuildTestFrame(0xDC, 2, std::vector<uint8_t>(whole.begin() + 10, whole.begin() + 10 + long(n)));
    f.Status(cut, true);
    EXPECT_TRUE(f.controls.Writes().empty()) << n << " payload bytes";
    // Both raw-log lines still appear because the raw flag is set.
    EXPECT_EQ(f.log.Lines().size(), 2u) << n << " payload bytes";
  }
  EXPECT_EQ(f.display.ApdVoltMin(), 5.0f);
  EXPECT_EQ(f.display.PldVoltMin(), 12.0f);
  EXPECT_EQ(f.display.ApdVoltMax(), 5.0f);
  EXPECT_EQ(f.display.ApdTempStall(), 0);
}

TEST(DiagDisplay, AFrameCutShortShowsNothingAndKeepsTheExtremes) {
  Fixture f;
  f.display.SetStatistics(true);
  // From these values, the four speeds (period, high, low, motor) are 3000, 2083, 1041 and 3000.
  // The cut frames leave every extreme at these values.
  f.Diag(DiagFrame(1000000, 1000, 2000, 45678, 3000));
  const std::vector<uint8_t> whole = DiagFrame(500000, 2000, 1000, 1000, 2900);
  const std::size_t payload = whole.size() - kFrameOverhead;
  for (std::size_t n = 0; n < payload; ++n) {
    f.controls.Clear();
    f.Diag(test::BuildTestFrame(0xD5, 2, std::vector<uint8_t>(whole.begin() + 10, whole.begin() + 10 + long(n))));
    EXPECT_TRUE(f.controls.Writes().empty()) << n << " payload bytes";
  }
  const uint32_t speeds[] = {3000, 2083, 1041, 3000};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f.display.DiagMax(i), speeds[i]) << i;
    EXPECT_EQ(f.display.DiagMin(i), speeds[i]) << i;
  }
}

TEST(DiagDisplay, TimesSpeedsAndDutyCycle) {
  struct Case {
    const char* name;
    std::vector<uint8_t> frame;
    std::vector<std::pair<int, const char*>> shown;
  };
  // Worked numbers: 1000000 period shows 20000.00 and speed 3000; 1000 high shows 20.00 and 2083;
  // 2000 low shows 40.00 and 1041; duty 45678 shows 45.678.
  const Case cases[] = {
      {"a revolution of 20 ms",
       DiagFrame(1000000, 1000, 2000, 45678, 3000),
       {{kEditDuty, "45.678"},
        {kEditPeriod, "20000.00"},
        {kEditPeriodSpeed, "3000"},
        {kEditHighTime, "20.00"},
        {kEditHighSpeed, "2083"},
        {kEditLowTime, "40.00"},
        {kEditLowSpeed, "1041"},
        {kEditMotorSpeed, "3000"}}},
      {"zero times give zero speeds",
       DiagFrame(0, 0, 0, 0, 0),
       {{kEditPeriod, "0.00"}, {kEditPeriodSpeed, "0"}, {kEditHighTime, "0.00"}, {kEditHighSpeed, "0"},
        {kEditLowSpeed, "0"}}},
      {"speeds past the int range are shown unsigned",
       DiagFrame(1, 1, 1, 0, 0xFFFFFFF0u),
       {{kEditPeriodSpeed, "3000000000"}, {kEditHighSpeed, "2083333"}, {kEditMotorSpeed, "4294967280"}}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.Diag(c.frame);
    for (const auto& [id, text] : c.shown) EXPECT_EQ(f.Last(kParamDlg, id), text) << c.name << " " << id;
    // Statistics off: no extreme is shown.
    for (int id : {kEditPeriodMax, kEditPeriodMin, kEditMotorMax, kEditMotorMin})
      EXPECT_EQ(f.WritesTo(kParamDlg, id), 0) << c.name << " " << id;
    // Diagnostic output goes only to the parameter dialog, never to the main one.
    for (const ControlWrite& w : f.controls.Writes()) EXPECT_EQ(w.dialog, kParamDlg) << c.name;
  }
}

TEST(DiagDisplay, StatisticsKeepExtremesAndSwitchingOnStartsThemAfresh) {
  Fixture f;
  f.display.SetStatistics(true);
  // Low times 5952 and 5195 give speed 3 = 350 and 401.
  f.Diag(DiagFrame(1000000, 1000, 5952, 0, 3000));
  EXPECT_EQ(f.Last(kParamDlg, kEditLowSpeed), "350");
  EXPECT_EQ(f.Last(kParamDlg, kEditLowMax), "350");
  // The minimum still shows its start value.
  EXPECT_EQ(f.Last(kParamDlg, kEditLowMin), "2147483647");  // 350 never becomes the minimum
  EXPECT_EQ(f.Last(kParamDlg, kEditPeriodMax), "3000");
  EXPECT_EQ(f.Last(kParamDlg, kEditPeriodMin), "3000");
  EXPECT_EQ(f.Last(kParamDlg, kEditMotorMax), "3000");
  EXPECT_EQ(f.Last(kParamDlg, kEditMotorMin), "3000");

  // Period 500000 gives speed 6000, high 2000 gives 1041, and low 5195 gives 401. 401 is above
  // 400, so it becomes the low minimum, and it is also above 350, so it becomes the new maximum.
  f.Diag(DiagFrame(500000, 2000, 5195, 0, 2900));
  EXPECT_EQ(f.Last(kParamDlg, kEditLowMin), "401");
  EXPECT_EQ(f.Last(kParamDlg, kEditLowMax), "401");
  EXPECT_EQ(f.Last(kParamDlg, kEditPeriodMax), "6000");
  EXPECT_EQ(f.Last(kParamDlg, kEditPeriodMin), "3000");
  EXPECT_EQ(f.Last(kParamDlg, kEditHighMax), "2083");
  EXPECT_EQ(f.Last(kParamDlg, kEditHighMin), "1041");
  EXPECT_EQ(f.Last(kParamDlg, kEditMotorMin), "2900");

  // The motor pair is written only when an extreme changes.
  f.controls.Clear();
  // Motor 2950 lies between 2900 and 3000, so its pair is not written. The period maximum is
  // rewritten even though it stays 6000.
  f.Diag(DiagFrame(500000, 2000, 5195, 0, 2950));
  EXPECT_EQ(f.WritesTo(kParamDlg, kEditMotorMax), 0);
  EXPECT_EQ(f.WritesTo(kParamDlg, kEditMotorMin), 0);
  EXPECT_EQ(f.WritesTo(kParamDlg, kEditPeriodMax), 1);

  // Off and on again with no frame between: every pair starts afresh.
  f.display.SetStatistics(false);
  // Switching back on, rather than the next frame, resets all four pairs to their start values.
  f.display.SetStatistics(true);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f.display.DiagMax(i), kDiagMaxStart) << i;
    EXPECT_EQ(f.display.DiagMin(i), kDiagMinStart) << i;
  }
  f.controls.Clear();
  // The first frame after the reset sets both ends of each pair, including motor 3100.
  f.Diag(DiagFrame(1000000, 1000, 2000, 0, 3100));
  EXPECT_EQ(f.Last(kParamDlg, kEditPeriodMax), "3000");
  EXPECT_EQ(f.Last(kParamDlg, kEditPeriodMin), "3000");
  EXPECT_EQ(f.Last(kParamDlg, kEditMotorMax), "3100");
  EXPECT_EQ(f.Last(kParamDlg, kEditMotorMin), "3100");

  // A frame while statistics are off resets them too.
  f.display.SetStatistics(false);
  // The frame is shown, but with statistics off the pairs go back to their start values.
  f.Diag(DiagFrame(1000000, 1000, 2000, 0, 3100));
  EXPECT_EQ(f.display.DiagMax(3), kDiagMaxStart);
  EXPECT_EQ(f.display.DiagMin(0), kDiagMinStart);
}

// A speed of 0 (no period, no high or low time, a stopped motor) is the lowest there
// is: it becomes the minimum, except for the speed from the low time, whose minimum
// only takes speeds above 400.
TEST(DiagDisplay, ASpeedOfZeroBecomesTheMinimum) {
  Fixture f;
  f.display.SetStatistics(true);
  f.Diag(DiagFrame(1000000, 1000, 2000, 0, 3000));
  f.Diag(DiagFrame(0, 0, 0, 0, 0));
  const std::pair<int, const char*> minima[] = {
      {kEditPeriodMin, "0"}, {kEditHighMin, "0"}, {kEditLowMin, "1041"}, {kEditMotorMin, "0"}};
  for (const auto& [id, text] : minima) EXPECT_EQ(f.Last(kParamDlg, id), text) << id;
  for (int i : {0, 1, 3}) EXPECT_EQ(f.display.DiagMin(i), 0u) << i;
}

TEST(StatusFrameQueue, AsksForOneDrainKeepsOrderAndDropsTheOldestPastItsBound) {
  // The bound of 3 is chosen so the fourth push must drop the oldest item. Only a push that finds
  // no drain pending returns true; later pushes return false until TakeAll.
  StatusFrameQueue q(3);
  const uint8_t a[] = {1}, b[] = {2, 2}, c[] = {3}, d[] = {4};
  EXPECT_TRUE(q.Push(StatusFrameQueue::Kind::Status, a, 1));
  EXPECT_FALSE(q.Push(StatusFrameQueue::Kind::Diag, b, 2));
  EXPECT_FALSE(q.Push(StatusFrameQueue::Kind::Status, c, 1));
  EXPECT_FALSE(q.Push(StatusFrameQueue::Kind::Status, d, 1));
  // The queue holds b, c, d in push order. The oldest, a, was dropped and counted.
  auto items = q.TakeAll();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].kind, StatusFrameQueue::Kind::Diag);
  EXPECT_EQ(items[0].frame, (std::vector<uint8_t>{2, 2}));
  EXPECT_EQ(items[2].frame, (std::vector<uint8_t>{4}));
  EXPECT_EQ(q.Dropped(), 1u);
  EXPECT_TRUE(q.Push(StatusFrameQueue::Kind::Status, a, 1));  // a new drain after the take

  // Several receivers at once: nothing lost under the bound, one drain asked per take.
  StatusFrameQueue big(100000);
  int asked = 0;
  std::vector<std::thread> threads;
  std::atomic<int> askedAtomic{0};
  // 4 threads each push 1000 frames, 4000 in all, well under the bound of 100000, so none is
  // dropped. Exactly one push among all threads may report that a drain is needed.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) askedAtomic += big.Push(StatusFrameQueue::Kind::Status, a, 1) ? 1 : 0;
    });
  for (auto& th : threads) th.join();
  asked = askedAtomic.load();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(big.TakeAll().size(), 4000u);
}

}  // namespace
}  // namespace vesko
