// The sensor's periodic reports shown as they come: status frames (DC, sub-command 1 or
// 2: APD and PLD voltages, chip and APD temperatures) in the main dialog, with the
// voltages' running extremes, an optional raw-frame log and the "ALARMING" message when
// the APD temperature stops changing; diagnostic frames (D5, sub-command 2: revolution
// period, encoder high and low times, PWM duty cycle, motor speed) in the parameter
// dialog, with speeds derived from the times and, while statistics are on, their
// running extremes.
//
// Every call runs on one thread (the GUI thread in the program) with its own copy of a
// whole frame; the display keeps its state alone, nothing else writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/LogSink.h"

namespace vesko {

// Main-dialog controls of the status display (all created hidden).
enum MainStatusControl : int {
  kCheckStatusDetails = 1211,  // "详细信息": the raw-frame log
  kEditApdVolt = 1208,
  kEditApdVoltMax = 1356,
  kEditApdVoltMin = 1357,
  kEditPldVolt = 1209,
  kEditPldVoltMax = 1354,
  kEditPldVoltMin = 1355,
  kEditChipTemp = 1210,
  kEditApdTemp = 1288,
};

// Local time to the millisecond, as the raw-frame log stamps it.
struct LocalTimeMs {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
LocalTimeMs NowLocalMs();

inline constexpr float kVoltMaxStart = 0.0f;
inline constexpr float kVoltMinStart = 10000.0f;
// Status frames in a row with an unchanged APD temperature after which "ALARMING" goes.
inline constexpr int kApdTempStallLimit = 60;
inline constexpr uint32_t kDiagMaxStart = 0;
inline constexpr uint32_t kDiagMinStart = 2147483647;
// Speed 3 (from the low time) becomes the minimum only above this.
inline constexpr uint32_t kLowSpeedMinFloor = 400;

class StatusDisplay {
 public:
  struct Env {
    ControlSink& controls;  // the parameter dialog's writes are gated by its open flag
    LogSink& log;
    std::function<void()> alarm = [] {};  // posts "ALARMING" to the main dialog
    std::function<LocalTimeMs()> clock = NowLocalMs;
  };
  explicit StatusDisplay(Env env) : env_(std::move(env)) {}

  // A whole status frame; rawLog is the state of "详细信息". Frames of another command
  // or sub-command are not shown, nor the values of one too short to hold them all.
  void ShowStatusFrame(std::span<const uint8_t> frame, bool rawLog);
  // A whole diagnostic frame (D5 / 2) that holds all its fields; others are not shown.
  void ShowDiagFrame(std::span<const uint8_t> frame);

  // "清空" in the main dialog: maximum back to 0, minimum back to 10000.
  void ResetApdExtremes();
  void ResetPldExtremes();

  // The statistics switch. Switching it on starts all four pairs of extremes afresh.
  bool Statistics() const { return statistics_; }
  void SetStatistics(bool on);

  float ApdVoltMax() const { return apdVoltMax_; }
  float ApdVoltMin() const { return apdVoltMin_; }
  float PldVoltMax() const { return pldVoltMax_; }
  float PldVoltMin() const { return pldVoltMin_; }
  int ApdTempStall() const { return apdTempStall_; }
  uint32_t DiagMax(int i) const { return diagMax_[i]; }
  uint32_t DiagMin(int i) const { return diagMin_[i]; }

 private:
  void ShowVolt(float v, float& max, float& min, int edit, int maxEdit, int minEdit);
  void ResetDiagExtremes();
  void SetParam(int id, std::string text);

  Env env_;
  float apdVoltMax_ = kVoltMaxStart, apdVoltMin_ = kVoltMinStart;
  float pldVoltMax_ = kVoltMaxStart, pldVoltMin_ = kVoltMinStart;
  int16_t lastApdTemp_ = 0;
  int32_t apdTempStall_ = 0;
  bool statistics_ = false;
  uint32_t diagMax_[4] = {kDiagMaxStart, kDiagMaxStart, kDiagMaxStart, kDiagMaxStart};
  uint32_t diagMin_[4] = {kDiagMinStart, kDiagMinStart, kDiagMinStart, kDiagMinStart};
};

// Status and diagnostic frames on their way from the receiving threads to the thread
// that shows them: whole copies, in arrival order, at most `capacity` waiting (past it
// the oldest waiting frame goes). Any thread may push; one thread takes.
class StatusFrameQueue {
 public:
  enum class Kind { Status, Diag };
  struct Item {
    Kind kind;
    std::vector<uint8_t> frame;
  };
  explicit StatusFrameQueue(std::size_t capacity = 1024) : capacity_(capacity) {}
  // True when the caller must have the queue drained: nothing was waiting for a drain.
  bool Push(Kind kind, const uint8_t* frame, std::size_t len);
  // Everything waiting; the next Push asks for a drain again.
  std::vector<Item> TakeAll();
  uint64_t Dropped() const;

 private:
  mutable std::mutex mutex_;
  std::deque<Item> items_;
  std::size_t capacity_;
  bool drainAsked_ = false;
  uint64_t dropped_ = 0;
};

}  // namespace vesko
