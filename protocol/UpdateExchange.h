// The firmware-update exchange: the image rules (name, size, target), the control
// frames of command 0xCA with their acknowledgements, the 1,029-byte blocks, the reply
// bytes read through the update tap and its byte ring, the EOT and the sensor's verdict.
//
// The order of one wait is always: the tap of the current link on, the ring emptied, the
// event reset, then the send, then the wait. So a reply that comes back at once is never
// lost. Every wait ends early when the exchange's stop is requested; a control frame or
// a transfer ended so is cancelled with three CAN bytes, as at its other aborts.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/Event.h"
#include "protocol/FrameAssembler.h"
#include "protocol/Rings.h"

namespace vesko {

inline constexpr uint8_t kCmdUpdate = 0xCA;       // control frames to the sensor
inline constexpr uint8_t kCmdUpdateReply = 0xDA;  // the sensor's acknowledgements and verdict
inline constexpr std::size_t kUpdatePacketSize = 1024;
inline constexpr std::size_t kUpdateBlockSize = kUpdatePacketSize + 5;  // 1,029
inline constexpr std::size_t kUpdateFileMax = 1'000'000;

// Single bytes of the transfer.
inline constexpr uint8_t kXmStx = 0x02;
inline constexpr uint8_t kXmEot = 0x04;
inline constexpr uint8_t kXmAck = 0x06;
inline constexpr uint8_t kXmNak = 0x15;  // what a sensor sends to ask for a block again
inline constexpr uint8_t kXmCan = 0x18;
inline constexpr uint8_t kXmPad = 0x1A;

// Results of the block transfer; 0 or more is success (the next block's number).
enum UpdateTransferResult : int {
  kXmNoBoot = -1,
  kXmCancelled = -2,  // two CAN bytes from the sensor
  kXmNoData = -3,     // no reply byte to a block
  kXmLinkLost = -4,   // a block or EOT could not be sent: the link is gone
  kXmNoEot = -5,      // no EOT acknowledged
  kXmOverflow = -6,   // the update byte ring dropped bytes
  kXmStopped = -7,    // the dialog or the program closed; three CAN bytes were sent once the sensor was addressed
};

// The message box for a failed transfer (empty for kXmStopped, which shows nothing).
std::string TransferFailureText(int result);

// The image rules.
// The last component of a path ('/' or '\\').
std::string_view UpdateFileName(std::string_view path);
// The name must contain ".bin" (case-sensitive).
bool UpdateNameAccepted(std::string_view name);
// The target code by the name (and size), or nothing when the image is refused:
// "APD_Power" 3, "SAVE_CTRL_APP" 4, "WIRE_CTRL_APP" 5, "Norvane" with more than
// 500,000 bytes 2, tried in that order. An empty file is refused whatever its name.
std::optional<uint8_t> UpdateTargetFor(std::string_view name, std::size_t size);

struct UpdatePlan {
  int size = 0;
  int count = 0;       // blocks: size / 1024 rounded up
  int lastSize = 0;    // bytes in the last block; 0 when size is a multiple of 1024
};
UpdatePlan PlanUpdate(std::size_t size);
// "\n文件大小为：%d字节,每次传送..." with the block arithmetic.
std::string UpdateSummary(const UpdatePlan& plan);

// One block: STX, number, 255 - number, 1024 data bytes (the file from offset; a short
// rest is followed by one 0x1A and zeros), check field 00 00.
using UpdateBlock = std::array<uint8_t, kUpdateBlockSize>;
void BuildUpdateBlock(const uint8_t* data, std::size_t size, std::size_t offset, uint8_t number, UpdateBlock& out);

// The control frame for a count: 0 switches the sensor into its update program
// (sub-command 1, the target), any other count announces the blocks (sub-command 2,
// the target, the low 16 bits of the count big-endian). Returns the frame length.
uint32_t BuildUpdateCommand(uint8_t target, int count, uint8_t* out);

// Image checks that nothing calls yet: 0 when the image matches the pattern, 1 when
// not (also when it is too short to hold the windows).
uint8_t MatchImagePatternA(const uint8_t* image, std::size_t size);
uint8_t MatchImagePatternB(const uint8_t* image, std::size_t size);

class UpdateExchange {
 public:
  struct Options {
    std::chrono::milliseconds ackWait{100};    // per try of a control frame
    int tries = 10;
    std::chrono::milliseconds startPause{200};  // between the count frame and the first block
    std::chrono::milliseconds replyWait{3000};  // for one reply byte
    int eotTries = 10;
    std::chrono::milliseconds verdictWait{40000};
  };
  struct Deps {
    // Sends bytes over the current link; 0 or a send result. The owner hands in the
    // link's send (SendFrame); without one nothing goes out (-103, not open).
    std::function<int(const uint8_t*, uint32_t)> send;
    std::atomic<int>* connType = nullptr;   // null: g_nConnType
    std::atomic<int>* serialTap = nullptr;  // null: g_bUpdateSerialRx
    std::atomic<int>* netTap = nullptr;     // null: g_bUpdateNetRx
    UpdateByteRing* ring = nullptr;         // null: g_UpdateByteRing
    // Null: the named events "ZUD_Update_Soft_rs", "Strobe_Update_State_rs",
    // "Update_Success_rs".
    std::shared_ptr<ManualResetEvent> byteEvent, ackEvent, verdictEvent;
    std::atomic<uint8_t>* result = nullptr;  // the verdict's status; null: g_byUpdateVerdict
    // Where frames read through the tap during the verdict wait go, the verdict too: it
    // must store the result and set verdictEvent, as the main dispatcher does with the
    // defaults above. Empty: the main dispatcher.
    FrameHandler dispatch;
  };
  enum class Verdict { Written, NotWritten, TimedOut, Stopped };

  UpdateExchange() : UpdateExchange(Deps{}, Options{}) {}
  UpdateExchange(Deps deps, Options options);

  void SetTarget(uint8_t target) { target_ = target; }
  const Options& GetOptions() const { return options_; }

  // Sends the control frame for the count until it is acknowledged: 0 acknowledged; a
  // send result when a send fails (no further tries); -1 when every try went
  // unanswered, kXmStopped at the stop request (three CAN bytes follow either, except
  // for a stop before the enter frame (count 0) has gone out at all).
  int SendUpdateCommand(int count, std::stop_token stop = {});
  // Sends the image in blocks and ends with EOT. progress(p) after the p-th accepted
  // block. 0 or more on success (the EOT acknowledged), a negative UpdateTransferResult
  // otherwise; a stop before the EOT is acknowledged sends three CAN bytes. The taps
  // stay on afterwards until TapsOff.
  int XmodemSendFile(const uint8_t* data, std::size_t size, const std::function<void(int)>& progress,
                     std::stop_token stop = {});
  // After a successful transfer: the verdict (its event is reset before the EOT), read
  // from the tap's bytes or taken from the dispatcher, whichever has it first; both taps
  // are off afterwards.
  Verdict AwaitVerdict(std::stop_token stop = {});
  // One byte: 0 with the byte, -1 nothing within the wait (or stopped).
  int ReadUpdateByte(uint8_t* out, std::chrono::milliseconds wait, std::stop_token stop = {});
  void TapsOff();
  // Three CAN bytes.
  void SendCancel();

 private:
  // Tap of the current link on, ring emptied, byte event reset.
  void Arm();
  // Ends a control frame or a transfer at the stop request: three CAN bytes, kXmStopped.
  int Abandon();
  int Send(const uint8_t* bytes, uint32_t len);
  // Arms, sends the bytes and reads one reply; -1 none, kXmLinkLost, kXmOverflow.
  int SendAndRead(const uint8_t* bytes, uint32_t len, uint8_t* reply, std::stop_token stop);
  bool WaitEvent(ManualResetEvent& ev, std::chrono::milliseconds wait, std::stop_token stop);

  Deps d_;
  Options options_;
  uint8_t target_ = 0;
};

}  // namespace vesko
