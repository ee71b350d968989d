#include "dialogs/calib/ui/AccuracyCalibrateDlg.h"

#include "platform/Controls.h"
#include "platform/ui/UiLog.h"

namespace vesko {

CAccuracyCalibrateDlg::CAccuracyCalibrateDlg(QWidget* parent) : Dialog(CalibTemplate(), parent) {
  MapRows<CAccuracyCalibrateDlg>(this, {
                                           {Event::Clicked, calib::kBtnClearLog, &CAccuracyCalibrateDlg::OnBnClickedClearLog},
                                           {Event::Clicked, calib::kBtnExit, &CAccuracyCalibrateDlg::OnBnClickedExit},
                                       });
  // The set and query buttons answer with nothing: no frame, no line.
  for (int id : CalibInertButtons()) Map(Event::Clicked, id, [] {});
}

bool CAccuracyCalibrateDlg::OnInitDialog() {
  SetPaneLimits(calib::kLogPane, PaneLimits{});
  // A fresh pane each showing: nothing left over from an earlier one.
  StartLogPane(Id(), calib::kLogPane, kCalibBanner);
  return true;
}

void CAccuracyCalibrateDlg::OnBnClickedClearLog() { ClearLogPane(Id(), calib::kLogPane, kCalibBanner); }

void CAccuracyCalibrateDlg::OnBnClickedExit() { OnCancel(); }

}  // namespace vesko
