// Zone frames byte for byte, and zone query replies read back: words bounded by the
// bytes held, the shapes rebuilt, malformed replies, and the all-zones cycle.
#include <gtest/gtest.h>

#include "TestHex.h"
#include "ZoneReplyFrames.h"
#include "protocol/FrameCodec.h"
#include "zones/ZoneFrames.h"
#include "zones/ZoneGeometry.h"
#include "zones/ZoneReply.h"

namespace vesko::zones {
namespace {

using test::Hex;

TEST(ZoneFrames, WorkedFrames) {
  const SingleSector s = ComputeSingleSector({-1000, -1000}, {1000, -1000});
  ZoneSetHead head{0, ZONE_SHAPE_SECTOR, 1, SensitivityCode(0), Angle100(s.angles.start), Angle100(s.angles.end)};
  const int16_t words[] = {0, int16_t(s.radius)};
  std::vector<uint8_t> frame;
  ASSERT_EQ(BuildZoneSetFrame(head, words, frame), 0);
  EXPECT_EQ(frame, Hex("AA 88 88 AA E3 01 00 00 00 1C 00 00 01 01 03 EE 6C 57 E4 00 00 05 86 4F 88 AA AA 88"));
  EXPECT_EQ(ZoneStateFrame(kAllZones, true), Hex("AA 88 88 AA E3 02 00 00 00 11 08 01 F9 88 AA AA 88"));
  EXPECT_EQ(ZoneQueryFrame(2), Hex("AA 88 88 AA E4 01 00 00 00 10 02 F7 88 AA AA 88"));
}

TEST(ZoneFrames, RectanglePayloads) {
  const RectProfile r = ComputeRectProfile({-100, 100}, {100, 100}, {0, 200});
  std::vector<int16_t> words;
  for (const NearFar& nf : r.steps) words.insert(words.end(), {nf.nearCm, nf.farCm});
  const std::vector<uint8_t> p = ZoneSetPayload({0, ZONE_SHAPE_RECT, 1, 3, r.start100, r.end100}, words);
  ASSERT_EQ(p.size(), 733u);
  EXPECT_EQ(std::vector<uint8_t>(p.begin() + 5, p.begin() + 9), Hex("11 94 34 BC"));
  // No whole step: the head alone.
  EXPECT_EQ(ZoneSetPayload({0, ZONE_SHAPE_RECT, 1, 3, 3000, 2950}, {}).size(), 9u);
}

TEST(ZoneFrames, PayloadTooLongForAFrameIsRefused) {
  std::vector<int16_t> words((kMaxPayload - kZoneHeadSize) / 2);
  std::vector<uint8_t> frame;
  EXPECT_EQ(BuildZoneSetFrame({}, words, frame), 0);
  EXPECT_EQ(frame.size(), kFrameBufSize);
  words.push_back(0);
  EXPECT_EQ(BuildZoneSetFrame({}, words, frame), kSendTooLong);
  EXPECT_TRUE(frame.empty());
}

std::vector<uint8_t> ReplyFrame(int count, int index, int shape, int zoom, int sens, const std::vector<int>& words) {
  return test::ZoneReplyFrame(count, index, shape, zoom, sens, words);
}

ZoneReply Parse(const std::vector<uint8_t>& f) { return ParseZoneReply(f.data(), f.size()); }

TEST(ZoneReplies, FieldsAndWords) {
  const ZoneReply r = Parse(ReplyFrame(1, 2, 1, 1, 7, {3000, 6000, 0, 1000}));
  EXPECT_TRUE(r.received);
  EXPECT_FALSE(r.Empty());
  EXPECT_TRUE(r.Usable());
  EXPECT_EQ(r.index, 2);
  EXPECT_EQ(r.sensitivity, 7);
  EXPECT_EQ(r.words, (std::vector<int16_t>{3000, 6000, 0, 1000}));
  const std::optional<SectorPoints> p = SectorFromReply(r, false);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->p1, (CmPoint{-866, 499}));
  EXPECT_EQ(p->p2, (CmPoint{-500, 866}));
}

TEST(ZoneReplies, MalformedRepliesGiveNothing) {
  // Cut to 4096 bytes with a length field that says more: only words wholly held.
  std::vector<int> many(3000, 7);
  std::vector<uint8_t> big = ReplyFrame(1, 0, 5, 1, 3, many);
  const ZoneReply cut = ParseZoneReply(big.data(), kZoneReplyBufSize);
  EXPECT_GT(cut.length, kZoneReplyBufSize);
  EXPECT_EQ(cut.words.size(), (kZoneReplyBufSize - 15) / 2);

  EXPECT_TRUE(DecodeZoneReplyWords(Hex("AA 88 88 AA F4 01 00 00 00 13").data(), 10).empty());
  const ZoneReply empty = Parse(Hex("AA 88 88 AA F4 01 00 00 00 0F 00 88 AA AA 88"));
  EXPECT_TRUE(empty.Empty());
  EXPECT_FALSE(Parse(std::vector<uint8_t>(64, 0)).received);

  EXPECT_FALSE(Parse(ReplyFrame(1, 9, 1, 1, 3, {3000, 6000, 0, 1000})).Usable());  // index 9
  EXPECT_FALSE(Parse(ReplyFrame(1, 0, 5, 0, 3, {0, 100, 5, 5, 5})).Usable());      // zoom 0
  // The zoom scales only the sketched shapes: a typed shape needs none.
  for (int shape : {0, 1, 2}) EXPECT_TRUE(Parse(ReplyFrame(1, 0, shape, 0, 3, {3000, 6000, 0, 1000})).Usable()) << shape;
  for (int shape : {3, 4, 5}) EXPECT_FALSE(Parse(ReplyFrame(1, 0, shape, 0, 3, {3000, 6000, 0, 1000})).Usable()) << shape;
  // Too short for the shape.
  EXPECT_FALSE(SectorFromReply(Parse(ReplyFrame(1, 0, 1, 1, 3, {3000, 6000, 0})), false));
  EXPECT_FALSE(RectFromReply(Parse(ReplyFrame(1, 0, 0, 1, 3, {4500, 13500, 100}))));
  // A rectangle's (near, far) pairs with a word left over.
  EXPECT_FALSE(RectFromReply(Parse(ReplyFrame(1, 0, 0, 1, 3, {4500, 4550, 100, 141, 101, 142, 7}))));
  EXPECT_FALSE(PolygonFromReply(Parse(ReplyFrame(1, 0, 5, 1, 3, {0, 100})), 10));
  EXPECT_FALSE(CircleFromReply(Parse(ReplyFrame(1, 0, 4, 1, 3, {1000, 19000, 1, 2, 3})), 10));
  // Angles that fit no case of the rectangle.
  EXPECT_FALSE(RectFromReply(Parse(ReplyFrame(1, 0, 0, 1, 3, {20000, 22600, 1, 2, 3, 4}))));
}

TEST(ZoneReplies, Rectangles) {
  // The typed rectangle read back from its own profile.
  const RectProfile typed = ComputeRectProfile({-100, 100}, {100, 100}, {0, 200});
  std::vector<int> words = {typed.start100, typed.end100};
  for (const NearFar& nf : typed.steps) words.insert(words.end(), {nf.nearCm, nf.farCm});
  const std::optional<RectEdges> e = RectFromReply(Parse(ReplyFrame(1, 0, 0, 1, 3, words)));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->left, -99);
  EXPECT_EQ(e->right, 99);
  EXPECT_EQ(e->bottom, 100);
  EXPECT_EQ(e->top, 200);

  // Start -20.5 degrees, end 40: the left and right edges come from step 41, the ray at
  // 0 degrees.
  std::vector<int> straddle = {-2050, 4000};
  for (int k = 0; k <= 121; ++k) straddle.insert(straddle.end(), {k == 41 ? 77 : 5, k == 41 ? 88 : 6});
  const std::optional<RectEdges> s = RectFromReply(Parse(ReplyFrame(1, 0, 0, 1, 3, straddle)));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->left, -88);
  EXPECT_EQ(s->right, -77);

  // 544 words: the full-range form, whatever the angles.
  std::vector<int> full(544, 0);
  full[0] = 4500;
  full[1] = 4600;
  full[3] = 1414;
  full[93] = 500;
  full[273] = 300;
  full[453] = 600;
  const std::optional<RectEdges> f = RectFromReply(Parse(ReplyFrame(1, 0, 0, 1, 3, full)));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->left, -500);
  EXPECT_EQ(f->right, 600);
  EXPECT_EQ(f->top, 300);
  EXPECT_EQ(f->bottom, -999);
}

// A typed rectangle's profile, as the sensor returns it, read back into its edges.
std::optional<RectEdges> ReadBack(CmPoint p1, CmPoint p2, CmPoint p3) {
  const RectProfile typed = ComputeRectProfile(p1, p2, p3);
  EXPECT_EQ(typed.rule, 0);
  std::vector<int> words = {typed.start100, typed.end100};
  for (const NearFar& nf : typed.steps) words.insert(words.end(), {nf.nearCm, nf.farCm});
  return RectFromReply(Parse(ReplyFrame(1, 0, 0, 1, 3, words)));
}

TEST(ZoneReplies, RectanglesAcrossAnAxisComeBackWithTheirEdges) {
  // Rectangles across the -x, +y and +x axes whose start lies half a degree off the
  // whole degrees, with an edge close to that axis: the edges across the axis are read
  // on the ray along it, not on the one half a degree before, which leaves through the
  // near edge.
  struct Case {
    CmPoint p1, p2, p3;
  } const cases[] = {
      {{-1842, -14}, {-425, -14}, {0, 309}},  // across -x, start -1.5 degrees
      {{-14, 425}, {309, 425}, {0, 1842}},    // across +y, start 88.5
      {{425, -309}, {1842, -309}, {0, 14}},   // across +x, start 178.5
      {{-2000, -500}, {-1000, -500}, {0, 500}},
      // 271 rays (21.5 to 156.5 degrees), so 544 words, as many as the full-range form
      // around the sensor has.
      {{-1030, 403}, {930, 403}, {0, 553}},
  };
  for (const Case& c : cases) {
    const std::optional<RectEdges> e = ReadBack(c.p1, c.p2, c.p3);
    ASSERT_TRUE(e) << c.p1.x << "," << c.p1.y;
    EXPECT_NEAR(e->left, c.p1.x, 2) << c.p1.x << "," << c.p1.y;
    EXPECT_NEAR(e->right, c.p2.x, 2) << c.p1.x << "," << c.p1.y;
    EXPECT_NEAR(e->bottom, c.p1.y, 2) << c.p1.x << "," << c.p1.y;
    EXPECT_NEAR(e->top, c.p3.y, 2) << c.p1.x << "," << c.p1.y;
  }
}

TEST(ZoneReplies, CirclesAndPolygons) {
  // Start -45, end 45: the diameter along -45 degrees, its length the first word.
  std::vector<int> c1 = {-4500, 4500, 1000};
  for (int i = 1; i < 181; ++i) c1.push_back(0);
  const std::optional<QueriedCircle> a = CircleFromReply(Parse(ReplyFrame(1, 0, 4, 1, 3, c1)), 10);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->centre, (Pixel{350 - 35, 350 + 35}));
  EXPECT_EQ(a->radius, 49);

  // Start 10, end 190: the diameter at 100 degrees, its length at bytes 379-380.
  std::vector<int> c2 = {1000, 19000};
  for (int i = 0; i < 361; ++i) c2.push_back(i == 180 ? 1000 : 1);
  const std::optional<QueriedCircle> b = CircleFromReply(Parse(ReplyFrame(1, 0, 4, 1, 3, c2)), 10);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->radius, 49);

  std::vector<int> poly = {0, 100, 100, 100, 100};
  const std::optional<std::vector<Pixel>> p = PolygonFromReply(Parse(ReplyFrame(1, 0, 5, 1, 3, poly)), 10);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->size(), 3u);
  EXPECT_EQ(p->front(), (Pixel{340, 350}));
}

TEST(ZoneReplies, AllZonesCycle) {
  ZoneQueryCycle cycle;
  cycle.Reset();
  const std::vector<int> sector = {3000, 6000, 0, 1000};
  for (int zone : {0, 1}) {
    const ZoneReply r = Parse(ReplyFrame(3, zone, 1, 1, 3, sector));
    EXPECT_FALSE(cycle.Add(r));
    const ZoneScale s = CalcZoneScale(r);
    EXPECT_EQ(s.rule, 0);
    cycle.SetScale(zone, s.scale);
  }
  const ZoneReply last = Parse(ReplyFrame(3, 4, 5, 4, 3, {0, 100, 5, 5, 5}));
  EXPECT_TRUE(cycle.Add(last));
  cycle.SetScale(4, CalcZoneScale(last).scale);
  EXPECT_FLOAT_EQ(CalcZoneScale(last).scale, 2.5f);
  EXPECT_FLOAT_EQ(cycle.LargestScale(), 5.994f);  // the sectors: radius 999 read back
  EXPECT_EQ(cycle.ValidText(), "有效区域为：区域1 区域2 区域5 \n");
  EXPECT_EQ(cycle.InvalidText(), "无效区域为：区域3 区域4 区域6 区域7 区域8 \n");
  cycle.Reset();
  EXPECT_EQ(cycle.Counted(), 0);
  EXPECT_FLOAT_EQ(cycle.LargestScale(), 0);

  // A sector that fails its check gets no scale, so it is listed as invalid.
  const ZoneScale bad = CalcZoneScale(Parse(ReplyFrame(1, 0, 2, 1, 3, {-4500, 22500, 3500, 3600})));
  EXPECT_EQ(bad.rule, 31);
  EXPECT_EQ(bad.scale, 0);
}

}  // namespace
}  // namespace vesko::zones
