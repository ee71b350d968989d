// The error-calibration window (template 136), modal. The calibration replies write its
// controls and, through the log router, its pane while it is open (the dialog layer sets
// its open flag when the controls exist and clears it when closing starts).
#pragma once

#include "dialogs/calib/AccuracyCalibrate.h"
#include "platform/ui/Dialog.h"

namespace vesko {

class CAccuracyCalibrateDlg : public Dialog {
 public:
  explicit CAccuracyCalibrateDlg(QWidget* parent = nullptr);

 protected:
  bool OnInitDialog() override;

 private:
  void OnBnClickedClearLog();
  void OnBnClickedExit();
};

}  // namespace vesko
