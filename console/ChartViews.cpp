/*
 * Sets the chart model's state for each view and option. Polar and 3D fix the horizontal axis at
 * kAngleAxisMin to kAngleAxisMax (-45 to 225); x/y leaves it automatic. ClearChart empties series
 * 0 and the main dialog's status edits, and calls the reset callbacks before emptying each
 * extremes group's edits.
 */
#include "console/ChartViews.h"

namespace vesko {

void ApplyPolarView(ChartModel& chart) {
  chart.SetView3D(false);
  chart.Axis(ChartAxisId::Horizontal).SetMinMax(kAngleAxisMin, kAngleAxisMax);
}

void ApplyXyView(ChartModel& chart) {
  chart.SetView3D(false);
  chart.Axis(ChartAxisId::Horizontal).SetAutomatic(true);
}

void Apply3dView(ChartModel& chart) {
  chart.SetView3D(true);
  // The depth axis is fetched once and reused for all its settings, including the final automatic
  // scaling.
  ChartAxis& depth = chart.Axis(ChartAxisId::Depth);
  depth.SetVisible(true);
  depth.SetLabelsOnAxis(true);
  depth.SetLabelsAngle(0);
  chart.Axis(ChartAxisId::Horizontal).SetMinMax(kAngleAxisMin, kAngleAxisMax);
  depth.SetAutomatic(true);
}

void ApplyShowY(ChartModel& chart, const ControlReader& options) {
  // The box is read at each call, so the marks follow its current tick.
  chart.Series0().SetMarksVisible(options.IsChecked(kCheckShowY));
}

// Both callbacks default to doing nothing, so a caller may fill in only one of them.
void ClearChart(ChartModel& chart, ControlSink& controls, const StatusExtremesReset& reset) {
  chart.Series0().Clear();
  for (int id : kStatusEdits) controls.SetText(kMainDlg, id, "");
  // Each pair of extremes is reset before its edits are emptied.
  reset.resetPld();
  for (int id : kPldExtremeEdits) controls.SetText(kMainDlg, id, "");
  reset.resetApd();
  for (int id : kApdExtremeEdits) controls.SetText(kMainDlg, id, "");
}

}  // namespace vesko
