#include "platform/ui/ControlAccess.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

#include "platform/ui/Dialog.h"
#include "platform/ui/Gui.h"

namespace vesko {

struct ControlStore::Impl {
  mutable std::mutex mutex;
  std::set<int> open;
  std::map<std::pair<int, int>, ControlValue> values;
  // Ticks of the check boxes read on every pass of a worker; never removed, so a
  // reader may keep the address.
  std::map<std::pair<int, int>, std::unique_ptr<std::atomic<bool>>> checkedCells;
};

ControlStore& ControlStore::Instance() {
  static ControlStore* store = new ControlStore;  // lives as long as any worker may read
  return *store;
}

ControlStore::Impl& ControlStore::impl() const {
  static Impl* impl = new Impl;
  return *impl;
}

void ControlStore::OpenDialog(int dialog) {
  std::lock_guard lock(impl().mutex);
  impl().open.insert(dialog);
}

void ControlStore::CloseDialog(int dialog) {
  Impl& s = impl();
  std::lock_guard lock(s.mutex);
  s.open.erase(dialog);
  s.values.erase(s.values.lower_bound({dialog, INT32_MIN}), s.values.upper_bound({dialog, INT32_MAX}));
  for (auto it = s.checkedCells.lower_bound({dialog, INT32_MIN}); it != s.checkedCells.end() && it->first.first == dialog;
       ++it)
    it->second->store(false, std::memory_order_release);
}

bool ControlStore::IsOpen(int dialog) const {
  std::lock_guard lock(impl().mutex);
  return impl().open.count(dialog) != 0;
}

void ControlStore::Put(int dialog, int id, ControlValue value) {
  Impl& s = impl();
  std::lock_guard lock(s.mutex);
  if (!s.open.count(dialog)) return;
  auto cell = s.checkedCells.find({dialog, id});
  if (cell != s.checkedCells.end()) cell->second->store(value.checked, std::memory_order_release);
  s.values[{dialog, id}] = std::move(value);
}

const std::atomic<bool>& ControlStore::CheckedCell(int dialog, int id) {
  Impl& s = impl();
  std::lock_guard lock(s.mutex);
  std::unique_ptr<std::atomic<bool>>& cell = s.checkedCells[{dialog, id}];
  if (!cell) {
    auto it = s.values.find({dialog, id});
    cell = std::make_unique<std::atomic<bool>>(it != s.values.end() && it->second.checked);
  }
  return *cell;
}

void ControlStore::AppendText(int dialog, int id, const std::string& text) {
  Impl& s = impl();
  std::lock_guard lock(s.mutex);
  auto it = s.values.find({dialog, id});
  if (it != s.values.end()) it->second.text += text;
}

std::optional<ControlValue> ControlStore::Get(int dialog, int id) const {
  Impl& s = impl();
  std::lock_guard lock(s.mutex);
  auto it = s.values.find({dialog, id});
  if (it == s.values.end()) return std::nullopt;
  return it->second;
}

bool ControlStore::Read(int dialog, int id, const std::function<void(const ControlValue&)>& fn) const {
  Impl& s = impl();
  std::lock_guard lock(s.mutex);
  auto it = s.values.find({dialog, id});
  if (it == s.values.end()) return false;
  fn(it->second);
  return true;
}

namespace ui {
namespace {

// Reads one field of a stored value, or the default when the control is not there.
template <typename T>
T Field(int dialog, int id, T ControlValue::*field, T fallback) {
  // Only the field is copied: option reads happen on every scan.
  T value = fallback;
  ControlStore::Instance().Read(dialog, id, [&](const ControlValue& v) { value = v.*field; });
  return value;
}

// What a write sets; a later pending write of the same kind to the same control makes
// an earlier one needless.
enum class WriteKind { Text, Check, Select, Address, Enable, Show, Range, Position, Entries, Columns, Rows };

// Writes from other threads are posted one by one and keep their place among all work
// posted to the GUI thread. A write supersedes the control's pending write when that is
// the newest one pending for the control and of the same kind: the earlier one then
// does nothing when its turn comes. So only the newest counter value is applied,
// however many a worker wrote while the window was busy; a write of another kind in
// between (entries, then a selection) keeps both; writes to different controls all land.
// A write made on the GUI thread (applied at once) is newer than every write still
// pending: those of its kind to its control do nothing either, so the zeroed scan
// counters of "断开" are not set back by the scan thread's last ones.
class PostedWrites {
 public:
  void Post(int dialog, int id, WriteKind kind, std::function<void(Dialog&)> apply) {
    const std::pair<int, int> control{dialog, id};
    auto write = std::make_shared<Pending>(Pending{kind});
    {
      std::lock_guard lock(mutex_);
      write->made = ++made_;
      std::shared_ptr<Pending>& newest = newest_[control];
      if (newest && newest->kind == kind) newest->superseded = true;
      newest = write;
    }
    PostToGui([this, control, write, apply = std::move(apply)] {
      bool superseded;
      {
        std::lock_guard lock(mutex_);
        const auto gui = guiWrites_.find({control.first, control.second, write->kind});
        superseded = write->superseded || (gui != guiWrites_.end() && gui->second > write->made);
        auto it = newest_.find(control);
        if (it != newest_.end() && it->second == write) newest_.erase(it);
      }
      if (!superseded)
        if (Dialog* d = Dialog::Find(control.first)) apply(*d);
    });
  }

  // A write of the kind to the control is being made on the GUI thread now.
  void MadeOnGui(int dialog, int id, WriteKind kind) {
    std::lock_guard lock(mutex_);
    guiWrites_[{dialog, id, kind}] = ++made_;
  }

 private:
  struct Pending {
    WriteKind kind;
    bool superseded = false;
    uint64_t made = 0;  // when it was made, counted with the GUI thread's writes
  };
  std::mutex mutex_;
  uint64_t made_ = 0;
  // The newest write of each control that has one pending.
  std::map<std::pair<int, int>, std::shared_ptr<Pending>> newest_;
  // When each control was last written on the GUI thread, by kind.
  std::map<std::tuple<int, int, WriteKind>, uint64_t> guiWrites_;
};

PostedWrites& Posted() {
  static PostedWrites* writes = new PostedWrites;  // workers may post until the process ends
  return *writes;
}

// Runs fn on the dialog on the GUI thread: now when called there, else posted.
void OnGui(int dialog, int id, WriteKind kind, std::function<void(Dialog&)> fn) {
  if (IsGuiThread()) {
    Posted().MadeOnGui(dialog, id, kind);
    if (Dialog* d = Dialog::Find(dialog)) fn(*d);
  } else {
    Posted().Post(dialog, id, kind, std::move(fn));
  }
}

}  // namespace

std::optional<ControlValue> Value(int dialog, int id) { return ControlStore::Instance().Get(dialog, id); }
std::string Text(int dialog, int id) { return Field(dialog, id, &ControlValue::text, std::string()); }
bool Checked(int dialog, int id) { return Field(dialog, id, &ControlValue::checked, false); }
int Selected(int dialog, int id) { return Field(dialog, id, &ControlValue::selected, -1); }
uint32_t IpAddress(int dialog, int id) { return Field(dialog, id, &ControlValue::address, uint32_t(0)); }
bool IpBlank(int dialog, int id) { return Field(dialog, id, &ControlValue::addressBlank, true); }
bool Enabled(int dialog, int id) { return Field(dialog, id, &ControlValue::enabled, false); }
bool Visible(int dialog, int id) { return Field(dialog, id, &ControlValue::visible, false); }
int Position(int dialog, int id) { return Field(dialog, id, &ControlValue::position, 0); }
std::vector<std::string> Entries(int dialog, int id) {
  return Field(dialog, id, &ControlValue::entries, std::vector<std::string>());
}
std::vector<std::vector<std::string>> Rows(int dialog, int id) {
  return Field(dialog, id, &ControlValue::rows, std::vector<std::vector<std::string>>());
}
bool IsDialogOpen(int dialog) { return ControlStore::Instance().IsOpen(dialog); }
const std::atomic<bool>& CheckedCell(int dialog, int id) { return ControlStore::Instance().CheckedCell(dialog, id); }

void SetText(int dialog, int id, std::string text) {
  OnGui(dialog, id, WriteKind::Text, [id, text = std::move(text)](Dialog& d) { d.SetText(id, text); });
}
void SetCheck(int dialog, int id, bool checked) {
  OnGui(dialog, id, WriteKind::Check, [id, checked](Dialog& d) { d.SetCheck(id, checked); });
}
void Select(int dialog, int id, int index) {
  OnGui(dialog, id, WriteKind::Select, [id, index](Dialog& d) { d.Select(id, index); });
}
void SetIpAddress(int dialog, int id, uint32_t address) {
  OnGui(dialog, id, WriteKind::Address, [id, address](Dialog& d) { d.SetIpAddress(id, address); });
}
void ClearIpAddress(int dialog, int id) {
  OnGui(dialog, id, WriteKind::Address, [id](Dialog& d) { d.ClearIpAddress(id); });
}
void Enable(int dialog, int id, bool enabled) {
  OnGui(dialog, id, WriteKind::Enable, [id, enabled](Dialog& d) { d.Enable(id, enabled); });
}
void Show(int dialog, int id, bool visible) {
  OnGui(dialog, id, WriteKind::Show, [id, visible](Dialog& d) { d.Show(id, visible); });
}
void SetRange(int dialog, int id, int lo, int hi) {
  OnGui(dialog, id, WriteKind::Range, [id, lo, hi](Dialog& d) { d.SetRange(id, lo, hi); });
}
void SetPosition(int dialog, int id, int position) {
  OnGui(dialog, id, WriteKind::Position, [id, position](Dialog& d) { d.SetPosition(id, position); });
}
void SetEntries(int dialog, int id, std::vector<std::string> entries) {
  OnGui(dialog, id, WriteKind::Entries, [id, entries = std::move(entries)](Dialog& d) { d.SetEntries(id, entries); });
}
void SetColumns(int dialog, int id, std::vector<ListColumn> columns) {
  OnGui(dialog, id, WriteKind::Columns, [id, columns = std::move(columns)](Dialog& d) { d.SetColumns(id, columns); });
}
void SetRows(int dialog, int id, std::vector<std::vector<std::string>> rows) {
  OnGui(dialog, id, WriteKind::Rows, [id, rows = std::move(rows)](Dialog& d) { d.SetRows(id, rows); });
}

}  // namespace ui

void UiControlSink::SetText(int dialog, int id, std::string text) { ui::SetText(dialog, id, std::move(text)); }
void UiControlSink::SelectIndex(int dialog, int id, int index) { ui::Select(dialog, id, index); }
void UiControlSink::SetIpAddress(int dialog, int id, uint32_t address) { ui::SetIpAddress(dialog, id, address); }
void UiControlSink::SetCheck(int dialog, int id, bool checked) { ui::SetCheck(dialog, id, checked); }
void UiControlSink::Together(const std::function<void()>& writes) {
  GuiPostBatch batch;
  writes();
}

UiControlSink& UiControls() {
  static UiControlSink* sink = new UiControlSink;  // never destroyed: workers may still hold it
  return *sink;
}

}  // namespace vesko
