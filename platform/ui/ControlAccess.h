// Control access by (dialog, control id), from any thread.
//
// Reads come from a store that the GUI thread keeps current: every write through
// this API or a Dialog, and every change the operator makes, is copied into it. So a
// worker reads what the GUI shows without touching a widget.
//
// Writes made on the GUI thread apply at once; writes from other threads are posted to
// the GUI thread and apply in the order they were made. A write to a dialog that is not
// open (not yet created, or closed) is dropped, and reads of it give the defaults
// (empty text, unchecked, index -1, blank address, 0).
//
//   ui::SetText(kMainDlg, 1417, "4001");            // any thread
//   std::string port = ui::Text(kMainDlg, 1417);    // any thread
//
// Control writes from protocol code go through vesko::ControlSink (platform/Controls.h);
// UiControls() is the sink that forwards here.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/DialogTemplate.h"

namespace vesko {

// What the store keeps of one control. Which fields mean something depends on the kind.
struct ControlValue {
  ControlKind kind = ControlKind::Static;
  std::string text;   // caption, edit text, selected entry of a drop-down, dotted address
  bool checked = false;
  int selected = -1;  // drop-down entry or list row; -1 none
  uint32_t address = 0;  // IP-address control, host order; blank fields count as 0
  bool addressBlank = true;
  bool enabled = true;
  bool visible = true;  // the control's own visibility, whatever its dialog's
  int position = 0;     // progress bar, slider
  int rangeMin = 0, rangeMax = 100;
  std::vector<std::string> entries;            // drop-down entries
  std::vector<std::vector<std::string>> rows;  // list control rows, one text per column
};

// A list control column.
struct ListColumn {
  std::string title;
  int width = 80;  // pixels
};

namespace ui {

// Reads, any thread.
std::optional<ControlValue> Value(int dialog, int id);
std::string Text(int dialog, int id);
bool Checked(int dialog, int id);
int Selected(int dialog, int id);
uint32_t IpAddress(int dialog, int id);
bool IpBlank(int dialog, int id);
bool Enabled(int dialog, int id);
bool Visible(int dialog, int id);
int Position(int dialog, int id);
std::vector<std::string> Entries(int dialog, int id);
std::vector<std::vector<std::string>> Rows(int dialog, int id);
bool IsDialogOpen(int dialog);
// Whether the check box is ticked, as Checked() reads it, kept in a cell that a worker
// reads on every pass without the store's lock. The cell lives as long as the process.
const std::atomic<bool>& CheckedCell(int dialog, int id);

// Writes, any thread (see the rules above).
void SetText(int dialog, int id, std::string text);
void SetCheck(int dialog, int id, bool checked);
void Select(int dialog, int id, int index);  // -1 clears; an index past the end clears too
void SetIpAddress(int dialog, int id, uint32_t address);
void ClearIpAddress(int dialog, int id);
void Enable(int dialog, int id, bool enabled);
void Show(int dialog, int id, bool visible);
void SetRange(int dialog, int id, int lo, int hi);
void SetPosition(int dialog, int id, int position);
// Replaces a drop-down's entries; the selection is cleared (-1).
void SetEntries(int dialog, int id, std::vector<std::string> entries);
void SetColumns(int dialog, int id, std::vector<ListColumn> columns);
// Replaces a list control's rows; the selection is cleared.
void SetRows(int dialog, int id, std::vector<std::vector<std::string>> rows);

}  // namespace ui

// The control sink of the UI: forwards to the ui:: writes above. One per process;
// install it with SetAppControls(&UiControls()).
class UiControlSink : public ControlSink {
 public:
  void SetText(int dialog, int id, std::string text) override;
  void SelectIndex(int dialog, int id, int index) override;
  void SetIpAddress(int dialog, int id, uint32_t address) override;
  void SetCheck(int dialog, int id, bool checked) override;
  // What writes post from this thread is handed to the window as one (GuiPostBatch).
  void Together(const std::function<void()>& writes) override;
};
UiControlSink& UiControls();

// The store itself; Dialog fills it. Not for handlers: use the ui:: functions.
class ControlStore {
 public:
  static ControlStore& Instance();
  void OpenDialog(int dialog);
  // Forgets the dialog and every value of its controls.
  void CloseDialog(int dialog);
  bool IsOpen(int dialog) const;
  void Put(int dialog, int id, ControlValue value);
  // Appends to the stored text (log panes grow by appends).
  void AppendText(int dialog, int id, const std::string& text);
  std::optional<ControlValue> Get(int dialog, int id) const;
  // Runs fn on the stored value under the store's lock, without copying it; false (fn
  // not run) when the control is not there. fn must not call into the store.
  bool Read(int dialog, int id, const std::function<void(const ControlValue&)>& fn) const;
  // The control's tick as a cell that every Put and the dialog's close keep current.
  const std::atomic<bool>& CheckedCell(int dialog, int id);

 private:
  ControlStore() = default;
  struct Impl;
  Impl& impl() const;
};

}  // namespace vesko
