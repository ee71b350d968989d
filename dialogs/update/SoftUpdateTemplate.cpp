#include "dialogs/update/SoftUpdateTemplate.h"

#include "platform/Controls.h"

namespace vesko {

const DialogTemplate& SoftUpdateTemplate() {
  static const DialogTemplate t = [] {
    DialogTemplate d;
    d.id = kUpdateDlg;
    d.caption = "软件升级界面";
    d.width = 267;
    d.height = 187;
    d.fontPoints = kSoftUpdateFontPt;
    using namespace upd;
    d.Add(-1, ControlKind::GroupBox, "更新程序", {18, 18, 232, 104});
    d.Add(-1, ControlKind::Static, "文件路径：", {28, 42, 40, 8});
    ControlTemplate& path = d.Add(kEditPath, ControlKind::Edit, "", {75, 30, 165, 33});
    path.multiLine = true;
    path.readOnly = true;
    path.vScroll = true;
    d.Add(kRadioNewPath, ControlKind::Radio, "重新选择路径", {89, 74, 61, 10}).startsGroup = true;
    d.Add(kRadioKeepPath, ControlKind::Radio, "保持上次路径", {153, 74, 61, 10});
    d.Add(kBtnUpgrade, ControlKind::Button, "软件升级", {63, 150, 53, 20});
    d.Add(-1, ControlKind::Static, "更新模式：", {43, 74, 41, 8});
    ControlTemplate& softCore = d.Add(kRadioSoftCore, ControlKind::Radio, "软核应用", {114, 7, 51, 8});
    softCore.startsGroup = true;  // the static before it starts the next group
    softCore.visible = false;
    d.Add(kBtnExit, ControlKind::Button, "退出", {152, 150, 53, 20});
    // The status line spans the group above it: the wait for the sensor's verdict
    // ("传输完毕，请勿断电，……") is wider than 192 units in the dialog's font.
    d.Add(kEditStatus, ControlKind::Edit, "", {18, 128, 232, 13}).readOnly = true;
    d.Add(kProgress, ControlKind::Progress, "", {25, 101, 216, 14});
    return d;
  }();
  return t;
}

}  // namespace vesko
