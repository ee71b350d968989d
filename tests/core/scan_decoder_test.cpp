// Scan decoding of the three slot kinds and the scan thread's pass over the rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/FrameDispatcher.h"
#include "protocol/ScanDecoder.h"
#include "protocol/ScanThread.h"
#include "tests/core/ScanRig.h"
#include "tests/sensor/Recorders.h"
#include "tests/sensor/ScanFrames.h"

using namespace vesko;
using namespace vesko::sensor;

namespace {

struct Decoded {
  ScanHeader header;
  std::unique_ptr<ScanRecord> record = std::make_unique<ScanRecord>();
  std::string text;
};

Decoded Decode(ScanDecoder& decoder, const Bytes& slot, FrameKind kind, ScanTextOptions opt = {}) {
  Decoded d;
  d.header = decoder.Decode(slot.data(), slot.size(), kind, opt, *d.record, d.text);
  return d;
}

Decoded Decode(const Bytes& slot, FrameKind kind, ScanTextOptions opt = {}) {
  ScanDecoder decoder;
  return Decode(decoder, slot, kind, opt);
}

Bytes SickBinarySlot(int32_t start, uint16_t step, const std::vector<uint16_t>& d) {
  const Bytes t = SickBinaryTelegram(start, step, d);
  return Bytes(t.begin() + 8, t.end());
}

// A SICK binary slot with the header a sensor writes: its counters and times, the number
// of encoders and each encoder's position (32-bit) and speed (16-bit), one 16-bit channel
// "DIST1" with its scale factor and offset, then the scan fields; the check byte last.
Bytes SickBinarySlotWithEncoders(int encoders, int32_t start, uint16_t step, const std::vector<uint16_t>& d,
                                 uint32_t scaleFactor = 0x3F800000) {
  Bytes s;
  for (char c : std::string_view("sSN LMDscandata ")) s.push_back(uint8_t(c));
  while (s.size() < 52) s.push_back(0x11);
  PutBe16(s, uint16_t(encoders));
  for (int e = 0; e < encoders; ++e) {
    PutBe32(s, 0x00ABCDEFu + uint32_t(e));  // position
    PutBe16(s, 0x1234);                     // speed
  }
  PutBe16(s, 1);  // one 16-bit channel
  for (char c : std::string_view("DIST1")) s.push_back(uint8_t(c));
  PutBe32(s, scaleFactor);  // a float: 3F800000 is 1.0
  PutBe32(s, 0);           // scale offset
  PutBe32(s, uint32_t(start));
  PutBe16(s, step);
  PutBe16(s, uint16_t(d.size()));
  for (auto v : d) PutBe16(s, v);
  for (int i = 0; i < 6; ++i) PutBe16(s, 0);
  uint8_t x = 0;
  for (uint8_t b : s) x ^= b;
  s.push_back(x);
  return s;
}

Bytes SickTextSlot(int32_t start, uint16_t step, const std::vector<uint16_t>& d) {
  Bytes s;
  PutBe32(s, uint32_t(start));
  PutBe16(s, step);
  PutBe16(s, uint16_t(d.size()));
  for (auto v : d) PutBe16(s, v);
  return s;
}

}  // namespace

TEST(ScanDecoder, DecodesEachKindIntoDegreesAndCentimetres) {
  struct Case {
    const char* name;
    Bytes slot;
    FrameKind kind;
    int count;
    double firstAngle, lastAngle;
    int firstDistance;
  };
  const std::vector<uint16_t> d541 = SampleDistances(541);
  const std::vector<Case> cases = {
      {"own frame, 541 points", OwnScanFrame(-4500, 0, d541), FrameKind::Own, 541, -45.0, 225.0, d541[0]},
      {"own frame, step code 2", OwnScanFrame(0, 2, {10, 20, 30, 40, 50}), FrameKind::Own, 5, 0.0, 1.0, 10},
      {"SICK binary, mm to cm", SickBinarySlot(-450000, 5000, {1234, 99, 7}), FrameKind::SickBinary, 3, -45.0, -44.0, 123},
      {"SICK text, mm to cm", SickTextSlot(-450000, 2500, {1234, 99, 7, 1}), FrameKind::SickText, 4, -45.0, -44.25, 123},
      {"SICK binary, sensor header, no encoder", SickBinarySlotWithEncoders(0, -450000, 5000, {1234, 99, 7}),
       FrameKind::SickBinary, 3, -45.0, -44.0, 123},
      // Each encoder's 6 bytes come before the channel: the scan fields move with them.
      {"SICK binary, one encoder", SickBinarySlotWithEncoders(1, -450000, 5000, {1234, 99, 7}),
       FrameKind::SickBinary, 3, -45.0, -44.0, 123},
      {"SICK binary, two encoders, 0.25 degree", SickBinarySlotWithEncoders(2, 100000, 2500, {65535, 10, 20, 30}),
       FrameKind::SickBinary, 4, 10.0, 10.75, 6553},
      // Scale factor 2.0 (40000000): each value counts 2 mm; 40000 of them are 80 m.
      {"SICK binary, scale factor 2", SickBinarySlotWithEncoders(0, -450000, 5000, {40000, 1234}, 0x40000000),
       FrameKind::SickBinary, 2, -45.0, -44.5, 8000},
      {"SICK binary, one encoder, scale factor 2", SickBinarySlotWithEncoders(1, 0, 5000, {65535}, 0x40000000),
       FrameKind::SickBinary, 1, 0.0, 0.0, 13107},
      {"5000 points keep 4096", OwnScanFrame(0, 0, SampleDistances(5000)), FrameKind::Own, 4096, 0.0, 2047.5, 1000},
  };
  for (const auto& c : cases) {
    Decoded d = Decode(c.slot, c.kind);
    ASSERT_EQ(d.record->count, c.count) << c.name;
    EXPECT_DOUBLE_EQ(d.record->angle[0], c.firstAngle) << c.name;
    EXPECT_NEAR(d.record->angle[c.count - 1], c.lastAngle, 1e-3) << c.name;
    EXPECT_EQ(d.record->distance[0], c.firstDistance) << c.name;
  }
}

TEST(ScanDecoder, PlacesPointsByAngle) {
  // 90 degrees and 180 degrees at 100 cm.
  Decoded d = Decode(OwnScanFrame(9000, 0, std::vector<uint16_t>(181, 100)), FrameKind::Own);
  EXPECT_NEAR(d.record->x[0], 0.0, 1e-4);
  EXPECT_NEAR(d.record->y[0], 100.0, 1e-4);
  EXPECT_NEAR(d.record->x[180], -100.0, 1e-4);
  EXPECT_NEAR(d.record->y[180], 0.0, 1e-4);
}

// One decoder taking scans of changing start angles, steps and lengths places every
// point exactly where a fresh decoder does.
TEST(ScanDecoder, ScansOfChangingGeometryDecodeAsByAFreshDecoder) {
  const std::vector<std::pair<const char*, Bytes>> scans = {
      {"541 from -45", OwnScanFrame(-4500, 0, SampleDistances(541))},
      {"300 from -45", OwnScanFrame(-4500, 0, SampleDistances(300))},
      {"1081 from -45, finer", OwnScanFrame(-4500, 2, SampleDistances(1081))},
      {"1081 from 10, finer", OwnScanFrame(1000, 2, SampleDistances(1081))},
      {"541 from -45 again", OwnScanFrame(-4500, 0, SampleDistances(541))},
      {"unknown code keeps the step", OwnScanFrame(-4500, 9, SampleDistances(700))},
  };
  ScanDecoder kept;
  for (const auto& [name, slot] : scans) {
    const Decoded a = Decode(kept, slot, FrameKind::Own);
    const Decoded b = Decode(slot, FrameKind::Own);
    ASSERT_EQ(a.record->count, b.record->count) << name;
    const std::size_t n = std::size_t(a.record->count);
    EXPECT_EQ(std::memcmp(a.record->x, b.record->x, n * sizeof(double)), 0) << name;
    EXPECT_EQ(std::memcmp(a.record->y, b.record->y, n * sizeof(double)), 0) << name;
    EXPECT_EQ(std::memcmp(a.record->angle, b.record->angle, n * sizeof(double)), 0) << name;
  }
}

TEST(ScanDecoder, KeepsTheLastStepForAnUnknownCode) {
  ScanDecoder decoder;
  EXPECT_FLOAT_EQ(Decode(decoder, OwnScanFrame(0, 9, {1, 2}), FrameKind::Own).header.step, 0.5f);
  Decode(decoder, OwnScanFrame(0, 1, {1, 2}), FrameKind::Own);
  EXPECT_FLOAT_EQ(Decode(decoder, OwnScanFrame(0, 7, {1, 2}), FrameKind::Own).header.step, 0.33f);
}

TEST(ScanDecoder, WritesTheScanAsText) {
  const ScanTextOptions dump{true, false};
  Decoded own = Decode(OwnScanFrame(-4500, 0, {100, 200, 300, 400}), FrameKind::Own, dump);
  EXPECT_EQ(own.text,
            "\nNorvane协议\n距离结果帧，起始角度：-45.00，步进值：0.50，总个数：4\n"
            "角度  距离(cm)  角度  距离(cm)  角度  距离(cm)  \n"
            "-45.00\t  100\t-44.50\t  200\t-44.00\t  300\t\n-43.50\t  400\t\n");

  // 5000 announced: the header says so, the record keeps 4096.
  Decoded many = Decode(OwnScanFrame(0, 0, SampleDistances(5000), 2), FrameKind::Own, dump);
  EXPECT_NE(many.text.find("总个数：5000\n"), std::string::npos);

  // SICK headers are left out when "极速" is ticked; the points still are written.
  Decoded sick = Decode(SickBinarySlot(0, 5000, {1000}), FrameKind::SickBinary, {true, true});
  EXPECT_EQ(sick.text, "  0.00\t  100\t\n");

  // A time stamp after the distances of a sub-command 1 frame.
  Bytes stamped = OwnScanFrame(0, 0, {50}, 1);
  const Bytes stamp = FromHex("01 07DF 06 1E 0E 05 09 0001E240");  // flag, 2015-06-30 14:05:09, 123456 us
  stamped.erase(stamped.begin() + 20);                              // the flag OwnScanFrame wrote
  stamped.insert(stamped.begin() + 20, stamp.begin(), stamp.end());
  WriteBe32(stamped.data() + 6, uint32_t(stamped.size()));
  Decoded ts = Decode(stamped, FrameKind::Own, dump);
  EXPECT_NE(ts.text.find("  0.00\t   50\t\n时间戳：2015-06-30  14:05:09 123456us"), std::string::npos) << ts.text;
}

// A sub-command 1 frame's time stamp is shown only when the frame's data holds it whole:
// the check byte and the tail after the data are never read as flag or stamp.
TEST(ScanDecoder, TimeStampIsReadFromTheDataOnly) {
  struct Case {
    const char* name;
    const char* afterDistances;  // hex, in place of the flag OwnScanFrame writes
    int checkByte;               // forced over the computed one, or -1
    bool shown;
  } cases[] = {
      {"whole stamp", "01 07DF 06 1E 0E 05 09 0001E240", -1, true},
      {"whole stamp, check byte 01", "01 07DF 06 1E 0E 05 09 0001E240", 0x01, true},
      {"no flag byte, check byte 01", "", 0x01, false},
      {"flag 1, stamp cut after the month", "01 07DF 06", -1, false},
      {"flag 1, stamp one byte short", "01 07DF 06 1E 0E 05 09 0001E2", 0x40, false},
      {"flag 0", "00", 0x01, false},
  };
  for (const Case& c : cases) {
    Bytes f = OwnScanFrame(0, 0, {50}, 1);
    f.erase(f.begin() + 20);
    const Bytes tail = FromHex(c.afterDistances);
    f.insert(f.begin() + 20, tail.begin(), tail.end());
    WriteBe32(f.data() + 6, uint32_t(f.size()));
    if (c.checkByte >= 0) f[f.size() - 5] = uint8_t(c.checkByte);
    Decoded d = Decode(f, FrameKind::Own, {true, false});
    EXPECT_EQ(d.record->count, 1) << c.name;
    EXPECT_EQ(d.text.find("时间戳") != std::string::npos, c.shown) << c.name << "\n" << d.text;
    if (c.shown) {
      EXPECT_NE(d.text.find("时间戳：2015-06-30  14:05:09 123456us"), std::string::npos) << c.name;
    }
  }
}

// The dump's point text is what "%6.2f\t%5d\t" gives, rounding, padding and signs included.
TEST(ScanDecoder, DumpPointTextIsThePrintfText) {
  const double angles[] = {-45, 225, 0, -0.0, 0.005, 0.015, 2.675, -0.004, -0.006, 99.995, 123.456, -123.456,
                           1e6, -1e6, 1e300, double(0.33f) * 7, std::nan(""), INFINITY, -INFINITY,
                           // Floats, as the decoder's angles are: exact ties, signs, the largest.
                           double(0.125f), double(0.375f), double(-0.125f), double(-0.001f), double(2.675f),
                           double(-45.005f), double(0.33f * 541), double(224.995f), double(9999999.0f),
                           double(16777216.0f), double(3.4e38f)};
  const int distances[] = {0, 7, -1, 65535, 123456, -99999, 2147483647, -2147483647 - 1};
  for (double a : angles)
    for (int d : distances) {
      char want[512];
      std::snprintf(want, sizeof want, "%6.2f\t%5d\t", a, d);
      std::string got = "x";
      AppendDumpPoint(got, a, d);
      EXPECT_EQ(got, std::string("x") + want) << a << " " << d;
    }
}

TEST(ScanDecoder, Sub3LinesComeWithoutDumpAndStayInsideTheFrame) {
  Decoded d = Decode(OwnScanFrame(0, 0, {10, 20}, 3, {1, 2}), FrameKind::Own);
  EXPECT_EQ(d.text, "0.00\t10\t128\n0.50\t20\t256\n");
  EXPECT_EQ(Decode(OwnScanFrame(0, 0, {10, 20}, 3, {1, 2}), FrameKind::Own, {false, true}).text, "");
  // Each line's angle is its point's, at the scan's step.
  EXPECT_EQ(Decode(OwnScanFrame(-4500, 2, {10, 20, 30}, 3, {1, 2, 3}), FrameKind::Own).text,
            "-45.00\t10\t128\n-44.75\t20\t256\n-44.50\t30\t384\n");

  // 3,300 points announced in a sub-command 3 frame: the values stop where the frame does.
  const std::vector<uint16_t> dist = SampleDistances(3190);
  Bytes f = OwnScanFrame(0, 0, dist, 3, std::vector<uint16_t>(3190, 1));
  WriteBe16(f.data() + 16, 3300);
  Decoded big = Decode(f, FrameKind::Own);
  EXPECT_EQ(big.record->count, 3300);  // the count fits inside the data, read as distances
  // The values start after 3,300 distances and end with the payload: 3,080 of them.
  EXPECT_EQ(std::count(big.text.begin(), big.text.end(), '\n'), (f.size() - 5 - (18 + 2 * 3300)) / 2);

  // A slot shorter than its header decodes to no points.
  EXPECT_EQ(Decode(Bytes{0xAA, 0x88}, FrameKind::SickBinary).record->count, 0);
}

using test::ScanRig;

TEST(ScanThread, ParsesOnlyTheNewestChunkAndDecodesOneFramePerPass) {
  ScanRig rig;
  rig.Put(OwnScanFrame(0, 0, SampleDistances(1)));
  rig.Put(OwnScanFrame(0, 0, SampleDistances(2)));
  Bytes two = OwnScanFrame(0, 0, SampleDistances(3));
  const Bytes second = OwnScanFrame(0, 0, SampleDistances(4));
  two.insert(two.end(), second.begin(), second.end());
  rig.Put(two);
  EXPECT_TRUE(rig.thread.Pass());
  EXPECT_TRUE(rig.thread.Pass());
  EXPECT_FALSE(rig.thread.Pass());
  EXPECT_EQ(rig.sink.Counts(), (std::vector<int>{3, 4}));
  EXPECT_EQ(rig.protocol.load(), 0);
}

// A scan's counters and the scan itself go to the window as one hand-over: a window that
// woke for the counters alone would paint them, and then paint again for the scan.
TEST(ScanThread, CountersAndTheScanAreHandedOverTogether) {
  ScanRig rig;
  rig.thread.SetSink(&rig.controls);
  rig.Put(OwnScanFrame(0, 0, SampleDistances(3)));
  ASSERT_TRUE(rig.thread.Pass());
  const std::string read = std::to_string(kScanCountReadEdit), write = std::to_string(kScanCountWriteEdit);
  EXPECT_EQ(rig.controls.Events(), (std::vector<std::string>{"{", read + "=1", write + "=1", "scan of 3", "}"}));
}

TEST(ScanThread, DropsScansWhenEveryRecordIsOut) {
  ScanRig rig;
  for (int i = 0; i < 6; ++i) rig.frames.Push(OwnScanFrame(0, 0, {1}).data(), 20, FrameKind::Own);
  for (int i = 0; i < 6; ++i) rig.thread.Pass();
  EXPECT_EQ(rig.sink.Counts().size(), 4u);
  EXPECT_EQ(rig.pool.Dropped(), 2u);
  rig.sink.ReleaseAll();
  rig.frames.Push(OwnScanFrame(0, 0, {1}).data(), 20, FrameKind::Own);
  rig.thread.Pass();
  EXPECT_EQ(rig.sink.Counts().size(), 5u);
}

TEST(ScanThread, DisplayResetDropsPendingFramesUnlessDataWasRequested) {
  const Bytes f = OwnScanFrame(0, 0, {1, 2});
  for (int requested : {0, 1}) {
    ScanRig rig;
    rig.frames.Push(f.data(), f.size(), FrameKind::Own);
    rig.frames.Push(f.data(), f.size(), FrameKind::Own);
    g_bResetDisplay = 1;
    g_bDataRequested = requested;
    rig.thread.Pass();
    rig.thread.Pass();
    EXPECT_EQ(rig.sink.Counts().size(), requested ? 2u : 0u) << requested;
    EXPECT_EQ(g_bResetDisplay.load(), 0);
    EXPECT_EQ(g_bDataRequested.load(), 0);
  }
}

// The clear is part of the log, right before the text of the scan that made it: the
// 100th dumped scan's own text is never what it empties.
TEST(ScanThread, EmptiesTheLogPaneEveryHundredDumpedScansThroughTheLog) {
  ScanRig rig;
  ScanThread::Deps d;
  d.frames = &rig.frames;
  d.chunks = &rig.chunks;
  d.pool = &rig.pool;
  d.log = &rig.log;
  d.controls = &rig.controls;
  d.runFlag = &rig.run;
  d.readOptions = [] { return ScanTextOptions{true, false}; };
  ScanThread thread(d);
  const Bytes f = OwnScanFrame(0, 0, {1});
  for (int i = 0; i < 250; ++i) {
    rig.frames.Push(f.data(), f.size(), FrameKind::Own);
    thread.Pass();
  }
  std::string shape;  // one letter per log entry: t text, C clear
  for (const test::LogLine& line : rig.log.Lines()) {
    EXPECT_EQ(line.target, LogTarget::Main);
    if (line.cleared) {
      shape += 'C';
    } else {
      EXPECT_NE(line.text.find("Norvane协议"), std::string::npos);
      shape += 't';
    }
  }
  EXPECT_EQ(shape, std::string(99, 't') + 'C' + std::string(100, 't') + 'C' + std::string(51, 't'));
}

// With nothing to do the thread sleeps until a chunk or a frame comes, however long its
// pacing waits: a thread that polled on them would not see either in time.
TEST(ScanThread, SleepsUntilAChunkOrAFrameComes) {
  ScanRig rig;  // its own thread is left unstarted
  ScanThread::Deps d;
  d.chunks = &rig.chunks;
  d.frames = &rig.frames;
  d.dispatch = [&rig](const uint8_t* f, std::size_t n, FrameKind k) { rig.dispatcher.DispatchFrame(f, n, k); };
  d.dataProtocol = &rig.protocol;
  d.pool = &rig.pool;
  d.log = &rig.log;
  d.controls = &rig.controls;
  d.runFlag = &rig.run;
  ScanThread thread(d, ScanThread::Options{std::chrono::hours(1), std::chrono::microseconds(100)});
  thread.SetSink(&rig.sink);
  thread.Start();
  rig.Put(OwnScanFrame(0, 0, SampleDistances(3)));  // on the data port
  ASSERT_TRUE(rig.sink.WaitForScans(1, std::chrono::seconds(20)));
  const Bytes f = OwnScanFrame(0, 0, SampleDistances(5));
  rig.frames.Push(f.data(), f.size(), FrameKind::Own);  // straight into the frame ring, as playback does
  ASSERT_TRUE(rig.sink.WaitForScans(2, std::chrono::seconds(20)));
  thread.Stop();  // wakes it from any wait
  EXPECT_FALSE(thread.Running());
  EXPECT_EQ(rig.sink.Counts(), (std::vector<int>{3, 5}));
  rig.sink.ReleaseAll();
}

TEST(ScanThread, RunsUntilStoppedAndIsJoined) {
  ScanRig rig;
  rig.thread.Start();
  EXPECT_EQ(rig.run.load(), 1);
  const Bytes sick = SickBinaryTelegram(0, 5000, {1000, 2000});
  for (int i = 0; i < 2000 && rig.sink.Counts().empty(); ++i) {
    rig.Put(sick);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  rig.thread.Stop();
  EXPECT_FALSE(rig.thread.Running());
  EXPECT_EQ(rig.run.load(), 0);
  ASSERT_FALSE(rig.sink.Counts().empty());
  EXPECT_EQ(rig.sink.Counts()[0], 2);
  EXPECT_EQ(rig.protocol.load(), 1);
  rig.sink.ReleaseAll();
}

// The sensor's frames each come in two chunks and the scan thread lags behind them, so
// it skips chunks: no scan it decodes may join the first half of one frame to the
// second half of another.
TEST(ScanThread, FramesTornAcrossSkippedChunksAreNeverDecoded) {
  ScanRig rig;
  std::vector<Bytes> halves;
  for (uint16_t i = 0; i < 60; ++i) {
    const Bytes f = OwnScanFrame(-4500, 0, std::vector<uint16_t>(541, uint16_t(100 + i)));
    halves.emplace_back(f.begin(), f.begin() + f.size() / 2);
    halves.emplace_back(f.begin() + f.size() / 2, f.end());
  }
  // Chunks between two passes: after one or two skipped chunks the newest is sometimes
  // the second half of a later frame than the one left open.
  const int schedule[] = {1, 3, 1, 1, 2};
  std::size_t due = 0, step = 0;
  for (std::size_t at = 0; at < halves.size(); ++at) {
    rig.Put(halves[at]);
    if (at == due) {
      rig.thread.Pass();
      rig.sink.ReleaseAll();
      due += std::size_t(schedule[++step % std::size(schedule)]);
    }
  }
  const std::vector<test::RecordedScan> scans = rig.sink.Scans();
  ASSERT_FALSE(scans.empty());  // frames whose two chunks were both seen are drawn
  for (const test::RecordedScan& s : scans) {
    ASSERT_EQ(s.count, 541);
    EXPECT_EQ(std::count(s.distances.begin(), s.distances.end(), s.distances[0]), 541)
        << "a scan mixed from two frames starting with " << s.distances[0];
  }
}

// A new data-port connection: the half frame the old one left does not take the new
// connection's first frame with it.
TEST(ScanThread, ANewConnectionStartsTheAssemblerEmpty) {
  for (bool reset : {false, true}) {
    ScanRig rig;
    const Bytes old = OwnScanFrame(0, 0, SampleDistances(40));
    rig.Put(Bytes(old.begin(), old.begin() + 30));
    rig.thread.Pass();
    if (reset) {
      rig.chunks.Reset();  // "断开" and "连接"
    } else {
      rig.chunks.MarkBreak();  // the link reconnected by itself
    }
    rig.Put(OwnScanFrame(0, 0, SampleDistances(7)));
    rig.thread.Pass();
    rig.thread.Pass();
    EXPECT_EQ(rig.sink.Counts(), std::vector<int>{7}) << reset;
    rig.sink.ReleaseAll();
  }
}
