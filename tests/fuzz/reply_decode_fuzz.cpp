// Feeds arbitrary replies to every reply decoder: byte 0 is the command, byte 1 the
// sub-command, byte 2 picks the open child dialogs, the rest is the payload.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Controls.h"
#include "platform/LogSink.h"
#include "protocol/FrameCodec.h"
#include "protocol/ReplyContext.h"
#include "protocol/ReplyDispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesko;
  if (size < 3) return 0;
  const std::size_t payloadLen = std::min<std::size_t>(size - 3, kMaxPayload);
  Reply reply;
  reply.frame.resize(payloadLen + kFrameOverhead);
  uint32_t len = 0;
  if (BuildFrame(data[0], data[1], data + 3, uint32_t(payloadLen), reply.frame.data(), &len) != 0) return 0;
  g_bParamDlgOpen.store(data[2] & 1);
  g_bCalibDlgOpen.store((data[2] >> 1) & 1);
  g_bFactoryDlgOpen.store((data[2] >> 2) & 1);

  NullLogSink log;
  NullControlSink controls;
  ReplyContext ctx(log, controls);
  ctx.pause = [](std::chrono::milliseconds) {};
  DecodeReply(reply, ctx);
  return 0;
}
