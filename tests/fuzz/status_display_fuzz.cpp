// Feeds arbitrary bytes to the status and diagnostic displays as whole frames, raw and
// with a valid head: byte 0 picks the raw-frame log and the statistics switch, the rest
// is the frame (a short or lying one must not be read past its end).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dialogs/param/StatusDisplay.h"
#include "platform/Controls.h"
#include "platform/LogSink.h"
#include "protocol/FrameCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesko;
  if (size < 1) return 0;
  NullLogSink log;
  NullControlSink controls;
  StatusDisplay fresh(StatusDisplay::Env{controls, log, [] {}, [] { return LocalTimeMs{}; }});
  const bool raw = data[0] & 1;
  fresh.SetStatistics(data[0] & 2);
  const std::span<const uint8_t> frame(data + 1, size - 1);
  fresh.ShowStatusFrame(frame, raw);
  fresh.ShowDiagFrame(frame);
  // The same bytes as the payload of a well-formed status and diagnostic frame.
  std::vector<uint8_t> built(frame.size() + kFrameOverhead);
  uint32_t len = 0;
  if (frame.size() <= kMaxPayload && BuildFrame(0xDC, 2, frame.data(), uint32_t(frame.size()), built.data(), &len) == 0)
    fresh.ShowStatusFrame(std::span<const uint8_t>(built.data(), len), raw);
  if (frame.size() <= kMaxPayload && BuildFrame(0xD5, 2, frame.data(), uint32_t(frame.size()), built.data(), &len) == 0)
    fresh.ShowDiagFrame(std::span<const uint8_t>(built.data(), len));
  return 0;
}
