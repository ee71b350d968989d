/*
 * Routes each assembled frame to shared buffers, flags and named events by its kind, command and
 * sub-command, with optional hooks for display and waveform saving. The tests in DispatchFrame run
 * in a fixed order and the first match returns, so reply commands are queued before any other rule
 * sees them, and a frame matching none is dropped.
 */
#include "protocol/FrameDispatcher.h"

#include <algorithm>
#include <cstring>

#include "platform/Controls.h"
#include "platform/Event.h"
#include "protocol/Shared.h"

namespace vesko {

namespace {
// Only the 15 characters are compared, never the terminating NUL.
constexpr char kSickEventText[] = "sSN LMDscandata";  // 15 characters
constexpr uint8_t kNoUpdateStatus = 0xFF;  // stored for a DA frame that carries no status

void SetNamed(std::string_view name) {
  if (auto ev = OpenNamedEvent(name)) ev->Set();
}
}  // namespace

DispatchTargets GlobalDispatchTargets() {
  return DispatchTargets{&g_ReplyQueue,   &g_FrameRing,     &g_StatusFrame,   &g_DiagFrame,
                         &g_byUpdateResult, &g_nDataProtocol, &g_bSaveWave,    &g_bParamDlgOpen,
                         &g_byUpdateVerdict};
}

// These commands go whole into the reply queue; D5, DA and DC are absent and are routed further
// down.
bool IsReplyCommand(uint8_t cmd) {
  switch (cmd) {
    case 0xB1: case 0xB2: case 0xB3: case 0xB4: case 0xB7: case 0xB8: case 0xB9: case 0xBA:
    case 0xD1: case 0xD2: case 0xD3: case 0xD4: case 0xD6: case 0xD7: case 0xD8: case 0xD9:
    case 0xDB: case 0xDD: case 0xF1: case 0xF2: case 0xF3: case 0xF4: case 0xF7: case 0xF8:
      return true;
    default:
      return false;
  }
}

// The length test ensures bytes 4 and 5 exist before they are read.
bool IsRecordedScan(const uint8_t* frame, std::size_t len, FrameKind kind) {
  return kind == FrameKind::Own && frame != nullptr && len >= kMinFrameLen && frame[4] == 0xD5 &&
         (frame[5] == 1 || frame[5] == 3);
}

FrameDispatcher::FrameDispatcher(DispatchTargets targets) : t_(targets) {}

void FrameDispatcher::SetHooks(DispatchHooks hooks) { hooks_ = std::move(hooks); }

void FrameDispatcher::SetDisplayHooks(FrameHook showStatus, FrameHook showDiag) {
  hooks_.showStatus = std::move(showStatus);
  hooks_.showDiag = std::move(showDiag);
}

void FrameDispatcher::SetCaptureHook(std::function<void(const uint8_t*, std::size_t)> saveWaveform) {
  hooks_.saveWaveform = std::move(saveWaveform);
}

void FrameDispatcher::RecordScanFrame(const uint8_t* frame, std::size_t len, FrameKind kind) {
  if (!IsRecordedScan(frame, len, kind)) return;
  // Saving needs both the flag at 1 and an installed hook; the length is clamped to the frame
  // buffer size.
  if (t_.saveWave->load() == 1 && hooks_.saveWaveform) hooks_.saveWaveform(frame, std::min(len, kFrameBufSize));
}

void FrameDispatcher::DispatchFrame(const uint8_t* frame, std::size_t len, FrameKind kind, CaptureRoute route) {
  if (frame == nullptr || len == 0) return;
  if (len > kFrameBufSize) len = kFrameBufSize;
  const uint8_t cmd = len > 4 ? frame[4] : 0;
  const uint8_t sub = len > 5 ? frame[5] : 0;
  // Own-frame rules apply to own frames only: a converted SICK text telegram carries
  // its angle step where an own frame has its command.
  const bool own = kind == FrameKind::Own && len >= kMinFrameLen;

  if (own && IsReplyCommand(cmd)) {
    t_.replies->Push(frame, len);
    return;
  }
  if (own && cmd == 0xD5 && sub == 2) {
    t_.diagFrame->Store(frame, len);
    // The diagnostic frame is stored every time but shown only while the parameter dialog is open.
    if (t_.paramDlgOpen->load() == 1 && hooks_.showDiag) hooks_.showDiag(frame, len);
    return;
  }
  if (IsRecordedScan(frame, len, kind)) {
    // Without the Record route the scan is still pushed to the ring, only not saved.
    if (route == CaptureRoute::Record) RecordScanFrame(frame, len, kind);
    t_.frameRing->Push(frame, len, FrameKind::Own);
    return;
  }
  if (own && cmd == 0xDC) {
    t_.statusFrame->Store(frame, len);
    // Subs 1 and 2 are displayed; any other DC sub-command is queued as a reply as well as stored.
    if (sub == 1 || sub == 2) {
      if (hooks_.showStatus) hooks_.showStatus(frame, len);
    } else {
      t_.replies->Push(frame, len);
    }
    return;
  }
  if (own && cmd == 0xDA) {
    // The status is the first payload byte; a frame without payload has none, and its
    // check byte is not read as one: a verdict without status is not "written".
    const uint8_t status = len > kMinFrameLen ? frame[10] : kNoUpdateStatus;
    // A 15-byte frame stores 0xFF; a 16-byte one stores its byte 10.
    t_.updateResult->store(status);
    if (sub == 3 && t_.updateVerdict) t_.updateVerdict->store(status);
    // Sub 3 sets the success event; every other sub sets the state event.
    SetNamed(sub == 3 ? kEvtUpdateSuccess : kEvtStrobeUpdateState);
    return;
  }
  // This test ignores kind, so any frame starting with the event text is queued as SICK binary.
  if (len >= sizeof(kSickEventText) - 1 && std::memcmp(frame, kSickEventText, sizeof(kSickEventText) - 1) == 0) {
    t_.dataProtocol->store(1);
    t_.frameRing->Push(frame, len, FrameKind::SickBinary);
    return;
  }
  if (kind == FrameKind::SickText) {
    t_.dataProtocol->store(2);
    t_.frameRing->Push(frame, len, FrameKind::SickText);
    return;
  }
  // Anything else is dropped.
}

FrameDispatcher& MainDispatcher() {
  static FrameDispatcher dispatcher;
  return dispatcher;
}

}  // namespace vesko
