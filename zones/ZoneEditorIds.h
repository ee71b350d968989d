// The zone editor's control ids, named once; the dialog template (ZoneDialogTemplate.h)
// and the editor use these.
#pragma once

namespace vesko::zones {

namespace ctl {
enum : int {
  kComboShape = 1420,
  kComboSensitivity = 1436,
  kComboZone = 1426,
  kEditP1X = 1421,
  kEditP1Y = 1341,
  kEditP2X = 1344,
  kEditP2Y = 1345,
  kEditP3X = 1348,
  kEditP3Y = 1349,
  kReadP1X = 1342,
  kReadP1Y = 1343,
  kReadP2X = 1346,
  kReadP2Y = 1347,
  kReadP3X = 1350,
  kReadP3Y = 1351,
  kStaticHint = 1425,
  kBtnSet = 1423,
  kBtnQuery = 1424,
  kBtnDisable = 1427,
  kBtnEnable = 1428,
  kLogPane = 1429,
  kBtnClearLog = 1041,
  kBtnClearRedraw = 1443,
  kBtnResetCounts = 1440,
  kBtnUndo = 1441,
  kBtnResend = 1442,
  kEditMinWidth = 1437,
  kEditUnused = 1435,
  kSliderZoom = 1444,
  kEditZoom = 1446,
};
}  // namespace ctl

// The six input edits in the order P1x, P1y, P2x, P2y, P3x, P3y, and the read-backs.
inline constexpr int kInputEdits[6] = {ctl::kEditP1X, ctl::kEditP1Y, ctl::kEditP2X,
                                       ctl::kEditP2Y, ctl::kEditP3X, ctl::kEditP3Y};
inline constexpr int kReadBackEdits[6] = {ctl::kReadP1X, ctl::kReadP1Y, ctl::kReadP2X,
                                          ctl::kReadP2Y, ctl::kReadP3X, ctl::kReadP3Y};

}  // namespace vesko::zones
