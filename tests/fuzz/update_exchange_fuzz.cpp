// The firmware-update exchange against a sensor that answers each send with bytes of
// the input, as a link hands them on: into the update tap's ring while the tap of the
// link is on, else to the link's own frame assembler and the dispatcher. Every wait is
// zero, so a reply that is not there at once is none. Whatever comes back:
//  - the exchange ends, with one of its results;
//  - a block goes out only after the one before it was acknowledged, with the image's
//    bytes for its place;
//  - the sensor's double CAN is acknowledged; a stop ends with three CAN bytes;
//  - the verdict is the last DA/3 frame dispatched after the EOT, and none is a time-out
//    (the record after the EOT's reply comes in before the verdict wait).
// Byte 0 picks the link (bit 0) and the send at which the stop comes (bits 1-7, 0
// never); bytes 1-2 the image size (to 4095 bytes); then records of a length byte (255:
// two more length bytes follow) and that many reply bytes, one record per send.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stop_token>
#include <vector>

#include "protocol/FrameCodec.h"
#include "tests/fuzz/FuzzUpdate.h"

namespace {

using namespace vesko;

struct Script {
  const uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  // The next reply; empty once the input is used up.
  std::vector<uint8_t> Next() {
    if (at >= size) return {};
    std::size_t len = data[at++];
    if (len == 255 && at + 2 <= size) {
      len = std::size_t(data[at]) << 8 | data[at + 1];
      at += 2;
    }
    len = std::min(len, size - at);
    std::vector<uint8_t> bytes(data + at, data + at + len);
    at += len;
    return bytes;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool serial = data[0] & 1;
  const int stopAtSend = data[0] >> 1;
  std::vector<uint8_t> image((std::size_t(data[1]) << 8 | data[2]) & 0x0FFF);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + i / 1024);
  Script script{data + 3, size - 3};

  fuzz::UpdateLink link(serial);
  // What the dispatcher was handed: the verdicts since the EOT went out.
  bool eotSent = false, verdictSeen = false;
  uint8_t lastVerdict = 0;
  link.observe = [&](const uint8_t* f, std::size_t n, FrameKind k) {
    if (k == FrameKind::Own && n >= kMinFrameLen && f[4] == kCmdUpdateReply && f[5] == 3 && eotSent) {
      verdictSeen = true;
      lastVerdict = n > kMinFrameLen ? f[10] : 0xFF;
    }
  };
  // The sensor's next bytes, as the link takes them.
  auto deliver = [&] {
    const std::vector<uint8_t> reply = script.Next();
    link.Answer(reply.data(), reply.size());
  };
  std::stop_source stop;
  std::vector<std::vector<uint8_t>> sent;
  int accepted = 0;  // blocks acknowledged so far, by the progress calls
  UpdateExchange exchange = link.Exchange([&](const uint8_t* bytes, uint32_t len) {
    sent.emplace_back(bytes, bytes + len);
    if (len == kUpdateBlockSize) {
      UpdateBlock expected;
      BuildUpdateBlock(image.data(), image.size(), std::size_t(accepted) * kUpdatePacketSize, uint8_t(accepted + 1),
                       expected);
      if (!std::equal(expected.begin(), expected.end(), bytes)) std::abort();
    }
    if (len == 1 && bytes[0] == kXmEot) eotSent = true;
    if (int(sent.size()) == stopAtSend) stop.request_stop();
    deliver();
    return 0;
  });
  exchange.SetTarget(3);

  auto endsInCancel = [&] {
    if (sent.size() < 3) return false;
    for (std::size_t i = sent.size() - 3; i < sent.size(); ++i)
      if (sent[i] != std::vector<uint8_t>{kXmCan}) return false;
    return true;
  };
  const UpdatePlan plan = PlanUpdate(image.size());
  for (const int count : {0, plan.count}) {
    const int r = exchange.SendUpdateCommand(count, stop.get_token());
    if (r == kXmStopped && !endsInCancel()) std::abort();
    if (r == -1 && !endsInCancel()) std::abort();
    if (r != 0 && r != -1 && r != kXmStopped) std::abort();
    if (r != 0) return 0;
  }
  const int r = exchange.XmodemSendFile(
      image.data(), image.size(),
      [&](int done) {
        if (done != accepted + 1 || done > plan.count) std::abort();
        accepted = done;
      },
      stop.get_token());
  if (r >= 0) {
    if (accepted != plan.count || r != uint8_t(plan.count + 1)) std::abort();
  } else {
    if (r < kXmStopped) std::abort();
    if (r == kXmStopped && !endsInCancel()) std::abort();
    if (r == kXmCancelled && sent.back() != std::vector<uint8_t>{kXmAck}) std::abort();
    exchange.TapsOff();
    return 0;
  }
  // What the sensor sends after the EOT's reply, before the wait looks.
  deliver();
  const UpdateExchange::Verdict v = exchange.AwaitVerdict(stop.get_token());
  if (!link.TapsOff()) std::abort();
  if ((v == UpdateExchange::Verdict::Stopped) != stop.stop_requested()) std::abort();
  if (v == UpdateExchange::Verdict::Stopped) {
  } else if (v == UpdateExchange::Verdict::TimedOut) {
    if (verdictSeen) std::abort();
  } else {
    if (!verdictSeen || (v == UpdateExchange::Verdict::Written) != (lastVerdict == 0)) std::abort();
  }
  return 0;
}
