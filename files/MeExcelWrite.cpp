// Writing .xlsx workbooks with libxlsxwriter.
#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <new>

#include "files/MeExcelBook.h"

namespace vesko::xlsx {

namespace {

// Excel RGB (red in the low byte) as libxlsxwriter's 0xRRGGBB, where 0 means "unset".
lxw_color_t LxwColour(long excel) {
  lxw_color_t rgb = static_cast<lxw_color_t>(((excel & 0xFF) << 16) | (excel & 0xFF00) |
                                             ((excel >> 16) & 0xFF));
  return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

uint8_t Horizontal(int code) {
  switch (code) {
    case -4131: return LXW_ALIGN_LEFT;
    case -4108: return LXW_ALIGN_CENTER;
    case -4152: return LXW_ALIGN_RIGHT;
  }
  return LXW_ALIGN_NONE;
}

uint8_t Vertical(int code) {
  switch (code) {
    case -4160: return LXW_ALIGN_VERTICAL_TOP;
    case -4108: return LXW_ALIGN_VERTICAL_CENTER;
    case -4107: return LXW_ALIGN_VERTICAL_BOTTOM;
  }
  return LXW_ALIGN_NONE;
}

class Formats {
 public:
  explicit Formats(lxw_workbook* wb) : wb_(wb) {}
  // The format of a style; null for no formatting.
  lxw_format* Of(const Style& s) {
    if (s.Empty()) return nullptr;
    auto it = formats_.find(s);
    if (it != formats_.end()) return it->second;
    lxw_format* f = workbook_add_format(wb_);
    if (s.horizontal) format_set_align(f, Horizontal(*s.horizontal));
    if (s.vertical) format_set_align(f, Vertical(*s.vertical));
    if (s.fontColour) format_set_font_color(f, LxwColour(*s.fontColour));
    if (s.fontName && !s.fontName->empty()) format_set_font_name(f, s.fontName->c_str());
    if (s.fontSize && *s.fontSize > 0) format_set_font_size(f, *s.fontSize);
    if (s.bold && *s.bold) format_set_bold(f);
    if (s.fillColour) {
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_bg_color(f, LxwColour(*s.fillColour));
    }
    if (s.numberFormat) format_set_num_format(f, s.numberFormat->c_str());
    else if (s.numberFormatIndex) format_set_num_format_index(f, static_cast<uint8_t>(*s.numberFormatIndex));
    formats_.emplace(s, f);
    return f;
  }

 private:
  lxw_workbook* wb_;
  std::map<Style, lxw_format*> formats_;
};

bool Check(lxw_error e, const std::string& what, std::string& error) {
  if (e == LXW_NO_ERROR) return true;
  error = what + ": " + lxw_strerror(e);
  return false;
}

bool WriteColumns(lxw_worksheet* ws, const Sheet& sheet, Formats& formats, std::string& error) {
  // Runs of columns with the same width and formatting, one <col> each.
  auto at = [&](int c) {
    Style s = sheet.allStyle;
    if (auto it = sheet.columnStyles.find(c); it != sheet.columnStyles.end()) s = s.Over(it->second);
    return std::make_pair(sheet.ColumnWidth(c), s);
  };
  int first = 1;
  auto run = at(1);
  for (int c = 2; c <= kMaxColumn + 1; ++c) {
    auto next = c <= kMaxColumn ? at(c) : decltype(run){};
    if (c <= kMaxColumn && next == run) continue;
    const auto& [width, style] = run;
    if (width != kDefaultColumnWidth || !style.Empty()) {
      lxw_row_col_options hidden = {1, 0, 0};
      lxw_error e = worksheet_set_column_opt(ws, static_cast<lxw_col_t>(first - 1),
                                             static_cast<lxw_col_t>(c - 2),
                                             width == 0 ? kDefaultColumnWidth : width,
                                             formats.Of(style), width == 0 ? &hidden : nullptr);
      if (!Check(e, "column widths of " + sheet.name, error)) return false;
    }
    first = c;
    run = next;
  }
  return true;
}

// Whether an "_xHHHH_" sequence starts at i: Excel would read it as the character it
// stands for, so its underscore is written "_x005F_". (libxlsxwriter writes the control
// characters themselves that way, but leaves such text as it is.)
bool EscapeAt(const std::string& text, std::size_t i) {
  if (text.size() - i < 7 || text.compare(i, 2, "_x") != 0 || text[i + 6] != '_') return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i) + 2, text.begin() + static_cast<std::ptrdiff_t>(i) + 6,
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// U+FFFE and U+FFFF, which XML cannot hold and libxlsxwriter writes as they are: the
// sequence Excel writes for each, or nothing.
const char* NonCharacterEscape(const std::string& text, std::size_t i) {
  if (text.compare(i, 3, "\xEF\xBF\xBE") == 0) return "_xFFFE_";
  if (text.compare(i, 3, "\xEF\xBF\xBF") == 0) return "_xFFFF_";
  return nullptr;
}

// Excel keeps at most 32767 characters in a cell, counted in UTF-16 units: one for each
// character of the basic plane (a Chinese one takes three bytes), two for one beyond it.
// A longer text is cut at a character boundary. Each byte that does not continue a
// character starts one, as libxlsxwriter counts them, and an escaped underscore or
// character counts the seven it is written with, so what is left is within its limit
// too, even in text that is not valid UTF-8.
constexpr std::size_t kMaxCellUnits = 32767;
std::string CellText(const std::string& text) {
  std::string out;
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    const auto c = static_cast<unsigned char>(text[i]);
    const bool escape = EscapeAt(text, i);
    const char* nonCharacter = end - i == 3 ? NonCharacterEscape(text, i) : nullptr;
    const std::size_t cost = escape || nonCharacter ? 7 : (c & 0xC0) == 0x80 ? 0 : c >= 0xF0 ? 2 : 1;
    if (units + cost > kMaxCellUnits) break;
    units += cost;
    if (escape) out += "_x005F_";
    else if (nonCharacter) out += nonCharacter;
    else out.append(text, i, end - i);
    i = end;
  }
  return out;
}

// libxlsxwriter writes a number with 16 significant digits. The largest doubles round up
// past the largest there is, and a reader then finds an overflow (LibreOffice shows "INF",
// strtod gives infinity): they are written as the largest number of 16 digits instead.
constexpr double kLargestWrittenNumber = 1.797693134862315e308;
double WrittenNumber(double number) {
  return std::abs(number) > kLargestWrittenNumber ? std::copysign(kLargestWrittenNumber, number) : number;
}

bool WriteCell(lxw_worksheet* ws, int row, int column, const Cell& cell, lxw_format* format,
               std::string& error) {
  lxw_row_t r = static_cast<lxw_row_t>(row - 1);
  lxw_col_t c = static_cast<lxw_col_t>(column - 1);
  lxw_error e = LXW_NO_ERROR;
  switch (cell.kind) {
    case Cell::Kind::Number: e = worksheet_write_number(ws, r, c, WrittenNumber(cell.number), format); break;
    case Cell::Kind::Boolean: e = worksheet_write_boolean(ws, r, c, cell.number != 0, format); break;
    case Cell::Kind::Text:
    case Cell::Kind::Error:
      if (cell.text.empty()) e = worksheet_write_blank(ws, r, c, format);
      else e = worksheet_write_string(ws, r, c, CellText(cell.text).c_str(), format);
      break;
    case Cell::Kind::Empty: e = worksheet_write_blank(ws, r, c, format); break;
  }
  return Check(e, "cell " + CellName(row, column), error);
}

bool WriteSheet(lxw_workbook* wb, const Sheet& sheet, Formats& formats, std::string& error) {
  if (!Check(workbook_validate_sheet_name(wb, sheet.name.c_str()), "sheet name \"" + sheet.name + "\"", error))
    return false;
  lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.name.c_str());
  if (!ws) {
    error = "cannot add the sheet \"" + sheet.name + "\"";
    return false;
  }
  if (!WriteColumns(ws, sheet, formats, error)) return false;

  std::map<int, bool> rows;
  for (const auto& [r, s] : sheet.rowStyles) rows[r] = true;
  for (const auto& [r, h] : sheet.rowHeights) rows[r] = true;
  for (const auto& [r, unused] : rows) {
    auto h = sheet.rowHeights.find(r);
    Style s = sheet.allStyle;
    if (auto it = sheet.rowStyles.find(r); it != sheet.rowStyles.end()) s = s.Over(it->second);
    lxw_format* f = sheet.rowStyles.count(r) ? formats.Of(s) : nullptr;
    lxw_error e = worksheet_set_row(ws, static_cast<lxw_row_t>(r - 1),
                                    h == sheet.rowHeights.end() ? LXW_DEF_ROW_HEIGHT : h->second, f);
    if (!Check(e, "row " + std::to_string(r), error)) return false;
  }

  for (const Merge& m : sheet.merges) {
    lxw_error e = worksheet_merge_range(
        ws, static_cast<lxw_row_t>(m.firstRow - 1), static_cast<lxw_col_t>(m.firstColumn - 1),
        static_cast<lxw_row_t>(m.lastRow - 1), static_cast<lxw_col_t>(m.lastColumn - 1), "",
        formats.Of(sheet.EffectiveStyle(m.firstRow, m.firstColumn)));
    if (!Check(e, "merged cells at " + CellName(m.firstRow, m.firstColumn), error)) return false;
  }
  // Cells after merging: a merge writes blanks over its area.
  for (const auto& [at, cell] : sheet.cells) {
    lxw_format* f = formats.Of(sheet.EffectiveStyle(at.first, at.second));
    if (!cell.HasValue() && !f) continue;
    if (!WriteCell(ws, at.first, at.second, cell, f, error)) return false;
  }
  return true;
}

bool Write(const std::string& path, const Book& book, std::string& error) {
  // libxlsxwriter holds every cell it is given, a blank in each cell of a merged area
  // among them, until the workbook is closed.
  if (std::int64_t held = book.HeldCells(); held > kMaxCells) {
    error = "the workbook holds " + std::to_string(held) +
            " cells (merged areas counted cell by cell), more than the " +
            std::to_string(kMaxCells) + " a save writes; " + path + " is not written";
    return false;
  }
  lxw_workbook_options options = {};
  lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
  if (!wb) {
    error = "cannot start the workbook " + path;
    return false;
  }
  Formats formats(wb);
  bool ok = true;
  try {
    for (const Sheet& sheet : book.sheets) {
      ok = WriteSheet(wb, sheet, formats, error);
      if (!ok) break;
    }
  } catch (...) {
    lxw_workbook_free(wb);  // nothing is written
    throw;
  }
  // Closing writes the file (and frees the workbook either way).
  lxw_error e = workbook_close(wb);
  if (ok) ok = Check(e, "cannot write " + path, error);
  return ok;
}

}  // namespace

bool WriteXlsx(const std::string& path, const Book& book, std::string& error) {
  try {
    return Write(path, book, error);
  } catch (const std::bad_alloc&) {
    error = "not enough memory to write " + path;
  } catch (const std::exception& e) {
    error = "cannot write " + path + ": " + e.what();
  }
  return false;
}

}  // namespace vesko::xlsx
