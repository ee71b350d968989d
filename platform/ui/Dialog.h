// A dialog built from a template (platform/DialogTemplate.h) plus handlers.
//
// A dialog class derives from Dialog, passes its template to the constructor, maps
// control events to its handlers in the constructor, and overrides OnInitDialog for
// what happens each time it opens:
//
//   class CMyDlg : public Dialog {
//    public:
//     CMyDlg() : Dialog(MyTemplate()) {
//       MapRows<CMyDlg>(this, {
//           {Event::Clicked, 1041, &CMyDlg::OnBtnClear},
//           {Event::SelChange, 1172, &CMyDlg::OnSelLinkType},
//       });
//     }
//    protected:
//     bool OnInitDialog() override { Select(1172, 0); return true; }
//   };
//
// Life: Create() builds every control of the template (the first time) or resets them
// to the template's state (later times), registers the dialog so its controls can be
// reached by (dialog id, control id) and runs OnInitDialog. Open() shows it modeless,
// DoModal() runs it modal. EndDialog() closes it: its timers stop, it is unregistered
// (writes to it are dropped from then on) and it hides. The object can be opened again.
//
// Keys: Enter calls OnOK, Escape OnCancel, the window's close box OnClose (which calls
// OnCancel unless overridden); a button with id 1 or 2 without a mapped handler does the
// same as Enter or Escape. A push button takes Enter only while it has the focus (clicked
// or tabbed to), as its own press; it never becomes a default that Enter presses from elsewhere.
// A button its template makes the default is only drawn as one.
//
// Threads: every member is for the GUI thread, except that reads (Text, Checked, ...)
// come from the control store and may be called from anywhere, and writes called off the
// GUI thread are forwarded to the ui:: functions (posted). Workers should not hold a
// Dialog pointer at all: use the ui:: functions of ControlAccess.h and PostMessage(dialog, ...).
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/DialogTemplate.h"
#include "platform/ui/ControlAccess.h"

class QButtonGroup;
class QTimer;

namespace vesko {

class LogView;

// Control events a message map routes.
enum class Event {
  Clicked,          // button, check box, radio button clicked (BN_CLICKED)
  SelChange,        // the operator picked a drop-down entry (CBN_SELCHANGE)
  EditChange,       // an edit's text changed, also by a write (EN_CHANGE)
  KillFocus,        // a control lost the keyboard focus (EN_KILLFOCUS)
  Click,            // left click on a list control or log pane (NM_CLICK)
  DblClick,         // double click on a list control or log pane (NM_DBLCLK)
  CustomDraw,       // a slider was redrawn after its position changed (NM_CUSTOMDRAW)
  ReleasedCapture,  // the operator let go of a slider (NM_RELEASEDCAPTURE)
  Scroll,           // a slider's position changed (WM_HSCROLL / WM_VSCROLL)
};

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Caps of a log pane: when either is passed, the oldest lines are removed until the
// pane holds three quarters of each.
struct PaneLimits {
  int maxLines = 20000;
  int maxChars = 4 * 1024 * 1024;
};

class Dialog : public QDialog {
  Q_OBJECT

 public:
  explicit Dialog(DialogTemplate tpl, QWidget* parent = nullptr);
  ~Dialog() override;

  int Id() const { return tpl_.id; }
  const DialogTemplate& Template() const { return tpl_; }

  // ---- life ----
  // Builds or resets the controls, registers the dialog and runs OnInitDialog.
  // Nothing happens when the dialog is open already. Returns OnInitDialog's result.
  bool Create();
  // Creates the dialog if it is not open, then shows and raises it.
  void Open();
  // Creates the dialog if it is not open and runs it modally; the EndDialog result.
  int DoModal();
  // Closes the dialog with the result (see the life rules above). Safe to call twice.
  void EndDialog(int result);
  bool IsOpen() const { return open_; }

  // ---- message map ----
  using Handler = std::function<void()>;
  // Adds a row. Where a later row names the same event and control, the first counts.
  void Map(Event event, int id, Handler handler);
  template <class T>
  struct Row {
    Event event;
    int id;
    void (T::*handler)();
  };
  template <class T>
  void MapRows(T* self, std::initializer_list<Row<T>> rows) {
    for (const Row<T>& r : rows) Map(r.event, r.id, [self, h = r.handler] { (self->*h)(); });
  }
  // Runs the handler mapped to the event of the control, whatever the control's
  // state (hidden, disabled, or not in the template). False when no row matches.
  bool Send(Event event, int id);

  // ---- numbered messages ----
  using MessageHandler = std::function<intptr_t(uintptr_t wparam, intptr_t lparam)>;
  // Handles the message number; 0 is never handled. The first handler counts.
  void OnMessage(unsigned msg, MessageHandler handler);
  // Runs the handler now (GUI thread); 0 when the number has no handler.
  intptr_t SendMessage(unsigned msg, uintptr_t wparam = 0, intptr_t lparam = 0);
  // Posts the message to this dialog; any thread. Unknown numbers are ignored.
  void PostMessage(unsigned msg, uintptr_t wparam = 0, intptr_t lparam = 0);

  // ---- pointer, wheel and keys (drawing dialogs) ----
  // Pointer events on the dialog's own client area (not on its controls), in client
  // pixels; the wheel's delta is positive away from the operator, 120 a notch.
  enum class Pointer { Move, LeftDown, LeftUp, RightDown, RightUp, Wheel };
  using PointerHandler = std::function<void(int x, int y, int delta)>;
  // Routes the event to the handler (the first one counts); a Move handler turns mouse
  // tracking on, so moves arrive without a button held.
  void OnPointer(Pointer kind, PointerHandler handler);
  // Runs the handler as the event would (tests). False when none is mapped.
  bool SendPointer(Pointer kind, int x, int y, int delta = 0);
  // Key pre-translation: sees every key press of the dialog and of its controls before
  // anything else does; returning true takes the key.
  using KeyFilter = std::function<bool(int key, int modifiers)>;
  void SetKeyFilter(KeyFilter filter) { keyFilter_ = std::move(filter); }
  // A key press as the dialog handles it (Qt key and modifier values): the filter, then
  // Escape cancels and Enter presses the focused push button or else confirms. False
  // when nothing took it.
  bool SendKey(int key, int modifiers = 0);

  // ---- timers ----
  // Starts (or restarts) timer id: OnTimer(id) every ms milliseconds while the dialog is open.
  void SetTimer(int id, int ms);
  bool KillTimer(int id);
  bool TimerActive(int id) const;
  // Runs one tick of timer id now, as the timer would (tests).
  void FireTimer(int id) { OnTimer(id); }

  // ---- controls ----
  // The widget of the control, or null. Kinds: Static QLabel, GroupBox QGroupBox, Edit
  // LineEdit (a QLineEdit; multi-line: QPlainTextEdit), Button QPushButton, CheckBox
  // QCheckBox, Radio QRadioButton, ComboBox QComboBox, IpAddress IpAddressEdit, RichEdit
  // LogView, ListCtrl QTreeWidget, Progress QProgressBar, Slider QSlider, Custom
  // QFrame until replaced by SetCustomWidget. A line edit's kept text (LineEdit.h) is set
  // into it before the widget is handed out.
  QWidget* Control(int id) const;
  template <class W>
  W* ControlAs(int id) const {
    return qobject_cast<W*>(Control(id));
  }
  // The widget of the template's index-th control, ids or none; null before the first
  // Create or past the end.
  QWidget* ControlAt(std::size_t index) const;
  // The control's template rectangle in pixels (a drop-down: its closed height).
  QRect ControlRect(int id) const;
  QRect ToPixels(const DluRect& r) const;
  // Puts the widget in place of a custom control: it takes the template rectangle and
  // state, and the dialog owns it. Returns false when id is no control of the template.
  bool SetCustomWidget(int id, QWidget* widget);

  // Reads (any thread; from the store).
  std::string Text(int id) const { return ui::Text(Id(), id); }
  bool Checked(int id) const { return ui::Checked(Id(), id); }
  int Selected(int id) const { return ui::Selected(Id(), id); }
  uint32_t IpAddress(int id) const { return ui::IpAddress(Id(), id); }
  bool IpBlank(int id) const { return ui::IpBlank(Id(), id); }
  bool Enabled(int id) const { return ui::Enabled(Id(), id); }
  bool Visible(int id) const { return ui::Visible(Id(), id); }
  int Position(int id) const { return ui::Position(Id(), id); }
  std::vector<std::string> Entries(int id) const { return ui::Entries(Id(), id); }
  std::vector<std::vector<std::string>> Rows(int id) const { return ui::Rows(Id(), id); }

  // Writes (GUI thread: at once; other threads: posted). Text of a drop-down selects
  // the entry with that text; text of an IP-address control is a dotted address.
  void SetText(int id, std::string_view text);
  void SetCheck(int id, bool checked);
  void Select(int id, int index);
  void SetIpAddress(int id, uint32_t address);
  void ClearIpAddress(int id);
  void Enable(int id, bool enabled = true);
  void Show(int id, bool visible = true);
  void SetRange(int id, int lo, int hi);
  void SetPosition(int id, int position);
  void SetEntries(int id, std::vector<std::string> entries);
  void SetColumns(int id, std::vector<ListColumn> columns);
  void SetRows(int id, std::vector<std::vector<std::string>> rows);
  // Rules a list's cells off with thin lines, as a list control with grid lines shows
  // them. GUI thread.
  void ShowGridLines(int id);

  // Log panes (rich edits): appends text at the end and scrolls to the bottom, keeping
  // the pane within its limits. Prefer the log sink (platform/ui/UiLog.h), which also
  // takes text from workers; this is what it calls. GUI thread.
  bool AppendText(int id, std::string_view text);
  void SetPaneLimits(int id, PaneLimits limits);
  LogView* LogPane(int id) const;

  // The open dialog with the template id, or null. GUI thread.
  static Dialog* Find(int dialogId);

 protected:
  virtual bool OnInitDialog() { return true; }
  virtual void OnOK() { EndDialog(kIdOk); }
  virtual void OnCancel() { EndDialog(kIdCancel); }
  virtual void OnClose() { OnCancel(); }
  virtual void OnTimer(int id) {}

  void keyPressEvent(QKeyEvent* e) override;
  bool focusNextPrevChild(bool next) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct ControlEntry {
    ControlTemplate tpl;
    QPointer<QWidget> widget;
    QButtonGroup* group = nullptr;  // radios
    PaneLimits limits;              // rich edits
  };

  void Build();
  void ResetToTemplate();
  QWidget* MakeWidget(ControlEntry& entry, QButtonGroup*& radioGroup);
  void ConnectSignals(ControlEntry& entry);
  void ApplyTemplateState(ControlEntry& entry);
  void Place(ControlEntry& entry);
  void Capture(int id);
  void CaptureAll();
  void Dispatch(Event event, int id);
  ControlEntry* Entry(int id);
  const ControlEntry* Entry(int id) const;
  void Register();
  void Unregister();
  void TrimPane(ControlEntry& entry, LogView* pane);

  DialogTemplate tpl_;
  std::vector<ControlEntry> controls_;
  std::unordered_map<int, std::size_t> byId_;  // control id -> index in controls_ (first one)
  std::map<QObject*, int> idOfWidget_;   // widgets and viewports -> control id
  std::map<std::pair<Event, int>, Handler> map_;
  std::map<unsigned, MessageHandler> messages_;
  std::map<int, QTimer*> timers_;
  std::map<Pointer, PointerHandler> pointer_;
  KeyFilter keyFilter_;
  bool built_ = false;
  bool open_ = false;
  bool quiet_ = false;  // while building or resetting: no events
  uint64_t captures_ = 0;  // Capture calls so far
};

// Posts a message to the open dialog with the template id; any thread. Dropped when the
// dialog is not open when the message arrives, or has no handler for the number.
void PostMessage(int dialogId, unsigned msg, uintptr_t wparam = 0, intptr_t lparam = 0);

// Closes the modal windows showing above base (child dialogs, message boxes, file
// dialogs), the top one first, a dialog as its close box would, the others as cancelled,
// so that their loops end and base's own loop can. Stops at a window that stays open.
// GUI thread.
void CloseModalWindowsAbove(const QWidget* base);

}  // namespace vesko
