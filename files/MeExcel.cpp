/*
 * Keeps one workbook in memory as an optional xlsx::Book and edits it through row and column
 * addresses counted from 1. Files are read only in Open and written only in SaveAs, which Save and
 * Close reach. Cell operations go through Selected(), so nothing changes until a sheet is chosen
 * after Open. Values and formatting live in the sheet's cell map ordered by (row, column): a cell
 * left with neither is removed, and SetValue and single-cell ApplyStyle ask HasRoomFor before
 * adding one. Failures store their reason in error_ through Fail.
 */
#include "files/MeExcel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>

#include "files/ReplaceFile.h"

namespace vesko {
namespace fs = std::filesystem;
using xlsx::Cell;
using xlsx::Merge;
using xlsx::Sheet;
using xlsx::Style;

// Starts with no workbook open and no sheet selected.
MeExcel g_Excel;

namespace {

bool ValidCell(int row, int column) {
  return row >= 1 && row <= xlsx::kMaxRow && column >= 1 && column <= xlsx::kMaxColumn;
}

// A Row range ignores the column and a Column range the row, so (5, 9) lies in the Row range of
// row 5.
bool InRange(const ExcelRange& range, int row, int column) {
  switch (range.kind) {
    case ExcelRange::Kind::Cell: return row == range.row && column == range.column;
    case ExcelRange::Kind::Row: return row == range.row;
    case ExcelRange::Kind::Column: return column == range.column;
    case ExcelRange::Kind::All: return true;
  }
  return false;
}

// Only the coordinates the kind uses are checked: a Row range may carry any column, and All is
// always valid.
bool ValidRange(const ExcelRange& range) {
  switch (range.kind) {
    case ExcelRange::Kind::Cell: return ValidCell(range.row, range.column);
    case ExcelRange::Kind::Row: return range.row >= 1 && range.row <= xlsx::kMaxRow;
    case ExcelRange::Kind::Column: return range.column >= 1 && range.column <= xlsx::kMaxColumn;
    case ExcelRange::Kind::All: return true;
  }
  return false;
}

// A text that is a whole number in C notation; nothing otherwise.
std::optional<double> TextNumber(const std::string& text) {
  // strtod skips leading whitespace itself; after the number only spaces may follow, so "12 "
  // gives 12, "12a" and "" give nothing, and "inf" parses but the isfinite test refuses it.
  const char* s = text.c_str();
  char* end = nullptr;
  double d = std::strtod(s, &end);
  if (end == s) return std::nullopt;
  while (*end == ' ') ++end;
  if (*end != '\0' || !std::isfinite(d)) return std::nullopt;
  return d;
}

// A missing cell, an empty one or an error reads as 0; a text reads as its parsed number or 0.
double CellNumber(const Cell* cell) {
  if (!cell) return 0;
  switch (cell->kind) {
    case Cell::Kind::Number:
    case Cell::Kind::Boolean: return cell->number;
    case Cell::Kind::Text: return TextNumber(cell->text).value_or(0);
    default: return 0;
  }
}

// Display width of a text in characters of the default font: East Asian characters
// take two.
double TextUnits(const std::string& text) {
  double units = 0;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The UTF-8 lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
    // anything else four.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    char32_t cp = c;
    // A sequence cut off by the end of the text counts one unit from its lead byte alone, and i
    // then passes the end.
    if (len > 1 && i + len <= text.size()) {
      // The lead byte's payload bits, then six bits per continuation byte: for "é" (C3 A9), 0xC3 &
      // 0x1F = 3 and (3 << 6) | 0x29 = 0xE9, one unit.
      cp = c & (0x7F >> len);
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
    }
    units += cp >= 0x1100 ? 2 : 1;
    i += len;
  }
  return units;
}

// Ten significant digits: 1.0 / 3 gives "0.3333333333", 1e20 gives "1e+20".
std::string NumberText(double d) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.10g", d);
  return buffer;
}

}  // namespace

// Returns false so a caller can write "return Fail(...)".
bool MeExcel::Fail(std::string why) {
  error_ = std::move(why);
  return false;
}

// Null when no workbook is open or sheet_ is -1 or out of range.
Sheet* MeExcel::Selected() {
  if (!book_ || sheet_ < 0 || sheet_ >= static_cast<int>(book_->sheets.size())) return nullptr;
  return &book_->sheets[static_cast<std::size_t>(sheet_)];
}

const Sheet* MeExcel::Selected() const { return const_cast<MeExcel*>(this)->Selected(); }

bool MeExcel::Open(const char* fileName) {
  // Cleared first, so after a true return LastError() is empty.
  error_.clear();
  // A second Open is refused rather than dropping the open workbook unsaved.
  if (book_) return Fail("a workbook is already open");
  sheet_ = -1;
  // A new workbook gets an empty path_, so Close drops it unsaved until SaveAs gives it a file.
  if (!fileName) {
    xlsx::Book book;
    book.sheets.push_back(Sheet{});
    book.sheets.back().name = "Sheet1";
    book_ = std::move(book);
    path_.clear();
    return true;
  }
  std::error_code ec;
  fs::path path = fs::path(fileName).is_absolute() ? fs::path(fileName) : fs::current_path(ec) / fileName;
  if (!fs::is_regular_file(path, ec)) return Fail(path.string() + " is not a file");
  xlsx::Book book;
  // Read into a local book, so a failed read leaves book_ empty and the reason in error_.
  if (!xlsx::ReadXlsx(path.string(), book, error_)) return false;
  book_ = std::move(book);
  path_ = path.string();
  return true;
}

bool MeExcel::Close() {
  if (!book_) return true;
  // Discard runs whatever Save returned, so the workbook is gone even when false comes back.
  bool ok = path_.empty() || Save();
  Discard();
  return ok;
}

void MeExcel::Discard() {
  book_.reset();
  path_.clear();
  sheet_ = -1;
}

bool MeExcel::Save() {
  if (!book_) return Fail("no workbook is open");
  if (path_.empty()) return Fail("the new workbook has no file yet: save it under a name first");
  return SaveAs(path_);
}

bool MeExcel::SaveAs(const std::string& target) {
  if (!book_) return Fail("no workbook is open");
  std::error_code ec;
  fs::path path = fs::path(target).is_absolute() ? fs::path(target) : fs::current_path(ec) / target;
  fs::path temp = MakeSiblingTempFile(path, &error_);
  if (temp.empty()) return false;
  if (!xlsx::WriteXlsx(temp.string(), *book_, error_)) {
    // The temporary file is removed and any existing destination is left untouched.
    fs::remove(temp, ec);
    return false;
  }
  if (!RenameIntoPlace(temp, path, &error_)) return false;
  // path_ changes only after the rename succeeded, so a failed SaveAs leaves Save aiming at the
  // old file.
  path_ = path.string();
  return true;
}

bool MeExcel::SelectSheetByIndex(int sheet) {
  // Cleared before the checks, so a failed selection leaves none and later cell operations do
  // nothing.
  sheet_ = -1;
  if (!book_) return Fail("no workbook is open");
  if (sheet < 1 || sheet > static_cast<int>(book_->sheets.size()))
    return Fail("no sheet " + std::to_string(sheet));
  // Stored from 0: SelectSheetByIndex(1) selects sheets[0].
  sheet_ = sheet - 1;
  return true;
}

bool MeExcel::SelectSheetByName(const std::string& name) {
  sheet_ = -1;
  if (!book_) return Fail("no workbook is open");
  for (std::size_t i = 0; i < book_->sheets.size(); ++i) {
    if (book_->sheets[i].name == name) {
      sheet_ = static_cast<int>(i);
      return true;
    }
  }
  return Fail("no sheet \"" + name + "\"");
}

std::string MeExcel::GetSheetName(int sheet) const {
  if (!book_ || sheet < 1 || sheet > static_cast<int>(book_->sheets.size())) return {};
  return book_->sheets[static_cast<std::size_t>(sheet - 1)].name;
}

int MeExcel::GetSheetCount() const { return book_ ? static_cast<int>(book_->sheets.size()) : 0; }

namespace {
// First and last row (or column) in use; nothing for an empty sheet.
std::optional<std::pair<int, int>> UsedSpan(const Sheet& sheet, bool rows) {
  std::optional<std::pair<int, int>> span;
  // The first call sets both ends; later calls only stretch them.
  auto take = [&](int first, int last) {
    if (!span) span = {first, last};
    span->first = std::min(span->first, first);
    span->second = std::max(span->second, last);
  };
  for (const auto& [at, cell] : sheet.cells) {
    // Merged areas below count over their whole extent even where they hold no cells.
    if (!cell.HasValue() && cell.style.Empty()) continue;
    int v = rows ? at.first : at.second;
    take(v, v);
  }
  for (const Merge& m : sheet.merges)
    rows ? take(m.firstRow, m.lastRow) : take(m.firstColumn, m.lastColumn);
  return span;
}
}  // namespace

int MeExcel::GetRowCount() const {
  const Sheet* s = Selected();
  if (!s) return 0;
  auto span = UsedSpan(*s, true);
  // Cells in rows 3 and 7 give the span {3, 7}: 5 rows, while GetLastRow gives 7.
  return span ? span->second - span->first + 1 : 1;
}

int MeExcel::GetLastRow() const {
  const Sheet* s = Selected();
  if (!s) return 0;
  auto span = UsedSpan(*s, true);
  return span ? span->second : 0;
}

int MeExcel::GetColumnCount() const {
  const Sheet* s = Selected();
  if (!s) return 0;
  auto span = UsedSpan(*s, false);
  return span ? span->second - span->first + 1 : 1;
}

// (0, 5) gives the Column range of column 5, (2, 0) row 2, (-1, -1) the whole sheet.
ExcelRange MeExcel::GetRange(int row, int column) {
  if (row > 0 && column > 0) return {ExcelRange::Kind::Cell, row, column};
  if (row <= 0 && column <= 0) return {ExcelRange::Kind::All, 0, 0};
  if (row > 0) return {ExcelRange::Kind::Row, row, 0};
  return {ExcelRange::Kind::Column, 0, column};
}

std::string MeExcel::GetCellString(int row, int column) const {
  const Sheet* s = Selected();
  if (!s || !ValidCell(row, column)) return {};
  const Cell* cell = s->Find(row, column);
  if (!cell) return {};
  switch (cell->kind) {
    case Cell::Kind::Number: {
      // 400 bytes hold the widest finite double printed with nine decimals, about 320 characters;
      // 2.5 reads "2.500000000".
      char buffer[400];
      std::snprintf(buffer, sizeof buffer, "%0.9f", cell->number);
      return buffer;
    }
    case Cell::Kind::Text: return cell->text;
    default: return {};
  }
}

int MeExcel::GetCellInt(int row, int column) const {
  const Sheet* s = Selected();
  if (!s || !ValidCell(row, column)) return 0;
  // Truncated toward zero, then clamped so the cast to int is defined: -2.7 gives -2, 5e9 the
  // largest int.
  double d = std::trunc(CellNumber(s->Find(row, column)));
  d = std::clamp(d, static_cast<double>(std::numeric_limits<int>::min()),
                 static_cast<double>(std::numeric_limits<int>::max()));
  return static_cast<int>(d);
}

double MeExcel::GetCellDouble(int row, int column) const {
  const Sheet* s = Selected();
  if (!s || !ValidCell(row, column)) return 0;
  return CellNumber(s->Find(row, column));
}

void MeExcel::SetValue(int row, int column, Cell value) {
  Sheet* s = Selected();
  if (!s || !ValidCell(row, column)) return;
  auto it = s->cells.find({row, column});
  // A new value keeps the formatting the cell already had.
  if (it != s->cells.end()) value.style = it->second.style;
  // An empty text on a formatted cell keeps the cell for its style; an unformatted one is erased.
  if (!value.HasValue() && value.style.Empty()) {
    if (it != s->cells.end()) s->cells.erase(it);
    return;
  }
  // Only adding a cell needs room; replacing an existing one is never refused.
  if (!HasRoomFor(*s, row, column)) return;
  s->cells[{row, column}] = std::move(value);
}

bool MeExcel::HasRoomFor(const Sheet& sheet, int row, int column) {
  if (sheet.Find(row, column) || CellsLeft() > 0) return true;
  return Fail("the workbook holds " + std::to_string(xlsx::kMaxCells) + " cells, all it can hold: " +
              xlsx::CellName(row, column) + " is left as it is");
}

std::int64_t MeExcel::CellsLeft() const { return book_ ? xlsx::kMaxCells - book_->HeldCells() : 0; }

void MeExcel::SetCellString(int row, int column, const std::string& text) {
  Cell c;
  if (!text.empty()) {
    c.kind = Cell::Kind::Text;
    c.text = text;
  }
  SetValue(row, column, std::move(c));
}

// Every int is exact as a double, so the cell holds the same number.
void MeExcel::SetCellInt(int row, int column, int value) { SetCellDouble(row, column, value); }

void MeExcel::SetCellDouble(int row, int column, double value) {
  Cell c;
  if (std::isfinite(value)) {
    c.kind = Cell::Kind::Number;
    c.number = value;
  } else {
    // Excel has no infinities or NaN; the cell shows the error it would compute.
    c.kind = Cell::Kind::Error;
    c.text = "#NUM!";
  }
  SetValue(row, column, std::move(c));
}

void MeExcel::DeleteRow(int row) {
  Sheet* s = Selected();
  if (!s || row < 1 || row > xlsx::kMaxRow) return;
  // Keys change, so the map is rebuilt: the row's cells are dropped, those below move up one,
  // those above keep their key.
  std::map<std::pair<int, int>, Cell> cells;
  for (auto& [at, cell] : s->cells) {
    if (at.first == row) continue;
    cells[{at.first > row ? at.first - 1 : at.first, at.second}] = std::move(cell);
  }
  s->cells = std::move(cells);
  // The same shift for any map keyed by row; column styles and widths stay as they are.
  auto shift = [row](auto& byRow) {
    std::remove_reference_t<decltype(byRow)> moved;
    for (auto& [r, v] : byRow)
      if (r != row) moved[r > row ? r - 1 : r] = std::move(v);
    byRow = std::move(moved);
  };
  shift(s->rowStyles);
  shift(s->rowHeights);
  std::vector<Merge> merges;
  // Deleting row 4 turns rows 3..5 into 3..4; deleting row 2 moves them to 2..4.
  for (Merge m : s->merges) {
    if (m.firstRow > row) --m.firstRow;
    if (m.lastRow >= row) --m.lastRow;
    if (m.lastRow < m.firstRow) continue;  // the merge was that row alone
    // An area shrunk to one cell is no longer a merge.
    if (m.firstRow == m.lastRow && m.firstColumn == m.lastColumn) continue;
    merges.push_back(m);
  }
  s->merges = std::move(merges);
}

void MeExcel::AutoFitRow(int row) {
  Sheet* s = Selected();
  if (!s) return;
  // Row 0 or less drops every set height.
  if (row <= 0) s->rowHeights.clear();
  else s->rowHeights.erase(row);
}

double MeExcel::FitWidth(const Sheet& sheet, int column) const {
  double widest = 0;
  for (const auto& [at, cell] : sheet.cells) {
    if (at.second != column || !cell.HasValue()) continue;
    // Text of a merged area spreads over it; it does not widen the column.
    const int row = at.first;
    // Only merges spanning more than one column are skipped; a merge within this column still
    // measures.
    bool merged = std::any_of(sheet.merges.begin(), sheet.merges.end(), [&](const Merge& m) {
      return m.Contains(row, column) && m.firstColumn != m.lastColumn;
    });
    if (merged) continue;
    std::string text = cell.kind == Cell::Kind::Number    ? NumberText(cell.number)
                       : cell.kind == Cell::Kind::Boolean ? (cell.number != 0 ? "TRUE" : "FALSE")
                                                          : cell.text;
    // Scaled by the font size against 11: "Total" at size 22 is 5 * 22 / 11 = 10 units, and the
    // width ceil(10 + 1) = 11.
    double size = sheet.EffectiveStyle(at.first, at.second).fontSize.value_or(11);
    widest = std::max(widest, TextUnits(text) * size / 11.0);
  }
  // A column with nothing to measure gets the default width rather than 1.
  if (widest == 0) return xlsx::kDefaultColumnWidth;
  return std::min(255.0, std::ceil(widest + 1));
}

void MeExcel::AutoFitColumn(int column) {
  Sheet* s = Selected();
  if (!s || column > xlsx::kMaxColumn) return;
  if (column > 0) {
    s->columnWidths[column] = FitWidth(*s, column);
    return;
  }
  // Only columns holding values are refitted; allWidth and every set width are cleared, so other
  // columns return to the default.
  std::set<int> used;
  for (const auto& [at, cell] : s->cells)
    if (cell.HasValue()) used.insert(at.second);
  s->allWidth.reset();
  s->columnWidths.clear();
  for (int c : used) s->columnWidths[c] = FitWidth(*s, c);
}

void MeExcel::AutoFitAll() {
  AutoFitRow(0);
  AutoFitColumn(0);
}

void MeExcel::SetColumnWidth(int column, int width) {
  Sheet* s = Selected();
  if (!s || column > xlsx::kMaxColumn) return;
  // An out-of-range width is refused with a reason and nothing changes.
  if (width < 0 || width > 255) {
    Fail("a column width is 0 to 255, not " + std::to_string(width));
    return;
  }
  if (column > 0) {
    s->columnWidths[column] = width;
  } else {
    // One width for every column replaces the per-column widths.
    s->allWidth = width;
    s->columnWidths.clear();
  }
}

void MeExcel::MergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn) {
  Sheet* s = Selected();
  if (!s || !ValidCell(firstRow, firstColumn) || !ValidCell(lastRow, lastColumn)) return;
  // Reversed corners are ignored, not swapped.
  if (lastRow < firstRow || lastColumn < firstColumn) return;
  if (firstRow == lastRow && firstColumn == lastColumn) return;  // one cell: nothing to merge
  Merge merged{firstRow, firstColumn, lastRow, lastColumn};
  // Merged areas it touches join it, and the union may reach further ones.
  std::vector<Merge> others = s->merges;
  std::int64_t joinedCells = 0;
  // Passes repeat until one joins nothing, as the grown area can reach a merge passed earlier:
  // A1:B2 against [C3:D4, B2:C3] joins B2:C3 in the first pass (A1:C3) and C3:D4 only in the
  // second (A1:D4).
  for (bool grew = true; grew;) {
    grew = false;
    for (auto it = others.begin(); it != others.end();) {
      if (!merged.Overlaps(*it)) {
        ++it;
        continue;
      }
      merged = {std::min(merged.firstRow, it->firstRow), std::min(merged.firstColumn, it->firstColumn),
                std::max(merged.lastRow, it->lastRow), std::max(merged.lastColumn, it->lastColumn)};
      joinedCells += it->Area();
      it = others.erase(it);
      grew = true;
    }
  }
  // A save writes each cell of the area.
  if (book_->HeldCells() - joinedCells + merged.Area() > xlsx::kMaxCells) {
    Fail("merging " + xlsx::CellName(merged.firstRow, merged.firstColumn) + ":" +
         xlsx::CellName(merged.lastRow, merged.lastColumn) + " would make the workbook hold more than " +
         std::to_string(xlsx::kMaxCells) + " cells (merged areas counted cell by cell)");
    return;
  }
  s->merges = std::move(others);
  // The first value in reading order stays, in the first cell; the others go.
  std::optional<Cell> kept;
  // The map is ordered by (row, column), so the first value met is the top row's leftmost; each
  // value in the area is cleared in place, formatting kept.
  for (auto& [at, cell] : s->cells) {
    if (!merged.Contains(at.first, at.second) || !cell.HasValue()) continue;
    if (!kept) kept = cell;
    cell.kind = Cell::Kind::Empty;
    cell.text.clear();
    cell.number = 0;
  }
  if (kept) {
    // Created if needed; an existing top-left cell keeps its formatting.
    Cell& first = s->cells[{merged.firstRow, merged.firstColumn}];
    first.kind = kept->kind;
    first.text = kept->text;
    first.number = kept->number;
  }
  std::erase_if(s->cells, [](const auto& entry) {
    return !entry.second.HasValue() && entry.second.style.Empty();
  });
  // The union replaces the joined areas, already taken out of others.
  s->merges.push_back(merged);
}

void MeExcel::ApplyStyle(const ExcelRange& range, const Style& patch) {
  Sheet* s = Selected();
  if (!s || !ValidRange(range)) return;
  // Cells already in the range take the patch through Style::Over before the range's own record is
  // patched.
  for (auto& [at, cell] : s->cells)
    if (InRange(range, at.first, at.second)) cell.style = cell.style.Over(patch);
  switch (range.kind) {
    case ExcelRange::Kind::Cell:
      // The patch may create the cell, so it needs room.
      if (!HasRoomFor(*s, range.row, range.column)) break;
      s->cells[{range.row, range.column}].style =
          s->cells[{range.row, range.column}].style.Over(patch);
      break;
    case ExcelRange::Kind::Row:
      s->rowStyles[range.row] = s->rowStyles[range.row].Over(patch);
      break;
    case ExcelRange::Kind::Column:
      s->columnStyles[range.column] = s->columnStyles[range.column].Over(patch);
      // Where a formatted row crosses the column, the cell takes the column's formatting.
      for (const auto& [r, style] : s->rowStyles)
        s->cells[{r, range.column}].style = s->cells[{r, range.column}].style.Over(patch);
      break;
    case ExcelRange::Kind::All:
      // The patch goes over the sheet style and over every row and column style already set.
      s->allStyle = s->allStyle.Over(patch);
      for (auto& [c, style] : s->columnStyles) style = style.Over(patch);
      for (auto& [r, style] : s->rowStyles) style = style.Over(patch);
      break;
  }
}

void MeExcel::SetAlignment(int row, int column, int code) {
  static constexpr int kCodes[] = {-4131, -4108, -4152, -4160, -4108, -4107};
  // Checked before indexing: codes 0 to 2 set the horizontal value, 3 to 5 the vertical, each from
  // the table at the code's index.
  if (code < 0 || code > 5) return;
  Style patch;
  if (code < 3) patch.horizontal = kCodes[code];
  else patch.vertical = kCodes[code];
  ApplyStyle(GetRange(row, column), patch);
}

void MeExcel::SetFont(const ExcelFontStyle& style) {
  Style patch;
  patch.fontColour = style.colour;
  if (!style.faceName.empty()) patch.fontName = style.faceName;
  if (style.size >= 1) patch.fontSize = style.size;
  // Set either way, so bold 0 clears boldness in the range.
  patch.bold = style.bold != 0;
  ApplyStyle(GetRange(style.row, style.column), patch);
}

void MeExcel::SetBackColor(int row, int column, long colour) {
  Style patch;
  // Only the fill colour is patched; other formatting stays.
  patch.fillColour = colour;
  ApplyStyle(GetRange(row, column), patch);
}

}  // namespace vesko
