#include "files/ExcelRecord.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "files/MeExcel.h"
#include "platform/Controls.h"
#include "platform/LogSink.h"

namespace vesko {
namespace fs = std::filesystem;

std::atomic<int> g_nExcelRow{0};
std::atomic<int> g_bExcelRecOpen{0};
std::atomic<int> g_bExcelNewFile{0};
std::string g_szExcelRecDir;

namespace {

constexpr int kEditRecordRows = 1121;  // main window: rows in use
constexpr const char* kOpenFailed = "打开excel文件失败，存储线程启动失败\n";
constexpr const char* kNewFileStarted = "启动存储新的excel文件!!!!\n";
constexpr const char* kRecordFull = "excel文件已写满，新的数据无法存储，请启动存储新的excel文件\n";
// The cells of a data row.
constexpr int kRowCells = 5;

// The full record has been reported since it was opened.
std::atomic<bool> g_fullReported{false};

const char* Title(ExcelRecordKind kind) {
  return kind == ExcelRecordKind::PulseWidth ? "激光头距离脉宽测试记录" : "激光头温度特性测试记录";
}

fs::path Folder() {
  std::error_code ec;
  return g_szExcelRecDir.empty() ? fs::current_path(ec) : fs::path(g_szExcelRecDir);
}

void Log(const std::string& text) { AppLog().Write(LogTarget::Main, text); }

// "<title>_<yyyymmdd_hhmmss>.xlsx" beside the record, not yet taken.
fs::path BackupName(ExcelRecordKind kind) {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &tm);
  std::string stem = std::string(Title(kind)) + "_" + stamp;
  fs::path name = Folder() / (stem + ".xlsx");
  std::error_code ec;
  for (int n = 2; fs::exists(name, ec); ++n) name = Folder() / (stem + "_" + std::to_string(n) + ".xlsx");
  return name;
}

// A new, empty record file in place of the old one, which a requested new start keeps
// as a dated backup.
bool CreateRecord(ExcelRecordKind kind, const fs::path& file) {
  std::error_code ec;
  if (fs::is_regular_file(file, ec)) {
    fs::rename(file, BackupName(kind), ec);
    if (ec) return false;
  }
  if (!g_Excel.Open()) return false;
  bool saved = g_Excel.SaveAs(file.string());
  g_Excel.Close();
  return saved;
}

}  // namespace

std::string ExcelRecordFileName(ExcelRecordKind kind) { return std::string(Title(kind)) + ".xlsx"; }

const std::vector<std::string>& ExcelRecordHeaders(ExcelRecordKind kind) {
  static const std::vector<std::string> pulse = {"实际距离", "当前角度", "测试距离", "接收脉冲",
                                                 "创建时间"};
  static const std::vector<std::string> temperature = {"APD电压",  "PLD电压",  "片内温度",
                                                       "APD温度",  "当前角度", "测试距离",
                                                       "接收脉冲", "创建时间"};
  return kind == ExcelRecordKind::PulseWidth ? pulse : temperature;
}

int ExcelRecOpenWorkbook(ExcelRecordKind kind) {
  const fs::path file = Folder() / ExcelRecordFileName(kind);
  std::error_code ec;
  const bool exists = fs::exists(file, ec) && !fs::is_directory(file, ec);
  // The open record is saved and closed when this call's rows go elsewhere: into another
  // file (the other kind, or another folder), or into a file made anew.
  const bool otherFile = g_bExcelRecOpen.load() != 0 &&
                         fs::absolute(file, ec).lexically_normal() != fs::path(g_Excel.FilePath()).lexically_normal();
  const bool makeNew = !exists || g_bExcelNewFile.load() == 1;
  if (otherFile || makeNew) ExcelRecCloseWorkbook();
  if (makeNew) {
    if (!CreateRecord(kind, file)) {
      Log(kOpenFailed);
      return 1;
    }
    Log(kNewFileStarted);
  }
  g_bExcelNewFile.store(0);

  const bool wasOpen = g_bExcelRecOpen.load() != 0;
  if (!wasOpen) {
    if (!g_Excel.Open(file.c_str())) {
      Log(kOpenFailed);
      return 1;
    }
  }
  g_bExcelRecOpen.store(1);
  g_fullReported.store(false);

  g_Excel.SelectSheetByIndex(1);
  // The rows in use end at the last one, wherever they start (a cleared header or first
  // rows leave fewer rows in use than the last row's number): the next row goes after it.
  const int last = g_Excel.GetLastRow();
  if (last >= xlsx::kMaxRow || g_Excel.CellsLeft() < kRowCells) {
    // No row is left for a measurement, on the sheet or in what a workbook holds. Rows
    // written since the record was opened are kept; a record just opened is let go as
    // it was.
    Log(kRecordFull);
    if (wasOpen) {
      ExcelRecCloseWorkbook();
    } else {
      g_Excel.Discard();
      g_bExcelRecOpen.store(0);
    }
    Log(kOpenFailed);
    return 1;
  }
  g_Excel.SetAlignment(0, 0, 1);
  const auto& headers = ExcelRecordHeaders(kind);
  for (int c = static_cast<int>(headers.size()); c >= 2; --c) g_Excel.SetColumnWidth(c, 20);
  g_Excel.SetColumnWidth(1, 15);

  if (last <= 1) {
    for (std::size_t c = 0; c < headers.size(); ++c)
      g_Excel.SetCellString(1, static_cast<int>(c) + 1, headers[c]);
  }
  const int row = std::max(last, 1);
  g_nExcelRow.store(row + 1);
  AppControls().SetText(kMainDlg, kEditRecordRows, std::to_string(row));
  return 0;
}

bool ExcelRecWriteRow(int refDistance, int16_t first, int16_t second, int16_t third, int16_t fourth) {
  if (g_bExcelRecOpen.load() == 0) return false;
  const int row = g_nExcelRow.load();
  if (row > xlsx::kMaxRow || g_Excel.CellsLeft() < kRowCells) {
    if (!g_fullReported.exchange(true)) Log(kRecordFull);
    return false;
  }
  g_Excel.SetCellInt(row, 1, refDistance);
  g_Excel.SetCellInt(row, 2, first);
  g_Excel.SetCellInt(row, 3, third);
  g_Excel.SetCellInt(row, 4, second);
  g_Excel.SetCellInt(row, 5, fourth);
  g_nExcelRow.store(row + 1);
  return true;
}

bool ExcelRecCloseWorkbook() {
  if (g_bExcelRecOpen.load() == 0) return true;
  bool ok = g_Excel.Close();
  g_bExcelRecOpen.store(0);
  if (!ok) Log("保存excel文件失败: " + g_Excel.LastError() + "\n");
  return ok;
}

}  // namespace vesko
