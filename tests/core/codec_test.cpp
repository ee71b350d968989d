/*
 * Tests the framing layer that the protocol code uses. A frame is the head AA 88 88 AA, a command
 * byte, a sub byte, a 4-byte big-endian length that counts the whole frame, the payload, a check
 * byte that XORs command, sub, length and payload, and the tail 88 AA AA 88, so an empty payload
 * gives a length of 15. The 77 family swaps the 88 bytes in head and tail for 77. The tests also
 * cover the texts for send results, FF/FE byte stuffing, and the Q15 polar-to-XY conversion driven
 * by sine and cosine tables.
 */
#include <gtest/gtest.h>

#include <vector>

#include "protocol/FrameCodec.h"
#include "tests/core/TestHex.h"

namespace vesko {
namespace {

using test::Hex;
using test::ToHex;

// Builds into a buffer of kFrameBufSize bytes, expects result 0, then trims the buffer to the
// length the builder reports. The builder can be swapped so the same table checks each family.
std::vector<uint8_t> Build(uint8_t cmd, uint8_t sub, const std::vector<uint8_t>& payload,
                           int (*builder)(uint32_t, uint32_t, const uint8_t*, uint32_t, uint8_t*, uint32_t*) = BuildFrame) {
  std::vector<uint8_t> out(kFrameBufSize);
  uint32_t len = 0;
  EXPECT_EQ(builder(cmd, sub, payload.data(), uint32_t(payload.size()), out.data(), &len), 0);
  out.resize(len);
  return out;
}

// In the second row the check byte is A1^03 = A2, then ^13 (the length) = B1, then ^64 (the
// payload) = D5.
TEST(FrameBuild, KnownFrames) {
  struct Row {
    uint8_t cmd, sub;
    const char* payload;
    const char* frame;
  } rows[] = {
      // Software-version query: the check byte covers the length bytes (BD, not B2).
      {0xA2, 0x10, "", "AA 88 88 AA A2 10 00 00 00 0F BD 88 AA AA 88"},
      {0xA1, 0x03, "00 00 00 64", "AA 88 88 AA A1 03 00 00 00 13 00 00 00 64 D5 88 AA AA 88"},
      // An empty payload: length 00 00 00 0F, check byte = cmd ^ sub ^ 0F.
      {0xC4, 0x00, "", "AA 88 88 AA C4 00 00 00 00 0F CB 88 AA AA 88"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(ToHex(Build(r.cmd, r.sub, Hex(r.payload))), ToHex(Hex(r.frame))) << r.frame;
    // BuildFrame and BuildFrame88 must give identical bytes.
    EXPECT_EQ(ToHex(Build(r.cmd, r.sub, Hex(r.payload), BuildFrame88)), ToHex(Hex(r.frame)));
  }
  // The 77 builder gives the same body and check byte. Only the 88 bytes in the head and tail
  // become 77.
  EXPECT_EQ(ToHex(Build(0xA2, 0x10, {}, BuildFrame77)), "AA 77 77 AA A2 10 00 00 00 0F BD 77 AA AA 77");
}

// One byte over kMaxPayload is refused before anything is written, and the length is reset to 0.
// Exactly kMaxPayload fills the whole frame buffer, and the length field at offset 6 says so.
TEST(FrameBuild, PayloadBoundedByTheFrameBuffer) {
  std::vector<uint8_t> payload(kMaxPayload + 1, 0x11);
  std::vector<uint8_t> out(kFrameBufSize + 64, 0xEE);
  uint32_t len = 99;
  EXPECT_EQ(BuildFrame(0xA1, 1, payload.data(), uint32_t(payload.size()), out.data(), &len), kSendTooLong);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(out[0], 0xEE) << "nothing written for a refused payload";
  EXPECT_EQ(BuildFrame(0xA1, 1, payload.data(), uint32_t(kMaxPayload), out.data(), &len), 0);
  EXPECT_EQ(len, kFrameBufSize);
  EXPECT_EQ(ReadBe32(out.data() + 6), kFrameBufSize);
}

// Each row gives the expected code from each checker. CheckFrame88 returns 2 when the length field
// disagrees with the byte count and 1 for other layout faults. CheckFrame77 does the same for its
// family. CheckFrame returns 1 for any failure.
TEST(FrameCheck, Results) {
  const auto good = Hex("AA 88 88 AA A2 10 00 00 00 0F BD 88 AA AA 88");
  auto badXor = good;
  // Offset 10 is the check byte.
  badXor[10] = 0x00;
  // A length field of 16 on a 15-byte buffer.
  auto lenPlusOne = Hex("AA 88 88 AA A2 10 00 00 00 10 BD 88 AA AA 88");
  auto badHead = good;
  badHead[3] = 0xAB;
  auto badTail = good;
  // Offset 14 is the last tail byte.
  badTail[14] = 0x89;
  const auto fam77 = Hex("AA 77 77 AA A2 10 00 00 00 0F BD 77 AA AA 77");
  // 14 bytes is one short of the smallest frame.
  const std::vector<uint8_t> shortBuf(good.begin(), good.begin() + 14);

  struct Row {
    const char* name;
    const std::vector<uint8_t>* frame;
    int check88, check77, check;
  } rows[] = {
      {"valid", &good, 0, 1, 0},
      {"wrong xor still passes", &badXor, 0, 1, 0},
      {"length field one more", &lenPlusOne, 2, 1, 1},
      {"head AA 88 88 AB", &badHead, 1, 1, 1},
      {"bad tail", &badTail, 1, 1, 1},
      {"family 77", &fam77, 1, 0, 1},
      {"14 bytes", &shortBuf, 1, 1, 1},
  };
  for (const auto& r : rows) {
    std::vector<uint8_t> out(kFrameBufSize, 0);
    uint32_t len = 0;
    const auto& f = *r.frame;
    EXPECT_EQ(CheckFrame88(f.data(), uint32_t(f.size()), out.data(), &len), r.check88) << r.name;
    // Only an accepted frame is copied to the output, byte for byte, with its full length.
    if (r.check88 == 0) {
      EXPECT_EQ(len, f.size());
      EXPECT_EQ(ToHex(out.data(), len), ToHex(f)) << r.name;
    }
    EXPECT_EQ(CheckFrame77(f.data(), uint32_t(f.size()), out.data(), &len), r.check77) << r.name;
    EXPECT_EQ(CheckFrame(f.data(), uint32_t(f.size()), out.data(), &len), r.check) << r.name;
  }
}

// Buffers of 0 and 4 bytes are below the 15-byte minimum. One byte more than kFrameBufSize can
// never be a frame.
TEST(FrameCheck, TinyAndOversizeBuffersAreRefusedWithoutReading) {
  const uint8_t four[4] = {0xAA, 0x88, 0x88, 0xAA};
  uint8_t out[16];
  uint32_t len = 0;
  for (uint32_t n : {0u, 4u}) {
    EXPECT_EQ(CheckFrame88(four, n, out, &len), 1);
    EXPECT_EQ(CheckFrame77(four, n, out, &len), 1);
    EXPECT_EQ(CheckFrame(four, n, out, &len), 1);
  }
  std::vector<uint8_t> big(kFrameBufSize + 1);
  std::vector<uint8_t> bigOut(kFrameBufSize);
  EXPECT_NE(CheckFrame88(big.data(), uint32_t(big.size()), bigOut.data(), &len), 0);
}

// Codes 0 and -100 to -109 each have their own text. Every other code, whether negative, far below
// the range or positive, falls back to the text used for a too-long send.
TEST(SendResult, Texts) {
  struct Row {
    int code;
    const char* text;
  } rows[] = {
      {0, "操作成功\n"},          {-100, "设备无响应\n"},       {-101, "设备被占用\n"},
      {-102, "设备打开失败\n"},   {-103, "设备未打开\n"},       {-104, "传入参数错误\n"},
      {-105, "ICC无响应\n"},      {-106, "ICC执行命令失败\n"},  {-107, "PSAM超时，无响应\n"},
      {-108, "非PSAM卡\n"},       {-109, "PSAM执行命令失败\n"},
      {-2000, "发送数据长度超出缓存长度\n"}, {-5, "发送数据长度超出缓存长度\n"},
      {1, "发送数据长度超出缓存长度\n"},
  };
  for (const auto& r : rows) EXPECT_STREQ(GetSendResultText(r.code), r.text) << r.code;
}

// The two leading FF bytes are copied as they are. After them, FE becomes FE 00 and FF becomes FE
// 01. The output ends in FF in place of the last source byte, so 7 bytes grow to 9.
TEST(ByteStuffing, EscapeExample) {
  const auto src = Hex("FF FF 01 FE FF 02 5A");
  uint8_t dst[32];
  const int n = EscapeFrame(src.data(), dst, int(src.size()), sizeof dst);
  ASSERT_EQ(n, 9);
  EXPECT_EQ(ToHex(dst, 9), "FF FF 01 FE 00 FE 01 02 FF");
  // A destination of 8 bytes cannot hold the 9 bytes needed. A 1-byte source is also refused.
  EXPECT_EQ(EscapeFrame(src.data(), dst, int(src.size()), 8), -1) << "destination too small";
  EXPECT_EQ(EscapeFrame(src.data(), dst, 1, sizeof dst), -1);
}

// Decoding skips the leading FF bytes and undoes FE 00 to FE and FE 01 to FF, stopping at the next
// FF. The last decoded byte is a check byte: 01^FE^FF^00 = 0 is accepted, and the check byte is
// left out of the output.
TEST(ByteStuffing, Unescape) {
  struct Row {
    const char* name;
    const char* in;
    int result;
    const char* out;
  } rows[] = {
      // 01 FE FF with check byte 00; starts after the two FF bytes.
      {"decodes from index 2", "FF FF 01 FE 00 FE 01 00 FF", 0, "01 FE FF"},
      {"one leading FF", "FF 01 FE 00 FE 01 00 FF", 0, "01 FE FF"},
      {"xor not zero", "FF FF 01 02 FF", 1, ""},
      {"fewer than two bytes", "FF FF 00 FF", 1, ""},
      {"no terminator within the length", "FF FF 01 01", 1, ""},
      {"escape cut off", "FF FF 01 01 FE", 1, ""},
  };
  // Failure cases are only checked for their result code. Their output is not compared.
  for (const auto& r : rows) {
    auto buf = Hex(r.in);
    std::vector<uint8_t> out(kFrameBufSize);
    uint32_t len = 0;
    EXPECT_EQ(UnescapeFrame(buf.data(), buf.size(), out.data(), &len), r.result) << r.name;
    if (r.result == 0) {
      EXPECT_EQ(ToHex(out.data(), len), ToHex(Hex(r.out))) << r.name;
    }
  }
}

TEST(PolarQ15, MirrorsAroundTheMiddlePointAndBoundsTheCount) {
  std::vector<uint16_t> ty(361), tx(361);
  // Entry k of the first table is k. Every entry of the second table is 32767, so a distance of
  // 1<<15 gives y = k and x = 32767.
  for (int k = 0; k < 361; ++k) {
    ty[k] = uint16_t(k);
    tx[k] = 32768 - 1;  // just under 1.0
  }
  // The middle entry gets distinct values so the middle point can be told apart: y = 16384 * 65536
  // / 32768 = 32768 and x = 8192 * 2 = 16384.
  ty[180] = 32768 / 2;
  tx[180] = 32768 / 4;
  const int32_t d[3] = {1 << 15, 1 << 16, 1 << 15};
  XyPointQ15 pts[3] = {};
  ASSERT_EQ(PolarToXyQ15(pts, 3, d, ty.data(), tx.data()), 0);
  // h = 1, k = 179 for the outer pair; point 1 uses entry 180.
  EXPECT_EQ(pts[0].y, 179);
  EXPECT_EQ(pts[2].y, 179);
  EXPECT_EQ(pts[0].x, 32767);
  // The mirrored point on the other side has x negated and y kept.
  EXPECT_EQ(pts[2].x, -32767);
  EXPECT_EQ(pts[1].y, 1 << 15);
  EXPECT_EQ(pts[1].x, 1 << 14);

  // Large distances: the products are taken wide, not wrapped in 32 bits.
  const int32_t far[1] = {1 << 30};
  // 16384 * 2^30 is 2^44 before the Q15 shift, so it does not fit in 32 bits. The result 2^29
  // shows a wide product.
  ASSERT_EQ(PolarToXyQ15(pts, 1, far, ty.data(), tx.data()), 0);
  EXPECT_EQ(pts[0].y, 1 << 29);

  std::vector<XyPointQ15> many(400);
  std::vector<int32_t> dist(400, 100);
  // With 361 table entries, 361 points are the most accepted. A count of 362 returns 1.
  EXPECT_EQ(PolarToXyQ15(many.data(), 362, dist.data(), ty.data(), tx.data()), 1);
  EXPECT_EQ(PolarToXyQ15(many.data(), 361, dist.data(), ty.data(), tx.data()), 0);
}

}  // namespace
}  // namespace vesko
