/*
 * Turns the sensor's status and diagnostic frames into control texts and keeps their running
 * extremes; it also carries frames between threads. Both Show methods check the command and
 * sub-command bytes and require the payload to hold every field, then read the fields in order
 * through a PayloadReader. The extremes are restarted by the Reset calls and by switching
 * statistics on. StatusFrameQueue copies frames under a mutex, and each Push reports whether a
 * drain still has to be requested, so one request covers all pushes until TakeAll.
 */
#include "dialogs/param/StatusDisplay.h"

#include <chrono>
#include <ctime>

#include "protocol/FrameCodec.h"
#include "protocol/LaserParamIds.h"
#include "protocol/ReplyContext.h"

namespace vesko {

namespace {

constexpr uint8_t kStatusCmd = 0xDC;
constexpr uint8_t kDiagCmd = 0xD5;
constexpr uint8_t kDiagSub = 2;
constexpr std::size_t kPayloadOffset = 10;
// Payload sizes of the two reports. A shorter one shows nothing: its missing fields
// would read as 0, values the sensor never reported, and would become extremes.
constexpr std::size_t kStatusPayloadSize = 12;  // two voltages, two temperatures
constexpr std::size_t kDiagPayloadSize = 16;    // period, high and low times, duty, speed

// The payload of a whole frame; fields past its end read as 0.
PayloadReader PayloadOf(std::span<const uint8_t> frame) {
  // A frame shorter than its overhead yields an empty reader, so every Has check on it fails.
  if (frame.size() < kFrameOverhead) return PayloadReader(nullptr, 0);
  return PayloadReader(frame.data() + kPayloadOffset, frame.size() - kFrameOverhead);
}

}  // namespace

LocalTimeMs NowLocalMs() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&secs, &tm);
  // tm_year counts from 1900 and tm_mon from 0, hence the additions. The milliseconds are the
  // epoch count modulo 1000, so a count ending in 123 gives 123.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms)};
}

// The current value is always written. Max and min are tested separately, so after a reset (max 0,
// min 10000) a first value such as 3.5 becomes both, and both texts are written.
void StatusDisplay::ShowVolt(float v, float& max, float& min, int edit, int maxEdit, int minEdit) {
  env_.controls.SetText(kMainDlg, edit, Format("%4.2f", v));
  if (v > max) {
    max = v;
    env_.controls.SetText(kMainDlg, maxEdit, Format("%4.2f", v));
  }
  if (v < min) {
    min = v;
    env_.controls.SetText(kMainDlg, minEdit, Format("%4.2f", v));
  }
}

void StatusDisplay::ShowStatusFrame(std::span<const uint8_t> frame, bool rawLog) {
  if (frame.size() < kFrameOverhead || frame[4] != kStatusCmd) return;
  const uint8_t sub = frame[5];
  if (sub != 1 && sub != 2) return;

  if (rawLog && sub == 2) {
    const LocalTimeMs t = env_.clock();
    const std::string when = Format("时间：%4d-%2.2d-%2.2d  %2.2d:%2.2d:%2.2d %4dms", t.year, t.month, t.day, t.hour,
                                    t.minute, t.second, t.millisecond);
    env_.log.Write(LogTarget::Main, Format("收到数据，长度为:%d,%s \n", int(frame.size()), when.c_str()));
    env_.log.Write(LogTarget::Main, FormatHexLog("内容:", frame.data(), frame.size()));
  }

  PayloadReader p = PayloadOf(frame);
  if (!p.Has(0, kStatusPayloadSize)) return;
  // Voltages arrive in thousandths, so 3300 shows as 3.30. Reads advance in field order: 4 + 4 + 2
  // + 2 = 12 bytes.
  const float apd = float(p.U32()) / 1000.0f;
  const float pld = float(p.U32()) / 1000.0f;
  const int16_t chipTemp = p.I16();
  const int16_t apdTemp = p.I16();
  ShowVolt(apd, apdVoltMax_, apdVoltMin_, kEditApdVolt, kEditApdVoltMax, kEditApdVoltMin);
  ShowVolt(pld, pldVoltMax_, pldVoltMin_, kEditPldVolt, kEditPldVoltMax, kEditPldVoltMin);
  env_.controls.SetText(kMainDlg, kEditChipTemp, Format("%d", chipTemp));
  env_.controls.SetText(kMainDlg, kEditApdTemp, Format("%d", apdTemp));

  // The counter grows for each frame whose APD temperature equals the previous one. On the 61st
  // such frame in a row it exceeds kApdTempStallLimit, the alarm fires and counting restarts from
  // 0. lastApdTemp_ starts at 0, so a first reading of 0 already counts.
  if (apdTemp != lastApdTemp_) {
    apdTempStall_ = 0;
  } else if (++apdTempStall_ > kApdTempStallLimit) {
    apdTempStall_ = 0;
    env_.alarm();
  }
  lastApdTemp_ = apdTemp;
}

void StatusDisplay::SetParam(int id, std::string text) { env_.controls.SetText(kParamDlg, id, std::move(text)); }

void StatusDisplay::ShowDiagFrame(std::span<const uint8_t> frame) {
  using namespace param;
  if (frame.size() < kFrameOverhead || frame[4] != kDiagCmd || frame[5] != kDiagSub) return;
  PayloadReader p = PayloadOf(frame);
  if (!p.Has(0, kDiagPayloadSize)) return;
  const uint32_t period = p.U32();  // 20 ns units
  const uint16_t high = p.U16();
  const uint16_t low = p.U16();
  const uint32_t duty = p.U32();  // thousandths of a percent
  const uint32_t motor = p.U32();  // r/min

  // Speeds are unsigned and shown unsigned.
  struct Speed {
    int timeEdit;
    double time;  // 20 ns units
    uint32_t value;
    int speedEdit, maxEdit, minEdit;
    uint32_t leastMin;  // the least a new minimum may be
  };
  // A time of 0 gives speed 0 instead of a division by zero. The period is in 20 ns units, so
  // 3,000,000,000 / period is revolutions per minute: a period of 3,000,000 (60 ms) gives 1000. A
  // high time of 1000 gives 2083333 / 1000 = 2083.
  const Speed speeds[3] = {
      {kEditPeriod, double(period), period ? 3000000000u / period : 0u, kEditPeriodSpeed, kEditPeriodMax,
       kEditPeriodMin, 0},
      {kEditHighTime, double(high), high ? 2083333u / high : 0u, kEditHighSpeed, kEditHighMax, kEditHighMin, 0},
      {kEditLowTime, double(low), low ? 2083333u / low : 0u, kEditLowSpeed, kEditLowMax, kEditLowMin,
       kLowSpeedMinFloor + 1},
  };
  SetParam(kEditDuty, Format("%.3f", duty / 1000.0));
  for (int i = 0; i < 3; ++i) {
    const Speed& s = speeds[i];
    // Times are shown in microseconds, 50 units of 20 ns each, so 3,000,000 shows as 60000.00.
    SetParam(s.timeEdit, Format("%.2f", s.time / 50.0));
    SetParam(s.speedEdit, Format("%u", s.value));
    // While statistics are off, the extremes are held at their start values on every frame and no
    // max or min text is written. The low-time speed becomes a minimum only from 401 up.
    if (!statistics_) {
      diagMax_[i] = kDiagMaxStart;
      diagMin_[i] = kDiagMinStart;
      continue;
    }
    if (s.value > diagMax_[i]) diagMax_[i] = s.value;
    if (s.value < diagMin_[i] && s.value >= s.leastMin) diagMin_[i] = s.value;
    SetParam(s.maxEdit, Format("%u", diagMax_[i]));
    SetParam(s.minEdit, Format("%u", diagMin_[i]));
  }

  SetParam(kEditMotorSpeed, Format("%u", motor));
  if (!statistics_) {
    diagMax_[3] = kDiagMaxStart;
    diagMin_[3] = kDiagMinStart;
    return;
  }
  // The motor extremes write their text only when they change, unlike the three speeds.
  if (motor > diagMax_[3]) {
    diagMax_[3] = motor;
    SetParam(kEditMotorMax, Format("%u", motor));
  }
  if (motor < diagMin_[3]) {
    diagMin_[3] = motor;
    SetParam(kEditMotorMin, Format("%u", motor));
  }
}

void StatusDisplay::ResetApdExtremes() {
  apdVoltMax_ = kVoltMaxStart;
  apdVoltMin_ = kVoltMinStart;
}

void StatusDisplay::ResetPldExtremes() {
  pldVoltMax_ = kVoltMaxStart;
  pldVoltMin_ = kVoltMinStart;
}

void StatusDisplay::ResetDiagExtremes() {
  for (int i = 0; i < 4; ++i) {
    diagMax_[i] = kDiagMaxStart;
    diagMin_[i] = kDiagMinStart;
  }
}

// Only a switch from off to on resets the extremes; switching on while already on keeps them.
void StatusDisplay::SetStatistics(bool on) {
  if (on && !statistics_) ResetDiagExtremes();
  statistics_ = on;
}

bool StatusFrameQueue::Push(Kind kind, const uint8_t* frame, std::size_t len) {
  std::lock_guard lock(mutex_);
  // With capacity 0 nothing is kept and no drain is asked for. Three pushes after a TakeAll return
  // true, false, false. The request stays pending until TakeAll clears it under the same lock.
  if (capacity_ == 0) return false;
  if (items_.size() >= capacity_) {
    items_.pop_front();
    ++dropped_;
  }
  items_.push_back(Item{kind, std::vector<uint8_t>(frame, frame + len)});
  const bool ask = !drainAsked_;
  drainAsked_ = true;
  return ask;
}

std::vector<StatusFrameQueue::Item> StatusFrameQueue::TakeAll() {
  std::lock_guard lock(mutex_);
  std::vector<Item> out(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
  items_.clear();
  drainAsked_ = false;
  return out;
}

uint64_t StatusFrameQueue::Dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

}  // namespace vesko
