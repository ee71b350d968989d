// The byte machine that cuts frames and telegrams out of the serial, debug-port and
// data-port streams, run both with bulk copying and strictly byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "protocol/FrameAssembler.h"
#include "protocol/SickTelegram.h"
#include "tests/sensor/ScanFrames.h"

using namespace vesko;
using namespace vesko::sensor;

namespace {

struct Got {
  Bytes bytes;
  FrameKind kind;
  bool operator==(const Got&) const = default;
};

struct Rig {
  std::vector<Got> got;
  std::atomic<int> protocol{-1};
  FrameAssembler assembler;
  Rig(AssemblerRules rules, bool bulk)
      : assembler((rules.bulkCopy = bulk, rules),
                  [this](const uint8_t* f, std::size_t n, FrameKind k) { got.push_back({Bytes(f, f + n), k}); },
                  &protocol) {}
  // Feeds the stream in chunks of the given sizes (the last size repeats).
  void Feed(const Bytes& s, std::vector<std::size_t> sizes = {1 << 20}) {
    std::size_t at = 0, k = 0;
    while (at < s.size()) {
      const std::size_t n = std::min(sizes[std::min(k++, sizes.size() - 1)], s.size() - at);
      assembler.Feed(s.data() + at, n);
      at += n;
    }
  }
};

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}


Bytes Data(const Bytes& sickBinary) { return Bytes(sickBinary.begin() + 8, sickBinary.end()); }

enum class Port { Serial, Debug, Stream };
AssemblerRules RulesOf(Port p) {
  return p == Port::Serial ? SerialPortRules() : p == Port::Debug ? DebugPortRules() : DataStreamRules();
}

struct StreamCase {
  const char* name;
  Port port;
  Bytes stream;
  std::vector<std::size_t> chunks;
  std::vector<Got> expect;
};

}  // namespace

TEST(FrameAssembler, CutsFramesAsEachPortDefines) {
  const Bytes a = Frame(0xB2, 0x10, {'V', '1'});
  const Bytes b = OwnScanFrame(-4500, 0, SampleDistances(541));
  // A head inside a payload.
  const Bytes inner = Frame(0xB1, 0x01, {0xAA, 0x88, 0x88, 0xAA, 0x01});
  // Length field says 20, the tail bytes arrive at position 17.
  Bytes shortTail = Frame(0xB1, 0x01, {1, 2});
  shortTail[9] = 20;
  const Bytes f77 = Family77(Frame(0xB3, 0x02, {7}));
  // A family-77 head in the middle of a family-88 frame.
  Bytes cut = Frame(0xB4, 0x01, {1, 2, 3, 4, 5, 6});
  cut.resize(12);
  const Bytes sick = SickBinaryTelegram(-450000, 5000, SampleDistances(4));
  Bytes sickBad = sick;
  sickBad.back() ^= 0x01;
  // Data length 16: complete at 25 bytes.
  Bytes sick16 = {2, 2, 2, 2, 0, 0, 0, 16};
  for (int i = 0; i < 16; ++i) sick16.push_back(uint8_t('a' + i));
  uint8_t x = 0;
  for (int i = 8; i < 24; ++i) x ^= sick16[i];
  sick16.push_back(x);
  // A tail damaged on the line: the frame ends where its length says and is dropped
  // there; the frame right behind it is whole.
  Bytes badTail = Frame(0xB1, 0x01, {1, 2});
  badTail.back() = 0x00;
  Bytes zeroLen = Frame(0xB1, 0x01, {});
  zeroLen[9] = 0;
  // A length field beyond any frame (a byte damaged on the line): no frame can end
  // there, so the frames behind it are looked at rather than taken as its body.
  Bytes hugeLen = Frame(0xB1, 0x01, {1, 2});
  hugeLen[7] = 0x01;
  Bytes sickHugeLen = SickBinaryTelegram(-450000, 5000, SampleDistances(4));
  sickHugeLen[5] = 0x01;
  Bytes big = OwnScanFrame(0, 0, SampleDistances((kFrameBufSize - 24) / 2));  // 12,799 or 12,800 bytes
  if (big.size() < kFrameBufSize) big = Frame(0xB1, 1, Bytes(kMaxPayload, 0x11));

  const std::vector<StreamCase> cases = {
      {"two frames in one chunk", Port::Stream, Cat({a, b}), {1 << 20}, {{a, FrameKind::Own}, {b, FrameKind::Own}}},
      {"frame split byte by byte", Port::Stream, b, {1}, {{b, FrameKind::Own}}},
      {"frame split unevenly", Port::Serial, Cat({a, b}), {3, 7, 1, 500, 2}, {{a, FrameKind::Own}, {b, FrameKind::Own}}},
      {"noise before a frame", Port::Stream, Cat({{0x00, 0xAA, 0x88, 0x12, 0xAA}, a}), {2}, {{a, FrameKind::Own}}},
      {"head inside a payload (data)", Port::Stream, inner, {4}, {{inner, FrameKind::Own}}},
      {"head inside a payload (serial)", Port::Serial, inner, {1}, {{inner, FrameKind::Own}}},
      {"tail before the length is not an end", Port::Serial, Cat({shortTail, {0, 0, 0, 0}, a}), {5},
       {{a, FrameKind::Own}}},
      {"family 77 on the serial port", Port::Serial, f77, {2}, {{f77, FrameKind::Own}}},
      {"family 77 on the debug port", Port::Debug, f77, {1}, {{f77, FrameKind::Own}}},
      {"family 77 never on the data port", Port::Stream, Cat({f77, a}), {1 << 20}, {{a, FrameKind::Own}}},
      {"family-77 head restarts on the debug port", Port::Debug, Cat({cut, f77}), {1}, {{f77, FrameKind::Own}}},
      {"family-77 head inside a frame on the serial port", Port::Serial, Cat({cut, f77, a}), {1 << 20},
       {{a, FrameKind::Own}}},
      {"debug port takes no SICK telegram", Port::Debug, Cat({sick, a}), {9}, {{a, FrameKind::Own}}},
      {"SICK binary complete at L+9", Port::Serial, sick16, {1}, {{Data(sick16), FrameKind::SickBinary}}},
      {"SICK binary on the data port", Port::Stream, Cat({sick, a}), {13},
       {{Data(sick), FrameKind::SickBinary}, {a, FrameKind::Own}}},
      {"SICK binary with a bad XOR is dropped", Port::Stream, Cat({sickBad, a}), {1 << 20}, {{a, FrameKind::Own}}},
      {"a damaged tail costs only its own frame (serial)", Port::Serial, Cat({badTail, a}), {1 << 20},
       {{a, FrameKind::Own}}},
      {"a damaged tail costs only its own frame (debug)", Port::Debug, Cat({badTail, a, badTail, a}), {1},
       {{a, FrameKind::Own}, {a, FrameKind::Own}}},
      {"a damaged tail costs only its own frame (data)", Port::Stream, Cat({badTail, a}), {5},
       {{a, FrameKind::Own}}},
      {"length field 0 drops at the eleventh byte", Port::Stream, Cat({Bytes(zeroLen.begin(), zeroLen.begin() + 11), a}),
       {1}, {{a, FrameKind::Own}}},
      {"a length beyond any frame (serial)", Port::Serial, Cat({hugeLen, a, b}), {1 << 20},
       {{a, FrameKind::Own}, {b, FrameKind::Own}}},
      {"a length beyond any frame (debug)", Port::Debug, Cat({hugeLen, a}), {3}, {{a, FrameKind::Own}}},
      {"a length beyond any frame (data)", Port::Stream, Cat({hugeLen, a}), {7}, {{a, FrameKind::Own}}},
      {"a SICK length beyond any telegram", Port::Stream, Cat({sickHugeLen, a}), {1 << 20}, {{a, FrameKind::Own}}},
      {"a frame of 12,800 bytes", Port::Stream, Cat({big, a}), {4000}, {{big, FrameKind::Own}, {a, FrameKind::Own}}},
  };
  for (const auto& c : cases) {
    for (bool bulk : {true, false}) {
      Rig rig(RulesOf(c.port), bulk);
      rig.Feed(c.stream, c.chunks);
      EXPECT_EQ(rig.got, c.expect) << c.name << (bulk ? " (bulk)" : " (byte by byte)");
    }
  }
}

TEST(FrameAssembler, RecordsTheProtocolOfWhatItStarts) {
  Rig rig(DataStreamRules(), true);
  rig.Feed(SickBinaryTelegram(0, 5000, SampleDistances(3)));
  EXPECT_EQ(rig.protocol.load(), 1);
  rig.Feed(Frame(0xB1, 1, {}));
  EXPECT_EQ(rig.protocol.load(), 0);
  rig.Feed(SickTextTelegram(0, 5000, SampleDistances(3)));
  EXPECT_EQ(rig.protocol.load(), 2);

  Rig debug(DebugPortRules(), true);  // the debug port sets no protocol
  debug.Feed(Frame(0xB1, 1, {}));
  EXPECT_EQ(debug.protocol.load(), -1);
  EXPECT_EQ(debug.got.size(), 1u);
}

TEST(FrameAssembler, DropsAStaleFrameButGivesEachNewFrameItsOwnTime) {
  const Bytes a = Frame(0xB2, 0x10, Bytes(40, 0x33));
  for (bool bulk : {true, false}) {
    // A frame that stops arriving is dropped at the first data after 500 passes.
    Rig rig(SerialPortRules(), bulk);
    rig.Feed(Bytes(a.begin(), a.begin() + 20));
    for (int i = 0; i < 501; ++i) rig.assembler.Tick();
    EXPECT_EQ(rig.assembler.State(), FrameAssembler::kStale);
    rig.Feed(Cat({Bytes(a.begin() + 20, a.end()), a}));
    EXPECT_EQ(rig.got, (std::vector<Got>{{a, FrameKind::Own}}));

    // An overrun leaves the machine open; a new head 400 passes later still gets its own
    // 500 passes to finish.
    Rig busy(SerialPortRules(), bulk);
    Bytes bad = a;
    bad[9] = 5;  // overruns at the eleventh byte
    busy.Feed(Bytes(bad.begin(), bad.begin() + 11));
    for (int i = 0; i < 400; ++i) busy.assembler.Tick();
    busy.Feed(Bytes(a.begin(), a.begin() + 20));
    for (int i = 0; i < 300; ++i) busy.assembler.Tick();
    busy.Feed(Bytes(a.begin() + 20, a.end()));
    EXPECT_EQ(busy.got, (std::vector<Got>{{a, FrameKind::Own}})) << (bulk ? "bulk" : "bytes");
  }
}

TEST(FrameAssembler, DebugPortGoesStaleAfterFiveCycles) {
  const Bytes a = Frame(0xB2, 0x10, {1});
  Rig rig(DebugPortRules(), true);
  rig.Feed(Bytes(a.begin(), a.begin() + 8));
  for (int i = 0; i < 5; ++i) rig.assembler.Tick();
  EXPECT_EQ(rig.assembler.State(), FrameAssembler::kOpen);
  rig.assembler.Tick();
  EXPECT_EQ(rig.assembler.State(), FrameAssembler::kStale);
  rig.Feed(Cat({Bytes(a.begin() + 8, a.end()), a}));
  EXPECT_EQ(rig.got.size(), 1u);
}

// A long frame on a slow line takes many more passes than the stale limit to come in
// (a scan frame at 9,600 baud: over a second, some 550 passes of 2 ms, each reading a
// byte or two). Only passes that bring nothing count: a frame still coming in is never
// dropped, one that stops is.
TEST(FrameAssembler, AFrameStillComingInNeverGoesStale) {
  const Bytes scan = OwnScanFrame(-4500, 0, SampleDistances(541));
  struct Case {
    const char* name;
    Port port;
    std::size_t piece;  // bytes per pass
  };
  for (const Case& c : {Case{"serial, 2 bytes a pass", Port::Serial, 2}, Case{"debug port, 100 bytes a cycle", Port::Debug, 100}}) {
    for (bool bulk : {true, false}) {
      Rig rig(RulesOf(c.port), bulk);
      const int limit = RulesOf(c.port).staleTicks;
      ASSERT_GT(scan.size() / c.piece, std::size_t(limit) + 1) << c.name;
      for (std::size_t at = 0; at < scan.size(); at += c.piece) {
        rig.assembler.Tick();  // the pass's tick, then what it read
        rig.Feed(Bytes(scan.begin() + at, scan.begin() + std::min(at + c.piece, scan.size())));
      }
      EXPECT_EQ(rig.got, (std::vector<Got>{{scan, FrameKind::Own}})) << c.name << (bulk ? " (bulk)" : " (bytes)");

      // Half of it, then quiet passes up to the limit: dropped at the next data.
      rig.got.clear();
      rig.Feed(Bytes(scan.begin(), scan.begin() + 300));
      for (int i = 0; i <= limit; ++i) rig.assembler.Tick();
      EXPECT_EQ(rig.assembler.State(), FrameAssembler::kStale) << c.name;
      rig.Feed(Cat({Bytes(scan.begin() + 300, scan.end()), scan}));
      EXPECT_EQ(rig.got, (std::vector<Got>{{scan, FrameKind::Own}})) << c.name << (bulk ? " (bulk)" : " (bytes)");
    }
  }
}

TEST(SickText, ConvertsTheWholeChunkTelegram) {
  const Bytes t = SickTextTelegram(0xFFF92230, 0x1388, {0x10, 0x20, 0x30});
  for (bool bulk : {true, false}) {
    Rig rig(DataStreamRules(), bulk);
    rig.assembler.ParseDataStream(t.data(), t.size());
    ASSERT_EQ(rig.got.size(), 1u);
    EXPECT_EQ(rig.got[0].bytes, FromHex("FF F9 22 30 13 88 00 03 00 10 00 20 00 30"));
    EXPECT_EQ(rig.got[0].kind, FrameKind::SickText);

    // The same telegram over two chunks is not recognised at all.
    Rig split(DataStreamRules(), bulk);
    split.assembler.ParseDataStream(t.data(), 60);
    split.assembler.ParseDataStream(t.data() + 60, t.size() - 60);
    EXPECT_TRUE(split.got.empty());
  }
}

// A sensor writes its header fields (serial number, counters, times) as wide as their
// values, so the scan fields do not always begin where the template ends: they follow
// the first channel's name, its scale factor and its scale offset.
TEST(SickText, TheScanFieldsFollowTheHeaderHoweverWideItIs) {
  struct Case {
    const char* name;
    std::string header;  // after STX, up to the start angle
  } cases[] = {
      {"the template", std::string(kSickTextTemplate)},
      {"wider counters and times",
       "sSN LMDscandata 1 1 89A27F 0 0 4C8D 4C90 27477BA9 2747813B 0 0 7 0 0 1388 168 0 1 DIST1 3F800000 00000000 "},
      {"narrower counters and times",
       "sSN LMDscandata 1 1 0 0 0 1 1 343 347 0 0 7 0 0 1388 168 0 1 DIST1 3F800000 00000000 "},
      {"an encoder's fields before the channel",
       "sSN LMDscandata 1 1 0 0 0 1 1 11111111 11112222 0 0 7 0 0 1388 168 1 5A 0 1 DIST1 3F800000 00000000 "},
      // Without the channel's name the header is taken to be the template's width.
      {"no channel named, the template's width",
       "sSN LMDscandata 1 1 0 0 0 1 1 11111111 11112222 0 0 7 0 0 1388 168 0 1 RSSI1 3F800000 00000000 "},
  };
  for (const Case& c : cases) {
    const std::string s = "\x02" + c.header + "FFF92230 1388 3 10 20 30 " + std::string(kSickTextTail);
    const Bytes t(s.begin(), s.end());
    for (bool bulk : {true, false}) {
      Rig rig(DataStreamRules(), bulk);
      rig.assembler.ParseDataStream(t.data(), t.size());
      ASSERT_EQ(rig.got.size(), 1u) << c.name << (bulk ? " (bulk)" : " (bytes)");
      EXPECT_EQ(rig.got[0].bytes, FromHex("FF F9 22 30 13 88 00 03 00 10 00 20 00 30")) << c.name;
    }
  }
}

// A text telegram lives in one chunk: whatever an earlier chunk left open (a short
// telegram, one whose closing fields differ, half an own frame before the protocol was
// switched) never takes the next telegrams with it.
TEST(SickText, EveryWholeChunkTelegramIsConvertedWhateverCameBefore) {
  const Bytes t = SickTextTelegram(0xFFF92230, 0x1388, SampleDistances(300));
  std::string odd(t.begin(), t.end());
  odd[odd.size() - 3] = '1';  // "0 0 0 0 0 1 " and ETX: not the closing fields looked for
  const std::string shortText = "\x02sEA LMDscandata 1\x03";
  const Bytes own = Frame(0xD5, 1, Bytes(1000, 0x11));
  struct Case {
    const char* name;
    Bytes first;
  } cases[] = {
      {"a telegram shorter than the template", Bytes(shortText.begin(), shortText.end())},
      {"a telegram with other closing fields", Bytes(odd.begin(), odd.end())},
      {"half an own frame", Bytes(own.begin(), own.begin() + 500)},
  };
  for (const Case& c : cases) {
    for (bool bulk : {true, false}) {
      Rig rig(DataStreamRules(), bulk);
      rig.assembler.ParseDataStream(c.first.data(), c.first.size());
      for (int i = 0; i < 5; ++i) rig.assembler.ParseDataStream(t.data(), t.size());
      ASSERT_EQ(rig.got.size(), 5u) << c.name << (bulk ? " (bulk)" : " (byte by byte)");
      for (const Got& g : rig.got) {
        EXPECT_EQ(g.kind, FrameKind::SickText) << c.name;
        EXPECT_EQ(g.bytes.size(), 8u + 2 * 300) << c.name;
      }
    }
  }
}

// Telegrams that come faster than the scan thread takes chunks arrive together in one
// chunk: each is converted, in order, so the newest is the last queued.
TEST(SickText, EachTelegramOfAChunkIsConvertedInOrder) {
  const Bytes a = SickTextTelegram(0xFFF92230, 0x1388, SampleDistances(3, 10));
  const Bytes b = SickTextTelegram(0xFFF92230, 0x1388, SampleDistances(5, 20));
  const Bytes c = SickTextTelegram(0, 0x0D05, SampleDistances(300, 30));
  const std::string junk = "\x02sEA LMDscandata 1\x03";
  const Bytes shortText(junk.begin(), junk.end());
  struct Case {
    const char* name;
    Bytes chunk;
    std::vector<Bytes> expect;  // the telegrams converted, in order
  } cases[] = {
      {"two", Cat({a, b}), {a, b}},
      {"three", Cat({c, a, b}), {c, a, b}},
      {"one, then a short one", Cat({a, shortText}), {a}},
      {"a short one, then one", Cat({shortText, b}), {b}},
  };
  for (const Case& k : cases) {
    for (bool bulk : {true, false}) {
      Rig rig(DataStreamRules(), bulk);
      rig.assembler.ParseDataStream(k.chunk.data(), k.chunk.size());
      ASSERT_EQ(rig.got.size(), k.expect.size()) << k.name << (bulk ? " (bulk)" : " (byte by byte)");
      for (std::size_t i = 0; i < k.expect.size(); ++i) {
        Rig one(DataStreamRules(), bulk);
        one.assembler.ParseDataStream(k.expect[i].data(), k.expect[i].size());
        ASSERT_EQ(one.got.size(), 1u);
        EXPECT_EQ(rig.got[i], one.got[0]) << k.name << " telegram " << i;
      }
    }
  }
}

TEST(SickText, RefusesTelegramsThatDoNotFit) {
  auto telegram = [](const std::string& fields) {
    std::string s = "\x02";
    s += kSickTextTemplate;
    s += fields;
    return Bytes(s.begin(), s.end());
  };
  std::string many = "0 1388 18FD ";  // 6,397 points: one too many for a frame buffer
  for (int i = 0; i < 6397; ++i) many += "1 ";
  std::string most = "0 1388 18FC ";  // 6,396 points fit exactly
  for (int i = 0; i < 6396; ++i) most += "1 ";
  struct Case {
    const char* name;
    Bytes buf;
    int result;
    Bytes out;
  };
  const std::vector<Case> cases = {
      {"example", telegram("FFF92230 1388 3 10 20 30 0 0 0 0 0 0 \x03"), kSickTextOk,
       FromHex("FF F9 22 30 13 88 00 03 00 10 00 20 00 30")},
      {"lowercase digits", telegram("fff92230 1388 1 a 0 \x03"), kSickTextOk, FromHex("FF F9 22 30 13 88 00 01 00 0A")},
      {"fewer distances than the count", telegram("0 1388 5 10 20"), kSickTextMalformed, {}},
      {"count runs into ETX", telegram("0 1388 9 10 20 0 0 0 0 0 0 \x03"), kSickTextMalformed, {}},
      // The closing fields are no distances: a count over the distances sent would add
      // points at 0 that the telegram does not hold.
      {"count runs into the closing fields", telegram("0 1388 4 10 20 30 0 0 0 0 0 0 \x03"), kSickTextMalformed, {}},
      {"count takes all the closing fields", telegram("0 1388 9 10 20 30 0 0 0 0 0 0 \x03"), kSickTextMalformed, {}},
      {"count 0, closing fields only", telegram("0 1388 0 0 0 0 0 0 0 \x03"), kSickTextOk, FromHex("00000000 1388 0000")},
      {"count above 6,396", telegram(many), kSickTextMalformed, {}},
      // A value wider than its field is no value of it: cut to 16 bits, 10064 would be 100.
      {"distance over 16 bits", telegram("0 1388 1 10064 0 0 0 0 0 0 \x03"), kSickTextMalformed, {}},
      {"step over 16 bits", telegram("0 11388 1 64 0 0 0 0 0 0 \x03"), kSickTextMalformed, {}},
      {"start angle over 32 bits", telegram("1FFF92230 1388 1 64 0 0 0 0 0 0 \x03"), kSickTextMalformed, {}},
      {"leading zeros are no overflow", telegram("0FFF92230 01388 1 00064 0 0 0 0 0 0 \x03"), kSickTextOk,
       FromHex("FF F9 22 30 13 88 00 01 00 64")},
      {"a sign is not a digit", telegram("-5 1388 1 10 "), kSickTextMalformed, {}},
      {"two blanks in a row", telegram("0  1388 1 10 "), kSickTextMalformed, {}},
      {"a field of 256 characters", telegram(std::string(256, '0') + " 1 1 1 "), kSickTextFieldTooLong, {}},
      {"a field of 255 characters", telegram(std::string(255, '0') + " 1 1 7 "), kSickTextOk,
       FromHex("00000000 0001 0001 0007")},
      {"header only", telegram(""), kSickTextMalformed, {}},
  };
  for (const auto& c : cases) {
    Bytes buf = c.buf;
    buf.resize(std::max(buf.size(), kFrameBufSize));
    uint32_t len = uint32_t(c.buf.size()), outLen = 0;
    Bytes out(kFrameBufSize);
    EXPECT_EQ(SickAsciiScanToBinary(buf.data(), &len, out.data(), &outLen), c.result) << c.name;
    if (c.result == kSickTextOk) {
      out.resize(outLen);
      EXPECT_EQ(out, c.out) << c.name;
      EXPECT_EQ(len, outLen) << c.name;
      EXPECT_TRUE(std::equal(out.begin(), out.end(), buf.begin())) << c.name << ": buffer rewritten";
    }
  }
  Bytes buf = telegram(most);
  uint32_t len = uint32_t(buf.size()), outLen = 0;
  Bytes out(kFrameBufSize);
  EXPECT_EQ(SickAsciiScanToBinary(buf.data(), &len, out.data(), &outLen), kSickTextOk);
  EXPECT_EQ(outLen, kFrameBufSize);
}

TEST(SickText, RecognisesOnlyLmdScanData) {
  struct Case {
    std::string text;
    int result;
  };
  const std::vector<Case> cases = {
      {"\x02sRA LMDscandata 1\x03", 0},
      {"\x02sSN LMDscandata 1\x03", 0},
      {"\x02sSN LMDscandata\x03", 0},  // 17 bytes: the shortest
      {"\x02sSN LMDscandatX 1\x03", 1},
      {"\x02sSN LMDscandata 1 ", 1},
      {"\x02tSN LMDscandata 1\x03", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsSickAsciiScanFrame(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()), c.result) << c.text;
}
