// The chart's views and display options in the main window: x/y, polar (distance over
// angle), contour and 3D, the value marks and the "清空" button. The options are read
// from their controls when they are used; nothing keeps a copy of them.
#pragma once

#include <functional>

#include "dialogs/param/StatusDisplay.h"
#include "platform/ChartModel.h"
#include "platform/ControlReader.h"
#include "platform/Controls.h"

namespace vesko {

// Display options of the main window.
enum DisplayOption : int {
  kCheckShowY = 1090,      // "显示Y": value marks
  kRadioXy = 1092,         // "xy坐标"
  kRadioPolar = 1093,      // "极坐标"
  kCheckFast = 1134,       // "极速": the chart is left alone
  kRadioContour = 1144,    // "轮廓"
  kCheckClearEach = 1147,  // "单次清空": each scan replaces the last
  kRadio3d = 1253,         // "3D效果"
  kCheckScanDump = 1473,   // "扫描数据": the scan thread's text dump
};

// The angle view's fixed horizontal range and the contour view's.
inline constexpr double kAngleAxisMin = -45.0, kAngleAxisMax = 225.0;
inline constexpr double kContourAxisMin = 20.0, kContourAxisMax = 420.0;

// "极坐标" and the window's start-up: 3D off, horizontal axis -45 .. 225.
void ApplyPolarView(ChartModel& chart);
// "xy坐标": 3D off, horizontal axis follows the data.
void ApplyXyView(ChartModel& chart);
// "3D效果": 3D on, depth axis shown with its label settings, horizontal axis -45 .. 225,
// depth axis automatic.
void Apply3dView(ChartModel& chart);
// "显示Y": marks shown while the box is ticked.
void ApplyShowY(ChartModel& chart, const ControlReader& options);

// Edits that "清空" empties, in the order it empties them.
inline constexpr int kStatusEdits[] = {kEditApdVolt, kEditPldVolt, kEditChipTemp, kEditApdTemp};
inline constexpr int kPldExtremeEdits[] = {kEditPldVoltMax, kEditPldVoltMin};
inline constexpr int kApdExtremeEdits[] = {kEditApdVoltMax, kEditApdVoltMin};

// What "清空" resets beside the chart: the status display's voltage extremes.
struct StatusExtremesReset {
  std::function<void()> resetPld = [] {};  // PLD maximum 0, minimum 10000
  std::function<void()> resetApd = [] {};  // APD maximum 0, minimum 10000
};

// "清空": empties series 0, the four status edits, then the PLD and the APD extremes
// with their edits.
void ClearChart(ChartModel& chart, ControlSink& controls, const StatusExtremesReset& reset);

}  // namespace vesko
