/*
 * Maps rule numbers 1 to 40 to operator messages and decides which rules flag an input error. Each
 * check function tests its rules in a fixed order and returns the first that fails, or 0. Several
 * rules share a message text, so the table is indexed by rule number, with a blank at 0. The same
 * blank- and sign-skipping scan serves both CoordinateFits, which refuses a value outside 16 bits,
 * and ParseCoordinate, which keeps only the low 16 bits.
 */
#include "zones/ZoneRules.h"

#include <cctype>
#include <cstdlib>

namespace vesko::zones {

namespace {

constexpr const char* kNearOrigin = "一个点的纵横坐标不能同时小于3";
constexpr const char* kEnterPoints = "请输入相应坐标";
constexpr const char* kSketchFirst = "请设置区域";
constexpr const char* kRadiusTooBig = "扇形半径大于3000，请重新输入坐标";
constexpr const char* kP1Zero = "P1的纵横坐标不能同时为0";
constexpr const char* kP2Zero = "P2的纵横坐标不能同时为0";
constexpr const char* kP1Third = "第三象限P1的横坐标绝对值应大于等于纵坐标绝对值";
constexpr const char* kP2Third = "第三象限P2的横坐标绝对值应大于等于纵坐标绝对值";
constexpr const char* kP1Fourth = "第四象限P1的横坐标绝对值应大于等于纵坐标绝对值";
constexpr const char* kP2Fourth = "第四象限P2的横坐标绝对值应大于等于纵坐标绝对值";

constexpr const char* kMessages[kRuleCount + 1] = {
    "",
    "请选择区域形状",                          // 1
    "请选择操作区域",                          // 2
    "不能对全部区域进行设置，请设置其他区域",  // 3
    "请选择障碍敏感程度",                      // 4
    kEnterPoints,                              // 5
    kEnterPoints,                              // 6
    kNearOrigin,                               // 7
    kNearOrigin,                               // 8
    kSketchFirst,                              // 9
    kSketchFirst,                              // 10
    kSketchFirst,                              // 11
    kRadiusTooBig,                             // 12
    kP2Zero,                                   // 13
    kP1Zero,                                   // 14
    kP1Third,                                  // 15
    kP2Third,                                  // 16
    kP1Fourth,                                 // 17
    kP2Fourth,                                 // 18
    kP2Zero,                                   // 19
    kP1Zero,                                   // 20
    "P3的纵横坐标不能同时为0",                 // 21
    kP1Third,                                  // 22
    kP2Third,                                  // 23
    kP1Fourth,                                 // 24
    kP2Fourth,                                 // 25
    "P1纵坐标绝对值应小于等于P3纵坐标绝对值",  // 26
    "P1纵坐标与P3纵坐标应为同号",              // 27
    "P1纵坐标为0时，P3纵坐标也应为0",          // 28
    "P1纵坐标为0时，P1、P3横坐标应同号且P1绝对值应小于等于P3横坐标绝对值",  // 29
    "P1与原点连接所成夹角应小于P2与原点连接所成夹角",                        // 30
    kRadiusTooBig,                                                           // 31
    "P1、P2的纵坐标应相等",                                                  // 32
    "P1的横坐标必须小于P2",                                                  // 33
    "P1的纵坐标必须小于P3的纵坐标",                                          // 34
    "矩形不能横跨第三第四象限",                                              // 35
    "矩形位于第三象限，P2的纵坐标应小于横坐标",                              // 36
    "矩形位于第四象限，P1的纵坐标绝对值应小于横坐标绝对值",                  // 37
    "矩形不能占据四个象限",                                                  // 38
    "矩形顶点与原点距离超过30m，请重新输入!",                                // 39
    "多边形的起始边角度必须大于终止边角度,请重绘",                           // 40
};

// (2, -2) is near the origin; (3, 0) is not.
bool NearOrigin(CmPoint p) { return std::abs(p.x) < 3 && std::abs(p.y) < 3; }
bool AtOrigin(CmPoint p) { return p.x == 0 && p.y == 0; }
// In the blind wedge, counted from the left half (x = 0 included) ...
bool ThirdQuadrantWedge(CmPoint p) { return p.x <= 0 && p.y < 0 && std::abs(p.x) < std::abs(p.y); }
// ... and from the right half.
bool FourthQuadrantWedge(CmPoint p) { return p.x >= 0 && p.y < 0 && std::abs(p.x) < std::abs(p.y); }
// Signs multiplied without overflow: <0 when the two have opposite signs.
int Sign(int v) { return (v > 0) - (v < 0); }
// A zero on either side gives 0, which never counts as opposite signs.
int SignProduct(int a, int b) { return Sign(a) * Sign(b); }

}  // namespace

// Any number outside 1 to 40 gives "".
const char* RuleMessage(int rule) { return rule >= 1 && rule <= kRuleCount ? kMessages[rule] : ""; }

bool RuleMarksInputError(int rule) { return rule == 5 || rule == 6 || (rule >= 12 && rule <= 39); }

int CheckSetForm(const SetForm& f) {
  if (f.shape < 0) return 1;
  if (f.zone < 0) return 2;
  // Zone 8 is refused here even though it is a valid selection.
  if (f.zone == 8) return 3;
  if (f.sensitivity < 0) return 4;
  // A text that does not fit 16 bits gives no coordinate either: refused, not wrapped.
  const auto empty = [&f](std::initializer_list<int> which) {
    for (int i : which)
      if (f.texts[std::size_t(i)].empty() || !CoordinateFits(f.texts[std::size_t(i)])) return true;
    return false;
  };
  // Edits in order P1x, P1y, P2x, P2y, P3x, P3y.
  if (f.shape == 1 && empty({0, 2, 1, 3})) return 5;
  if ((f.shape == 0 || f.shape == 2) && empty({0, 1, 2, 3, 4, 5})) return 6;
  // The near-origin test covers the points each shape uses; shape 0 has none.
  if (f.shape == 2 && (NearOrigin(f.p1) || NearOrigin(f.p2) || NearOrigin(f.p3))) return 7;
  if (f.shape == 1 && (NearOrigin(f.p1) || NearOrigin(f.p2))) return 8;
  return 0;
}

int CheckSketchDone(int shape, int sectorClicks, int circleCount, bool polyClosed) {
  if (shape == 3 && sectorClicks != 2) return 9;
  if (shape == 4 && circleCount != 1) return 10;
  if (shape == 5 && !polyClosed) return 11;
  return 0;
}

int CheckSingleSector(int r, CmPoint p1, CmPoint p2) {
  if (r > kMaxRadius) return 12;
  // P2 is checked before P1. A point at x = 0 below the origin falls in the third-quadrant rule:
  // P1 at (0, -5) gives 15, not 17.
  if (AtOrigin(p2)) return 13;
  if (AtOrigin(p1)) return 14;
  if (ThirdQuadrantWedge(p1)) return 15;
  if (ThirdQuadrantWedge(p2)) return 16;
  if (FourthQuadrantWedge(p1)) return 17;
  if (FourthQuadrantWedge(p2)) return 18;
  return 0;
}

int CheckOverlapSector(CmPoint p1, CmPoint p2, CmPoint p3) {
  if (AtOrigin(p2)) return 19;
  if (AtOrigin(p1)) return 20;
  if (AtOrigin(p3)) return 21;
  if (ThirdQuadrantWedge(p1)) return 22;
  if (ThirdQuadrantWedge(p2)) return 23;
  if (FourthQuadrantWedge(p1)) return 24;
  if (FourthQuadrantWedge(p2)) return 25;
  if (std::abs(p1.y) > std::abs(p3.y)) return 26;
  if (SignProduct(p1.y, p3.y) < 0) return 27;
  if (p1.y == 0 && p3.y != 0) return 28;
  // With both y at 0, P1 must be on P3's side and no farther out.
  if (p1.y == 0 && p3.y == 0 && (std::abs(p1.x) > std::abs(p3.x) || SignProduct(p1.x, p3.x) < 0)) return 29;
  return 0;
}

int CheckRect(CmPoint p1, CmPoint p2, CmPoint p3) {
  if (p1.y != p2.y) return 32;
  if (p1.x > p2.x) return 33;
  if (p1.y > p3.y) return 34;
  // A rectangle wholly at or below the x axis that spans both sides: P1 (-10, -5), P2 (10, -5) and
  // P3 with y = -1 give 35.
  if (p1.y < 0 && p3.y <= 0 && p1.x < 0 && p2.x > 0) return 35;
  if (p1.y <= 0 && p2.y <= 0 && std::abs(p2.y) > std::abs(p2.x)) return 36;
  if (p1.y <= 0 && p2.y <= 0 && std::abs(p1.y) > std::abs(p1.x)) return 37;
  // Opposite signs on both axes mean the rectangle covers all four quadrants.
  if (SignProduct(p1.y, p3.y) < 0 && SignProduct(p1.x, p2.x) < 0) return 38;
  return 0;
}

int CheckRectCorners(CmPoint p1, CmPoint p2, CmPoint p3) {
  const CmPoint corners[] = {p1, p2, {p1.x, p3.y}, {p2.x, p3.y}};
  for (const CmPoint& c : corners) {
    // Squared in 64 bits: 32767² twice exceeds int32. (2000, 2300) gives 9,290,000.
    const int64_t sq = int64_t(c.x) * c.x + int64_t(c.y) * c.y;
    if (sq > int64_t(kMaxRadius) * kMaxRadius) return 39;
  }
  return 0;
}

int CheckPolygonOrder(float start, float end) {
  // Compared in truncated hundredths: a start of 10.004 and an end of 10.001 both give 1000 and
  // pass.
  return int(double(end) * 100) < int(double(start) * 100) ? 40 : 0;
}

namespace {

// Past the leading blanks and the sign of a typed number: its first digit.
const char* SkipBlanksAndSign(const std::string& text, bool& negative) {
  const char* s = text.c_str();
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\v' || *s == '\f') ++s;
  negative = false;
  // Only one sign is taken: "--5" stops at the second '-' and reads as 0.
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  return s;
}

}  // namespace

bool CoordinateFits(const std::string& text) {
  bool negative = false;
  uint32_t v = 0;
  for (const char* s = SkipBlanksAndSign(text, negative); std::isdigit(static_cast<unsigned char>(*s)); ++s) {
    v = v * 10 + uint32_t(*s - '0');
    // Stopping past 32768 keeps v from overflowing on long digit strings.
    if (v > 32768) return false;
  }
  // "-32768" fits; "32768" does not.
  return v <= (negative ? 32768u : 32767u);
}

int16_t ParseCoordinate(const std::string& text) {
  bool negative = false;
  const char* s = SkipBlanksAndSign(text, negative);
  // Only the low 16 bits are kept, so the digits are summed modulo 2^16.
  uint32_t v = 0;
  for (; std::isdigit(static_cast<unsigned char>(*s)); ++s) v = (v * 10 + uint32_t(*s - '0')) & 0xFFFFu;
  // Two's-complement negation: "-5" gives 65531, which reads as -5. "40000" reads as -25536.
  if (negative) v = (0x10000u - v) & 0xFFFFu;
  return int16_t(uint16_t(v));
}

}  // namespace vesko::zones
