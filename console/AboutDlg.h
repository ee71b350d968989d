// The about box (template 100), opened from the main dialog's context menu.
#pragma once

#include "platform/ui/Dialog.h"

namespace vesko {

DialogTemplate AboutTemplate();

class CAboutDlg : public Dialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

 protected:
  bool OnInitDialog() override;
};

}  // namespace vesko
