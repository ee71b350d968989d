// The laser-head test record: a workbook of one sheet with a header row and one data row
// per measurement, either of the distance and pulse-width test or of the temperature
// characteristic test. Opening it finds or creates the file, lays the sheet out and
// moves the row counter to the first free row.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vesko {

enum class ExcelRecordKind { PulseWidth, Temperature };

// The row the next data row goes into.
extern std::atomic<int> g_nExcelRow;
// The record workbook is open in g_Excel.
extern std::atomic<int> g_bExcelRecOpen;
// Start a new record file even when one exists (the old one is kept as a dated backup);
// cleared by every ExcelRecOpenWorkbook.
extern std::atomic<int> g_bExcelNewFile;
// The folder the record files are looked up, created and opened in; empty: the current
// directory. Set by the caller before the first opening.
extern std::string g_szExcelRecDir;

// The record file's name ("激光头距离脉宽测试记录.xlsx" ...), its title without the
// extension, and its header texts, column 1 first.
std::string ExcelRecordFileName(ExcelRecordKind kind);
const std::vector<std::string>& ExcelRecordHeaders(ExcelRecordKind kind);

// 0 when the record workbook is open and laid out, 1 after a failure (logged in the main
// log), among them a record that has no room for a data row: its rows in use reach the
// sheet's last row, or it holds nearly all the cells a workbook can. Shows the rows in
// use in the main window's edit 1121.
int ExcelRecOpenWorkbook(ExcelRecordKind kind);
// One data row into row g_nExcelRow of the open record: column 1 the reference distance,
// columns 2 to 5 the first, third, second and fourth value, each a whole number; then
// g_nExcelRow moves on. False when nothing was written: no record is open, or it has no
// room for the row (logged once per opening).
bool ExcelRecWriteRow(int refDistance, int16_t first, int16_t second, int16_t third, int16_t fourth);
// Saves and closes the record workbook when it is open; false when the save failed (logged).
bool ExcelRecCloseWorkbook();

}  // namespace vesko
