/*
 * Builds and checks the sensor's frames for both head families, maps send results to text,
 * byte-stuffs and unstuffs escaped frames, and turns polar distances into Q15 points. The builders
 * and the family checks share one generic routine each, differing only in the head and tail they
 * pass; CheckFrame is a separate family-88 check that reports every failure as 1.
 */
#include "protocol/FrameCodec.h"

#include <cstring>

namespace vesko {

namespace {

int BuildFamily(const uint8_t (&head)[4], const uint8_t (&tail)[4], uint32_t cmd, uint32_t sub,
                const uint8_t* payload, uint32_t n, uint8_t* out, uint32_t* outLen) {
  *outLen = 0;
  if (n > kMaxPayload) return kSendTooLong;
  std::memcpy(out, head, 4);
  out[4] = uint8_t(cmd);
  out[5] = uint8_t(sub);
  if (n > 0) std::memcpy(out + 10, payload, n);
  // The length field counts the whole frame: a 3-byte payload gives 3 + 15 = 18.
  WriteBe32(out + 6, n + uint32_t(kFrameOverhead));
  uint8_t x = 0;
  // The check byte is the XOR of bytes 4 through 9+n (command, sub-command, length and payload),
  // never of head or tail.
  for (uint32_t i = 4; i < 10 + n; ++i) x ^= out[i];
  out[10 + n] = x;
  std::memcpy(out + 11 + n, tail, 4);
  *outLen = n + uint32_t(kFrameOverhead);
  return 0;
}

int CheckFamily(const uint8_t (&head)[4], const uint8_t (&tail)[4], const uint8_t* frame,
                uint32_t len, uint8_t* out, uint32_t* outLen) {
  if (len < kMinFrameLen || len > kFrameBufSize) return 1;
  // Head and tail failures share code 1; only a length-field mismatch gets 2, unlike CheckFrame
  // below.
  if (std::memcmp(frame, head, 4) != 0 || std::memcmp(frame + len - 4, tail, 4) != 0) return 1;
  if (ReadBe32(frame + 6) != len) return 2;
  std::memcpy(out, frame, len);
  *outLen = len;
  return 0;
}

}  // namespace

int BuildFrame(uint32_t cmd, uint32_t sub, const uint8_t* payload, uint32_t n, uint8_t* out,
               uint32_t* outLen) {
  return BuildFamily(kHead88, kTail88, cmd, sub, payload, n, out, outLen);
}

int BuildFrame88(uint32_t cmd, uint32_t sub, const uint8_t* payload, uint32_t n, uint8_t* out,
                 uint32_t* outLen) {
  return BuildFamily(kHead88, kTail88, cmd, sub, payload, n, out, outLen);
}

int BuildFrame77(uint32_t cmd, uint32_t sub, const uint8_t* payload, uint32_t n, uint8_t* out,
                 uint32_t* outLen) {
  return BuildFamily(kHead77, kTail77, cmd, sub, payload, n, out, outLen);
}

int CheckFrame88(const uint8_t* frame, uint32_t len, uint8_t* out, uint32_t* outLen) {
  return CheckFamily(kHead88, kTail88, frame, len, out, outLen);
}

int CheckFrame77(const uint8_t* frame, uint32_t len, uint8_t* out, uint32_t* outLen) {
  return CheckFamily(kHead77, kTail77, frame, len, out, outLen);
}

int CheckFrame(const uint8_t* frame, uint32_t len, uint8_t* out, uint32_t* outLen) {
  if (len < kMinFrameLen || len > kFrameBufSize) return 1;
  if (std::memcmp(frame, kHead88, 4) != 0) return 1;
  if (ReadBe32(frame + 6) != len) return 1;
  if (std::memcmp(frame + len - 4, kTail88, 4) != 0) return 1;
  std::memcpy(out, frame, len);
  *outLen = len;
  return 0;
}

const char* GetSendResultText(int result) {
  switch (result) {
    case kSendOk: return "操作成功\n";
    case kSendNoResponse: return "设备无响应\n";
    case kSendDeviceBusy: return "设备被占用\n";
    case kSendOpenFailed: return "设备打开失败\n";
    case kSendNotOpen: return "设备未打开\n";
    case kSendBadArgument: return "传入参数错误\n";
    case kSendIccNoResponse: return "ICC无响应\n";
    case kSendIccFailed: return "ICC执行命令失败\n";
    case kSendPsamTimeout: return "PSAM超时，无响应\n";
    case kSendNotPsam: return "非PSAM卡\n";
    case kSendPsamFailed: return "PSAM执行命令失败\n";
    // Any value not listed, kSendTooLong included, gets the length-overflow text.
    default: return "发送数据长度超出缓存长度\n";
  }
}

int EscapeFrame(const uint8_t* src, uint8_t* dst, int len, std::size_t dstCap) {
  // Fewer than three output bytes cannot hold the two copied bytes plus the terminator.
  if (len < 2 || dstCap < 3) return -1;
  std::size_t w = 0;
  dst[w++] = src[0];
  dst[w++] = src[1];
  // The loop stops at index len-2, so the input's last byte is never copied and the FF written
  // after the loop takes its place; with len 5, bytes 0 to 3 are copied and then FF.
  for (int i = 2; i <= len - 2; ++i) {
    const uint8_t b = src[i];
    const std::size_t need = (b == 0xFF || b == 0xFE) ? 2 : 1;
    if (w + need + 1 > dstCap) return -1;  // keep room for the terminator
    if (b == 0xFF) {
      dst[w++] = 0xFE;
      dst[w++] = 0x01;
    } else if (b == 0xFE) {
      dst[w++] = 0xFE;
      dst[w++] = 0x00;
    } else {
      dst[w++] = b;
    }
  }
  dst[w++] = 0xFF;
  return int(w);
}

int UnescapeFrame(uint8_t* buf, std::size_t len, uint8_t* out, uint32_t* outLen) {
  std::size_t r = 0;
  // An FF at index 0 and one at index 1 each move the read start on by one.
  if (len >= 1 && buf[0] == 0xFF) ++r;
  if (len >= 2 && buf[1] == 0xFF) ++r;
  std::size_t w = 0;
  uint8_t x = 0;
  bool terminated = false;
  while (r < len) {
    uint8_t b = buf[r++];
    if (b == 0xFF) {
      terminated = true;
      break;
    }
    if (b == 0xFE) {
      if (r >= len) return 1;  // an escape cut off at the end
      // OR-ing restores the escaped byte: FE 01 gives FF and FE 00 gives FE.
      b = uint8_t(0xFE | buf[r++]);
    }
    buf[w++] = b;  // w never passes r: decoding only shrinks
    x ^= b;
  }
  // The XOR over all decoded bytes, check byte included, must be 0; w < 2 rejects a frame holding
  // only that check byte, which is then left out of out.
  if (!terminated || w < 2 || x != 0) return 1;
  const std::size_t n = w - 1;
  if (n > kFrameBufSize) return 1;
  std::memcpy(out, buf, n);
  *outLen = uint32_t(n);
  return 0;
}

int PolarToXyQ15(XyPointQ15* points, int count, const int32_t* d, const uint16_t* ty,
                 const uint16_t* tx) {
  if (count < 0 || count > kPolarMaxPoints) return 1;
  if (count == 0) return 0;
  const int n = count;
  const int h = n / 2;
  // Products are taken in 64 bits; the result keeps the low 32 bits.
  auto mul = [](int32_t dist, uint16_t factor) { return (int64_t(dist) * factor) >> 15; };
  // Points are filled in mirrored pairs from both ends sharing table entry k, the far point's x
  // negated; with count 5, h is 2, points 0 and 4 use entry 178, points 1 and 3 use 179, and point
  // 2 uses 180.
  for (int i = 0; i < h; ++i) {
    const int k = kPolarTableMiddle - h + i;
    points[i].y = int32_t(mul(d[i], ty[k]));
    points[n - 1 - i].y = int32_t(mul(d[n - 1 - i], ty[k]));
    points[i].x = int32_t(mul(d[i], tx[k]));
    points[n - 1 - i].x = int32_t(-mul(d[n - 1 - i], tx[k]));
  }
  points[h].y = int32_t(mul(d[h], ty[kPolarTableMiddle]));
  points[h].x = int32_t(mul(d[h], tx[kPolarTableMiddle]));
  return 0;
}

}  // namespace vesko
