// The program's status and diagnostic displays: the frame dispatcher hands each status
// frame (DC / 1, 2) and, while the parameter dialog is open, each diagnostic frame
// (D5 / 2) over on the receiving thread; a whole copy waits in a bounded queue and the
// GUI thread shows it, reading "详细信息" there. One display for the process.
#pragma once

#include "dialogs/param/StatusDisplay.h"

namespace vesko {

class FrameDispatcher;

class StatusFrames {
 public:
  // The one instance; never destroyed.
  static StatusFrames& App();

  // Hooks the dispatcher's status and diagnostic calls; the first call counts. Call it
  // before any receiver runs.
  void Install(FrameDispatcher& dispatcher);

  // The receiving thread's part: copies the frame and has the GUI thread show it.
  void ShowStatusFrame(const uint8_t* frame, std::size_t len);
  void ShowDiagFrame(const uint8_t* frame, std::size_t len);

  // GUI thread only.
  StatusDisplay& Display() { return display_; }
  // Shows what waits now (the posted drain does the same).
  void Drain();

 private:
  StatusFrames();
  void Arrived(StatusFrameQueue::Kind kind, const uint8_t* frame, std::size_t len);

  StatusFrameQueue queue_;
  StatusDisplay display_;
  bool installed_ = false;
};

}  // namespace vesko
