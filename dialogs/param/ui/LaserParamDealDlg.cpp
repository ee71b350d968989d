#include "dialogs/param/ui/LaserParamDealDlg.h"


#include "dialogs/common/ui/CommandButtons.h"
#include "dialogs/param/LaserParamCommands.h"
#include "dialogs/param/LaserParamTemplate.h"
#include "platform/LogSink.h"
#include "platform/ui/LogView.h"
#include "platform/ui/UiLog.h"
#include "protocol/LaserParamIds.h"

namespace vesko {

using namespace param;

namespace {
constexpr const char* kStatisticsOff = "开始统计";
constexpr const char* kStatisticsOn = "结束统计";
}  // namespace

CLaserParamDealDlg::CLaserParamDealDlg(StatusDisplay& statistics, QWidget* parent)
    : Dialog(LaserParamTemplate(), parent), statistics_(statistics) {
  // Modal to the main window, though opening it does not wait for it to close.
  setWindowModality(Qt::ApplicationModal);
  MapRows<CLaserParamDealDlg>(this, {
      {Event::Clicked, kBtnStatistics, &CLaserParamDealDlg::OnBnClickedStatistics},
      {Event::Clicked, kBtnClearLog, &CLaserParamDealDlg::OnBnClickedClearLog},
      {Event::Clicked, kBtnExit, &CLaserParamDealDlg::OnBnClickedExit},
  });
  // Every command button: its row reads this dialog and logs into its pane.
  MapCommandRows(*this, LaserParamCommandRows());
  // The row "间隔(ms)" has no function.
  Map(Event::Clicked, kBtnButton1, [] {});
  Map(Event::Clicked, kBtnButton2, [] {});
}

bool CLaserParamDealDlg::OnInitDialog() {
  StartLogPane(Id(), kLogPane, kLaserParamBanner);
  // The switch lives on between showings; the button says where it stands.
  ShowStatisticsCaption();
  return true;
}

void CLaserParamDealDlg::AppendLog(std::string text) { AppLog().Write(LogTarget::Param, std::move(text)); }

void CLaserParamDealDlg::AppendHexLog(const std::string& caption, const uint8_t* bytes, std::size_t count) {
  AppendLog(FormatHexLog(caption, bytes, count));
}

std::string CLaserParamDealDlg::LogText() const {
  UiLog().Flush();
  LogView* pane = LogPane(kLogPane);
  return pane ? pane->toPlainText().toStdString() : std::string();
}

void CLaserParamDealDlg::OnBnClickedClearLog() { ClearLogPane(Id(), kLogPane, kLaserParamBanner); }

void CLaserParamDealDlg::OnBnClickedExit() { EndDialog(kIdCancel); }

void CLaserParamDealDlg::OnBnClickedStatistics() {
  statistics_.SetStatistics(!statistics_.Statistics());
  ShowStatisticsCaption();
}

void CLaserParamDealDlg::ShowStatisticsCaption() {
  SetText(kBtnStatistics, statistics_.Statistics() ? kStatisticsOn : kStatisticsOff);
}

}  // namespace vesko
