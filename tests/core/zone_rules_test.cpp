// The 40 zone rules: one row per rule, in checking order, and the orderings that matter.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "zones/ZoneGeometry.h"
#include "zones/ZoneRules.h"

namespace vesko::zones {
namespace {

// Builds a form from six texts, keeping the raw texts beside the parsed points, since CheckSetForm
// answers from the texts where a coordinate is empty or does not fit 16 bits (rules 5 and 6, and
// the wrap cases below) and from the points otherwise.
SetForm Form(int shape, int zone, int sensitivity, std::array<std::string, 6> texts) {
  SetForm f;
  f.shape = shape;
  f.zone = zone;
  f.sensitivity = sensitivity;
  f.texts = texts;
  f.p1 = {ParseCoordinate(texts[0]), ParseCoordinate(texts[1])};
  f.p2 = {ParseCoordinate(texts[2]), ParseCoordinate(texts[3])};
  f.p3 = {ParseCoordinate(texts[4]), ParseCoordinate(texts[5])};
  return f;
}

// The overlapping sectors' worked points with all six texts filled, so a row that uses them meets
// no empty-coordinate rule and stops at the selection rule it aims at.
const std::array<std::string, 6> kFull = {"-600", "-600", "600", "-600", "-1000", "-1000"};

// Each row provokes one rule and no earlier one, so a change to the checking order shows up as a
// wrong number. Row 3 shows it: zone 8 with sensitivity -1 gives 3, not 4.
TEST(ZoneRules, OneRowPerRule) {
  struct Case {
    int rule;
    const char* message;  // the operator sees it byte for byte
    // Returns the rule code the call reports, 0 when everything passes.
    std::function<int()> check;
  };
  // Rows run from rule 1 to kRuleCount in order; several rules share a message, such as 5 and 6,
  // 12 and 31, or 13 and 19, and each row still names its own number.
  const Case cases[] = {
      {1, "请选择区域形状",
       [] { return CheckSetForm(Form(-1, 0, 0, kFull)); }},
      {2, "请选择操作区域",
       [] { return CheckSetForm(Form(0, -1, 0, kFull)); }},
      {3, "不能对全部区域进行设置，请设置其他区域",
       [] { return CheckSetForm(Form(0, 8, -1, kFull)); }},  // the zone rules come first
      {4, "请选择障碍敏感程度",
       [] { return CheckSetForm(Form(0, 0, -1, kFull)); }},
      {5, "请输入相应坐标",
       [] { return CheckSetForm(Form(1, 0, 0, {"-600", "-600", "600", "", "", ""})); }},
      {6, "请输入相应坐标",
       [] { return CheckSetForm(Form(2, 0, 0, {"-600", "-600", "600", "-600", "", ""})); }},
      {7, "一个点的纵横坐标不能同时小于3",
       [] { return CheckSetForm(Form(2, 0, 0, {"-600", "-600", "600", "-600", "2", "-2"})); }},
      {8, "一个点的纵横坐标不能同时小于3",
       [] { return CheckSetForm(Form(1, 0, 0, {"1", "1", "600", "-600", "", ""})); }},
      {9, "请设置区域",
       [] { return CheckSketchDone(3, 1, 0, false); }},
      {10, "请设置区域",
       [] { return CheckSketchDone(4, 0, 0, false); }},
      {11, "请设置区域",
       [] { return CheckSketchDone(5, 0, 0, false); }},
      {12, "扇形半径大于3000，请重新输入坐标",
       [] { return ComputeSingleSector({-2200, -2100}, {2200, -2100}).rule; }},
      {13, "P2的纵横坐标不能同时为0",
       [] { return ComputeSingleSector({-1000, 0}, {0, 0}).rule; }},
      {14, "P1的纵横坐标不能同时为0",
       [] { return ComputeSingleSector({0, 0}, {1000, 0}).rule; }},
      {15, "第三象限P1的横坐标绝对值应大于等于纵坐标绝对值",
       [] { return ComputeSingleSector({-100, -150}, {1000, 0}).rule; }},
      {16, "第三象限P2的横坐标绝对值应大于等于纵坐标绝对值",
       [] { return ComputeSingleSector({-1000, 0}, {-100, -150}).rule; }},
      {17, "第四象限P1的横坐标绝对值应大于等于纵坐标绝对值",
       [] { return ComputeSingleSector({100, -150}, {1000, 0}).rule; }},
      {18, "第四象限P2的横坐标绝对值应大于等于纵坐标绝对值",
       [] { return ComputeSingleSector({-1000, 0}, {100, -150}).rule; }},
      {19, "P2的纵横坐标不能同时为0",
       [] { return ComputeOverlapSector({-600, -600}, {0, 0}, {-1000, -1000}).rule; }},
      {20, "P1的纵横坐标不能同时为0",
       [] { return ComputeOverlapSector({0, 0}, {600, -600}, {-1000, -1000}).rule; }},
      {21, "P3的纵横坐标不能同时为0",
       [] { return ComputeOverlapSector({-600, -600}, {600, -600}, {0, 0}).rule; }},
      {22, "第三象限P1的横坐标绝对值应大于等于纵坐标绝对值",
       [] { return ComputeOverlapSector({-100, -150}, {600, -600}, {-1000, -1000}).rule; }},
      {23, "第三象限P2的横坐标绝对值应大于等于纵坐标绝对值",
       [] { return ComputeOverlapSector({-600, -600}, {-100, -150}, {-1000, -1000}).rule; }},
      {24, "第四象限P1的横坐标绝对值应大于等于纵坐标绝对值",
       [] { return ComputeOverlapSector({100, -150}, {600, -600}, {-1000, -1000}).rule; }},
      {25, "第四象限P2的横坐标绝对值应大于等于纵坐标绝对值",
       [] { return ComputeOverlapSector({-600, -600}, {100, -150}, {-1000, -1000}).rule; }},
      {26, "P1纵坐标绝对值应小于等于P3纵坐标绝对值",
       [] { return ComputeOverlapSector({-600, -600}, {600, -600}, {-1000, -500}).rule; }},
      {27, "P1纵坐标与P3纵坐标应为同号",
       [] { return ComputeOverlapSector({-600, 600}, {600, 600}, {-1000, -1000}).rule; }},
      {28, "P1纵坐标为0时，P3纵坐标也应为0",
       [] { return ComputeOverlapSector({-600, 0}, {600, 0}, {-1000, -10}).rule; }},
      {29, "P1纵坐标为0时，P1、P3横坐标应同号且P1绝对值应小于等于P3横坐标绝对值",
       [] { return ComputeOverlapSector({-600, 0}, {600, 0}, {-500, 0}).rule; }},
      {30, "P1与原点连接所成夹角应小于P2与原点连接所成夹角",
       [] { return ComputeOverlapSector({600, -600}, {-600, -600}, {1000, -1000}).rule; }},
      {31, "扇形半径大于3000，请重新输入坐标",
       [] { return ComputeOverlapSector({-600, -600}, {600, -600}, {-2500, -2500}).rule; }},
      {32, "P1、P2的纵坐标应相等",
       [] { return ComputeRectProfile({-100, 100}, {100, 101}, {0, 200}).rule; }},
      {33, "P1的横坐标必须小于P2",
       [] { return ComputeRectProfile({200, 100}, {100, 100}, {0, 200}).rule; }},
      {34, "P1的纵坐标必须小于P3的纵坐标",
       [] { return ComputeRectProfile({-100, 300}, {100, 300}, {0, 200}).rule; }},
      {35, "矩形不能横跨第三第四象限",
       [] { return ComputeRectProfile({-100, -50}, {100, -50}, {0, -20}).rule; }},
      {36, "矩形位于第三象限，P2的纵坐标应小于横坐标",
       [] { return ComputeRectProfile({-300, -100}, {-50, -100}, {0, 100}).rule; }},
      {37, "矩形位于第四象限，P1的纵坐标绝对值应小于横坐标绝对值",
       [] { return ComputeRectProfile({50, -100}, {300, -100}, {0, 100}).rule; }},
      {38, "矩形不能占据四个象限",
       [] { return ComputeRectProfile({-100, -50}, {100, -50}, {0, 50}).rule; }},
      {39, "矩形顶点与原点距离超过30m，请重新输入!",
       [] { return ComputeRectProfile({-2200, 2100}, {2200, 2100}, {0, 2200}).rule; }},
      {40, "多边形的起始边角度必须大于终止边角度,请重绘",
       [] { return CheckPolygonOrder(10, 5); }},
  };
  // A rule added to kRuleCount without a row here fails at this line rather than going untested.
  ASSERT_EQ(std::size(cases), std::size_t(kRuleCount));
  for (const Case& c : cases) {
    EXPECT_EQ(c.check(), c.rule) << "rule " << c.rule;
    // STREQ compares the bytes, so a message must match these UTF-8 literals exactly.
    EXPECT_STREQ(RuleMessage(c.rule), c.message) << "rule " << c.rule;
  }
}

// Forms that pass all return 0; each one sits just beside a failing row above.
TEST(ZoneRules, PassesAndOrder) {
  // The single sector needs no P3; the overlapping sectors do.
  EXPECT_EQ(CheckSetForm(Form(1, 0, 0, {"-1000", "-1000", "1000", "-1000", "", ""})), 0);
  // The rectangle has no near-origin rule: a corner at the origin is accepted.
  EXPECT_EQ(CheckSetForm(Form(0, 0, 0, {"0", "0", "100", "0", "0", "100"})), 0);
  // A text of blanks is not empty and reads as 0.
  EXPECT_EQ(CheckSetForm(Form(0, 0, 0, {" ", "100", "100", "100", "0", "200"})), 0);
  // With the last argument true, shape 5 passes where the same call with false gave rule 11.
  EXPECT_EQ(CheckSketchDone(5, 0, 0, true), 0);
  // Equal arguments pass; only 10 then 5 gave rule 40.
  EXPECT_EQ(CheckPolygonOrder(5, 5), 0);
  // Zero width and height pass.
  EXPECT_EQ(CheckRect({100, 100}, {100, 100}, {0, 100}), 0);
}

// RuleMessage gives the empty string for 0 and for 41, one past the last rule.
TEST(ZoneRules, MessagesAndFlags) {
  EXPECT_STREQ(RuleMessage(0), "");
  EXPECT_STREQ(RuleMessage(41), "");
  for (int rule = 1; rule <= kRuleCount; ++rule) {
    // Only rules 5, 6 and 12 to 39 mark the input; the selection rules 1 to 4, the rules 7 and 8
    // about small coordinates, the sketch rules 9 to 11 and the polygon rule 40 do not.
    const bool marks = rule == 5 || rule == 6 || (rule >= 12 && rule <= 39);
    EXPECT_EQ(RuleMarksInputError(rule), marks) << rule;
  }
}

// A typed coordinate that does not fit 16 bits is refused as the missing one is: kept
// in its low 16 bits, 65636 went out as 100 and -32769 as 32767.
TEST(ZoneRules, CoordinatesBeyond16BitsAreRefused) {
  // Each case gives the shape, its six texts and the rule expected: the shapes that need P3 report
  // 6 and the single sector reports 5, their own missing-coordinate rules.
  struct Case {
    const char* name;
    int shape;
    std::array<std::string, 6> texts;
    int rule;
  } cases[] = {
      {"rectangle P2x wraps to 100", 0, {"-100", "100", "65636", "100", "0", "200"}, 6},
      {"rectangle P3y wraps to 200", 0, {"-100", "100", "100", "100", "0", "65736"}, 6},
      {"overlap P1y below -32768", 2, {"-600", "-32769", "600", "-600", "-1000", "-1000"}, 6},
      {"sector P2y past 32767", 1, {"-1000", "-1000", "1000", "32768", "", ""}, 5},
      {"sector P1x with many digits", 1, {"-99999999999999999999", "-1000", "1000", "-1000", "", ""}, 5},
      {"sector ignores its unused P3", 1, {"-1000", "-1000", "1000", "-1000", "70000", "70000"}, 0},
      {"the ends of 16 bits fit", 0, {"-32768", "32767", "32767", "32767", "0", "32767"}, 0},
      {"digits end at the first other character", 0, {"-100", "100", "100cm", "100", "0", "200"}, 0},
  };
  // Zone 0 and sensitivity 0 pass the selection rules, so only the coordinate rules can decide the
  // result.
  for (const Case& c : cases) EXPECT_EQ(CheckSetForm(Form(c.shape, 0, 0, c.texts)), c.rule) << c.name;
}

// ParseCoordinate skips leading blanks, takes a sign, stops at the first non-digit and keeps the
// low 16 bits; with no digits it gives 0.
TEST(ZoneRules, CoordinatesKeepTheirLow16Bits) {
  // Worked wraps: 32768 is 2^15 and lands on -32768, and 65636 - 65536 = 100. "+45cm" reads 45
  // because the digits stop at "c".
  const std::pair<const char*, int> cases[] = {{"", 0},      {"  -120", -120}, {"+45cm", 45},
                                               {"abc", 0},   {"32768", -32768}, {"65636", 100},
                                               {" ", 0}};
  for (auto [text, value] : cases) EXPECT_EQ(ParseCoordinate(text), value) << text;
}

}  // namespace
}  // namespace vesko::zones
