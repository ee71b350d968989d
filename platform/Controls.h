// Dialog and control identities, the child dialogs' open flags, and the interface
// through which code that is not on the GUI thread writes controls.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace vesko {

// Dialog template ids.
enum DialogId : int {
  kAboutDlg = 100,
  kMainDlg = 102,
  kWireDlg = 103,
  kParamDlg = 130,
  kUpdateDlg = 134,
  kCalibDlg = 136,
  kFactoryDlg = 138,
  kZoneDlg = 140,
};

// Log panes (rich edits) of the dialogs.
inline constexpr int kMainLogPane = 1005;
inline constexpr int kParamLogPane = 1138;
inline constexpr int kCalibLogPane = 1275;
inline constexpr int kFactoryLogPane = 1304;
inline constexpr int kZoneLogPane = 1429;

// 1 while the child dialog is showing; any other value counts as closed.
extern std::atomic<int> g_bParamDlgOpen;
extern std::atomic<int> g_bCalibDlgOpen;
extern std::atomic<int> g_bFactoryDlgOpen;
extern std::atomic<int> g_bWireDlgOpen;
extern std::atomic<int> g_bZoneDlgOpen;

// The open flag of a child dialog, or null (the main dialog and the others have none).
// The dialog layer sets it to 1 once the dialog's controls exist and to 0 as soon as
// closing starts; dialogs never write it themselves.
std::atomic<int>* OpenFlagOf(int dialog);

// True when controls of the dialog may be written now: the main dialog always,
// a child dialog only while its open flag is 1.
bool DialogAcceptsWrites(int dialog);

// The dialog whose pane the log router picks: parameter, else calibration, else
// factory test, else the main dialog.
int RoutedLogDialog();
// The log pane control of a dialog.
int LogPaneOf(int dialog);

// Control writes from any thread. The UI posts them to the GUI thread; a write to a
// dialog that is closed or not built is dropped.
class ControlSink {
 public:
  virtual ~ControlSink() = default;
  virtual void SetText(int dialog, int id, std::string text) = 0;
  // -1 clears the selection.
  virtual void SelectIndex(int dialog, int id, int index) = 0;
  // Address in host order: 192.168.0.111 is 0xC0A8006F.
  virtual void SetIpAddress(int dialog, int id, uint32_t address) = 0;
  virtual void SetCheck(int dialog, int id, bool checked) = 0;
  // Runs writes, which may write through this sink and post to the window in other
  // ways too; the window takes all of it in one turn, not some now and the rest after
  // a paint. Here it only runs them.
  virtual void Together(const std::function<void()>& writes) { writes(); }
};

// Forwards to another sink only while the dialog accepts writes (see DialogAcceptsWrites).
class GatedControlSink : public ControlSink {
 public:
  explicit GatedControlSink(ControlSink& target) : target_(target) {}
  void SetText(int dialog, int id, std::string text) override;
  void SelectIndex(int dialog, int id, int index) override;
  void SetIpAddress(int dialog, int id, uint32_t address) override;
  void SetCheck(int dialog, int id, bool checked) override;
  void Together(const std::function<void()>& writes) override;

 private:
  ControlSink& target_;
};

class NullControlSink : public ControlSink {
 public:
  void SetText(int, int, std::string) override {}
  void SelectIndex(int, int, int) override {}
  void SetIpAddress(int, int, uint32_t) override {}
  void SetCheck(int, int, bool) override {}
};

}  // namespace vesko

namespace vesko {
// The control writer of the process; the UI installs its own at start-up (until then
// writes are dropped). Writes through it are not gated: wrap it in GatedControlSink.
ControlSink& AppControls();
void SetAppControls(ControlSink* sink);
}  // namespace vesko
