/*
 * Builds the zone editor's dialog template once: its caption, its size in dialog units, the pixels
 * per dialog unit and the list of controls. Make fills one control entry, and Build lays out the
 * labels, combo boxes, coordinate grid, buttons, log pane and the controls created hidden.
 * ZoneDialogTemplate returns a function-local static, so every caller shares the same template.
 */
#include "zones/ZoneDialogTemplate.h"

#include "platform/Controls.h"
#include "zones/ZoneEditorIds.h"

namespace vesko::zones {

namespace {

// Labels that no code addresses take id -1, and a control is visible unless stated otherwise.
ControlTemplate Make(int id, ControlKind kind, std::string caption, DluRect r, bool visible = true) {
  ControlTemplate c;
  c.id = id;
  c.kind = kind;
  c.caption = std::move(caption);
  c.rect = r;
  c.visible = visible;
  return c;
}

DialogTemplate Build() {
  using K = ControlKind;
  DialogTemplate t;
  t.id = kZoneDlg;
  t.caption = "对话";
  t.width = 575;
  t.height = 346;
  t.pxPerDluX = kZoneDluX;
  t.pxPerDluY = kZoneDluY;
  auto& c = t.controls;
  // The controls start 400 dialog units in; at 1.75 pixels per unit that is pixel 700, to the
  // right of the 690-pixel canvas.
  constexpr int x0 = 400;
  c.push_back(Make(-1, K::Static, "注：由于精度问题，查询数据与输入数据有偏差。", {x0, 4, 170, 10}));
  c.push_back(Make(-1, K::Static, "绘图模式：", {x0, 20, 45, 10}));
  c.push_back(Make(ctl::kComboShape, K::ComboBox, "", {x0 + 50, 18, 110, 100}));
  // The index of an entry is what Shape() returns and compares with the ZONE_SHAPE constants, so
  // the order of the entries matters.
  c.back().entries = {"矩形", "单个扇形", "重叠扇形", "扇形绘图", "圆形绘图", "多边形绘图"};
  c.push_back(Make(-1, K::Static, "敏感程度：", {x0, 36, 45, 10}));
  c.push_back(Make(ctl::kComboSensitivity, K::ComboBox, "", {x0 + 50, 34, 110, 100}));
  c.back().entries = {"极其灵敏", "非常灵敏", "比较灵敏", "灵敏", "普通"};
  c.push_back(Make(-1, K::Static, "目标区域：", {x0, 52, 45, 10}));
  c.push_back(Make(ctl::kComboZone, K::ComboBox, "", {x0 + 50, 50, 110, 120}));
  // Nine entries: indices 0 to 7 are single zones and 8 stands for all zones, matching
  // byQueriedZone.
  c.back().entries = {"区域1", "区域2", "区域3", "区域4", "区域5", "区域6", "区域7", "区域8", "全部区域"};

  c.push_back(Make(-1, K::GroupBox, "输入坐标(cm)", {x0, 68, 82, 74}));
  c.push_back(Make(-1, K::GroupBox, "读取坐标(cm)", {x0 + 88, 68, 82, 74}));
  // The two group boxes are 88 units apart, so g shifts the X/Y header into the read-back group.
  for (int g = 0; g < 2; ++g) {
    c.push_back(Make(-1, K::Static, "X", {x0 + 30 + 88 * g, 78, 10, 9}));
    c.push_back(Make(-1, K::Static, "Y", {x0 + 62 + 88 * g, 78, 10, 9}));
  }
  const char* rows[3] = {"P1:", "P2:", "P3:"};
  // The rows sit at y 90, 106 and 122, inside the group boxes that span 68 to 142; ids come in X,
  // Y pairs from kInputEdits and kReadBackEdits.
  for (int row = 0; row < 3; ++row) {
    const int y = 90 + 16 * row;
    c.push_back(Make(-1, K::Static, rows[row], {x0 + 4, y + 2, 15, 10}));
    c.push_back(Make(kInputEdits[2 * row], K::Edit, "", {x0 + 20, y, 28, 13}));
    c.push_back(Make(kInputEdits[2 * row + 1], K::Edit, "", {x0 + 52, y, 28, 13}));
    c.push_back(Make(kReadBackEdits[2 * row], K::Edit, "", {x0 + 108, y, 28, 13}));
    c.back().readOnly = true;
    c.push_back(Make(kReadBackEdits[2 * row + 1], K::Edit, "", {x0 + 140, y, 28, 13}));
    c.back().readOnly = true;
  }
  // The hint starts hidden, and WipeCanvas hides it again.
  c.push_back(Make(ctl::kStaticHint, K::Static, "输入坐标不能组成扇形，已修正。", {x0, 146, 170, 10}, false));
  c.push_back(Make(ctl::kBtnSet, K::Button, "设置", {x0, 160, 40, 16}));
  c.push_back(Make(ctl::kBtnQuery, K::Button, "查询", {x0 + 43, 160, 40, 16}));
  c.push_back(Make(ctl::kBtnDisable, K::Button, "禁止", {x0 + 86, 160, 40, 16}));
  c.push_back(Make(ctl::kBtnEnable, K::Button, "使能", {x0 + 129, 160, 41, 16}));
  c.push_back(Make(ctl::kBtnClearRedraw, K::Button, "清空重画", {x0, 180, 60, 16}));
  c.push_back(Make(ctl::kBtnClearLog, K::Button, "清空", {x0 + 110, 180, 60, 16}));
  c.push_back(Make(ctl::kLogPane, K::RichEdit, "", {x0, 200, 170, 140}));
  c.back().readOnly = true;
  c.back().multiLine = true;

  // Created hidden.
  c.push_back(Make(ctl::kBtnResetCounts, K::Button, "清空重画", {x0 + 62, 180, 46, 16}, false));
  c.push_back(Make(ctl::kBtnUndo, K::Button, "取消操作", {x0 + 62, 180, 46, 16}, false));
  c.push_back(Make(ctl::kBtnResend, K::Button, "设置", {x0 + 62, 180, 46, 16}, false));
  c.push_back(Make(-1, K::Static, "最小宽度：", {x0, 146, 45, 10}, false));
  c.push_back(Make(ctl::kEditMinWidth, K::Edit, "", {x0 + 50, 144, 40, 13}, false));
  c.push_back(Make(-1, K::Static, "cm", {x0 + 94, 146, 15, 10}, false));
  c.push_back(Make(ctl::kEditUnused, K::Edit, "", {x0 + 112, 144, 40, 13}, false));
  c.back().readOnly = true;
  // The zoom label, slider and edit sit left of x0, at 360 to 390 units.
  c.push_back(Make(-1, K::Static, "坐标缩小等级", {360, 4, 40, 10}, false));
  c.push_back(Make(ctl::kSliderZoom, K::Slider, "", {370, 16, 20, 120}, false));
  c.push_back(Make(ctl::kEditZoom, K::Edit, "", {370, 140, 20, 13}, false));
  // Hidden controls are created enabled, so showing one later needs no separate Enable.
  for (ControlTemplate& ct : c)
    if (!ct.visible) ct.enabled = true;
  return t;
}

}  // namespace

const DialogTemplate& ZoneDialogTemplate() {
  // Built on the first call; initialisation of a function-local static runs once.
  static const DialogTemplate t = Build();
  return t;
}

}  // namespace vesko::zones
