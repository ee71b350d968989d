// The console's spreadsheet writer: one workbook at a time, held in memory, read from
// and saved to .xlsx files. Rows and columns are numbered from 1; a row or column of 0 or
// less in an address stands for every row or column (see GetRange).
//
// Use: Open, a sheet selection, cell work, then Close (which saves) or SaveAs and Close.
// Failures never throw: the operations that can fail say so and LastError() tells why.
// One thread at a time uses an object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/MeExcelBook.h"

namespace vesko {

struct ExcelFontStyle {
  int row = 0;
  int column = 0;
  long colour = 0;        // Excel RGB: red in the low byte
  std::string faceName;   // empty keeps the face
  int size = -1;          // below 1 keeps the size
  uint8_t bold = 0;
};

// The cells an address stands for.
struct ExcelRange {
  enum class Kind { Cell, Row, Column, All };
  Kind kind = Kind::Cell;
  int row = 0;     // the cell's or the row's
  int column = 0;  // the cell's or the column's
};

class MeExcel {
 public:
  MeExcel() = default;
  virtual ~MeExcel() = default;
  MeExcel(const MeExcel&) = delete;
  MeExcel& operator=(const MeExcel&) = delete;

  // Opens the named workbook, a relative name from the current directory and an absolute
  // one as it is given (no extension is added); with no name, a new workbook of one empty
  // sheet "Sheet1". No sheet is selected yet.
  bool Open(const char* fileName = nullptr);
  // Saves (a new workbook that was never saved has nowhere to go and is dropped) and lets
  // the workbook go. False when the save failed; the workbook is let go all the same.
  bool Close();
  // Lets the workbook go without saving it.
  void Discard();
  // Writes the workbook to its file: a temporary file beside it, renamed into place.
  bool Save();
  // Saves under the path (relative to the current directory unless absolute), which then
  // becomes the workbook's file.
  bool SaveAs(const std::string& path);

  bool SelectSheetByIndex(int sheet);  // 1 = first
  bool SelectSheetByName(const std::string& name);
  std::string GetSheetName(int sheet) const;  // "" when there is none
  int GetSheetCount() const;
  // Rows and columns of the selected sheet's used range: from the first to the last cell
  // that holds a value or formatting of its own; an empty sheet counts 1.
  int GetRowCount() const;
  int GetColumnCount() const;
  // The last row of the used range (0 for an empty sheet or none selected): where the
  // used rows end, also when they do not start at row 1.
  int GetLastRow() const;

  // (row, column) both above 0: the cell; both 0 or less: every cell; row above 0 and
  // column 0 or less: the whole row; the other way round: the whole column.
  static ExcelRange GetRange(int row, int column);

  // Numbers as "%0.9f", texts as they are, anything else (empty, boolean, error) "".
  std::string GetCellString(int row, int column) const;
  // The value as a number truncated toward zero; a text that is a number counts as one,
  // any other text, an empty cell or an error as 0.
  int GetCellInt(int row, int column) const;
  double GetCellDouble(int row, int column) const;
  // Values go into single cells only; an empty text empties the cell. A value or a format
  // for a new cell when the workbook holds all the cells it can (see CellsLeft) is refused.
  void SetCellString(int row, int column, const std::string& text);
  void SetCellInt(int row, int column, int value);
  void SetCellDouble(int row, int column, double value);
  // How many more cells the workbook can hold (xlsx::kMaxCells, each cell of a merged area
  // counted); 0 when none is open.
  std::int64_t CellsLeft() const;

  // Removes the row; the rows below move up one.
  void DeleteRow(int row);
  // Rows fit their content (a set height is dropped); columns get the width of their
  // widest text. 0 or less: every row or column.
  void AutoFitRow(int row);
  void AutoFitColumn(int column);
  void AutoFitAll();
  // Width in characters of the default font (0 hides the column, at most 255); a column
  // of 0 or less: every column.
  void SetColumnWidth(int column, int width);
  // Merges the area; the first cell's value stays, the others are emptied. Merged areas it
  // overlaps become part of it. Refused (LastError() tells why) when the workbook would
  // then hold more than xlsx::kMaxCells cells, each cell of a merged area counted.
  void MergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn);
  // 0 left, 1 centre, 2 right (horizontal); 3 top, 4 centre, 5 bottom (vertical); other
  // codes change nothing.
  void SetAlignment(int row, int column, int code);
  // Colour and boldness always; the face when not empty; the size when 1 or more.
  void SetFont(const ExcelFontStyle& style);
  void SetBackColor(int row, int column, long colour);

  bool IsOpen() const { return book_.has_value(); }
  const std::string& FilePath() const { return path_; }
  const std::string& LastError() const { return error_; }

 private:
  xlsx::Sheet* Selected();
  const xlsx::Sheet* Selected() const;
  bool Fail(std::string why);
  void ApplyStyle(const ExcelRange& range, const xlsx::Style& patch);
  void SetValue(int row, int column, xlsx::Cell value);
  // The cell is in the sheet or the workbook can hold one more; otherwise false and
  // LastError() says so.
  bool HasRoomFor(const xlsx::Sheet& sheet, int row, int column);
  double FitWidth(const xlsx::Sheet& sheet, int column) const;

  std::optional<xlsx::Book> book_;
  std::string path_;  // the workbook's file; empty for a new workbook not yet saved
  int sheet_ = -1;    // index of the selected sheet, -1 for none
  std::string error_;
};

// The console's one workbook writer.
extern MeExcel g_Excel;

}  // namespace vesko
