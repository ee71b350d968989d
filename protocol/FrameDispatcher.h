// Routes every checked frame: replies to the command-reply thread, scan frames and
// SICK telegrams into the frame ring, status and diagnostic frames to their copies and
// displays, firmware-update acknowledgements to the update result and events.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "protocol/Rings.h"

namespace vesko {

struct DispatchTargets {
  ReplyQueue* replies;
  FrameRing* frameRing;
  FrameCopy* statusFrame;
  FrameCopy* diagFrame;
  std::atomic<uint8_t>* updateResult;
  std::atomic<int>* dataProtocol;
  std::atomic<int>* saveWave;
  std::atomic<int>* paramDlgOpen;
  // The status of the last verdict (DA/3) alone: an acknowledgement that comes behind a
  // verdict does not put its status over it, as it does in updateResult. Null: not kept.
  std::atomic<uint8_t>* updateVerdict = nullptr;
};

// The process-wide buffers.
DispatchTargets GlobalDispatchTargets();

// What the dispatcher calls on the receiving thread. Set before receivers start. The
// display hooks get the frame itself: another receiver may store its own frame into the
// copy before the hook reads it.
using FrameHook = std::function<void(const uint8_t*, std::size_t)>;
struct DispatchHooks {
  FrameHook saveWaveform;  // while capture is on
  FrameHook showDiag;      // D5/2 while the parameter dialog is open
  FrameHook showStatus;    // DC/1 and DC/2
};

// True for the reply commands that go to the command-reply thread (DC aside).
bool IsReplyCommand(uint8_t cmd);

// The frames a recording takes: the sensor's own scan frames, D5 with sub-command 1 or 3.
bool IsRecordedScan(const uint8_t* frame, std::size_t len, FrameKind kind);

// Whether a dispatched scan frame also goes to the recording. The data-port stream is
// recorded whole by its own cut (StreamCapture); the frames the scan thread assembles
// from it, only the newest chunk of each pass, are routed for the display alone.
enum class CaptureRoute { Record, RecordedElsewhere };

class FrameDispatcher {
 public:
  explicit FrameDispatcher(DispatchTargets targets = GlobalDispatchTargets());
  void SetHooks(DispatchHooks hooks);
  // Sets only the two display hooks, keeping the others.
  void SetDisplayHooks(FrameHook showStatus, FrameHook showDiag);
  // Sets only the capture hook, keeping the others.
  void SetCaptureHook(std::function<void(const uint8_t*, std::size_t)> saveWaveform);

  // Routes one checked frame; kind is what the caller assembled (own frame, SICK binary
  // or converted SICK text). Safe to call from several receiving threads at once.
  void DispatchFrame(const uint8_t* frame, std::size_t len, FrameKind kind,
                     CaptureRoute route = CaptureRoute::Record);
  // Hands a scan frame to the recording while capture is on, and nothing else.
  void RecordScanFrame(const uint8_t* frame, std::size_t len, FrameKind kind);

 private:
  DispatchTargets t_;
  DispatchHooks hooks_;
};

// The dispatcher every receiver of the process uses. The program hands it the waveform
// capture as its saveWaveform hook before any link starts (InstallWaveCapture in
// files/WaveCapture.h); whoever sets its other hooks keeps that one.
FrameDispatcher& MainDispatcher();

}  // namespace vesko
