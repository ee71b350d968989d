/*
 * Scripted firmware-update side of the test sensor: the constructor installs answers for the
 * update command's sub-commands 1 and 2 and a byte filter, both of which run on the sensor's
 * worker thread. Once a sub-command 2 frame is acknowledged, the filter takes STX blocks, EOT, CAN
 * and ACK bytes out of the stream as the transfer. All recorded state sits under m_, which the
 * test-thread getters also lock. The verdict goes out from its own thread or from ReleaseVerdict,
 * because Send waits for the worker.
 */
#include "tests/sensor/UpdateMode.h"

#include "platform/Worker.h"
#include "protocol/UpdateExchange.h"

namespace vesko::sensor {

UpdateMode::UpdateMode(TestSensor& sensor, UpdateScript script) : sensor_(sensor), script_(std::move(script)) {
  for (uint8_t sub : {1, 2}) sensor_.SetAnswer(kCmdUpdate, sub, [this](const Bytes& f) { return AnswerControl(f); });
  sensor_.SetByteFilter([this](Channel c, const uint8_t* b, std::size_t n, Bytes& reply) { return Filter(c, b, n, reply); });
}

// Unhooking before Settle means no worker call into this object is still running once Settle
// returns.
UpdateMode::~UpdateMode() {
  sensor_.SetByteFilter(nullptr);
  for (uint8_t sub : {1, 2}) sensor_.SetAnswer(kCmdUpdate, sub, [](const Bytes&) { return std::vector<Bytes>{}; });
  sensor_.Settle();  // a call of ours the worker was still in has returned
  verdictThread_ = {};  // stops and joins
}

std::vector<Bytes> UpdateMode::AnswerControl(const Bytes& frame) {
  std::lock_guard lock(m_);
  control_.push_back(frame);
  cv_.notify_all();
  // The sub-command byte indexes receipts_; only 1 and 2 are installed, so it stays inside the
  // array.
  const uint8_t sub = frame[5];
  const int receipt = ++receipts_[sub];
  // With ackOnReceipt 3, the first two receipts go unanswered and the third and later ones get the
  // reply frame.
  if (script_.ackOnReceipt == 0 || receipt < script_.ackOnReceipt) return {};
  if (sub == 2) {
    transfer_ = true;
    // Counters restart, so a later update again needs ackOnReceipt receipts per sub-command.
    receipts_[1] = receipts_[2] = 0;
  }
  return {Frame(kCmdUpdateReply, sub, {0x00})};
}

Bytes UpdateMode::Next(std::vector<Bytes>& script, std::size_t& used, bool silentAfter) {
  // With blockReplies {NAK}, the first block gets NAK and its resend, past the list, gets ACK (or
  // nothing when silentAfter).
  if (used < script.size()) return script[used++];
  return silentAfter ? Bytes{} : Bytes{kXmAck};
}

long UpdateMode::Filter(Channel channel, const uint8_t* bytes, std::size_t n, Bytes& reply) {
  std::lock_guard lock(m_);
  const uint8_t first = bytes[0];
  if (first == kXmCan) {  // the host gives up: the transfer is over
    ++cancels_;
    transfer_ = false;
    cv_.notify_all();
    return 1;
  }
  // A CAN is taken even outside a transfer; any other byte is left to the frame cutter so control
  // frames still parse.
  if (!transfer_) return 0;
  if (first == kXmStx) {
    // -1 makes the sensor buffer more bytes until a whole block is present.
    if (n < kUpdateBlockSize) return -1;
    blocks_.emplace_back(bytes, bytes + kUpdateBlockSize);
    reply = Next(script_.blockReplies, blockUsed_, script_.silentBlocks);
    // Only a block answered by exactly one ACK adds its data field to the image.
    if (reply == Bytes{kXmAck}) image_.insert(image_.end(), bytes + 3, bytes + 3 + kUpdatePacketSize);
    cv_.notify_all();
    return long(kUpdateBlockSize);
  }
  if (first == kXmEot) {
    ++eots_;
    reply = Next(script_.eotReplies, eotUsed_, script_.silentEot);
    // An ACK accepts the EOT, also behind other bytes in the same write; an accepted
    // EOT ends the transfer, so a later one gets no answer.
    if (!reply.empty() && reply.back() == kXmAck) {
      transfer_ = false;
      if (script_.verdict && script_.holdVerdict) {
        heldChannel_ = channel;
      } else if (script_.verdict) {
        const Bytes verdict = Frame(kCmdUpdateReply, 3, {*script_.verdict});
        const auto delay = script_.verdictDelay;
        // Not from here: Send waits for this very thread.
        verdictThread_ = std::jthread([this, channel, verdict, delay](std::stop_token stop) {
          if (!SleepFor(stop, delay)) return;
          sensor_.Send(channel, verdict);
          std::lock_guard l(m_);
          verdictSent_ = true;
        });
      }
    }
    cv_.notify_all();
    return 1;
  }
  if (first == kXmAck) {
    ++hostAcks_;
    transfer_ = false;
    return 1;
  }
  return 0;
}

std::vector<Bytes> UpdateMode::ControlFrames() const {
  std::lock_guard lock(m_);
  return control_;
}
std::vector<Bytes> UpdateMode::Blocks() const {
  std::lock_guard lock(m_);
  return blocks_;
}
int UpdateMode::Eots() const {
  std::lock_guard lock(m_);
  return eots_;
}
int UpdateMode::Cancels() const {
  std::lock_guard lock(m_);
  return cancels_;
}
int UpdateMode::HostAcks() const {
  std::lock_guard lock(m_);
  return hostAcks_;
}
Bytes UpdateMode::Image() const {
  std::lock_guard lock(m_);
  return image_;
}
bool UpdateMode::VerdictSent() const {
  std::lock_guard lock(m_);
  return verdictSent_;
}
bool UpdateMode::ReleaseVerdict(const Bytes& before) {
  Channel channel;
  Bytes bytes = before;
  {
    std::lock_guard lock(m_);
    if (!heldChannel_ || !script_.verdict) return false;
    channel = *heldChannel_;
    heldChannel_.reset();
    const Bytes verdict = Frame(kCmdUpdateReply, 3, {*script_.verdict});
    bytes.insert(bytes.end(), verdict.begin(), verdict.end());
  }
  // This is sent outside the lock because Send waits for the worker, which may be blocked on m_
  // inside Filter.
  sensor_.Send(channel, bytes);
  std::lock_guard lock(m_);
  verdictSent_ = true;
  return true;
}

bool UpdateMode::WaitForEots(int n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_);
  return cv_.wait_for(lock, timeout, [&] { return eots_ >= n; });
}

}  // namespace vesko::sensor
