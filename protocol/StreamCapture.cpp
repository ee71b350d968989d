#include "protocol/StreamCapture.h"

#include "protocol/FrameDispatcher.h"
#include "protocol/Shared.h"

namespace vesko {

namespace {
FrameHandler MainRecording() {
  return [](const uint8_t* frame, std::size_t len, FrameKind kind) { MainDispatcher().RecordScanFrame(frame, len, kind); };
}
}  // namespace

StreamCapture::StreamCapture(FrameHandler record, std::atomic<int>* captureOn)
    : on_(captureOn ? captureOn : &g_bSaveWave),
      // The data stream's own rules, so the recording cuts the stream as the display
      // does; the data protocol is the display's to note.
      assembler_(DataStreamRules(), record ? std::move(record) : MainRecording()) {}

void StreamCapture::Chunk(const uint8_t* data, std::size_t len) {
  if (on_->load() != 1) {
    fresh_ = true;
    return;
  }
  if (fresh_) {
    assembler_.Clear();
    fresh_ = false;
  }
  assembler_.ParseDataStream(data, len);
}

}  // namespace vesko
