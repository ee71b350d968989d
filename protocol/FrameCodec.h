// The sensor's frame: head, command, sub-command, big-endian total length, payload,
// XOR byte, tail. Builders, checks, send-result texts and a few spare conversions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesko {

inline constexpr std::size_t kFrameBufSize = 12800;        // every frame buffer
inline constexpr std::size_t kFrameOverhead = 15;          // head, cmd, sub, length, xor, tail
inline constexpr std::size_t kMinFrameLen = kFrameOverhead;
inline constexpr std::size_t kMaxPayload = kFrameBufSize - kFrameOverhead;  // 12785

inline constexpr uint8_t kHead88[4] = {0xAA, 0x88, 0x88, 0xAA};
inline constexpr uint8_t kTail88[4] = {0x88, 0xAA, 0xAA, 0x88};
inline constexpr uint8_t kHead77[4] = {0xAA, 0x77, 0x77, 0xAA};
inline constexpr uint8_t kTail77[4] = {0x77, 0xAA, 0xAA, 0x77};

// Send results.
enum SendResult : int {
  kSendOk = 0,
  kSendNoResponse = -100,
  kSendDeviceBusy = -101,
  kSendOpenFailed = -102,
  kSendNotOpen = -103,
  kSendBadArgument = -104,
  kSendIccNoResponse = -105,
  kSendIccFailed = -106,
  kSendPsamTimeout = -107,
  kSendNotPsam = -108,
  kSendPsamFailed = -109,
  kSendTooLong = -2000,
};

// Builds a family-88 frame into out (room for payloadLen + 15 bytes). Returns 0 and
// sets *outLen, or kSendTooLong (and *outLen = 0) for a payload over kMaxPayload.
int BuildFrame(uint32_t cmd, uint32_t sub, const uint8_t* payload, uint32_t payloadLen,
               uint8_t* out, uint32_t* outLen);
// The same bytes as BuildFrame (kept for the callers that name it).
int BuildFrame88(uint32_t cmd, uint32_t sub, const uint8_t* payload, uint32_t payloadLen,
                 uint8_t* out, uint32_t* outLen);
// Family 77 (AA 77 77 AA ... 77 AA AA 77).
int BuildFrame77(uint32_t cmd, uint32_t sub, const uint8_t* payload, uint32_t payloadLen,
                 uint8_t* out, uint32_t* outLen);

// Checks an assembled frame and copies it to out (room for kFrameBufSize bytes).
// 0 valid; 1 head or tail wrong, or shorter than 15 / longer than kFrameBufSize bytes;
// 2 length field differs from len. The XOR byte is not verified.
int CheckFrame88(const uint8_t* frame, uint32_t len, uint8_t* out, uint32_t* outLen);
int CheckFrame77(const uint8_t* frame, uint32_t len, uint8_t* out, uint32_t* outLen);
// Family 88 only; 0 valid, 1 for every failure.
int CheckFrame(const uint8_t* frame, uint32_t len, uint8_t* out, uint32_t* outLen);

// The fixed text of a send result (UTF-8, ends with "\n").
const char* GetSendResultText(int result);

// Byte stuffing: the first two bytes as they are, then FF as FE 01 and FE as FE 00 up to
// index len-2, then one FF terminator. Returns the bytes written, or -1 when len < 2 or
// dstCap is too small.
int EscapeFrame(const uint8_t* src, uint8_t* dst, int len, std::size_t dstCap);
// Decodes an escaped frame in place (reading at most len bytes, up to the FF
// terminator) and checks that the XOR of the decoded bytes is 0. On success copies the
// decoded bytes without the check byte to out (room for kFrameBufSize) and returns 0;
// otherwise 1.
int UnescapeFrame(uint8_t* buf, std::size_t len, uint8_t* out, uint32_t* outLen);

struct XyPointQ15 {
  int32_t x;
  int32_t y;
};
inline constexpr int kPolarTableMiddle = 180;
inline constexpr int kPolarMaxPoints = 2 * kPolarTableMiddle + 1;  // 361
// Fixed-point polar to Cartesian with Q15 tables whose entry 180 is the middle point.
// Returns 0, or 1 (nothing written) when count is above kPolarMaxPoints or negative.
int PolarToXyQ15(XyPointQ15* points, int count, const int32_t* dist, const uint16_t* tableY,
                 const uint16_t* tableX);

// Big-endian helpers.
inline uint32_t ReadBe32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint16_t ReadBe16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline void WriteBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
inline void WriteBe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

}  // namespace vesko
