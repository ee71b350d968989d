/*
 * Builds the about box's template: a 235 by 55 box with an icon static, a version line and an OK
 * button. CAboutDlg is constructed from that template. When it opens, it fills the icon static
 * with the application's window icon, or with the style's computer icon when none is set, scaled
 * to the static's size.
 */
#include "console/AboutDlg.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

#include "platform/Controls.h"

namespace vesko {
namespace {
constexpr int kAboutIcon = 1100;  // the icon's static has no id of its own in the box
}

DialogTemplate AboutTemplate() {
  DialogTemplate t;
  t.id = kAboutDlg;
  t.caption = "关于 Vesko";
  t.width = 235;
  t.height = 55;
  t.controls = {
      {kAboutIcon, ControlKind::Static, "", {}, {11, 17, 20, 20}},
      {-1, ControlKind::Static, "Vesko 上位机 V1.0", {}, {40, 25, 119, 8}},
      {kIdOk, ControlKind::Button, "确定", {}, {178, 7, 50, 14}},
  };
  // back() is the OK button only while it stays last in the list above.
  t.controls.back().defaultButton = true;
  return t;
}

CAboutDlg::CAboutDlg(QWidget* parent) : Dialog(AboutTemplate(), parent) {}

bool CAboutDlg::OnInitDialog() {
  // No icon is drawn when no QLabel is found under kAboutIcon.
  if (auto* icon = ControlAs<QLabel>(kAboutIcon)) {
    QIcon appIcon = QApplication::windowIcon();
    if (appIcon.isNull()) appIcon = style()->standardIcon(QStyle::SP_ComputerIcon);
    // The pixmap takes the label's current size.
    icon->setPixmap(appIcon.pixmap(icon->size()));
  }
  return true;
}

}  // namespace vesko
