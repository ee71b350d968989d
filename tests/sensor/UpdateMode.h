// The test sensor's firmware-update mode, scripted: it acknowledges the control frames
// of command 0xCA (at once, on the n-th receipt, or never), answers each block and
// each EOT with scripted bytes (ACK, NAK, CAN CAN, silence), reassembles the image from
// the accepted blocks and sends its verdict (0, not 0, or none) after the EOT.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "tests/sensor/TestSensor.h"

namespace vesko::sensor {

struct UpdateScript {
  // A control frame is acknowledged from its n-th receipt on (1: at once); 0: never.
  int ackOnReceipt = 1;
  // Replies to the block sends in order (each resend counts); an empty entry is
  // silence. After the list: ACK, or silence when silentBlocks.
  std::vector<Bytes> blockReplies;
  bool silentBlocks = false;
  // The same for the EOTs; a reply that ends with ACK accepts the EOT.
  std::vector<Bytes> eotReplies;
  bool silentEot = false;
  // The status byte of the verdict frame (DA / 3) after the accepted EOT; none: silence.
  std::optional<uint8_t> verdict = 0;
  std::chrono::milliseconds verdictDelay{100};
  // The verdict waits for ReleaseVerdict instead of the delay.
  bool holdVerdict = false;
};

class UpdateMode {
 public:
  // Installs itself on the sensor (its answers to 0xCA and its byte filter).
  UpdateMode(TestSensor& sensor, UpdateScript script = {});
  ~UpdateMode();
  UpdateMode(const UpdateMode&) = delete;
  UpdateMode& operator=(const UpdateMode&) = delete;

  // Control frames received, in order, as received.
  std::vector<Bytes> ControlFrames() const;
  // Every block received (resends too), 1,029 bytes each.
  std::vector<Bytes> Blocks() const;
  int Eots() const;
  int Cancels() const;  // CAN bytes from the host
  int HostAcks() const;  // ACK bytes from the host
  // The data fields of the accepted blocks, in order.
  Bytes Image() const;
  bool VerdictSent() const;
  // With holdVerdict: sends `before` and then the verdict in one write, on the channel
  // of the accepted EOT. False when no EOT was accepted yet (or there is no verdict).
  bool ReleaseVerdict(const Bytes& before = {});
  // Waits until the sensor has seen this many EOTs (or CAN bytes).
  bool WaitForEots(int n, std::chrono::milliseconds timeout) const;

 private:
  std::vector<Bytes> AnswerControl(const Bytes& frame);
  long Filter(Channel channel, const uint8_t* bytes, std::size_t n, Bytes& reply);
  Bytes Next(std::vector<Bytes>& script, std::size_t& used, bool silentAfter);

  TestSensor& sensor_;
  UpdateScript script_;
  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  bool transfer_ = false;
  int receipts_[3] = {0, 0, 0};
  std::vector<Bytes> control_, blocks_;
  std::size_t blockUsed_ = 0, eotUsed_ = 0;
  int eots_ = 0, cancels_ = 0, hostAcks_ = 0;
  Bytes image_;
  bool verdictSent_ = false;
  std::optional<Channel> heldChannel_;  // the accepted EOT's, while a verdict is held
  std::jthread verdictThread_;
};

}  // namespace vesko::sensor
