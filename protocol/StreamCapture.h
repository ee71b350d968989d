// The recording's own cut of the data-port stream. The scan thread parses only the
// newest data-port chunk of each pass, so the display follows the newest data and lets
// older chunks go; a recording takes every scan frame the sensor sends. The data-port
// receiver therefore also hands every chunk, in order, to this assembler of its own
// while capture is on, and each scan frame it finishes goes to the recording. The frames
// the scan thread cuts from the same stream are dispatched without the recording
// (CaptureRoute::RecordedElsewhere), so none is written twice.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "protocol/FrameAssembler.h"

namespace vesko {

class StreamCapture {
 public:
  // record receives every frame cut while capture is on (captureOn is 1; null:
  // g_bSaveWave); it keeps the scan frames. Empty: the main dispatcher's recording.
  explicit StreamCapture(FrameHandler record = {}, std::atomic<int>* captureOn = nullptr);
  StreamCapture(const StreamCapture&) = delete;
  StreamCapture& operator=(const StreamCapture&) = delete;

  // One receive of the data port, on the receiving thread. While capture is off the
  // chunk is passed over; the first chunk after capture comes on starts afresh.
  void Chunk(const uint8_t* data, std::size_t len);
  // The next chunk does not continue the last one (a new connection): a frame left
  // open is dropped.
  void Break() { fresh_ = true; }

 private:
  std::atomic<int>* on_;
  FrameAssembler assembler_;
  bool fresh_ = true;
};

}  // namespace vesko
