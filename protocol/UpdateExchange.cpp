#include "protocol/UpdateExchange.h"

#include <algorithm>
#include <cstring>

#include "protocol/FrameCodec.h"
#include "protocol/ReplyContext.h"
#include "protocol/Shared.h"

namespace vesko {

namespace {

UpdateExchange::Deps Defaults(UpdateExchange::Deps d) {
  if (!d.send) d.send = [](const uint8_t*, uint32_t) { return int(kSendNotOpen); };
  if (!d.connType) d.connType = &g_nConnType;
  if (!d.serialTap) d.serialTap = &g_bUpdateSerialRx;
  if (!d.netTap) d.netTap = &g_bUpdateNetRx;
  if (!d.ring) d.ring = &g_UpdateByteRing;
  if (!d.byteEvent) d.byteEvent = CreateNamedEvent(kEvtUpdateSoft, true);
  if (!d.ackEvent) d.ackEvent = CreateNamedEvent(kEvtStrobeUpdateState, true);
  if (!d.verdictEvent) d.verdictEvent = CreateNamedEvent(kEvtUpdateSuccess, true);
  if (!d.result) d.result = &g_byUpdateVerdict;
  if (!d.dispatch) d.dispatch = MainDispatchHandler();
  return d;
}

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// c1, c2: equal bytes of the two windows.
uint8_t MatchWindows(const uint8_t* image, std::size_t size, std::size_t first, std::size_t second,
                     const uint8_t (&pattern)[32]) {
  if (image == nullptr || size < first + 16 || size < second + 16) return 1;
  int c1 = 0, c2 = 0;
  for (int i = 0; i < 16; ++i) {
    c1 += image[first + i] == pattern[i];
    c2 += image[second + i] == pattern[16 + i];
  }
  return ((c1 == 16 && c2 >= 12) || (c2 == 16 && c1 >= 12) || (c1 >= 14 && c2 >= 14)) ? 0 : 1;
}

}  // namespace

std::string TransferFailureText(int result) {
  switch (result) {
    case kXmNoBoot: return "更新程序失败，NO_RS_FROM_BOOT\n";
    case kXmCancelled: return "更新程序失败，NO_RS_CA\n";
    case kXmNoData: return "更新程序失败，NO_RS_DATA\n";
    case kXmNoEot: return "更新程序失败，NO_RS_EOT\n";
    case kXmStopped: return {};
    default: return "更新程序失败，其他错误\n";
  }
}

std::string_view UpdateFileName(std::string_view path) {
  const auto at = path.find_last_of("/\\");
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

bool UpdateNameAccepted(std::string_view name) { return Contains(name, ".bin"); }

std::optional<uint8_t> UpdateTargetFor(std::string_view name, std::size_t size) {
  // An empty file is no image: the sensor would be switched into its update program,
  // sent the enter frame a second time for the block count (a count of 0 is that frame)
  // and an EOT with nothing before it.
  if (size == 0) return std::nullopt;
  if (Contains(name, "APD_Power")) return 3;
  if (Contains(name, "SAVE_CTRL_APP")) return 4;
  if (Contains(name, "WIRE_CTRL_APP")) return 5;
  if (Contains(name, "Norvane") && size > 500'000) return 2;
  return std::nullopt;
}

UpdatePlan PlanUpdate(std::size_t size) {
  UpdatePlan p;
  p.size = int(size);
  p.count = int((size + kUpdatePacketSize - 1) / kUpdatePacketSize);
  p.lastSize = size % kUpdatePacketSize == 0 ? 0 : int(size - (p.count - 1) * kUpdatePacketSize);
  return p;
}

std::string UpdateSummary(const UpdatePlan& p) {
  std::string s = Format("\n文件大小为：%d字节,", p.size);
  s += p.lastSize != 0 ? Format("每次传送%d字节，需要被分割成%d包,其中最后一包传递%d字节\n", int(kUpdatePacketSize),
                                p.count, p.lastSize)
                       : Format("每次传送%d字节，需要被分割成%d包\n", int(kUpdatePacketSize), p.count);
  return s + "更新程序中，请稍等…………\n";
}

void BuildUpdateBlock(const uint8_t* data, std::size_t size, std::size_t offset, uint8_t number, UpdateBlock& out) {
  out.fill(0);
  out[0] = kXmStx;
  out[1] = number;
  out[2] = uint8_t(255 - number);
  const std::size_t rest = offset < size ? std::min(size - offset, kUpdatePacketSize) : 0;
  if (rest > 0) std::memcpy(&out[3], data + offset, rest);
  if (rest < kUpdatePacketSize) out[3 + rest] = kXmPad;
}

uint32_t BuildUpdateCommand(uint8_t target, int count, uint8_t* out) {
  uint8_t payload[3] = {target, uint8_t((count >> 8) & 0xFF), uint8_t(count & 0xFF)};
  uint32_t len = 0;
  BuildFrame(kCmdUpdate, count == 0 ? 0x01 : 0x02, payload, count == 0 ? 1 : 3, out, &len);
  return len;
}

uint8_t MatchImagePatternA(const uint8_t* image, std::size_t size) {
  static const uint8_t pattern[32] = {0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                      0,    0,    0,    0,    0,    0xE7, 0x18, 0x00, 0x08, 0xE7, 0x18,
                                      0x00, 0x08, 0xE7, 0x18, 0x00, 0x08, 0xE7, 0x18, 0x00, 0x08};
  return MatchWindows(image, size, 16, 64, pattern);
}

uint8_t MatchImagePatternB(const uint8_t* image, std::size_t size) {
  static const uint8_t pattern[32] = {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1,
                                      0x20, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 0x22, 0x22};
  return MatchWindows(image, size, 330, 944, pattern);
}

UpdateExchange::UpdateExchange(Deps deps, Options options) : d_(Defaults(std::move(deps))), options_(options) {}

int UpdateExchange::Send(const uint8_t* bytes, uint32_t len) { return d_.send(bytes, len); }

bool UpdateExchange::WaitEvent(ManualResetEvent& ev, std::chrono::milliseconds wait, std::stop_token stop) {
  return ev.WaitFor(wait, stop);
}

void UpdateExchange::Arm() {
  const int type = d_.connType->load();
  if (type == kConnSerial) d_.serialTap->store(1);
  if (type == kConnNetwork || type == kConnNetworkServer) d_.netTap->store(1);
  d_.ring->Reset();
  d_.byteEvent->Reset();
}

void UpdateExchange::TapsOff() {
  d_.serialTap->store(0);
  d_.netTap->store(0);
}

void UpdateExchange::SendCancel() {
  for (int i = 0; i < 3; ++i) Send(&kXmCan, 1);
}

int UpdateExchange::Abandon() {
  // The sensor is told, as at every other abort: left without a word it would stay in
  // its update program with part of an image.
  SendCancel();
  return kXmStopped;
}

int UpdateExchange::ReadUpdateByte(uint8_t* out, std::chrono::milliseconds wait, std::stop_token stop) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Reset before looking, so a byte put after the look still wakes the wait.
    d_.byteEvent->Reset();
    if (d_.ring->Overflowed()) return kXmOverflow;
    if (d_.ring->Take(out)) return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || stop.stop_requested()) return -1;
    if (!WaitEvent(*d_.byteEvent, left, stop)) {
      if (stop.stop_requested()) return -1;
      // Timed out; a byte that came with the time-out still counts.
      if (d_.ring->Take(out)) return 0;
      return -1;
    }
  }
}

int UpdateExchange::SendAndRead(const uint8_t* bytes, uint32_t len, uint8_t* reply, std::stop_token stop) {
  Arm();
  if (Send(bytes, len) != 0) return kXmLinkLost;
  return ReadUpdateByte(reply, options_.replyWait, stop);
}

int UpdateExchange::SendUpdateCommand(int count, std::stop_token stop) {
  uint8_t frame[32];
  const uint32_t len = BuildUpdateCommand(target_, count, frame);
  for (int t = 0; t < options_.tries; ++t) {
    // Before the first enter frame the sensor is still in its own program: there is
    // nothing to cancel, and CAN bytes would only be stray bytes to it.
    if (stop.stop_requested()) return t == 0 && count == 0 ? int(kXmStopped) : Abandon();
    d_.ackEvent->Reset();
    const int sent = Send(frame, len);
    if (sent != 0) return sent;
    if (WaitEvent(*d_.ackEvent, options_.ackWait, stop)) {
      d_.ring->Reset();
      return 0;
    }
    if (stop.stop_requested()) return Abandon();
  }
  SendCancel();
  return -1;
}

int UpdateExchange::XmodemSendFile(const uint8_t* data, std::size_t size, const std::function<void(int)>& progress,
                                   std::stop_token stop) {
  uint8_t number = 1;
  int accepted = 0;
  UpdateBlock block;
  for (std::size_t offset = 0; offset < size;) {
    BuildUpdateBlock(data, size, offset, number, block);
    for (;;) {  // the same block until it is accepted; repetitions are not limited
      if (stop.stop_requested()) return Abandon();
      uint8_t reply = 0;
      const int r = SendAndRead(block.data(), uint32_t(block.size()), &reply, stop);
      if (stop.stop_requested()) return Abandon();
      if (r == kXmLinkLost || r == kXmOverflow) return r;
      if (r != 0) {
        SendCancel();
        return kXmNoData;
      }
      if (reply == kXmAck) break;
      if (reply == kXmCan) {
        uint8_t second = 0;
        const int r2 = ReadUpdateByte(&second, options_.replyWait, stop);
        if (stop.stop_requested()) return Abandon();
        if (r2 == kXmOverflow) return r2;
        if (r2 == 0 && second == kXmCan) {
          Send(&kXmAck, 1);
          return kXmCancelled;
        }
      }
      // Any other byte (or a lone CAN): the same block again.
    }
    ++accepted;
    if (progress) progress(accepted);
    number = uint8_t(number + 1);
    offset += kUpdatePacketSize;
  }
  // The verdict that counts is the one after this EOT.
  d_.verdictEvent->Reset();
  // The ring is emptied before the first EOT only. An ACK that comes behind other bytes
  // (a late frame, noise on the line) is the EOT's acknowledgement all the same: the
  // sensor has left its transfer and would answer no further EOT, so it must not be
  // emptied away with them.
  Arm();
  for (int t = 0; t < options_.eotTries; ++t) {
    if (stop.stop_requested()) return Abandon();
    uint8_t reply = 0;
    if (Send(&kXmEot, 1) != 0) return kXmLinkLost;
    const int r = ReadUpdateByte(&reply, options_.replyWait, stop);
    // The bytes already in behind one that is not ACK are looked at too.
    while (r == 0 && reply != kXmAck && d_.ring->Take(&reply)) {}
    // An EOT acknowledged as the stop comes is a transfer complete: nothing to cancel.
    if (r == 0 && reply == kXmAck) return number;
    if (stop.stop_requested()) return Abandon();
    if (r == kXmLinkLost || r == kXmOverflow) return r;
  }
  return kXmNoEot;
}

UpdateExchange::Verdict UpdateExchange::AwaitVerdict(std::stop_token stop) {
  // The taps stay on until the verdict is in. A sensor that answers at once puts the
  // verdict right behind the EOT's ACK, into the ring: switching the taps off first
  // would leave it there unread, or cut it in two between the ring and the link's own
  // assembler. So the frames in the tap's bytes are cut out here and handed to the
  // dispatcher as the link would have handed them: it stores the verdict and sets its
  // event, as for a verdict that comes by the link.
  const bool serial = d_.connType->load() == kConnSerial;
  auto assembler = std::make_unique<FrameAssembler>(serial ? SerialPortRules() : DebugPortRules(), d_.dispatch);
  auto readTap = [&] {
    uint8_t b = 0;
    bool fresh = false;
    while (d_.ring->Take(&b, &fresh)) {
      // The first byte of a new connection: a frame the last one left half sent (a
      // sensor rebooting) would swallow the verdict that comes now.
      if (fresh) assembler->Clear();
      assembler->Feed(&b, 1);
    }
  };
  const std::atomic<int>& tap = serial ? *d_.serialTap : *d_.netTap;
  const auto deadline = std::chrono::steady_clock::now() + options_.verdictWait;
  for (;;) {
    // Reset before looking, so a byte put (or a tap switched off) after the look still
    // wakes the wait.
    d_.byteEvent->Reset();
    readTap();
    // Either way in: read from the tap above, or set by the dispatcher.
    if (d_.verdictEvent->IsSet()) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || stop.stop_requested()) break;
    if (tap.load() == 0) {
      // Switched off by the link's closing (which wakes this wait): from now on only
      // the dispatcher can bring the verdict.
      WaitEvent(*d_.verdictEvent, left, stop);
      break;
    }
    WaitEvent(*d_.byteEvent, left, stop);
  }
  TapsOff();
  readTap();  // what came before the taps went off: behind the verdict, or the verdict itself
  if (stop.stop_requested()) return Verdict::Stopped;
  if (!d_.verdictEvent->IsSet()) return Verdict::TimedOut;
  // The verdict's own status: an acknowledgement behind it does not count.
  return d_.result->load() == 0 ? Verdict::Written : Verdict::NotWritten;
}

}  // namespace vesko
