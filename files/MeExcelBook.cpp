/*
 * Holds the shared rules of the workbook model: styles layered field by field, a cell's formatting
 * drawn from four layers, cells counted against kMaxCells, column widths converted between the
 * user and file scales, and A1 references built and parsed. EffectiveStyle applies Over from the
 * widest layer to the narrowest, so a field the cell sets wins over its row, which wins over its
 * column, which wins over the whole sheet.
 */
#include "files/MeExcelBook.h"

#include <cctype>
#include <cmath>
#include <tuple>

namespace vesko::xlsx {

namespace {
// The tie lists every Style field, so operator< tells apart any two styles that operator== does.
auto Fields(const Style& s) {
  return std::tie(s.horizontal, s.vertical, s.fontColour, s.fontName, s.fontSize, s.bold,
                  s.fillColour, s.numberFormat, s.numberFormatIndex);
}

template <class T>
void Take(std::optional<T>& into, const std::optional<T>& from) {
  if (from) into = from;
}
}  // namespace

bool Style::Empty() const { return *this == Style{}; }

bool Style::operator<(const Style& other) const { return Fields(*this) < Fields(other); }

Style Style::Over(const Style& over) const {
  Style s = *this;
  Take(s.horizontal, over.horizontal);
  Take(s.vertical, over.vertical);
  Take(s.fontColour, over.fontColour);
  Take(s.fontName, over.fontName);
  Take(s.fontSize, over.fontSize);
  Take(s.bold, over.bold);
  Take(s.fillColour, over.fillColour);
  // The code and the index are one setting: when over sets either, both are taken, so an old
  // built-in index never stays beside a new code.
  if (over.numberFormat || over.numberFormatIndex) {
    s.numberFormat = over.numberFormat;
    s.numberFormatIndex = over.numberFormatIndex;
  }
  return s;
}

const Cell* Sheet::Find(int row, int column) const {
  auto it = cells.find({row, column});
  return it == cells.end() ? nullptr : &it->second;
}

Style Sheet::EffectiveStyle(int row, int column) const {
  Style s = allStyle;
  if (auto it = columnStyles.find(column); it != columnStyles.end()) s = s.Over(it->second);
  if (auto it = rowStyles.find(row); it != rowStyles.end()) s = s.Over(it->second);
  if (const Cell* c = Find(row, column)) s = s.Over(c->style);
  return s;
}

double Sheet::ColumnWidth(int column) const {
  if (auto it = columnWidths.find(column); it != columnWidths.end()) return it->second;
  return allWidth.value_or(kDefaultColumnWidth);
}

std::int64_t Sheet::HeldCells() const {
  std::int64_t held = static_cast<std::int64_t>(cells.size());
  // Every cell of a merged area counts, even one that also has an entry in cells; a 2 by 3 merge
  // adds 6.
  for (const Merge& m : merges) held += m.Area();
  return held;
}

std::int64_t Book::HeldCells() const {
  std::int64_t held = 0;
  for (const Sheet& s : sheets) held += s.HeldCells();
  return held;
}

// Excel measures a column by the pixels of the default font's digit (7) plus 5 pixels of
// padding; files hold the width in characters, rounded down to 1/256.
namespace {
constexpr double kDigitPixels = 7.0;
constexpr double kPaddingPixels = 5.0;
}  // namespace

// Example: 8.43 gives floor(59.01 + 0.5) = 59 pixels plus 5 = 64, and 64 / 7 * 256 = 2340.57 is
// kept as 2340 / 256 = 9.140625. Below 1 the padding scales with the width: 0.5 gives 6 pixels.
double FileColumnWidth(double userWidth) {
  if (userWidth <= 0) return 0;
  double pixels = userWidth < 1 ? std::floor(userWidth * (kDigitPixels + kPaddingPixels) + 0.5)
                                : std::floor(userWidth * kDigitPixels + 0.5) + kPaddingPixels;
  return std::floor(pixels / kDigitPixels * 256.0) / 256.0;
}

double UserColumnWidth(double fileWidth) {
  if (fileWidth <= 0) return 0;
  double pixels = std::round(fileWidth * kDigitPixels);
  // Under 12 pixels the width was scaled as a whole, so 6 pixels gives back 0.5.
  if (pixels < kDigitPixels + kPaddingPixels) return pixels / (kDigitPixels + kPaddingPixels);
  // The default width is not a whole number of pixels; give it back as it was set.
  if (pixels == std::floor(kDefaultColumnWidth * kDigitPixels + 0.5) + kPaddingPixels)
    return kDefaultColumnWidth;
  return (pixels - kPaddingPixels) / kDigitPixels;
}

std::string CellName(int row, int column) {
  std::string letters;
  // Bijective base 26: column 28 yields B, then (28 - 1) / 26 = 1 puts A in front, giving AB.
  for (int c = column; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row);
}

bool ParseCellName(const std::string& name, int& row, int& column) {
  std::size_t i = 0;
  long c = 0, r = 0;
  while (i < name.size() && name[i] == '$') ++i;
  std::size_t lettersStart = i;
  // A to Z only, whatever the locale takes for a letter (ISO-8859-1 takes "À" for one).
  auto letter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };
  while (i < name.size() && letter(name[i])) {
    // Clearing bit 0x20 upper-cases an ASCII letter; the check right after it stops before the
    // running value could overflow.
    c = c * 26 + ((name[i] & ~0x20) - 'A' + 1);
    if (c > kMaxColumn) return false;
    ++i;
  }
  if (i == lettersStart) return false;
  if (i < name.size() && name[i] == '$') ++i;
  std::size_t digitsStart = i;
  while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) {
    r = r * 10 + (name[i] - '0');
    if (r > kMaxRow) return false;
    ++i;
  }
  // Refuses a missing row number, any trailing characters, and row 0 as in A0.
  if (i == digitsStart || i != name.size() || r < 1) return false;
  row = static_cast<int>(r);
  column = static_cast<int>(c);
  return true;
}

}  // namespace vesko::xlsx
