#include "platform/ui/Dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/ui/AppFont.h"
#include "platform/ui/Gui.h"
#include "platform/ui/IpAddressEdit.h"
#include "platform/ui/LineEdit.h"
#include "platform/ui/LogView.h"

namespace vesko {
namespace {

// The open dialogs by template id. GUI thread only.
std::map<int, Dialog*>& OpenDialogs() {
  static std::map<int, Dialog*> dialogs;
  return dialogs;
}

// Draws each cell as usual, then a line along its right and lower edge in the light
// grey of a list's grid.
class GridLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const QRect r = option.rect;
    painter->save();
    painter->setPen(option.palette.color(QPalette::Midlight));
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter->drawLine(r.right(), r.top(), r.right(), r.bottom());
    painter->restore();
  }
};

// Controls without an id: -1, or 65535 as resource files write it.
bool HasId(int id) { return id >= 0 && id != 0xFFFF; }

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string S(const QString& s) { return s.toStdString(); }

// How many pixels the closed drop-down lacks to show the widest of the entries whole; its
// label is drawn a pixel in from either side of the edit field.
int MissingEntryWidth(const QComboBox& combo, const std::vector<std::string>& entries) {
  QStyleOptionComboBox o;
  o.initFrom(&combo);
  o.editable = combo.isEditable();
  o.frame = combo.hasFrame();
  const int room = combo.style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, &combo).width() - 2;
  const QFontMetrics fm(combo.font());
  int widest = 0;
  for (const std::string& e : entries) widest = std::max(widest, fm.horizontalAdvance(Q(e)));
  return widest - room;
}

// A read-only edit is drawn on the window's face, as the desktop draws one, so that the
// operator tells it from the edits that take input.
void ShowAsReadOnly(QWidget& edit) {
  QPalette palette = edit.palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setBrush(group, QPalette::Base, palette.brush(group, QPalette::Window));
  edit.setPalette(palette);
}

// Arrows move within a radio group as on the desktop: Down and Right to the next radio in
// template order, Up and Left to the one before, round the group, past hidden and
// disabled radios; the radio moved to is checked (and clicked) as it takes the focus.
// False for other keys and for a radio in no group.
bool MoveInRadioGroup(QRadioButton& radio, const QKeyEvent& key) {
  QButtonGroup* group = radio.group();
  if (!group || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  int step = 0;
  if (key.key() == Qt::Key_Down || key.key() == Qt::Key_Right) step = 1;
  if (key.key() == Qt::Key_Up || key.key() == Qt::Key_Left) step = -1;
  if (step == 0) return false;
  const QList<QAbstractButton*> radios = group->buttons();
  const int count = int(radios.size());
  const int at = int(radios.indexOf(&radio));
  for (int n = 1; n < count; ++n) {
    QAbstractButton* next = radios[((at + step * n) % count + count) % count];
    if (!next->isVisible() || !next->isEnabled()) continue;
    next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    if (!next->isChecked()) next->click();
    break;
  }
  return true;
}

}  // namespace

Dialog::Dialog(DialogTemplate tpl, QWidget* parent) : QDialog(parent), tpl_(std::move(tpl)) {
  setWindowTitle(Q(tpl_.caption));
  setFont(UiFont(tpl_.fontPoints));
  const DialogUnits units = DialogUnitsOf(font());
  if (tpl_.pxPerDluX <= 0) tpl_.pxPerDluX = units.x;
  if (tpl_.pxPerDluY <= 0) tpl_.pxPerDluY = units.y;
  setFixedSize(int(std::lround(tpl_.width * tpl_.pxPerDluX)), int(std::lround(tpl_.height * tpl_.pxPerDluY)));
}

Dialog::~Dialog() {
  for (auto& [id, timer] : timers_) timer->stop();
  Unregister();
}

Dialog* Dialog::Find(int dialogId) {
  auto it = OpenDialogs().find(dialogId);
  return it == OpenDialogs().end() ? nullptr : it->second;
}

// ---- life ----

bool Dialog::Create() {
  if (open_) return true;
  if (!built_)
    Build();
  else
    ResetToTemplate();
  Register();
  return OnInitDialog();
}

void Dialog::Open() {
  if (!open_) Create();
  show();
  raise();
  activateWindow();
}

int Dialog::DoModal() {
  if (!open_) Create();
  // OnInitDialog may have ended the dialog already.
  if (!open_) return result();
  ModalLoopStarting();
  return exec();
}

void Dialog::EndDialog(int result) {
  // Closing starts: workers stop writing into this dialog from now on.
  if (std::atomic<int>* flag = OpenFlagOf(tpl_.id)) flag->store(0);
  for (auto& [id, timer] : timers_) timer->stop();
  Unregister();
  done(result);  // hides; ends exec()
}

void Dialog::Register() {
  Dialog*& slot = OpenDialogs()[tpl_.id];
  slot = this;
  open_ = true;
  ControlStore::Instance().OpenDialog(tpl_.id);
  CaptureAll();
  // The controls exist: the dialog may be written and logged into.
  if (std::atomic<int>* flag = OpenFlagOf(tpl_.id)) flag->store(1);
}

void Dialog::Unregister() {
  if (!open_) return;
  open_ = false;
  if (std::atomic<int>* flag = OpenFlagOf(tpl_.id)) flag->store(0);
  auto it = OpenDialogs().find(tpl_.id);
  if (it != OpenDialogs().end() && it->second == this) {
    OpenDialogs().erase(it);
    ControlStore::Instance().CloseDialog(tpl_.id);
  }
}

// ---- building ----

void Dialog::Build() {
  quiet_ = true;
  controls_.reserve(tpl_.controls.size());
  QButtonGroup* radioGroup = nullptr;
  for (const ControlTemplate& ct : tpl_.controls) {
    controls_.push_back(ControlEntry{ct, nullptr, nullptr, {}});
    ControlEntry& entry = controls_.back();
    entry.widget = MakeWidget(entry, radioGroup);
    if (HasId(ct.id)) byId_.emplace(ct.id, controls_.size() - 1);
  }
  for (ControlEntry& entry : controls_) {
    QWidget* w = entry.widget;
    if (HasId(entry.tpl.id)) {
      idOfWidget_[w] = entry.tpl.id;
      w->installEventFilter(this);
      if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
        idOfWidget_[area->viewport()] = entry.tpl.id;
        area->viewport()->installEventFilter(this);
      }
    }
    Place(entry);
    ApplyTemplateState(entry);
    ConnectSignals(entry);
  }
  // Group boxes are frames drawn behind the controls they hold and never take clicks.
  for (ControlEntry& entry : controls_)
    if (entry.tpl.kind == ControlKind::GroupBox) entry.widget->lower();
  built_ = true;
  quiet_ = false;
}

QWidget* Dialog::MakeWidget(ControlEntry& entry, QButtonGroup*& radioGroup) {
  const ControlTemplate& ct = entry.tpl;
  switch (ct.kind) {
    case ControlKind::Static: {
      auto* label = new QLabel(this);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case ControlKind::GroupBox: {
      auto* box = new QGroupBox(this);
      box->setAttribute(Qt::WA_TransparentForMouseEvents);
      if (ct.captionCentred) box->setAlignment(Qt::AlignHCenter);
      return box;
    }
    case ControlKind::Edit: {
      QWidget* edit = nullptr;
      if (ct.multiLine) {
        auto* text = new QPlainTextEdit(this);
        if (ct.vScroll) text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit = text;
      } else {
        edit = new LineEdit(this);
      }
      if (ct.readOnly) ShowAsReadOnly(*edit);
      return edit;
    }
    case ControlKind::Button: {
      auto* button = new QPushButton(this);
      button->setAutoDefault(false);
      // Only its look: Enter is handled by the dialog (SendKey).
      button->setDefault(ct.defaultButton);
      return button;
    }
    case ControlKind::CheckBox:
      return new QCheckBox(this);
    case ControlKind::Radio: {
      auto* radio = new QRadioButton(this);
      radio->setAutoExclusive(false);
      if (ct.startsGroup || !radioGroup) {
        radioGroup = new QButtonGroup(this);
        radioGroup->setExclusive(true);
      }
      radioGroup->addButton(radio);
      entry.group = radioGroup;
      return radio;
    }
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(this);
      combo->setEditable(false);
      return combo;
    }
    case ControlKind::IpAddress:
      return new IpAddressEdit(this);
    case ControlKind::RichEdit:
      return new LogView(this);
    case ControlKind::ListCtrl: {
      auto* list = new QTreeWidget(this);
      list->setRootIsDecorated(false);
      list->setUniformRowHeights(true);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      list->setSelectionBehavior(QAbstractItemView::SelectRows);
      list->setColumnCount(1);
      list->setHeaderLabels({QString()});
      return list;
    }
    case ControlKind::Progress: {
      auto* bar = new QProgressBar(this);
      bar->setTextVisible(false);
      return bar;
    }
    case ControlKind::Slider:
      return new QSlider(ct.rect.h > ct.rect.w ? Qt::Vertical : Qt::Horizontal, this);
    case ControlKind::Custom: {
      auto* frame = new QFrame(this);
      frame->setFrameShape(QFrame::Box);
      return frame;
    }
  }
  return new QWidget(this);
}

QRect Dialog::ToPixels(const DluRect& r) const {
  auto px = [](int v, double scale) { return int(std::lround(v * scale)); };
  return QRect(px(r.x, tpl_.pxPerDluX), px(r.y, tpl_.pxPerDluY), px(r.w, tpl_.pxPerDluX), px(r.h, tpl_.pxPerDluY));
}

void Dialog::Place(ControlEntry& entry) {
  QRect r = ToPixels(entry.tpl.rect);
  // A drop-down's template height is its opened list: closed, it is one line high.
  if (entry.tpl.kind == ControlKind::ComboBox) r.setHeight(entry.widget->sizeHint().height());
  entry.widget->setGeometry(r);
  if (auto* combo = qobject_cast<QComboBox*>(entry.widget.data())) {
    // The style's arrow and frame take more of the width than the desktop's: a box whose
    // widest entry would be cut off beside them grows to the right until it shows whole.
    if (const int missing = MissingEntryWidth(*combo, entry.tpl.entries); missing > 0) {
      r.setWidth(r.width() + missing);
      combo->setGeometry(r);
    }
  }
}

void Dialog::ApplyTemplateState(ControlEntry& entry) {
  const ControlTemplate& ct = entry.tpl;
  QWidget* w = entry.widget;
  const QString caption = Q(ct.caption);
  if (auto* label = qobject_cast<QLabel*>(w)) label->setText(caption);
  if (auto* box = qobject_cast<QGroupBox*>(w)) box->setTitle(caption);
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(caption);
    if (button->isCheckable()) {
      if (entry.group) entry.group->setExclusive(false);
      button->setChecked(false);
      if (entry.group) entry.group->setExclusive(true);
    }
  }
  if (auto* edit = qobject_cast<LineEdit*>(w)) {
    edit->Commit();
    edit->setText(caption);
    edit->setReadOnly(ct.readOnly);
  }
  if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
    text->setPlainText(caption);
    text->setReadOnly(ct.readOnly);
  }
  if (auto* log = qobject_cast<LogView*>(w)) log->SetPlainText(caption);
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    combo->clear();
    for (const std::string& e : ct.entries) combo->addItem(Q(e));
    combo->setCurrentIndex(-1);  // a drop-down starts with nothing chosen
  }
  if (auto* ip = qobject_cast<IpAddressEdit*>(w)) {
    ip->Clear();
    ip->SetReadOnly(ct.readOnly);
  }
  if (auto* list = qobject_cast<QTreeWidget*>(w)) list->clear();
  if (auto* bar = qobject_cast<QProgressBar*>(w)) {
    bar->setRange(0, 100);
    bar->setValue(0);
  }
  if (auto* slider = qobject_cast<QSlider*>(w)) {
    slider->setRange(0, 100);
    slider->setValue(0);
  }
  w->setEnabled(ct.enabled);
  w->setVisible(ct.visible);
}

void Dialog::ResetToTemplate() {
  quiet_ = true;
  for (ControlEntry& entry : controls_) ApplyTemplateState(entry);
  // A new showing starts at its first control, as a new window does: the control that
  // had the focus when the last one closed (a button Enter would press) has it no more.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  quiet_ = false;
}

void Dialog::ConnectSignals(ControlEntry& entry) {
  const int id = entry.tpl.id;
  if (!HasId(id)) return;
  QWidget* w = entry.widget;
  auto capture = [this, id] { Capture(id); };
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    connect(button, &QAbstractButton::toggled, this, capture);
    connect(button, &QAbstractButton::clicked, this, [this, id] { Dispatch(Event::Clicked, id); });
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    connect(edit, &QLineEdit::textChanged, this, [this, id] {
      Capture(id);
      Dispatch(Event::EditChange, id);
    });
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    connect(combo, &QComboBox::currentIndexChanged, this, capture);
    connect(combo, &QComboBox::activated, this, [this, id] { Dispatch(Event::SelChange, id); });
  } else if (auto* ip = qobject_cast<IpAddressEdit*>(w)) {
    connect(ip, &IpAddressEdit::Changed, this, capture);
    for (int i = 0; i < 4; ++i) {
      idOfWidget_[ip->Field(i)] = id;
      ip->Field(i)->installEventFilter(this);
    }
  } else if (auto* list = qobject_cast<QTreeWidget*>(w)) {
    connect(list, &QTreeWidget::itemSelectionChanged, this, capture);
  } else if (auto* slider = qobject_cast<QSlider*>(w)) {
    connect(slider, &QSlider::valueChanged, this, [this, id] {
      Capture(id);
      Dispatch(Event::Scroll, id);
      Dispatch(Event::CustomDraw, id);
    });
    connect(slider, &QSlider::sliderReleased, this, [this, id] { Dispatch(Event::ReleasedCapture, id); });
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
    // Log panes are kept in the store by AppendText; multi-line edits on every change.
    if (entry.tpl.kind == ControlKind::Edit)
      connect(text, &QPlainTextEdit::textChanged, this, [this, id] {
        Capture(id);
        Dispatch(Event::EditChange, id);
      });
  }
}

// ---- store ----

Dialog::ControlEntry* Dialog::Entry(int id) {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : &controls_[it->second];
}

const Dialog::ControlEntry* Dialog::Entry(int id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : &controls_[it->second];
}

QWidget* Dialog::Control(int id) const {
  const ControlEntry* e = Entry(id);
  QWidget* w = e ? e->widget.data() : nullptr;
  // Whoever takes the widget may read QLineEdit's own text: a kept text goes there first.
  if (auto* edit = qobject_cast<LineEdit*>(w)) edit->Commit();
  return w;
}

QWidget* Dialog::ControlAt(std::size_t index) const {
  return index < controls_.size() ? controls_[index].widget.data() : nullptr;
}

QRect Dialog::ControlRect(int id) const {
  const ControlEntry* e = Entry(id);
  if (!e) return {};
  return e->widget ? e->widget->geometry() : ToPixels(e->tpl.rect);
}

LogView* Dialog::LogPane(int id) const {
  const ControlEntry* e = Entry(id);
  if (!e || e->tpl.kind != ControlKind::RichEdit) return nullptr;
  return qobject_cast<LogView*>(e->widget.data());
}

void Dialog::Capture(int id) {
  ++captures_;
  if (!open_) return;
  ControlEntry* e = Entry(id);
  if (!e || !e->widget) return;
  QWidget* w = e->widget;
  ControlValue v;
  v.kind = e->tpl.kind;
  v.enabled = w->isEnabled();
  v.visible = !w->isHidden();
  // Edits first: the scan counters are captured with every scan, and an edit is none of
  // the kinds below.
  if (auto* edit = qobject_cast<LineEdit*>(w)) {
    v.text = S(edit->Text());
    ControlStore::Instance().Put(tpl_.id, id, std::move(v));
    return;
  }
  if (auto* label = qobject_cast<QLabel*>(w)) v.text = S(label->text());
  if (auto* box = qobject_cast<QGroupBox*>(w)) v.text = S(box->title());
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    v.text = S(button->text());
    v.checked = button->isChecked();
  }
  if (auto* text = qobject_cast<QPlainTextEdit*>(w)) v.text = S(text->toPlainText());
  if (auto* log = qobject_cast<LogView*>(w)) v.text = S(log->toPlainText());
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    v.selected = combo->currentIndex();
    v.text = S(combo->currentText());
    for (int i = 0; i < combo->count(); ++i) v.entries.push_back(S(combo->itemText(i)));
  }
  if (auto* ip = qobject_cast<IpAddressEdit*>(w)) {
    v.address = ip->Address();
    v.addressBlank = ip->IsBlank();
    v.text = S(ip->Text());
  }
  if (auto* list = qobject_cast<QTreeWidget*>(w)) {
    QTreeWidgetItem* current = list->selectedItems().isEmpty() ? nullptr : list->selectedItems().first();
    v.selected = current ? list->indexOfTopLevelItem(current) : -1;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < list->columnCount(); ++c) row.push_back(S(list->topLevelItem(r)->text(c)));
      v.rows.push_back(std::move(row));
    }
  }
  if (auto* bar = qobject_cast<QProgressBar*>(w)) {
    v.position = bar->value();
    v.rangeMin = bar->minimum();
    v.rangeMax = bar->maximum();
  }
  if (auto* slider = qobject_cast<QSlider*>(w)) {
    v.position = slider->value();
    v.rangeMin = slider->minimum();
    v.rangeMax = slider->maximum();
  }
  ControlStore::Instance().Put(tpl_.id, id, std::move(v));
}

void Dialog::CaptureAll() {
  for (auto& [id, index] : byId_) Capture(id);
}

// ---- events ----

void Dialog::Map(Event event, int id, Handler handler) { map_.try_emplace({event, id}, std::move(handler)); }

bool Dialog::Send(Event event, int id) {
  auto it = map_.find({event, id});
  if (it == map_.end()) return false;
  Handler handler = it->second;  // a handler may remap; run a copy
  handler();
  return true;
}

void Dialog::Dispatch(Event event, int id) {
  if (quiet_) return;
  if (Send(event, id)) return;
  // Buttons 1 and 2 without a handler of their own do what Enter and Escape do.
  if (event == Event::Clicked && id == kIdOk) OnOK();
  if (event == Event::Clicked && id == kIdCancel) OnCancel();
}

bool Dialog::eventFilter(QObject* watched, QEvent* e) {
  // Most events (paints above all) mean nothing here: they are let through unlooked at.
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusOut:
    case QEvent::EnabledChange:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
      break;
    default:
      return QDialog::eventFilter(watched, e);
  }
  auto it = idOfWidget_.find(watched);
  if (it != idOfWidget_.end() && !quiet_) {
    const int id = it->second;
    if (e->type() == QEvent::KeyPress && keyFilter_) {
      auto* key = static_cast<QKeyEvent*>(e);
      if (keyFilter_(key->key(), int(key->modifiers()))) return true;
    }
    if (e->type() == QEvent::KeyPress)
      if (auto* radio = qobject_cast<QRadioButton*>(watched))
        if (MoveInRadioGroup(*radio, *static_cast<QKeyEvent*>(e))) return true;
    switch (e->type()) {
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) Dispatch(Event::Click, id);
        break;
      case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) Dispatch(Event::DblClick, id);
        break;
      case QEvent::FocusOut: {
        // Moving between the parts of one control (the fields of an address) is no loss.
        QWidget* control = Control(id);
        QWidget* now = QApplication::focusWidget();
        if (!(control && now && (now == control || control->isAncestorOf(now)))) Dispatch(Event::KillFocus, id);
        break;
      }
      case QEvent::EnabledChange:
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
        Capture(id);
        break;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void Dialog::keyPressEvent(QKeyEvent* e) {
  if (SendKey(e->key(), int(e->modifiers()))) return;
  e->ignore();
}

bool Dialog::focusNextPrevChild(bool next) {
  if (!QDialog::focusNextPrevChild(next)) return false;
  // A radio group is one stop, entered at its checked radio as on the desktop; the
  // toolkit's own stop is the radio that last had the focus, checked or not.
  auto* radio = qobject_cast<QRadioButton*>(focusWidget());
  QButtonGroup* group = radio ? radio->group() : nullptr;
  QAbstractButton* checked = group ? group->checkedButton() : nullptr;
  if (checked && checked != radio && checked->isVisible() && checked->isEnabled())
    checked->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

bool Dialog::SendKey(int key, int modifiers) {
  if (keyFilter_ && keyFilter_(key, modifiers)) return true;
  if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
    OnCancel();
    return true;
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
      (modifiers == Qt::NoModifier || modifiers == Qt::KeypadModifier)) {
    // A push button with the focus (clicked or tabbed to) takes Enter as its own press,
    // as on the desktop; only elsewhere does Enter confirm the dialog.
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (button && idOfWidget_.count(button) && button->isEnabled() && button->isVisible()) {
      button->click();
      return true;
    }
    OnOK();
    return true;
  }
  return false;
}

// ---- pointer ----

namespace {

// The pixel of the widget that a pointer event lies in. Positions come in fractions on
// a scaled screen or from a device reporting them; the event's own widget position has
// them rounded already, which hands the right or lower neighbour over for the right
// half of every pixel. The window position keeps the fraction.
QPoint PixelAt(const QWidget& w, const QSinglePointEvent& e) {
  const QPointF p = w.mapFrom(w.window(), e.scenePosition());
  return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
}

}  // namespace

void Dialog::OnPointer(Pointer kind, PointerHandler handler) {
  if (kind == Pointer::Move) setMouseTracking(true);
  pointer_.try_emplace(kind, std::move(handler));
}

bool Dialog::SendPointer(Pointer kind, int x, int y, int delta) {
  auto it = pointer_.find(kind);
  if (it == pointer_.end() || !it->second) return false;
  it->second(x, y, delta);
  return true;
}

void Dialog::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = PixelAt(*this, *e);
  if (!SendPointer(Pointer::Move, p.x(), p.y())) QDialog::mouseMoveEvent(e);
}

void Dialog::mousePressEvent(QMouseEvent* e) {
  const QPoint p = PixelAt(*this, *e);
  const Pointer kind = e->button() == Qt::RightButton ? Pointer::RightDown : Pointer::LeftDown;
  if ((e->button() != Qt::LeftButton && e->button() != Qt::RightButton) || !SendPointer(kind, p.x(), p.y()))
    QDialog::mousePressEvent(e);
}

void Dialog::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = PixelAt(*this, *e);
  const Pointer kind = e->button() == Qt::RightButton ? Pointer::RightUp : Pointer::LeftUp;
  if ((e->button() != Qt::LeftButton && e->button() != Qt::RightButton) || !SendPointer(kind, p.x(), p.y()))
    QDialog::mouseReleaseEvent(e);
}

void Dialog::wheelEvent(QWheelEvent* e) {
  // Only a turn of the wheel is one: a sideways tilt or swipe, and the empty events a
  // touchpad opens and ends a scroll with, carry no vertical turn.
  const QPoint p = PixelAt(*this, *e);
  const int delta = e->angleDelta().y();
  if (delta == 0 || !SendPointer(Pointer::Wheel, p.x(), p.y(), delta)) QDialog::wheelEvent(e);
}

void Dialog::closeEvent(QCloseEvent* e) {
  // The close box asks; OnClose decides (by default it cancels the dialog).
  if (!open_) return;  // already closed: nothing to ask
  e->ignore();
  OnClose();
}

// ---- messages ----

void Dialog::OnMessage(unsigned msg, MessageHandler handler) {
  if (msg != 0) messages_.try_emplace(msg, std::move(handler));
}

intptr_t Dialog::SendMessage(unsigned msg, uintptr_t wparam, intptr_t lparam) {
  auto it = messages_.find(msg);
  if (msg == 0 || it == messages_.end()) return 0;
  MessageHandler handler = it->second;
  return handler(wparam, lparam);
}

void Dialog::PostMessage(unsigned msg, uintptr_t wparam, intptr_t lparam) {
  vesko::PostMessage(tpl_.id, msg, wparam, lparam);
}

void PostMessage(int dialogId, unsigned msg, uintptr_t wparam, intptr_t lparam) {
  if (msg == 0) return;
  PostToGui([dialogId, msg, wparam, lparam] {
    if (Dialog* d = Dialog::Find(dialogId)) d->SendMessage(msg, wparam, lparam);
  });
}

void CloseModalWindowsAbove(const QWidget* base) {
  while (QWidget* top = QApplication::activeModalWidget()) {
    if (top == base) return;
    if (auto* dialog = qobject_cast<Dialog*>(top)) {
      dialog->close();
    } else if (auto* plain = qobject_cast<QDialog*>(top)) {
      plain->reject();
    } else {
      return;
    }
    if (QApplication::activeModalWidget() == top) return;
  }
}

// ---- timers ----

void Dialog::SetTimer(int id, int ms) {
  QTimer*& timer = timers_[id];
  if (!timer) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] {
      if (open_) OnTimer(id);
    });
  }
  timer->start(ms);
}

bool Dialog::KillTimer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end() || !it->second->isActive()) return false;
  it->second->stop();
  return true;
}

bool Dialog::TimerActive(int id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second->isActive();
}

// ---- custom widgets ----

bool Dialog::SetCustomWidget(int id, QWidget* widget) {
  ControlEntry* e = Entry(id);
  if (!e || !widget) return false;
  QWidget* old = e->widget;
  widget->setParent(this);
  widget->setGeometry(ToPixels(e->tpl.rect));
  widget->setEnabled(old ? old->isEnabled() : e->tpl.enabled);
  widget->setVisible(old ? !old->isHidden() : e->tpl.visible);
  if (old) {
    idOfWidget_.erase(old);
    widget->stackUnder(old);
    old->deleteLater();
    old->hide();
  }
  e->widget = widget;
  idOfWidget_[widget] = id;
  widget->installEventFilter(this);
  Capture(id);
  return true;
}

// ---- writes ----
// Off the GUI thread each write is handed to the ui:: function of the same name, which
// posts it back here.

void Dialog::SetText(int id, std::string_view text) {
  if (!IsGuiThread()) return ui::SetText(Id(), id, std::string(text));
  ControlEntry* e = Entry(id);
  if (!e || !e->widget) return;
  QWidget* w = e->widget;
  const QString t = Q(text);
  // A write that changes nothing shown costs nothing: no layout, no repaint, no event.
  if (auto* edit = qobject_cast<LineEdit*>(w)) {
    // A change is told by textChanged, whose handler captures it already (a widget put
    // in by SetCustomWidget has none).
    const uint64_t captures = captures_;
    if (edit->Write(t) && captures_ == captures) Capture(id);
    return;
  }
  bool changed = true;
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if ((changed = label->text() != t)) label->setText(t);
  } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
    if ((changed = box->title() != t)) box->setTitle(t);
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    if ((changed = button->text() != t)) button->setText(t);
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
    text->setPlainText(t);
  } else if (auto* pane = qobject_cast<LogView*>(w)) {
    pane->SetPlainText(t);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    const int index = combo->findText(t, Qt::MatchExactly);
    if ((changed = combo->currentIndex() != index)) combo->setCurrentIndex(index);
  } else if (auto* ip = qobject_cast<IpAddressEdit*>(w)) {
    ip->SetText(t);
  }
  if (changed) Capture(id);
}

void Dialog::SetCheck(int id, bool checked) {
  if (!IsGuiThread()) return ui::SetCheck(Id(), id, checked);
  ControlEntry* e = Entry(id);
  auto* button = e ? qobject_cast<QAbstractButton*>(e->widget.data()) : nullptr;
  if (!button || !button->isCheckable() || button->isChecked() == checked) return;
  // An exclusive group does not let its checked radio be cleared; loosen it for that.
  if (e->group && !checked) e->group->setExclusive(false);
  button->setChecked(checked);
  if (e->group) e->group->setExclusive(true);
  Capture(id);
}

void Dialog::Select(int id, int index) {
  if (!IsGuiThread()) return ui::Select(Id(), id, index);
  QWidget* w = Control(id);
  if (auto* combo = qobject_cast<QComboBox*>(w)) combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
  if (auto* list = qobject_cast<QTreeWidget*>(w)) {
    list->clearSelection();
    if (QTreeWidgetItem* item = index >= 0 ? list->topLevelItem(index) : nullptr) {
      item->setSelected(true);
      list->setCurrentItem(item);
    }
  }
  Capture(id);
}

void Dialog::SetIpAddress(int id, uint32_t address) {
  if (!IsGuiThread()) return ui::SetIpAddress(Id(), id, address);
  if (auto* ip = qobject_cast<IpAddressEdit*>(Control(id))) ip->SetAddress(address);
  Capture(id);
}

void Dialog::ClearIpAddress(int id) {
  if (!IsGuiThread()) return ui::ClearIpAddress(Id(), id);
  if (auto* ip = qobject_cast<IpAddressEdit*>(Control(id))) ip->Clear();
  Capture(id);
}

void Dialog::Enable(int id, bool enabled) {
  if (!IsGuiThread()) return ui::Enable(Id(), id, enabled);
  if (QWidget* w = Control(id)) w->setEnabled(enabled);
  Capture(id);
}

void Dialog::Show(int id, bool visible) {
  if (!IsGuiThread()) return ui::Show(Id(), id, visible);
  if (QWidget* w = Control(id)) w->setVisible(visible);
  Capture(id);
}

void Dialog::SetRange(int id, int lo, int hi) {
  if (!IsGuiThread()) return ui::SetRange(Id(), id, lo, hi);
  QWidget* w = Control(id);
  // A bar without room to fill (0 to 0: nothing to do) is an empty bar, as on the desktop;
  // Qt would draw such a range as a busy indicator that moves on for good.
  if (auto* bar = qobject_cast<QProgressBar*>(w)) bar->setRange(lo, std::max(hi, lo + 1));
  if (auto* slider = qobject_cast<QSlider*>(w)) slider->setRange(lo, hi);
  Capture(id);
}

void Dialog::SetPosition(int id, int position) {
  if (!IsGuiThread()) return ui::SetPosition(Id(), id, position);
  QWidget* w = Control(id);
  if (auto* bar = qobject_cast<QProgressBar*>(w)) bar->setValue(position);
  if (auto* slider = qobject_cast<QSlider*>(w)) slider->setValue(position);
  Capture(id);
}

void Dialog::SetEntries(int id, std::vector<std::string> entries) {
  if (!IsGuiThread()) return ui::SetEntries(Id(), id, std::move(entries));
  if (auto* combo = qobject_cast<QComboBox*>(Control(id))) {
    const QSignalBlocker block(combo);
    combo->clear();
    for (const std::string& e : entries) combo->addItem(Q(e));
    combo->setCurrentIndex(-1);
  }
  Capture(id);
}

void Dialog::SetColumns(int id, std::vector<ListColumn> columns) {
  if (!IsGuiThread()) return ui::SetColumns(Id(), id, std::move(columns));
  auto* list = qobject_cast<QTreeWidget*>(Control(id));
  if (!list || columns.empty()) return;
  QStringList titles;
  for (const ListColumn& c : columns) titles << Q(c.title);
  list->setColumnCount(int(columns.size()));
  list->setHeaderLabels(titles);
  for (int c = 0; c < int(columns.size()); ++c) list->setColumnWidth(c, columns[c].width);
  Capture(id);
}

void Dialog::ShowGridLines(int id) {
  auto* list = qobject_cast<QTreeWidget*>(Control(id));
  // Once for the list: a dialog asks at each showing, and the list keeps its delegate.
  if (list && !dynamic_cast<GridLineDelegate*>(list->itemDelegate())) list->setItemDelegate(new GridLineDelegate(list));
}

void Dialog::SetRows(int id, std::vector<std::vector<std::string>> rows) {
  if (!IsGuiThread()) return ui::SetRows(Id(), id, std::move(rows));
  auto* list = qobject_cast<QTreeWidget*>(Control(id));
  if (!list) return;
  {
    const QSignalBlocker block(list);
    list->clear();
    for (const auto& row : rows) {
      auto* item = new QTreeWidgetItem(list);
      for (int c = 0; c < int(row.size()) && c < list->columnCount(); ++c) item->setText(c, Q(row[c]));
    }
  }
  Capture(id);
}

// ---- log panes ----

void Dialog::SetPaneLimits(int id, PaneLimits limits) {
  if (ControlEntry* e = Entry(id)) e->limits = limits;
}

bool Dialog::AppendText(int id, std::string_view text) {
  ControlEntry* e = Entry(id);
  LogView* pane = LogPane(id);
  if (!e || !pane) return false;
  pane->AppendText(text);
  if (pane->LineCount() > e->limits.maxLines || pane->CharacterCount() > e->limits.maxChars)
    TrimPane(*e, pane);
  else if (open_)
    ControlStore::Instance().AppendText(tpl_.id, id, std::string(text));
  QScrollBar* bar = pane->verticalScrollBar();
  bar->setValue(bar->maximum());
  return true;
}

void Dialog::TrimPane(ControlEntry& entry, LogView* pane) {
  // Cut whole lines from the top down to three quarters of each limit, so trimming
  // happens once in a while rather than on every append. The last line always stays.
  const int keepLines = std::max(1, entry.limits.maxLines * 3 / 4);
  const int keepChars = std::max(1, entry.limits.maxChars * 3 / 4);
  const int lines = pane->LineCount();
  int chars = pane->CharacterCount();
  int cut = 0;
  while (cut + 1 < lines && (lines - cut > keepLines || chars > keepChars)) {
    chars -= pane->LineLength(cut) + 1;
    ++cut;
  }
  pane->RemoveFirstLines(cut);
  Capture(entry.tpl.id);
}

}  // namespace vesko
