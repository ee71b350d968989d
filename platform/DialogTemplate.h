// Dialog templates kept as data: every control with its id, kind, caption, list
// entries, rectangle in dialog units and initial state. Windows are built from them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vesko {

enum class ControlKind {
  Static,
  GroupBox,
  Edit,
  Button,     // push button
  CheckBox,
  Radio,      // a radio with startsGroup opens a new exclusive group
  ComboBox,   // drop-down list; rect.h is the opened list's height
  IpAddress,
  RichEdit,   // log pane
  ListCtrl,
  Progress,
  Slider,
  Custom,     // custom-drawn area (chart, zone canvas)
};

struct DluRect {
  int x = 0, y = 0, w = 0, h = 0;
};

struct ControlTemplate {
  int id = -1;  // -1: a control without an id
  ControlKind kind = ControlKind::Static;
  std::string caption;               // UTF-8
  std::vector<std::string> entries;  // drop-down entries, in order
  DluRect rect;
  bool visible = true;
  bool enabled = true;
  bool readOnly = false;   // edits and rich edits
  bool multiLine = false;  // edits
  bool vScroll = false;    // multi-line edits: the vertical scroll bar shows at all times
  bool startsGroup = false;  // radios: first of an exclusive group
  bool captionCentred = false;  // group boxes: the title stands in the middle of the top edge
  bool defaultButton = false;   // push buttons: drawn as the dialog's default button
};

// A control of a template, visible and enabled.
inline ControlTemplate MakeControl(int id, ControlKind kind, std::string caption, DluRect rect,
                                   std::vector<std::string> entries = {}) {
  ControlTemplate c;
  c.id = id;
  c.kind = kind;
  c.caption = std::move(caption);
  c.rect = rect;
  c.entries = std::move(entries);
  return c;
}

struct DialogTemplate {
  int id = 0;
  std::string caption;
  int width = 0, height = 0;  // dialog units
  // The dialog's font size in points (the face is the console's).
  int fontPoints = 9;
  // Pixels per dialog unit. 0 (the rule): from the dialog's font, a quarter of its
  // average character width across and an eighth of its height down, so that the
  // template's texts fit their rectangles whatever font draws them. A window that lays
  // out pixels of its own beside the controls may fix them instead.
  double pxPerDluX = 0, pxPerDluY = 0;
  std::vector<ControlTemplate> controls;

  // Appends a control (visible, enabled) and returns it for the settings beyond these.
  ControlTemplate& Add(int controlId, ControlKind kind, std::string caption, DluRect rect) {
    ControlTemplate c;
    c.id = controlId;
    c.kind = kind;
    c.caption = std::move(caption);
    c.rect = rect;
    controls.push_back(std::move(c));
    return controls.back();
  }

  const ControlTemplate* Find(int controlId) const {
    for (const auto& c : controls)
      if (c.id == controlId) return &c;
    return nullptr;
  }
};

}  // namespace vesko
