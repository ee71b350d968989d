/*
 * Keeps one open flag per child dialog and derives from those flags which dialogs may be written
 * and which pane the log router picks. GatedControlSink checks DialogAcceptsWrites on each single
 * write before passing it on, and the process-wide sink falls back to a dropping sink.
 */
#include "platform/Controls.h"

#include "platform/LogSink.h"

namespace vesko {

std::atomic<int> g_bParamDlgOpen{0};
std::atomic<int> g_bCalibDlgOpen{0};
std::atomic<int> g_bFactoryDlgOpen{0};
std::atomic<int> g_bWireDlgOpen{0};
std::atomic<int> g_bZoneDlgOpen{0};

// Only these five child dialogs have a flag; the main, about and update dialogs and any unknown id
// give null.
std::atomic<int>* OpenFlagOf(int dialog) {
  switch (dialog) {
    case kParamDlg: return &g_bParamDlgOpen;
    case kCalibDlg: return &g_bCalibDlgOpen;
    case kFactoryDlg: return &g_bFactoryDlgOpen;
    case kWireDlg: return &g_bWireDlgOpen;
    case kZoneDlg: return &g_bZoneDlgOpen;
    default: return nullptr;
  }
}

// Apart from the main dialog, a dialog without a flag is refused, so writes to the about or update
// dialog are dropped; a flag of 2 counts as closed, like 0.
bool DialogAcceptsWrites(int dialog) {
  if (dialog == kMainDlg) return true;
  const std::atomic<int>* flag = OpenFlagOf(dialog);
  return flag && flag->load() == 1;
}

// The order of the tests is the priority: with the parameter and calibration dialogs both open,
// kParamDlg wins; the wire and zone flags are never read.
int RoutedLogDialog() {
  if (g_bParamDlgOpen.load() == 1) return kParamDlg;
  if (g_bCalibDlgOpen.load() == 1) return kCalibDlg;
  if (g_bFactoryDlgOpen.load() == 1) return kFactoryDlg;
  return kMainDlg;
}

LogTarget OwnPaneTarget(int dialog) {
  switch (dialog) {
    case kParamDlg: return LogTarget::Param;
    case kCalibDlg: return LogTarget::Calib;
    case kFactoryDlg: return LogTarget::Factory;
    case kZoneDlg: return LogTarget::Zone;
    default: return LogTarget::Main;
  }
}

int LogPaneOf(int dialog) {
  switch (dialog) {
    case kParamDlg: return kParamLogPane;
    case kCalibDlg: return kCalibLogPane;
    case kFactoryDlg: return kFactoryLogPane;
    case kZoneDlg: return kZoneLogPane;
    default: return kMainLogPane;
  }
}

void GatedControlSink::SetText(int dialog, int id, std::string text) {
  if (DialogAcceptsWrites(dialog)) target_.SetText(dialog, id, std::move(text));
}
void GatedControlSink::SelectIndex(int dialog, int id, int index) {
  if (DialogAcceptsWrites(dialog)) target_.SelectIndex(dialog, id, index);
}
void GatedControlSink::SetIpAddress(int dialog, int id, uint32_t address) {
  if (DialogAcceptsWrites(dialog)) target_.SetIpAddress(dialog, id, address);
}
void GatedControlSink::SetCheck(int dialog, int id, bool checked) {
  if (DialogAcceptsWrites(dialog)) target_.SetCheck(dialog, id, checked);
}
// Not gated itself: the batch goes on whole, and each write inside it is gated when it passes
// through this sink.
void GatedControlSink::Together(const std::function<void()>& writes) { target_.Together(writes); }

}  // namespace vesko

namespace vesko {
namespace {
NullControlSink g_nullControls;
std::atomic<ControlSink*> g_appControls{&g_nullControls};
}  // namespace
ControlSink& AppControls() { return *g_appControls.load(); }
// Null installs the dropping sink again, so AppControls always has a sink to return.
void SetAppControls(ControlSink* sink) { g_appControls.store(sink ? sink : &g_nullControls); }
}  // namespace vesko
