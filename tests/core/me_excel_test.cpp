// Workbooks written by MeExcel are read back by our own reader and by an independent one
// (openpyxl, Debian's python3-openpyxl); workbooks openpyxl writes are read by ours.
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "files/MeExcel.h"
#include "tests/core/TempDir.h"

namespace vesko {
namespace {

using test::TempDir;
using test::WriteBytes;

// Runs a Python script with openpyxl on the workbook; its standard output.
std::string Openpyxl(const TempDir& dir, const std::string& script, const std::string& workbook) {
  const std::string file = dir / "check.py";
  WriteBytes(file, "import sys, openpyxl\n" + script);
  std::string command = "/usr/bin/python3 " + file + " '" + workbook + "' 2>&1";
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return "popen failed";
  std::string out;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
  int status = ::pclose(p);
  if (status != 0) out += "\n[python exit " + std::to_string(status) + "]";
  return out;
}

// The values every reader must see.
void WriteValues(MeExcel& x) {
  x.SetCellString(1, 1, "实际距离");
  x.SetCellInt(1, 2, 40000);
  x.SetCellDouble(1, 3, 1.5);
  x.SetCellString(1, 4, "gone");
  x.SetCellString(1, 4, "");  // emptied again
  x.SetCellInt(1, 5, -70000);
  x.SetCellString(2, 1, "温度 ℃");
}

TEST(MeExcel, ValuesReadBackByBothReaders) {
  TempDir dir;
  const std::string path = dir / "values.xlsx";
  MeExcel x;
  ASSERT_TRUE(x.Open());
  ASSERT_TRUE(x.SelectSheetByIndex(1));
  WriteValues(x);
  ASSERT_TRUE(x.SaveAs(path)) << x.LastError();
  ASSERT_TRUE(x.Close());

  EXPECT_EQ(Openpyxl(dir,
                     "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                     "print(ws.title)\n"
                     "for c in ['A1', 'B1', 'C1', 'D1', 'E1', 'A2']:\n"
                     "    v = ws[c].value\n"
                     "    print(c, type(v).__name__, v)\n",
                     path),
            "Sheet1\n"
            "A1 str 实际距离\n"
            "B1 int 40000\n"
            "C1 float 1.5\n"
            "D1 NoneType None\n"
            "E1 int -70000\n"
            "A2 str 温度 ℃\n");

  ASSERT_TRUE(x.Open(path.c_str())) << x.LastError();
  EXPECT_EQ(x.GetSheetCount(), 1);
  EXPECT_EQ(x.GetSheetName(1), "Sheet1");
  ASSERT_TRUE(x.SelectSheetByName("Sheet1"));
  EXPECT_EQ(x.GetCellString(1, 1), "实际距离");
  EXPECT_EQ(x.GetCellInt(1, 2), 40000);
  EXPECT_EQ(x.GetCellString(1, 2), "40000.000000000");
  EXPECT_EQ(x.GetCellString(1, 3), "1.500000000");
  EXPECT_EQ(x.GetCellDouble(1, 3), 1.5);
  EXPECT_EQ(x.GetCellInt(1, 3), 1);
  EXPECT_EQ(x.GetCellString(1, 4), "");
  EXPECT_EQ(x.GetCellDouble(1, 4), 0);
  EXPECT_EQ(x.GetCellInt(1, 5), -70000);
  EXPECT_EQ(x.GetCellInt(2, 1), 0);  // a text that is no number
  EXPECT_EQ(x.GetRowCount(), 2);
  EXPECT_EQ(x.GetColumnCount(), 5);
  x.Close();
}

TEST(MeExcel, RowCountsOfTheUsedRange) {
  MeExcel x;
  ASSERT_TRUE(x.Open());
  ASSERT_TRUE(x.SelectSheetByIndex(1));
  EXPECT_EQ(x.GetRowCount(), 1);  // an empty sheet counts 1
  EXPECT_EQ(x.GetColumnCount(), 1);
  EXPECT_EQ(x.GetLastRow(), 0);
  x.SetAlignment(0, 0, 1);  // formatting every cell uses none
  EXPECT_EQ(x.GetRowCount(), 1);
  x.SetCellString(3, 2, "a");
  x.SetCellInt(5, 4, 7);
  EXPECT_EQ(x.GetRowCount(), 3);  // rows 3 to 5
  EXPECT_EQ(x.GetColumnCount(), 3);
  EXPECT_EQ(x.GetLastRow(), 5);
  x.SetBackColor(9, 1, 0xFF);  // a formatted cell counts
  EXPECT_EQ(x.GetRowCount(), 7);
  EXPECT_EQ(x.GetLastRow(), 9);
  x.DeleteRow(9);
  x.DeleteRow(4);  // row 5 moves up to 4
  EXPECT_EQ(x.GetRowCount(), 2);
  EXPECT_EQ(x.GetLastRow(), 4);
  EXPECT_EQ(x.GetCellInt(4, 4), 7);
  EXPECT_EQ(x.GetCellInt(5, 4), 0);
  x.Close();
}

TEST(MeExcel, AddressesStandForCellsRowsColumnsAndAll) {
  struct Row {
    int row, column;
    ExcelRange::Kind kind;
  } rows[] = {
      {3, 2, ExcelRange::Kind::Cell},   {0, 0, ExcelRange::Kind::All},  {-1, 0, ExcelRange::Kind::All},
      {3, 0, ExcelRange::Kind::Row},    {0, 2, ExcelRange::Kind::Column},
  };
  for (const auto& r : rows) EXPECT_EQ(MeExcel::GetRange(r.row, r.column).kind, r.kind) << r.row << "," << r.column;
}

// Widths, alignment, fonts, fills and merges as openpyxl sees them, and again after our
// own open and save: nothing drifts.
TEST(MeExcel, FormattingAndWidthsSurviveOpenSaveOpen) {
  TempDir dir;
  const std::string first = dir / "first.xlsx";
  const std::string second = dir / "second.xlsx";
  MeExcel x;
  ASSERT_TRUE(x.Open());
  ASSERT_TRUE(x.SelectSheetByIndex(1));
  x.SetColumnWidth(0, 12);  // every column
  for (int c = 5; c >= 2; --c) x.SetColumnWidth(c, 20);
  x.SetColumnWidth(1, 15);
  x.SetAlignment(0, 0, 1);
  x.SetAlignment(1, 1, 6);  // no such code: nothing
  x.SetCellString(1, 1, "标题");
  x.SetCellString(2, 1, "merged");
  x.SetCellString(2, 3, "dropped by the merge");
  x.MergeCells(2, 1, 2, 5);
  x.SetFont({1, 1, 0x0000FF, "宋体", 14, 1});
  x.SetFont({1, 2, 0xFF0000, "", -1, 0});  // colour and boldness only
  x.SetBackColor(3, 2, 0x00FF00);
  x.SetAlignment(3, 0, 3);  // row 3 to the top
  ASSERT_TRUE(x.SaveAs(first)) << x.LastError();
  x.Close();

  const std::string script =
      "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
      "print(sorted((d.min, d.max, d.width) for d in ws.column_dimensions.values()))\n"
      "print(sorted(str(r) for r in ws.merged_cells.ranges), ws['A2'].value, ws['C2'].value)\n"
      "a = ws['A1']\n"
      "print(a.value, a.alignment.horizontal, a.font.b, a.font.sz, a.font.name, a.font.color.rgb)\n"
      "b = ws['B1']\n"
      "print(b.font.b, b.font.color.rgb, b.font.sz)\n"
      "c = ws['B3']\n"
      "print(c.fill.fill_type, c.fill.fgColor.rgb, c.alignment.horizontal, c.alignment.vertical)\n";
  const std::string expected =
      "[(1, 1, 15.7109375), (2, 5, 20.7109375), (6, 16384, 12.7109375)]\n"
      "['A2:E2'] merged None\n"
      "标题 center True 14.0 宋体 FFFF0000\n"
      "False FF0000FF 11.0\n"
      "solid FF00FF00 center top\n";
  EXPECT_EQ(Openpyxl(dir, script, first), expected);

  ASSERT_TRUE(x.Open(first.c_str())) << x.LastError();
  ASSERT_TRUE(x.SaveAs(second)) << x.LastError();
  x.Close();
  EXPECT_EQ(Openpyxl(dir, script, second), expected);
}

TEST(MeExcel, AutoFitAndMergeRules) {
  MeExcel x;
  ASSERT_TRUE(x.Open());
  ASSERT_TRUE(x.SelectSheetByIndex(1));
  x.SetCellString(1, 1, "激光头距离脉宽测试记录");  // 11 wide characters
  x.SetCellString(1, 2, "ab");
  x.AutoFitAll();
  TempDir dir;
  const std::string path = dir / "fit.xlsx";
  ASSERT_TRUE(x.SaveAs(path));
  EXPECT_EQ(Openpyxl(dir,
                     "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                     "print(ws.column_dimensions['A'].width > 20, ws.column_dimensions['B'].width < 8)\n",
                     path),
            "True True\n");
  // Overlapping merges join; the first value in reading order stays.
  x.SetCellString(5, 3, "second");
  x.MergeCells(5, 3, 6, 4);
  x.SetCellString(4, 1, "first");
  x.MergeCells(4, 1, 5, 3);
  EXPECT_EQ(x.GetCellString(4, 1), "first");
  EXPECT_EQ(x.GetCellString(5, 3), "");
  x.MergeCells(7, 7, 7, 7);  // one cell: nothing to merge
  EXPECT_EQ(x.GetRowCount(), 6);  // rows 1 to 6, the merged area included
  x.Close();
}

TEST(MeExcel, FailuresAreReported) {
  TempDir dir;
  MeExcel x;
  EXPECT_TRUE(x.Close());  // nothing open: nothing to do
  EXPECT_FALSE(x.Open((dir / "missing.xlsx").c_str()));
  EXPECT_NE(x.LastError(), "");
  WriteBytes(dir / "junk.xlsx", "not a zip file");
  EXPECT_FALSE(x.Open((dir / "junk.xlsx").c_str()));
  EXPECT_FALSE(x.IsOpen());

  ASSERT_TRUE(x.Open());
  EXPECT_FALSE(x.Open());  // one workbook at a time
  EXPECT_FALSE(x.Save());  // a new workbook has no file yet
  EXPECT_FALSE(x.SelectSheetByIndex(2));
  EXPECT_FALSE(x.SelectSheetByName("Sheet2"));
  x.SetCellString(1, 1, "no sheet selected");  // ignored
  ASSERT_TRUE(x.SelectSheetByIndex(1));
  EXPECT_EQ(x.GetCellString(1, 1), "");
  x.SetCellString(1, 1, "v1");
  const std::string path = dir / "book.xlsx";
  ASSERT_TRUE(x.SaveAs(path));
  // A save that cannot be made leaves the saved file as it was, and no temporary file.
  EXPECT_FALSE(x.SaveAs(dir / "no/such/folder/book.xlsx"));
  x.SetCellString(1, 1, "v2");
  std::filesystem::create_directory(dir / "blocked.xlsx");
  EXPECT_FALSE(x.SaveAs(dir / "blocked.xlsx"));
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) entries += e.exists();
  EXPECT_EQ(entries, 3);  // junk, book and blocked: no temporary file
  EXPECT_TRUE(x.Close());  // saves into book.xlsx
  ASSERT_TRUE(x.Open(path.c_str()));
  x.SelectSheetByIndex(1);
  EXPECT_EQ(x.GetCellString(1, 1), "v2");
  x.Close();
}

TEST(MeExcel, RelativeNamesFromTheCurrentDirectoryAbsoluteAsGiven) {
  TempDir elsewhere;
  const std::string absolute = elsewhere / "abs.xlsx";
  {
    MeExcel x;
    ASSERT_TRUE(x.Open());
    ASSERT_TRUE(x.SaveAs(absolute));
    x.Close();
  }
  TempDir here(true);
  MeExcel x;
  EXPECT_TRUE(x.Open(absolute.c_str())) << x.LastError();
  x.Close();
  ASSERT_TRUE(x.Open());
  ASSERT_TRUE(x.SaveAs("rel.xlsx"));
  x.Close();
  EXPECT_TRUE(std::filesystem::exists(here.Path() / "rel.xlsx"));
  EXPECT_TRUE(x.Open("rel.xlsx")) << x.LastError();
  EXPECT_FALSE(std::filesystem::exists(here.Path() / "rel.xlsx.xlsx"));
  x.Close();
}

// A workbook another program wrote: several sheets, shared and inline strings, numbers,
// booleans, merges and widths.
TEST(MeExcel, ReadsWorkbooksOfOtherWriters) {
  TempDir dir;
  const std::string path = dir / "other.xlsx";
  ASSERT_EQ(Openpyxl(dir,
                     "wb = openpyxl.Workbook()\n"
                     "a = wb.active\n"
                     "a.title = '数据'\n"
                     "a['A1'] = '名称'\n"
                     "a['B2'] = 40000\n"
                     "a['C3'] = 2.25\n"
                     "a['D4'] = True\n"
                     "a.merge_cells('A6:C6')\n"
                     "a.column_dimensions['B'].width = 30\n"
                     "b = wb.create_sheet('第二')\n"
                     "b['A1'] = 'x'\n"
                     "wb.save(sys.argv[1])\n",
                     path),
            "");
  MeExcel x;
  ASSERT_TRUE(x.Open(path.c_str())) << x.LastError();
  EXPECT_EQ(x.GetSheetCount(), 2);
  EXPECT_EQ(x.GetSheetName(1), "数据");
  EXPECT_EQ(x.GetSheetName(2), "第二");
  EXPECT_EQ(x.GetSheetName(3), "");
  ASSERT_TRUE(x.SelectSheetByIndex(1));
  EXPECT_EQ(x.GetCellString(1, 1), "名称");
  EXPECT_EQ(x.GetCellInt(2, 2), 40000);
  EXPECT_EQ(x.GetCellDouble(3, 3), 2.25);
  EXPECT_EQ(x.GetCellString(4, 4), "");  // a boolean has no text
  EXPECT_EQ(x.GetRowCount(), 6);
  ASSERT_TRUE(x.SelectSheetByName("第二"));
  EXPECT_EQ(x.GetCellString(1, 1), "x");
  // Saved by us, it keeps its sheets, values and merge.
  ASSERT_TRUE(x.Save()) << x.LastError();
  x.Close();
  EXPECT_EQ(Openpyxl(dir,
                     "wb = openpyxl.load_workbook(sys.argv[1])\n"
                     "a = wb['数据']\n"
                     "print(wb.sheetnames, a['A1'].value, a['B2'].value, a['C3'].value, a['D4'].value)\n"
                     "print(sorted(str(r) for r in a.merged_cells.ranges), wb['第二']['A1'].value)\n",
                     path),
            "['数据', '第二'] 名称 40000 2.25 True\n"
            "['A6:C6'] x\n");
}

// A workbook made by hand, as no spreadsheet program would write it: one sheet of the
// given XML, with shared strings and cell formats when they are given.
void HandMadeWorkbook(const TempDir& dir, const std::string& path, const std::string& sheet,
                      const std::string& strings = "", const std::string& formats = "") {
  WriteBytes(dir / "sheet.xml", "<worksheet>" + sheet + "</worksheet>");
  WriteBytes(dir / "strings.xml", strings.empty() ? "" : "<sst>" + strings + "</sst>");
  WriteBytes(dir / "styles.xml", formats.empty() ? "" : "<styleSheet>" + formats + "</styleSheet>");
  ASSERT_EQ(Openpyxl(dir,
                     "import os, zipfile\n"
                     "here = os.path.dirname(sys.argv[1])\n"
                     "ns = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'\n"
                     "rel = '<Relationship Id=\"%s\" Type=\"' + ns + '/%s\" Target=\"%s\"/>'\n"
                     "rels = rel % ('rId1', 'worksheet', 's.xml')\n"
                     "parts = {'xl/s.xml': 'sheet.xml'}\n"
                     "for rid, kind, name in (('rId2', 'sharedStrings', 'strings.xml'), ('rId3', 'styles', 'styles.xml')):\n"
                     "    if os.path.getsize(os.path.join(here, name)):\n"
                     "        rels += rel % (rid, kind, name)\n"
                     "        parts['xl/' + name] = name\n"
                     "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                     "    z.writestr('xl/workbook.xml', '<workbook xmlns:r=\"' + ns + '\">'\n"
                     "               '<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>')\n"
                     "    z.writestr('xl/_rels/workbook.xml.rels', '<Relationships>' + rels + '</Relationships>')\n"
                     "    for part, name in parts.items():\n"
                     "        z.write(os.path.join(here, name), part)\n",
                     path),
            "");
}

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Rows and cells at the sheet's last row or column and past them (the first row and the
// second cell of each row name no position and follow the one before): what lies
// outside the sheet is left out, the rest is read and saved again.
TEST(MeExcel, PositionsOutsideTheSheetInAFileAreLeftOut) {
  TempDir dir;
  const std::string path = dir / "edges.xlsx";
  HandMadeWorkbook(dir, path,
                   "<sheetData>"
                   "<row><c><v>1</v></c></row>"
                   "<row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c><c><v>3</v></c></row>"
                   "<row><c><v>4</v></c></row>"
                   "<row r=\"2147483647\"><c><v>5</v></c></row>"
                   "<row><c><v>6</v></c></row>"
                   "<row r=\"7\"><c r=\"XFC7\"><v>7</v></c><c><v>8</v></c><c><v>9</v></c></row>"
                   "</sheetData>");
  MeExcel x;
  ASSERT_TRUE(x.Open(path.c_str())) << x.LastError();
  ASSERT_TRUE(x.SelectSheetByIndex(1));
  EXPECT_EQ(x.GetCellInt(1, 1), 1);
  EXPECT_EQ(x.GetCellInt(xlsx::kMaxRow, xlsx::kMaxColumn), 2);
  EXPECT_EQ(x.GetCellInt(7, xlsx::kMaxColumn - 1), 7);
  EXPECT_EQ(x.GetCellInt(7, xlsx::kMaxColumn), 8);
  EXPECT_EQ(x.GetRowCount(), xlsx::kMaxRow);
  EXPECT_EQ(x.GetColumnCount(), xlsx::kMaxColumn);
  ASSERT_TRUE(x.Save()) << x.LastError();
  x.Close();
  EXPECT_EQ(Openpyxl(dir,
                     "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                     "print(sorted((r, c, v.value) for (r, c), v in ws._cells.items() if v.value is not None))\n",
                     path),
            "[(1, 1, 1), (7, 16383, 7), (7, 16384, 8), (1048576, 16384, 2)]\n");
}

// A cell reference with letters outside A to Z is no reference, also where the system's
// locale takes such bytes for letters (ISO-8859-1: the bytes of "ª" in UTF-8 are "Âª"):
// the cell is left out, not put at a column its bytes happen to count up to.
TEST(MeExcel, ReferencesWithOtherLettersAreLeftOutInAnyLocale) {
  TempDir dir;
  if (std::system(("localedef -i en_US -f ISO-8859-1 '" + (dir / "en_US.ISO-8859-1").string() + "' >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no locale sources to make en_US.ISO-8859-1 from (Debian package locales)";
  const std::string path = dir / "letters.xlsx";
  HandMadeWorkbook(dir, path,
                   "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"\xC2\xAA" "1\"><v>2</v></c>"
                   "<c r=\"b\xC3\xA9" "1\"><v>3</v></c><c r=\"\xC3\xBF" "1\"><v>4</v></c></row></sheetData>");
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ::setenv("LOCPATH", dir.Path().c_str(), 1);
  ASSERT_NE(std::setlocale(LC_ALL, "en_US.ISO-8859-1"), nullptr);  // as Qt starts on such a system
  MeExcel x;
  const bool opened = x.Open(path.c_str());
  const bool selected = opened && x.SelectSheetByIndex(1);
  const int columns = selected ? x.GetColumnCount() : -1;
  std::setlocale(LC_ALL, before.c_str());
  ::unsetenv("LOCPATH");
  ASSERT_TRUE(opened) << x.LastError();
  ASSERT_TRUE(selected);
  EXPECT_EQ(x.GetCellInt(1, 1), 1);
  EXPECT_EQ(columns, 1);
}

// Column widths and row heights that no sheet can have (not numbers, past Excel's
// limits, below 0) are left out, those it can have are kept, and the workbook saved
// again holds none of the others.
TEST(MeExcel, SizesASheetCannotHaveInAFileAreLeftOut) {
  TempDir dir;
  const std::string path = dir / "sizes.xlsx";
  HandMadeWorkbook(dir, path,
                   "<cols>"
                   "<col min=\"1\" max=\"1\" width=\"1e308\" customWidth=\"1\"/>"
                   "<col min=\"2\" max=\"2\" width=\"nan\" customWidth=\"1\"/>"
                   "<col min=\"3\" max=\"3\" width=\"-4\" customWidth=\"1\"/>"
                   "<col min=\"4\" max=\"4\" width=\"20.7109375\" customWidth=\"1\"/>"
                   "<col min=\"5\" max=\"5\" width=\"300\" customWidth=\"1\"/>"
                   "</cols><sheetData>"
                   "<row r=\"1\" ht=\"1e308\" customHeight=\"1\"><c><v>1</v></c></row>"
                   "<row r=\"2\" ht=\"nan\" customHeight=\"1\"><c><v>2</v></c></row>"
                   "<row r=\"3\" ht=\"-5\" customHeight=\"1\"><c><v>3</v></c></row>"
                   "<row r=\"4\" ht=\"30\" customHeight=\"1\"><c><v>4</v></c></row>"
                   "<row r=\"5\" ht=\"410\" customHeight=\"1\"><c><v>5</v></c></row>"
                   "</sheetData>");
  xlsx::Book book;
  std::string error;
  ASSERT_TRUE(xlsx::ReadXlsx(path, book, error)) << error;
  EXPECT_EQ(book.sheets.at(0).columnWidths, (std::map<int, double>{{4, 20}}));
  EXPECT_EQ(book.sheets.at(0).rowHeights, (std::map<int, double>{{4, 30}}));

  MeExcel x;
  ASSERT_TRUE(x.Open(path.c_str())) << x.LastError();
  ASSERT_TRUE(x.Save()) << x.LastError();
  x.Close();
  EXPECT_EQ(Openpyxl(dir,
                     "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                     "print(sorted((k, d.width) for k, d in ws.column_dimensions.items() if d.customWidth))\n"
                     "print(sorted((k, d.height) for k, d in ws.row_dimensions.items() if d.height is not None))\n",
                     path),
            "[('D', 20.7109375)]\n"
            "[(4, 30.0)]\n");
}

// Damaged workbooks of a few kilobytes that would take the program down on saving or
// opening: each is refused on opening with its reason.
TEST(MeExcel, DamagedWorkbooksAreRefusedWithTheReason) {
  // Every cell centred, as in the record workbook: a save then writes a formatted blank
  // into each cell of a merged area.
  const std::string centred =
      "<fonts><font/></fonts><fills><fill/></fills>"
      "<cellXfs><xf/><xf><alignment horizontal=\"center\"/></xf></cellXfs>";
  const std::string oneCell = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>";
  struct Row {
    const char* what;
    std::string sheet, strings, formats;
    const char* reason;  // part of LastError()
  } rows[] = {
      {"the whole sheet merged, every cell formatted",
       "<cols><col min=\"1\" max=\"16384\" style=\"1\"/></cols>" + oneCell +
           "<mergeCells><mergeCell ref=\"A1:XFD1048576\"/></mergeCells>",
       "", centred, "merged area A1:XFD1048576"},
      {"one shared string of 64 KiB shown in 4097 cells",
       "<sheetData><row r=\"1\">" + Repeat("<c t=\"s\"><v>0</v></c>", 4097) + "</row></sheetData>",
       "<si><t>" + std::string(64 << 10, 'a') + "</t></si>", "", "256 MiB of text"},
      {"a sheet of 17 million empty cells",
       "<sheetData><row>" + Repeat("<c/>", 17 << 20) + "</row></sheetData>", "", "", "too large to read"},
  };
  TempDir dir;
  for (const auto& r : rows) {
    const std::string path = dir / "damaged.xlsx";
    HandMadeWorkbook(dir, path, r.sheet, r.strings, r.formats);
    MeExcel x;  // let go unsaved
    EXPECT_FALSE(x.Open(path.c_str())) << r.what;
    EXPECT_FALSE(x.IsOpen()) << r.what;
    EXPECT_NE(x.LastError().find(r.reason), std::string::npos) << r.what << ": " << x.LastError();
  }
}

// A read stops at its limits: cells (each cell of a merged area counted), text in cells
// (a shared string in each cell that shows it) and the parsed XML of a part. At a limit
// the read goes through.
TEST(MeExcel, ReadsStopAtTheirLimits) {
  TempDir dir;
  const std::string path = dir / "limits.xlsx";
  HandMadeWorkbook(dir, path,
                   "<sheetData><row r=\"1\">" + Repeat("<c t=\"s\"><v>0</v></c>", 3) + "</row></sheetData>"
                   "<mergeCells><mergeCell ref=\"C2:D3\"/></mergeCells>",
                   "<si><t>abcd</t></si>");
  struct Row {
    std::int64_t cells;
    std::size_t text, xml;
    const char* reason;  // nullptr: read
  } rows[] = {
      {7, 12, 1 << 20, nullptr},
      {6, 12, 1 << 20, "more than 6 cells"},
      {7, 11, 1 << 20, "MiB of text"},
      {7, 12, 256, "too large to read"},
  };
  for (const auto& r : rows) {
    xlsx::Book book;
    std::string error;
    const bool read = xlsx::ReadXlsx(path, book, error, {r.cells, r.text, r.xml});
    EXPECT_EQ(read, r.reason == nullptr) << r.cells << " " << r.text << " " << r.xml << ": " << error;
    if (r.reason) {
      EXPECT_NE(error.find(r.reason), std::string::npos) << error;
    }
  }
}

// Shared-string and format indexes are decimal digits; anything else stands for none.
TEST(MeExcel, IndexesAreDecimalDigits) {
  struct Row {
    const char* index;
    const char* shown;
  } rows[] = {
      {"0", "first"}, {"1", "second"}, {"-1", ""}, {"0x0", ""}, {"0x1", ""}, {"+1", ""},
      {" 1", ""},     {"1e0", ""},     {"", ""},   {"2", ""},   {"18446744073709551617", ""},
  };
  std::string cells;
  for (std::size_t i = 0; i < std::size(rows); ++i)
    cells += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"A" + std::to_string(i + 1) +
             "\" t=\"s\"><v>" + rows[i].index + "</v></c></row>";
  cells += "<row r=\"20\"><c r=\"A20\" s=\"1\"><v>1</v></c><c r=\"B20\" s=\"0x1\"><v>1</v></c></row>";
  TempDir dir;
  const std::string path = dir / "indexes.xlsx";
  HandMadeWorkbook(dir, path, "<sheetData>" + cells + "</sheetData>",
                   "<si><t>first</t></si><si><t>second</t></si>",
                   "<cellXfs><xf/><xf><alignment horizontal=\"center\"/></xf></cellXfs>");
  MeExcel x;
  ASSERT_TRUE(x.Open(path.c_str())) << x.LastError();
  ASSERT_TRUE(x.SelectSheetByIndex(1));
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(x.GetCellString(static_cast<int>(i) + 1, 1), rows[i].shown) << "\"" << rows[i].index << "\"";
  x.Close();
  xlsx::Book book;
  std::string error;
  ASSERT_TRUE(xlsx::ReadXlsx(path, book, error)) << error;
  EXPECT_EQ(book.sheets.at(0).EffectiveStyle(20, 1).horizontal, -4108);
  EXPECT_EQ(book.sheets.at(0).EffectiveStyle(20, 2).horizontal, std::nullopt);
}

// A save writes a blank into each cell of a merged area: merging more cells than a
// workbook holds is refused, also when it is the union with a merged area it touches,
// and so is a value for a new cell once the workbook holds all the cells it can.
TEST(MeExcel, MoreCellsThanAWorkbookHoldsAreRefused) {
  MeExcel x;  // let go unsaved
  ASSERT_TRUE(x.Open());
  ASSERT_TRUE(x.SelectSheetByIndex(1));
  x.SetAlignment(0, 0, 1);
  x.SetCellString(1, 1, "kept");
  x.MergeCells(1, 1, xlsx::kMaxRow, xlsx::kMaxColumn);
  ASSERT_NE(x.LastError().find("A1:XFD1048576"), std::string::npos) << x.LastError();
  EXPECT_EQ(x.GetRowCount(), 1);
  EXPECT_EQ(x.GetColumnCount(), 1);
  x.MergeCells(2, 1, xlsx::kMaxRow, 1);  // column A below the first row
  EXPECT_EQ(x.GetRowCount(), xlsx::kMaxRow);
  x.MergeCells(1, 1, 2, 2);  // would join it into A1:B1048576
  EXPECT_NE(x.LastError().find("A1:B1048576"), std::string::npos) << x.LastError();
  EXPECT_EQ(x.GetColumnCount(), 1);
  EXPECT_EQ(x.GetCellString(1, 1), "kept");
  x.MergeCells(1, 3, xlsx::kMaxRow, 3);  // column C: the workbook is full
  EXPECT_EQ(x.GetColumnCount(), 3);
  EXPECT_EQ(x.CellsLeft(), 0);
  x.SetCellString(1, 1, "changed");  // a cell it holds
  x.SetCellString(1, 5, "refused");
  EXPECT_EQ(x.GetCellString(1, 1), "changed");
  EXPECT_EQ(x.GetCellString(1, 5), "");
  EXPECT_NE(x.LastError().find("E1 is left as it is"), std::string::npos) << x.LastError();
  x.SetBackColor(2, 6, 0xFF);
  EXPECT_NE(x.LastError().find("F2 is left as it is"), std::string::npos) << x.LastError();
  EXPECT_EQ(x.CellsLeft(), 0);
}

// A workbook of more cells than a save writes fails to save with its reason; nothing is
// written.
TEST(MeExcel, SavingMoreCellsThanItWritesFails) {
  TempDir dir;
  const std::string path = dir / "big.xlsx";
  xlsx::Book book;
  book.sheets.resize(1);
  book.sheets[0].name = "S";
  book.sheets[0].merges.push_back({1, 1, xlsx::kMaxRow, 3});
  std::string error;
  EXPECT_FALSE(xlsx::WriteXlsx(path, book, error));
  EXPECT_NE(error.find("merged areas counted cell by cell"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Numbers are saved with 16 significant digits. The largest ones would round up past
// the largest double there is: a spreadsheet program showed them as infinite and a read
// lost them. They are saved as the largest number of 16 digits instead.
TEST(MeExcel, TheLargestNumbersStayNumbers) {
  TempDir dir;
  const std::string path = dir / "large.xlsx";
  const double largest = std::numeric_limits<double>::max();
  const double values[] = {largest, -largest, 1.7976931348623155e308, 1.797693134862315e308, 1e308};
  MeExcel x;
  ASSERT_TRUE(x.Open());
  ASSERT_TRUE(x.SelectSheetByIndex(1));
  for (int c = 1; c <= 5; ++c) x.SetCellDouble(1, c, values[c - 1]);
  ASSERT_TRUE(x.SaveAs(path)) << x.LastError();
  x.Close();
  ASSERT_TRUE(x.Open(path.c_str())) << x.LastError();
  ASSERT_TRUE(x.SelectSheetByIndex(1));
  for (int c = 1; c <= 5; ++c) {
    const double read = x.GetCellDouble(1, c);
    EXPECT_TRUE(std::isfinite(read) && std::abs(read - values[c - 1]) <= 1e-15 * std::abs(values[c - 1]))
        << "column " << c << ": " << read;
  }
  EXPECT_EQ(x.GetCellDouble(1, 4), 1.797693134862315e308);
  EXPECT_EQ(x.GetCellDouble(1, 5), 1e308);
  x.Discard();
}

// A cell holds 32767 characters as Excel counts them (one for each character of the
// basic plane, Chinese ones too, two for one beyond it): a text within that is saved
// whole, a longer one is cut there, at a character boundary. A text that is written
// longer than it is (an escaped underscore) is cut to what libxlsxwriter writes.
TEST(MeExcel, TextsAreCutOnlyPastWhatACellHolds) {
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const struct {
    std::string text, saved;
  } cases[] = {
      {times("中", 20000), times("中", 20000)},
      {times("中", 32767), times("中", 32767)},
      {times("中", 32768), times("中", 32767)},
      {std::string(40000, 'a'), std::string(32767, 'a')},
      {"a" + times("😀", 16383) + "b", "a" + times("😀", 16383)},
      // written "_x005F_x0041_": seven more characters to libxlsxwriter, which refuses
      // a text longer than the cell holds
      {"_x0041_" + std::string(32760, 'a'), "_x0041_" + std::string(32754, 'a')},
  };
  TempDir dir;
  const std::string path = dir / "texts.xlsx";
  MeExcel x;
  ASSERT_TRUE(x.Open());
  ASSERT_TRUE(x.SelectSheetByIndex(1));
  for (int row = 1; const auto& c : cases) x.SetCellString(row++, 1, c.text);
  ASSERT_TRUE(x.SaveAs(path)) << x.LastError();
  x.Close();
  ASSERT_TRUE(x.Open(path.c_str())) << x.LastError();
  ASSERT_TRUE(x.SelectSheetByIndex(1));
  for (int row = 1; const auto& c : cases) {
    const std::string got = x.GetCellString(row++, 1);
    EXPECT_EQ(got.size(), c.saved.size()) << "row " << row - 1;
    EXPECT_TRUE(got == c.saved) << "row " << row - 1;
  }
  x.Close();
}

// XML cannot hold control characters: Excel writes each as "_xHHHH_" (its UTF-16 unit
// in hex), and an underscore that would start such a sequence as "_x005F_". A text
// saved and opened again is the text written, and the sequences in a workbook Excel
// wrote read as what they stand for. So do U+FFFE and U+FFFF, which XML cannot hold
// either: written as they are, they leave a workbook no other reader opens.
TEST(MeExcel, TextsWithControlCharactersReadBackAsWritten) {
  const std::string texts[] = {"a\rb", "a\r\nb", "a\x01" "b\x1f", "_x0041_", "__x0041__", "_x005F_",
                               "_x004_", "_xZZZZ_", "_x00410_", "行1\r\n行2",
                               "a\xEF\xBF\xBF" "b\xEF\xBF\xBE", "\xEF\xBF\xBD\xEF\xBF\xBF"};
  TempDir dir;
  const std::string path = dir / "escapes.xlsx";
  MeExcel x;
  ASSERT_TRUE(x.Open());
  ASSERT_TRUE(x.SelectSheetByIndex(1));
  for (int row = 1; const std::string& t : texts) x.SetCellString(row++, 1, t);
  ASSERT_TRUE(x.SaveAs(path)) << x.LastError();
  x.Close();
  EXPECT_EQ(Openpyxl(dir, "print(openpyxl.load_workbook(sys.argv[1]).worksheets[0].max_row)\n", path),
            std::to_string(std::size(texts)) + "\n");
  ASSERT_TRUE(x.Open(path.c_str())) << x.LastError();
  ASSERT_TRUE(x.SelectSheetByIndex(1));
  for (int row = 1; const std::string& t : texts) EXPECT_EQ(x.GetCellString(row++, 1), t) << "row " << row - 1;
  x.Close();

  const struct {
    const char* cell;  // the cell's XML; shared strings by index
    const char* text;
  } cases[] = {
      {"t=\"s\"><v>0</v>", "a\rb"},
      {"t=\"s\"><v>1</v>", "_x0041_"},
      {"t=\"s\"><v>2</v>", "x\r\ny"},          // runs, lower-case digits
      {"t=\"s\"><v>3</v>", "\xF0\x9F\x98\x80"},  // a surrogate pair
      {"t=\"s\"><v>4</v>", "_xD83D_ _x0000_"},  // a lone surrogate and a 0 stay as written
      {"t=\"inlineStr\"><is><t>1_x0009_2</t></is>", "1\t2"},
      {"t=\"str\"><v>o_x000D_k</v>", "o\rk"},
      {"t=\"str\"><v>_xFFFF__xfffe_</v>", "\xEF\xBF\xBF\xEF\xBF\xBE"},
  };
  std::string cells;
  for (int row = 1; const auto& c : cases)
    cells += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\" " + c.cell + "</c></row>",
        ++row;
  const std::string other = dir / "excel.xlsx";
  HandMadeWorkbook(dir, other, "<sheetData>" + cells + "</sheetData>",
                   "<si><t>a_x000D_b</t></si><si><t>_x005F_x0041_</t></si>"
                   "<si><r><t>x_x000d_</t></r><r><t>_x000a_y</t></r></si>"
                   "<si><t>_xD83D__xDE00_</t></si><si><t>_xD83D_ _x0000_</t></si>");
  ASSERT_TRUE(x.Open(other.c_str())) << x.LastError();
  ASSERT_TRUE(x.SelectSheetByIndex(1));
  for (int row = 1; const auto& c : cases) EXPECT_EQ(x.GetCellString(row++, 1), c.text) << c.cell;
  x.Close();
}

TEST(MeExcelWidths, FileWidthsAndBack) {
  for (double w : {0.5, 1.0, 8.43, 12.0, 15.0, 20.0, 100.0, 255.0})
    EXPECT_DOUBLE_EQ(xlsx::UserColumnWidth(xlsx::FileColumnWidth(w)), w) << w;
  EXPECT_DOUBLE_EQ(xlsx::FileColumnWidth(15), 15.7109375);
  EXPECT_DOUBLE_EQ(xlsx::FileColumnWidth(8.43), 9.140625);
}

}  // namespace
}  // namespace vesko
