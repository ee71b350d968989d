// The error-calibration dialog's template (136, "误差标定") and control ids. The dialog
// shows the sensor's calibration values, which the calibration replies write into it
// while it is open; its own set and query buttons send nothing. The window is in
// ui/AccuracyCalibrateDlg.h.
#pragma once

#include <span>

#include "platform/DialogTemplate.h"

namespace vesko {

DialogTemplate CalibTemplate();

namespace calib {
enum : int {
  kEditDist1 = 1122,
  kEditDist2 = 1123,
  kEditBaseTemp = 1124,
  kEditPulse1 = 1125,
  kEditPulse2 = 1126,
  kBtnExit = 1274,
  kLogPane = 1275,
  kBtnClearLog = 1276,
  kComboPulseComp = 1291,
  kComboTempComp = 1293,
  kComboHeatState = 1296,
  kBtnQueryAll = 1299,
  kEditBaseVoltage = 1324,
  kEditCompCoef = 1328,
  kEditHeatStart = 1331,
  kEditHeatStop = 1332,
  kComboEchoMode = 1335,
  kEditDist3 = 1360,
  kEditDist4 = 1361,
  kEditPulse3 = 1362,
  kEditPulse4 = 1363,
  kComboAutoSpeed = 1365,
  kEditErrTemp = 1373,
};
}  // namespace calib

// Written into the log pane when the dialog opens and after "清列表框".
inline constexpr const char* kCalibBanner = "----------------激光头误差标定界面---------------\n\n";

// The set, query and "一键查询" buttons: they do nothing.
std::span<const int> CalibInertButtons();

}  // namespace vesko
