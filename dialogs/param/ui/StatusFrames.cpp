/*
 * Carries status and diagnostic frames from the receiving thread to the GUI thread. Install points
 * the dispatcher's display hooks at ShowStatusFrame and ShowDiagFrame, and both pass the frame to
 * Arrived, which queues a copy and posts a drain only when Push returns true. Drain takes
 * everything queued and hands each item to the one StatusDisplay: status frames always, diagnostic
 * frames only while g_bParamDlgOpen reads 1. The display writes controls through the gated sink
 * and text through the application log, and raises an alarm by posting the registered "ALARMING"
 * message to the main dialog.
 */
#include "dialogs/param/ui/StatusFrames.h"

#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/Gui.h"
#include "platform/ui/ControlAccess.h"
#include "protocol/FrameDispatcher.h"

namespace vesko {

namespace {

// The process's log and controls as they are at the moment of each write.
class CurrentLog : public LogSink {
 public:
  void Write(LogTarget target, std::string text) override { AppLog().Write(target, std::move(text)); }
};
class CurrentControls : public ControlSink {
 public:
  void SetText(int dialog, int id, std::string text) override { AppControls().SetText(dialog, id, std::move(text)); }
  void SelectIndex(int dialog, int id, int index) override { AppControls().SelectIndex(dialog, id, index); }
  void SetIpAddress(int dialog, int id, uint32_t address) override {
    AppControls().SetIpAddress(dialog, id, address);
  }
  void SetCheck(int dialog, int id, bool checked) override { AppControls().SetCheck(dialog, id, checked); }
};

CurrentLog g_currentLog;
CurrentControls g_currentControls;
// The display's control writes pass through this gate before they reach g_currentControls.
GatedControlSink g_gatedControls(g_currentControls);

}  // namespace

StatusFrames& StatusFrames::App() {
  // Built on the first call, and C++ runs this initialisation once even when callers race.
  static StatusFrames* frames = new StatusFrames;
  return *frames;
}

StatusFrames::StatusFrames()
    : display_(StatusDisplay::Env{g_gatedControls, g_currentLog,
                                  [] { PostMessage(kMainDlg, RegisterWindowMessage("ALARMING")); }}) {}

void StatusFrames::Install(FrameDispatcher& dispatcher) {
  // installed_ is a plain bool, so a second dispatcher passed in later is ignored.
  if (installed_) return;
  installed_ = true;
  dispatcher.SetDisplayHooks([this](const uint8_t* frame, std::size_t len) { ShowStatusFrame(frame, len); },
                             [this](const uint8_t* frame, std::size_t len) { ShowDiagFrame(frame, len); });
}

void StatusFrames::ShowStatusFrame(const uint8_t* frame, std::size_t len) {
  Arrived(StatusFrameQueue::Kind::Status, frame, len);
}

void StatusFrames::ShowDiagFrame(const uint8_t* frame, std::size_t len) {
  Arrived(StatusFrameQueue::Kind::Diag, frame, len);
}

void StatusFrames::Arrived(StatusFrameQueue::Kind kind, const uint8_t* frame, std::size_t len) {
  // Empty frames never enter the queue, so Drain never sees a zero-length item.
  if (len == 0) return;
  // The posted lambda reaches the instance through App() and captures nothing from this call.
  if (queue_.Push(kind, frame, len)) PostToGui([] { App().Drain(); });
}

void StatusFrames::Drain() {
  for (const StatusFrameQueue::Item& item : queue_.TakeAll()) {
    if (item.kind == StatusFrameQueue::Kind::Status) {
      // The "details" checkbox is read on the GUI thread at drain time, not when the frame
      // arrived.
      display_.ShowStatusFrame(item.frame, ui::Checked(kMainDlg, kCheckStatusDetails));
    } else if (g_bParamDlgOpen.load() == 1) {
      // A frame that waited while the dialog closed is not shown, and its extremes stay.
      display_.ShowDiagFrame(item.frame);
    }
  }
}

}  // namespace vesko
