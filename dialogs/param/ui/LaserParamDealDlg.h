// The parameter configuration and query dialog (template 130): the operator sets and
// queries the laser head's parameters one at a time. Each command button sends one
// frame and logs into the dialog's own pane; the replies come through the log router
// into the same pane while the dialog is open, and the reply decoders and the
// diagnostic display write into its controls then.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/param/StatusDisplay.h"
#include "platform/ui/Dialog.h"

namespace vesko {

class CLaserParamDealDlg : public Dialog {
 public:
  // statistics: the display whose statistics switch button 1193 works.
  explicit CLaserParamDealDlg(StatusDisplay& statistics, QWidget* parent = nullptr);

  // The dialog's own pane, from any thread.
  void AppendLog(std::string text);
  void AppendHexLog(const std::string& caption, const uint8_t* bytes, std::size_t count);
  // The pane's text as shown (GUI thread).
  std::string LogText() const;

 protected:
  bool OnInitDialog() override;

 private:
  void OnBnClickedClearLog();
  void OnBnClickedExit();
  void OnBnClickedStatistics();
  void ShowStatisticsCaption();

  StatusDisplay& statistics_;
};

}  // namespace vesko
