// The checks a zone passes before it is sent, numbered 1 to 40 in the order the editor
// makes them. Each check returns the number of the first rule that fails, or 0; the
// message of a rule comes from one table.
#pragma once

#include <array>
#include <string>

#include "zones/ZoneGeometry.h"

namespace vesko::zones {

inline constexpr int kRuleCount = 40;

// The operator's message of a rule (1 to 40); "" for any other number.
const char* RuleMessage(int rule);
// Rules 5, 6 and 12 to 39 mark the input as wrong (the editor's input-error flag).
bool RuleMarksInputError(int rule);

// What "设置" reads before any drawing.
struct SetForm {
  int shape = -1;        // list 1420, -1 none
  int zone = -1;         // list 1426
  int sensitivity = -1;  // list 1436
  // Texts of the input edits P1x, P1y, P2x, P2y, P3x, P3y.
  std::array<std::string, 6> texts;
  CmPoint p1, p2, p3;  // the texts converted
};
// Rules 1 to 8. Rules 5 and 6 also refuse a needed text that does not fit 16 bits.
int CheckSetForm(const SetForm& form);
// Rules 9 to 11: the sketch is complete.
int CheckSketchDone(int shape, int sectorClicks, int circleCount, bool polyClosed);
// Rules 12 to 18; r is the integer part of |P1|.
int CheckSingleSector(int r, CmPoint p1, CmPoint p2);
// Rules 19 to 29.
int CheckOverlapSector(CmPoint p1, CmPoint p2, CmPoint p3);
// Rules 32 to 38.
int CheckRect(CmPoint p1, CmPoint p2, CmPoint p3);
// Rule 39: every corner within 3000 cm.
int CheckRectCorners(CmPoint p1, CmPoint p2, CmPoint p3);
// Rule 40: the polygon's end angle is not below its start angle.
int CheckPolygonOrder(float start, float end);

// The typed number fits a coordinate's 16 bits (-32768 to 32767); a text without digits
// reads as 0 and fits.
bool CoordinateFits(const std::string& text);
// A typed coordinate as the editor converts it: leading blanks and a sign, the digits
// up to the first other character (0 without any), the low 16 bits of the value.
int16_t ParseCoordinate(const std::string& text);

}  // namespace vesko::zones
