#include <gtest/gtest.h>

#include "files/ExcelRecord.h"
#include "files/MeExcel.h"
#include "tests/core/RecordingSinks.h"
#include "tests/core/TempDir.h"

namespace vesko {
namespace {

using test::ControlWrite;
using test::RecordingControls;
using test::RecordingLog;
using test::TempDir;

constexpr const char* kNewFile = "启动存储新的excel文件!!!!\n";
constexpr const char* kFailed = "打开excel文件失败，存储线程启动失败\n";
constexpr const char* kFull = "excel文件已写满，新的数据无法存储，请启动存储新的excel文件\n";

class ExcelRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppLog(&log);
    SetAppControls(&controls);
    g_szExcelRecDir = dir.Path().string();
    g_bExcelNewFile = 0;
    g_bExcelRecOpen = 0;
  }
  void TearDown() override {
    ExcelRecCloseWorkbook();
    g_Excel.Close();
    g_szExcelRecDir.clear();
    SetAppLog(nullptr);
    SetAppControls(nullptr);
  }
  std::string Shown() {
    std::string shown = "(nothing)";
    for (const auto& w : controls.Writes())
      if (w.dialog == kMainDlg && w.id == 1121) shown = w.text;
    return shown;
  }
  // A record file of the kind with a header and the given number of data rows.
  void MakeRecord(ExcelRecordKind kind, int dataRows) {
    MeExcel x;
    ASSERT_TRUE(x.Open());
    x.SelectSheetByIndex(1);
    const auto& headers = ExcelRecordHeaders(kind);
    for (std::size_t c = 0; c < headers.size(); ++c) x.SetCellString(1, int(c) + 1, headers[c]);
    for (int r = 2; r < 2 + dataRows; ++r) x.SetCellInt(r, 1, 1000 + r);
    ASSERT_TRUE(x.SaveAs(dir / ExcelRecordFileName(kind)));
    x.Close();
  }
  std::vector<std::string> Row1(const std::string& file, int columns) {
    MeExcel x;
    std::vector<std::string> row;
    if (!x.Open(file.c_str())) return {"(cannot open) " + x.LastError()};
    x.SelectSheetByIndex(1);
    for (int c = 1; c <= columns; ++c) row.push_back(x.GetCellString(1, c));
    x.Close();
    return row;
  }

  TempDir dir;
  RecordingLog log;
  RecordingControls controls;
};

TEST_F(ExcelRecordTest, NewRecordIsCreatedHeadedAndLaidOut) {
  ASSERT_EQ(ExcelRecOpenWorkbook(ExcelRecordKind::PulseWidth), 0);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{kNewFile});
  EXPECT_EQ(g_nExcelRow.load(), 2);
  EXPECT_EQ(g_bExcelRecOpen.load(), 1);
  EXPECT_EQ(Shown(), "1");
  ASSERT_TRUE(ExcelRecCloseWorkbook());
  EXPECT_EQ(g_bExcelRecOpen.load(), 0);
  const std::string file = dir / "激光头距离脉宽测试记录.xlsx";
  EXPECT_EQ(Row1(file, 6),
            (std::vector<std::string>{"实际距离", "当前角度", "测试距离", "接收脉冲", "创建时间", ""}));

  ASSERT_EQ(ExcelRecOpenWorkbook(ExcelRecordKind::Temperature), 0);
  ExcelRecCloseWorkbook();
  EXPECT_EQ(Row1(dir / "激光头温度特性测试记录.xlsx", 8),
            (std::vector<std::string>{"APD电压", "PLD电压", "片内温度", "APD温度", "当前角度",
                                      "测试距离", "接收脉冲", "创建时间"}));
}

TEST_F(ExcelRecordTest, ExistingRecordsContinueAfterTheirRows) {
  struct Row {
    int dataRows;
    int nextRow;
    std::string shown;
  } rows[] = {{10, 12, "11"}, {0, 2, "1"}};
  for (const auto& r : rows) {
    MakeRecord(ExcelRecordKind::PulseWidth, r.dataRows);
    log.Clear();
    controls.Clear();
    ASSERT_EQ(ExcelRecOpenWorkbook(ExcelRecordKind::PulseWidth), 0);
    EXPECT_TRUE(log.Texts().empty());
    EXPECT_EQ(g_nExcelRow.load(), r.nextRow);
    EXPECT_EQ(Shown(), r.shown);
    // A further call while it is open lays it out again and finds the same rows.
    ASSERT_EQ(ExcelRecOpenWorkbook(ExcelRecordKind::PulseWidth), 0);
    EXPECT_EQ(g_nExcelRow.load(), r.nextRow);
    ExcelRecCloseWorkbook();
  }
}

// Data rows go after the used ones, whole numbers kept whole, and survive the save.
TEST_F(ExcelRecordTest, RowsAreWrittenAfterTheUsedOnes) {
  ExcelRecWriteRow(100, 1, 2, 3, 4);  // no record open: nothing
  MakeRecord(ExcelRecordKind::PulseWidth, 1);
  ASSERT_EQ(ExcelRecOpenWorkbook(ExcelRecordKind::PulseWidth), 0);
  ASSERT_EQ(g_nExcelRow.load(), 3);
  ExcelRecWriteRow(40000, 11, -22, 33, 44);
  ExcelRecWriteRow(5, 6, 7, 8, 9);
  EXPECT_EQ(g_nExcelRow.load(), 5);
  ASSERT_TRUE(ExcelRecCloseWorkbook());
  MeExcel x;
  ASSERT_TRUE(x.Open((dir / ExcelRecordFileName(ExcelRecordKind::PulseWidth)).c_str()));
  x.SelectSheetByIndex(1);
  std::vector<int> row3, row4;
  for (int c = 1; c <= 5; ++c) {
    row3.push_back(x.GetCellInt(3, c));
    row4.push_back(x.GetCellInt(4, c));
  }
  EXPECT_EQ(row3, (std::vector<int>{40000, 11, 33, -22, 44}));
  EXPECT_EQ(row4, (std::vector<int>{5, 6, 8, 7, 9}));
  EXPECT_EQ(x.GetRowCount(), 4);
  x.Close();
}

// Rows in use that do not start at row 1 (the header cleared, or the first rows): the
// next row goes after the last one in use, not over it.
TEST_F(ExcelRecordTest, NextRowFollowsTheLastRowInUse) {
  struct Row {
    const char* what;
    int firstUsed, lastUsed;
  } rows[] = {{"header cleared", 2, 11}, {"first rows cleared", 5, 8}, {"one row far down", 30, 30}};
  for (const auto& r : rows) {
    {
      MeExcel x;
      ASSERT_TRUE(x.Open());
      x.SelectSheetByIndex(1);
      for (int row = r.firstUsed; row <= r.lastUsed; ++row) x.SetCellInt(row, 1, 1000 + row);
      ASSERT_TRUE(x.SaveAs(dir / ExcelRecordFileName(ExcelRecordKind::PulseWidth)));
      x.Close();
    }
    ASSERT_EQ(ExcelRecOpenWorkbook(ExcelRecordKind::PulseWidth), 0) << r.what;
    EXPECT_EQ(g_nExcelRow.load(), r.lastUsed + 1) << r.what;
    EXPECT_EQ(Shown(), std::to_string(r.lastUsed)) << r.what;
    ExcelRecWriteRow(5, 6, 7, 8, 9);
    ASSERT_TRUE(ExcelRecCloseWorkbook()) << r.what;
    MeExcel x;
    ASSERT_TRUE(x.Open((dir / ExcelRecordFileName(ExcelRecordKind::PulseWidth)).c_str()));
    x.SelectSheetByIndex(1);
    for (int row = r.firstUsed; row <= r.lastUsed; ++row)
      EXPECT_EQ(x.GetCellInt(row, 1), 1000 + row) << r.what << ": row " << row;
    EXPECT_EQ(x.GetCellInt(r.lastUsed + 1, 1), 5) << r.what;
    // No header is written over a sheet that holds rows.
    EXPECT_EQ(x.GetCellString(1, 2), "") << r.what;
    x.Close();
  }
}

// A call for another record file (the other kind, or the record folder changed) while one
// is open saves and closes the open one and goes on in its own file.
TEST_F(ExcelRecordTest, AnotherRecordFileClosesTheOpenOneAndOpensItsOwn) {
  const std::string pulseFile = ExcelRecordFileName(ExcelRecordKind::PulseWidth);
  const std::string temperatureFile = ExcelRecordFileName(ExcelRecordKind::Temperature);
  struct Row {
    const char* what;
    ExcelRecordKind secondKind;
    bool otherFolder;
    std::string secondFile;
    int secondRows;  // rows in use in the second file before the call
  } rows[] = {
      {"other kind", ExcelRecordKind::Temperature, false, temperatureFile, 6},
      {"other folder", ExcelRecordKind::PulseWidth, true, pulseFile, 3},
  };
  for (const auto& r : rows) {
    TempDir other;
    const std::string firstDir = dir.Path().string();
    const std::string secondDir = r.otherFolder ? other.Path().string() : firstDir;
    std::filesystem::remove(dir / pulseFile);
    std::filesystem::remove(dir / temperatureFile);
    MakeRecord(ExcelRecordKind::PulseWidth, 2);
    {
      // The second file, with its header and rows, where the second call looks.
      MeExcel x;
      ASSERT_TRUE(x.Open());
      x.SelectSheetByIndex(1);
      const auto& headers = ExcelRecordHeaders(r.secondKind);
      for (std::size_t c = 0; c < headers.size(); ++c) x.SetCellString(1, int(c) + 1, headers[c]);
      for (int row = 2; row <= r.secondRows; ++row) x.SetCellInt(row, 1, 2000 + row);
      ASSERT_TRUE(x.SaveAs((std::filesystem::path(secondDir) / r.secondFile).string()));
      x.Close();
    }
    g_szExcelRecDir = firstDir;
    ASSERT_EQ(ExcelRecOpenWorkbook(ExcelRecordKind::PulseWidth), 0) << r.what;
    ASSERT_EQ(g_nExcelRow.load(), 4) << r.what;
    ExcelRecWriteRow(7, 1, 2, 3, 4);

    g_szExcelRecDir = secondDir;
    controls.Clear();
    ASSERT_EQ(ExcelRecOpenWorkbook(r.secondKind), 0) << r.what;
    EXPECT_EQ(g_nExcelRow.load(), r.secondRows + 1) << r.what;
    EXPECT_EQ(Shown(), std::to_string(r.secondRows)) << r.what;
    ExcelRecWriteRow(8, 5, 6, 7, 8);
    ASSERT_TRUE(ExcelRecCloseWorkbook()) << r.what;

    struct Expected {
      std::string file;
      int rowCount, lastValue;
      std::string header8;  // column 8 of the header: only the temperature record has one
    } expected[] = {
        {(dir / pulseFile).string(), 4, 7, ""},
        {(std::filesystem::path(secondDir) / r.secondFile).string(), r.secondRows + 1, 8,
         r.secondKind == ExcelRecordKind::Temperature ? "创建时间" : ""},
    };
    for (const auto& e : expected) {
      MeExcel x;
      ASSERT_TRUE(x.Open(e.file.c_str())) << r.what << ": " << e.file;
      x.SelectSheetByIndex(1);
      EXPECT_EQ(x.GetRowCount(), e.rowCount) << r.what << ": " << e.file;
      EXPECT_EQ(x.GetCellInt(e.rowCount, 1), e.lastValue) << r.what << ": " << e.file;
      EXPECT_EQ(x.GetCellString(1, 8), e.header8) << r.what << ": " << e.file;
      x.Close();
    }
    g_szExcelRecDir = firstDir;
  }
}

// A new record file keeps the old one as a dated backup beside it.
TEST_F(ExcelRecordTest, NewFileRequestKeepsTheOldRecord) {
  MakeRecord(ExcelRecordKind::PulseWidth, 3);
  g_bExcelNewFile = 1;
  ASSERT_EQ(ExcelRecOpenWorkbook(ExcelRecordKind::PulseWidth), 0);
  EXPECT_EQ(g_bExcelNewFile.load(), 0);
  EXPECT_EQ(g_nExcelRow.load(), 2);
  ExcelRecCloseWorkbook();
  std::vector<std::string> backups;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) {
    std::string name = e.path().filename().string();
    if (name.rfind("激光头距离脉宽测试记录_", 0) == 0) backups.push_back(e.path().string());
  }
  ASSERT_EQ(backups.size(), 1u);
  MeExcel x;
  ASSERT_TRUE(x.Open(backups[0].c_str()));
  x.SelectSheetByIndex(1);
  EXPECT_EQ(x.GetRowCount(), 4);
  EXPECT_EQ(x.GetCellInt(4, 1), 1004);
  x.Close();
}

// The record is looked up, created and opened in the record folder only.
TEST_F(ExcelRecordTest, LookedUpAndCreatedInOneFolder) {
  TempDir cwd(true);
  {
    MeExcel x;
    ASSERT_TRUE(x.Open());
    x.SelectSheetByIndex(1);
    x.SetCellString(1, 1, "elsewhere");
    ASSERT_TRUE(x.SaveAs("激光头距离脉宽测试记录.xlsx"));
    x.Close();
  }
  ASSERT_EQ(ExcelRecOpenWorkbook(ExcelRecordKind::PulseWidth), 0);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{kNewFile});
  ExcelRecCloseWorkbook();
  EXPECT_EQ(Row1(dir / "激光头距离脉宽测试记录.xlsx", 1), std::vector<std::string>{"实际距离"});
  EXPECT_EQ(Row1(cwd / "激光头距离脉宽测试记录.xlsx", 1), std::vector<std::string>{"elsewhere"});
}

// The sheet ends at row 1,048,576. A row past it is refused with one line, not dropped
// without a word; a record whose rows reach the last row does not open, and the rows
// written before are kept.
TEST_F(ExcelRecordTest, ARecordAtTheSheetsLastRowTakesNoMoreRows) {
  const std::string file = dir / ExcelRecordFileName(ExcelRecordKind::PulseWidth);
  {
    MeExcel x;
    ASSERT_TRUE(x.Open());
    x.SelectSheetByIndex(1);
    x.SetCellString(1, 1, "实际距离");
    x.SetCellInt(xlsx::kMaxRow - 1, 1, 7);
    ASSERT_TRUE(x.SaveAs(file));
    x.Close();
  }
  ASSERT_EQ(ExcelRecOpenWorkbook(ExcelRecordKind::PulseWidth), 0);
  EXPECT_EQ(g_nExcelRow.load(), xlsx::kMaxRow);
  ExcelRecWriteRow(1, 2, 3, 4, 5);  // into the last row
  EXPECT_TRUE(log.Texts().empty());
  ExcelRecWriteRow(6, 7, 8, 9, 10);
  ExcelRecWriteRow(11, 12, 13, 14, 15);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{kFull});  // once
  // Opened again while open: saved and closed.
  log.Clear();
  EXPECT_EQ(ExcelRecOpenWorkbook(ExcelRecordKind::PulseWidth), 1);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{kFull, kFailed}));
  EXPECT_EQ(g_bExcelRecOpen.load(), 0);
  ExcelRecWriteRow(16, 17, 18, 19, 20);  // nothing open
  {
    MeExcel x;
    ASSERT_TRUE(x.Open(file.c_str())) << x.LastError();
    x.SelectSheetByIndex(1);
    EXPECT_EQ(x.GetCellInt(xlsx::kMaxRow - 1, 1), 7);
    EXPECT_EQ(x.GetCellInt(xlsx::kMaxRow, 1), 1);
    EXPECT_EQ(x.GetCellInt(xlsx::kMaxRow, 5), 5);
    EXPECT_EQ(x.GetLastRow(), xlsx::kMaxRow);
    x.Close();
  }
  const std::string saved = test::ReadBytes(file);
  // Opened from closed: let go as it was.
  log.Clear();
  EXPECT_EQ(ExcelRecOpenWorkbook(ExcelRecordKind::PulseWidth), 1);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{kFull, kFailed}));
  EXPECT_EQ(g_bExcelRecOpen.load(), 0);
  EXPECT_EQ(test::ReadBytes(file), saved);
}

// A workbook holds xlsx::kMaxCells cells, each cell of a merged area counted: a row the
// record has no room for is refused with the same line, not lost with every row of the
// session when the save is refused.
TEST_F(ExcelRecordTest, ARecordThatHoldsAllTheCellsItCanTakesNoMoreRows) {
  const std::string file = dir / ExcelRecordFileName(ExcelRecordKind::PulseWidth);
  // The header and a merged area of two columns leave room for one data row and two
  // cells more.
  const int mergedRows = static_cast<int>((xlsx::kMaxCells - 5 - 7) / 2);
  {
    MeExcel x;
    ASSERT_TRUE(x.Open());
    x.SelectSheetByIndex(1);
    const auto& headers = ExcelRecordHeaders(ExcelRecordKind::PulseWidth);
    for (std::size_t c = 0; c < headers.size(); ++c) x.SetCellString(1, int(c) + 1, headers[c]);
    x.MergeCells(2, 10, 1 + mergedRows, 11);
    ASSERT_EQ(x.CellsLeft(), 7) << x.LastError();
    ASSERT_TRUE(x.SaveAs(file)) << x.LastError();
    x.Close();
  }
  ASSERT_EQ(ExcelRecOpenWorkbook(ExcelRecordKind::PulseWidth), 0);
  EXPECT_EQ(g_nExcelRow.load(), 2 + mergedRows);
  EXPECT_TRUE(ExcelRecWriteRow(1, 2, 3, 4, 5));
  EXPECT_FALSE(ExcelRecWriteRow(6, 7, 8, 9, 10));
  EXPECT_FALSE(ExcelRecWriteRow(11, 12, 13, 14, 15));
  EXPECT_EQ(log.Texts(), std::vector<std::string>{kFull});
  EXPECT_EQ(g_Excel.CellsLeft(), 2);
  // Not saved here: every cell of the merged area would be written, each formatted.
  g_Excel.Discard();
  g_bExcelRecOpen = 0;
}

TEST_F(ExcelRecordTest, FailuresAreLoggedAndLeaveItClosed) {
  g_szExcelRecDir = (dir.Path() / "missing" / "folder").string();
  EXPECT_EQ(ExcelRecOpenWorkbook(ExcelRecordKind::PulseWidth), 1);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{kFailed});
  EXPECT_EQ(g_bExcelRecOpen.load(), 0);
  // A record file that is no workbook.
  g_szExcelRecDir = dir.Path().string();
  test::WriteBytes(dir / "激光头温度特性测试记录.xlsx", "garbage");
  log.Clear();
  EXPECT_EQ(ExcelRecOpenWorkbook(ExcelRecordKind::Temperature), 1);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{kFailed});
  EXPECT_EQ(g_bExcelRecOpen.load(), 0);
}

}  // namespace
}  // namespace vesko
