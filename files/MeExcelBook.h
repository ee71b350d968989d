// The in-memory workbook behind MeExcel, and the .xlsx reader and writer of it.
// Rows and columns are numbered from 1.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vesko::xlsx {

inline constexpr int kMaxRow = 1048576;
inline constexpr int kMaxColumn = 16384;
// The most cells a workbook holds, over all its sheets: cells with a value or formatting
// of their own, and every cell of a merged area (a save writes each of them). A read,
// a merge or a save that would go beyond it is refused; a record sheet of five columns
// fills it at about 419,000 rows.
inline constexpr std::int64_t kMaxCells = std::int64_t{1} << 21;
// The width a column has when none is set (characters of the default font).
inline constexpr double kDefaultColumnWidth = 8.43;

// Cell formatting; an unset field leaves the layer below it in force.
struct Style {
  std::optional<int> horizontal;  // Excel's codes: -4131 left, -4108 centre, -4152 right
  std::optional<int> vertical;    // -4160 top, -4108 centre, -4107 bottom
  std::optional<long> fontColour;  // Excel RGB: red in the low byte
  std::optional<std::string> fontName;
  std::optional<double> fontSize;
  std::optional<bool> bold;
  std::optional<long> fillColour;  // Excel RGB, a solid fill
  // A number format: its code, or the index of one of Excel's built-in formats.
  std::optional<std::string> numberFormat;
  std::optional<int> numberFormatIndex;

  bool Empty() const;
  // This style with the fields set in `over` replaced.
  Style Over(const Style& over) const;
  bool operator==(const Style&) const = default;
  bool operator<(const Style& other) const;
};

struct Cell {
  enum class Kind { Empty, Number, Text, Boolean, Error };
  Kind kind = Kind::Empty;
  double number = 0;
  std::string text;  // the text, or the error's text ("#N/A")
  Style style;       // the cell's own formatting

  bool HasValue() const { return kind != Kind::Empty; }
};

struct Merge {
  int firstRow, firstColumn, lastRow, lastColumn;
  std::int64_t Area() const {
    return std::int64_t{lastRow - firstRow + 1} * (lastColumn - firstColumn + 1);
  }
  bool Contains(int row, int column) const {
    return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
  }
  bool Overlaps(const Merge& o) const {
    return firstRow <= o.lastRow && o.firstRow <= lastRow && firstColumn <= o.lastColumn &&
           o.firstColumn <= lastColumn;
  }
};

struct Sheet {
  std::string name;
  std::map<std::pair<int, int>, Cell> cells;  // by (row, column)
  // Widths in characters of the default font, as Excel's user interface shows them.
  std::optional<double> allWidth;             // set for every column
  std::map<int, double> columnWidths;         // over allWidth
  Style allStyle;                             // formatting of every cell
  std::map<int, Style> columnStyles;
  std::map<int, Style> rowStyles;
  std::map<int, double> rowHeights;           // points; rows not here fit their content
  std::vector<Merge> merges;

  const Cell* Find(int row, int column) const;
  // The formatting in force at a cell: every cell, its column, its row, its own.
  Style EffectiveStyle(int row, int column) const;
  double ColumnWidth(int column) const;
  // Cells counted against kMaxCells: its cells and those of its merged areas.
  std::int64_t HeldCells() const;
};

struct Book {
  std::vector<Sheet> sheets;
  std::int64_t HeldCells() const;
};

// What one read may build. A workbook that needs more is refused with a reason, and so
// is one the memory runs out on.
struct ReadLimits {
  // Cells as kMaxCells counts them.
  std::int64_t cells = kMaxCells;
  // Text in cells: a shared string counts once for every cell that shows it.
  std::size_t textBytes = std::size_t{256} << 20;
  // Memory the parsed XML of one part may take (nodes and attributes, reckoned from its
  // markup before it is parsed).
  std::size_t xmlBytes = std::size_t{1} << 30;
};

// Reads an .xlsx file (zip container of XML parts). False with a reason on failure.
bool ReadXlsx(const std::string& path, Book& book, std::string& error, const ReadLimits& limits = {});
// Writes the workbook as an .xlsx file at the path (replaced when it exists). A workbook
// beyond kMaxCells is refused.
bool WriteXlsx(const std::string& path, const Book& book, std::string& error);

// Column widths as .xlsx files hold them (the user width plus the cell padding, in
// 1/256 characters) and back again; the two are inverse for widths on the pixel grid.
double FileColumnWidth(double userWidth);
double UserColumnWidth(double fileWidth);

// "A1" style reference of a cell (1-based) and its reverse; false when malformed.
std::string CellName(int row, int column);
bool ParseCellName(const std::string& name, int& row, int& column);

}  // namespace vesko::xlsx
