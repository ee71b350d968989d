#include "platform/ui/LogView.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>
#include <tuple>

namespace vesko {
namespace {

// Space between the frame and the text on every side (a text document's margin).
constexpr int kMargin = 4;
// Laid-out lines that may gather beyond those in use before the unused ones go.
constexpr std::size_t kKeptLayouts = 256;

// The texts of Qt's own text-edit menu, translated as Qt translates them.
QString MenuText(const char* text, QKeySequence::StandardKey key) {
  return QCoreApplication::translate("QWidgetTextControl", text) + QLatin1Char('\t') +
         QKeySequence(key).toString(QKeySequence::NativeText);
}

// The pane's scroll bar. Every append changes its range and value, yet a pane holding
// thousands of lines and following its end shows the same bar after it as before: the
// slider at its least length, at the bottom. A change of range, value or step repaints
// the bar only when what the style draws from them moved: the sub-controls' rectangles,
// the state, and whether the value stands at either end.
class LogScrollBar : public QScrollBar {
 public:
  explicit LogScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

 protected:
  void sliderChange(SliderChange change) override {
    // A style that fades its bars in on a change wants to hear of every one.
    if (!painted_ || style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this))
      return QScrollBar::sliderChange(change);
    // An append sets the range and then the value, and between the two the slider
    // stands elsewhere: the look is compared once both are in, before the window's
    // next paint (which comes later, at low priority).
    if (checkPosted_) return;
    checkPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          checkPosted_ = false;
          if (!painted_ || *painted_ != Look()) update();
        },
        Qt::QueuedConnection);
  }

  void paintEvent(QPaintEvent* e) override {
    // Only a paint of the whole bar puts one look on screen.
    if (e->rect().contains(rect()))
      painted_ = Look();
    else
      painted_.reset();
    QScrollBar::paintEvent(e);
  }

 private:
  struct Key {
    std::array<QRect, 6> parts;
    QStyle::State state;
    QStyle::SubControls active;
    bool atMinimum, atMaximum;
    bool operator==(const Key&) const = default;
  };

  Key Look() const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    Key key{{}, opt.state, opt.activeSubControls, opt.sliderPosition <= opt.minimum, opt.sliderPosition >= opt.maximum};
    constexpr QStyle::SubControl kParts[] = {QStyle::SC_ScrollBarSlider,  QStyle::SC_ScrollBarGroove,
                                             QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine,
                                             QStyle::SC_ScrollBarAddPage, QStyle::SC_ScrollBarSubPage};
    for (std::size_t i = 0; i < key.parts.size(); ++i)
      key.parts[i] = style()->subControlRect(QStyle::CC_ScrollBar, &opt, kParts[i], this);
    return key;
  }

  std::optional<Key> painted_;  // the look the last whole paint drew
  bool checkPosted_ = false;
};

}  // namespace

LogView::LogView(Options options, QWidget* parent) : QAbstractScrollArea(parent), options_(options) {
  starts_.push_back(0);
  setVerticalScrollBar(new LogScrollBar(this));
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Lines wrap at the widget width: nothing is ever wider than the view.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setCursor(Qt::IBeamCursor);
  verticalScrollBar()->setSingleStep(1);
  UpdateScrollRange();
}

LogView::~LogView() = default;

// ---- text ----

void LogView::AppendText(std::string_view utf8) {
  if (utf8.empty()) return;
  AppendNormalized(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
  UpdateScrollRange();
  viewport()->update();
  emit Appended();
}

void LogView::AppendNormalized(QString text) {
  // Every way a text document ends a paragraph becomes one "\n".
  if (text.contains(QLatin1Char('\r')) || text.contains(QChar::ParagraphSeparator)) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  }
  const Pos at = EndPos();
  text_ += text;
  const QStringView view(text);
  for (qsizetype k = view.indexOf(QLatin1Char('\n')); k >= 0; k = view.indexOf(QLatin1Char('\n'), k + 1))
    starts_.push_back(at + k + 1);
}

void LogView::SetPlainText(const QString& text) {
  text_.clear();
  starts_.assign(1, 0);
  anchor_ = cursor_ = wordStart_ = wordEnd_ = 0;
  dragging_ = wordDrag_ = false;
  DropLayouts();
  AppendNormalized(text);
  UpdateScrollRange();
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

int LogView::LineLength(int i) const {
  if (i < 0 || i >= LineCount()) return 0;
  const Pos end = i + 1 < LineCount() ? LineStart(i + 1) - 1 : EndPos();
  return int(end - LineStart(i));
}

QString LogView::LineText(int i) const { return text_.mid(LineStart(i) - Base(), LineLength(i)); }

int LogView::IndexOfPos(Pos pos) const {
  auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
  return std::max(0, int(it - starts_.begin()) - 1);
}

LogView::Pos LogView::Clamp(Pos pos) const { return std::clamp(pos, Base(), EndPos()); }

void LogView::RemoveFirstLines(int count) {
  count = std::min(count, LineCount() - 1);
  if (count <= 0) return;
  QScrollBar* bar = verticalScrollBar();
  const bool atBottom = bar->value() >= bar->maximum();
  const int value = bar->value();
  const int bottomTop = bar->maximum();
  const Pos newBase = LineStart(count);
  text_.remove(0, newBase - Base());
  starts_.erase(starts_.begin(), starts_.begin() + count);
  // A selection only on the removed lines goes; one reaching below them keeps that part.
  if (std::max(anchor_, cursor_) <= Base()) {
    anchor_ = cursor_ = Base();
    dragging_ = wordDrag_ = false;
  } else {
    anchor_ = Clamp(anchor_);
    cursor_ = Clamp(cursor_);
  }
  wordStart_ = Clamp(wordStart_);
  wordEnd_ = Clamp(wordEnd_);
  for (auto it = layouts_.begin(); it != layouts_.end();)
    it = it->first < Base() ? layouts_.erase(it) : std::next(it);
  if (count <= bottomTop) {
    // The lines that fill the view at the end all stay, laid out as they were: the
    // range worked out with them holds, less the lines gone; the page is the same.
    bar->setRange(0, bottomTop - count);
  } else {
    UpdateScrollRange();
  }
  bar->setValue(atBottom ? bar->maximum() : std::max(0, value - count));
  viewport()->update();
}

// ---- selection ----

QString LogView::SelectedText() const {
  const Pos a = Clamp(std::min(anchor_, cursor_)), b = Clamp(std::max(anchor_, cursor_));
  return text_.mid(a - Base(), b - a);
}

void LogView::SelectAll() {
  anchor_ = Base();
  cursor_ = EndPos();
  viewport()->update();
  PublishSelection();
}

void LogView::Copy() const {
  if (HasSelection()) QGuiApplication::clipboard()->setText(SelectedText());
}

void LogView::PublishSelection() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (HasSelection() && clipboard->supportsSelection()) clipboard->setText(SelectedText(), QClipboard::Selection);
}

void LogView::SetCursorPos(Pos pos, bool keepAnchor) {
  cursor_ = Clamp(pos);
  if (!keepAnchor) anchor_ = cursor_;
  viewport()->update();
}

std::pair<LogView::Pos, LogView::Pos> LogView::WordAt(Pos pos) const {
  const int i = IndexOfPos(pos);
  const QString line = LineText(i);
  const int col = int(pos - LineStart(i));
  int start = col, end = col;
  if (col < line.size()) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, line);
    finder.setPosition(col + 1);
    start = std::max(0, int(finder.toPreviousBoundary()));
    finder.setPosition(col);
    end = int(finder.toNextBoundary());
    if (end < 0) end = int(line.size());
  }
  return {LineStart(i) + start, LineStart(i) + end};
}

void LogView::SelectWordAt(Pos pos) {
  std::tie(wordStart_, wordEnd_) = WordAt(pos);
  anchor_ = wordStart_;
  cursor_ = wordEnd_;
  viewport()->update();
}

void LogView::SelectLineAt(Pos pos) {
  const int i = IndexOfPos(pos);
  anchor_ = LineStart(i);
  cursor_ = i + 1 < LineCount() ? LineStart(i + 1) : EndPos();
  viewport()->update();
}

// ---- layout ----

QTextLayout* LogView::Layout(int i) {
  const int width = viewport()->width();
  if (width != layoutWidth_) {
    DropLayouts();
    layoutWidth_ = width;
  }
  const int length = LineLength(i);
  CachedLayout& c = layouts_[LineStart(i)];
  if (!c.layout || c.length != length) {
    // As a plain-text document lays out a paragraph: leading included, lines one under
    // the other from y 0, inset by the margin on both sides.
    c.layout = std::make_unique<QTextLayout>(LineText(i), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(LogTabStop(*this));
    c.layout->setTextOption(option);
    c.layout->setCacheEnabled(true);
    const qreal available = (width > 0 ? qreal(width) : qreal(INT_MAX)) - 2 * kMargin;
    qreal height = 0;
    c.layout->beginLayout();
    for (QTextLine line = c.layout->createLine(); line.isValid(); line = c.layout->createLine()) {
      line.setLeadingIncluded(true);
      line.setLineWidth(available);
      line.setPosition(QPointF(kMargin, height));
      height += line.height();
      if (line.leading() < 0) height += std::ceil(line.leading());
    }
    c.layout->endLayout();
    c.length = length;
  }
  c.generation = generation_;
  return c.layout.get();
}

qreal LogView::LineHeight(int i) {
  qreal height = Layout(i)->boundingRect().bottom();
  if (i == LineCount() - 1) height += kMargin;
  return height;
}

qreal LogView::TopOffset(Top top) {
  qreal offset = 0;
  if (top.sub > 0) {
    QTextLayout* layout = Layout(top.line);
    // Whole pixels, as the plain-text edit scrolls: a font whose lines are a fraction of
    // a pixel high would otherwise put the text a pixel higher than it did.
    if (top.sub <= layout->lineCount()) offset = std::floor(layout->lineAt(top.sub - 1).naturalTextRect().bottom());
  }
  if (top.line == 0 && top.sub == 0) offset -= kMargin;
  return -offset;
}

void LogView::DropLayouts() {
  layouts_.clear();
  keptAtPrune_ = 0;
}

void LogView::PruneLayouts() {
  // The lines in use are those the last paint drew and those the last range count
  // measured (the bottom page); an append while the view is scrolled up leaves the
  // ones on screen alone. The rest go once enough have gathered, not on every pass.
  if (layouts_.size() <= keptAtPrune_ + kKeptLayouts) return;
  for (auto it = layouts_.begin(); it != layouts_.end();) {
    const unsigned used = it->second.generation;
    it = used != generation_ && used != paintGeneration_ ? layouts_.erase(it) : std::next(it);
  }
  keptAtPrune_ = layouts_.size();
}

// ---- scrolling ----

void LogView::UpdateScrollRange() {
  ++generation_;
  // From the last line up, the lines that fit; of the first that does not fit whole,
  // the visual lines whose top is still inside.
  const qreal visible = viewport()->height() - kMargin - 1;
  int topLine = 0, topSub = 0;
  qreal y = 0;
  for (int i = LineCount() - 1; i >= 0; --i) {
    y += int(LineHeight(i));
    if (y > visible) {
      QTextLayout* layout = Layout(i);
      const int count = layout->lineCount();
      int sub = 0;
      while (sub < count && int(layout->lineAt(sub).naturalTextRect().top()) < y - visible) ++sub;
      topLine = sub < count ? i : i + 1;
      topSub = sub < count ? sub : 0;
      break;
    }
  }
  bottomSub_ = topSub;
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, topLine);
  bar->setPageStep(std::max(1, LineCount() - topLine));
  PruneLayouts();
}

LogView::Top LogView::ViewTop() const {
  const QScrollBar* bar = verticalScrollBar();
  if (bar->value() >= bar->maximum()) return {bar->maximum(), bottomSub_};
  return {bar->value(), 0};
}

void LogView::scrollContentsBy(int, int) { viewport()->update(); }

void LogView::AutoScrollTick() {
  if (!dragging_) {
    autoScroll_.stop();
    return;
  }
  QScrollBar* bar = verticalScrollBar();
  if (dragPoint_.y() < 0) bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (dragPoint_.y() > viewport()->height()) bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  ExtendDragTo(dragPoint_);
}

void LogView::timerEvent(QTimerEvent* e) {
  if (e->timerId() == autoScroll_.timerId())
    AutoScrollTick();
  else
    QAbstractScrollArea::timerEvent(e);
}

// ---- painting ----

void LogView::paintEvent(QPaintEvent* e) {
  paintGeneration_ = ++generation_;
  QPainter painter(viewport());
  const QRect view = viewport()->rect();
  const Top top = ViewTop();
  QPointF offset(0, TopOffset(top));
  painter.setBrushOrigin(offset);
  // The right margin stays clear of the selection, as in a text edit.
  QRect clip = e->rect();
  clip.setRight(std::min(clip.right(), view.width() - kMargin + 1));
  painter.setClipRect(clip);
  const QPalette& pal = palette();
  painter.setPen(pal.text().color());

  QTextCharFormat selected;
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  selected.setBackground(pal.brush(group, QPalette::Highlight));
  selected.setForeground(pal.brush(group, QPalette::HighlightedText));
  const Pos selStart = std::min(anchor_, cursor_), selEnd = std::max(anchor_, cursor_);

  for (int i = top.line; i < LineCount(); ++i) {
    QTextLayout* layout = Layout(i);
    const qreal height = LineHeight(i);
    if (offset.y() + height >= clip.top() && offset.y() <= clip.bottom()) {
      QList<QTextLayout::FormatRange> selections;
      const Pos lineStart = LineStart(i);
      const Pos lineLength = LineLength(i) + 1;  // with its line break
      Pos from = selStart - lineStart, to = selEnd - lineStart;
      if (from < lineLength && to > 0 && to > from) {
        // Positions before or after the line mean the same to the layout: keep them small.
        from = std::max(from, Pos(-1));
        to = std::min(to, lineLength);
        selections.append(QTextLayout::FormatRange{int(from), int(to - from), selected});
      }
      layout->draw(&painter, offset, selections, clip);
    }
    offset.ry() += height;
    if (offset.y() > view.height()) break;
  }
  PruneLayouts();
}

// ---- events ----

bool LogView::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
      e->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(e);
}

void LogView::resizeEvent(QResizeEvent* e) {
  QScrollBar* bar = verticalScrollBar();
  const bool atBottom = bar->value() >= bar->maximum();
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollRange();
  if (atBottom) bar->setValue(bar->maximum());
}

void LogView::showEvent(QShowEvent* e) {
  QAbstractScrollArea::showEvent(e);
  UpdateScrollRange();
}

void LogView::changeEvent(QEvent* e) {
  QAbstractScrollArea::changeEvent(e);
  if (e->type() == QEvent::FontChange) {
    DropLayouts();
    UpdateScrollRange();
    viewport()->update();
  }
}

void LogView::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  viewport()->update();  // the selection turns to the active colours
}

void LogView::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  viewport()->update();
}

void LogView::keyPressEvent(QKeyEvent* e) {
  if (e->matches(QKeySequence::Copy)) {
    Copy();
    e->accept();
    return;
  }
  if (e->matches(QKeySequence::SelectAll)) {
    SelectAll();
    e->accept();
    return;
  }
  QScrollBar* bar = verticalScrollBar();
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  const bool plain = mods == Qt::NoModifier || mods == Qt::ControlModifier;
  if (plain && e->key() == Qt::Key_Home) {
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
  } else if (plain && e->key() == Qt::Key_End) {
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
  } else if (e->key() == Qt::Key_Space && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
    bar->triggerAction(mods == Qt::ShiftModifier ? QAbstractSlider::SliderPageStepSub
                                                 : QAbstractSlider::SliderPageStepAdd);
  } else {
    QAbstractScrollArea::keyPressEvent(e);  // arrows and page keys; the rest goes up
    return;
  }
  e->accept();
}

LogView::Pos LogView::HitTest(QPoint p, QTextLine::CursorPosition how) {
  const Top top = ViewTop();
  qreal y = TopOffset(top);
  const int n = LineCount();
  for (int i = top.line; i < n; ++i) {
    const qreal height = LineHeight(i);
    const bool last = i == n - 1 || y + height > viewport()->height();
    if (p.y() < y + height || last) {
      QTextLayout* layout = Layout(i);
      int sub = i == top.line ? top.sub : 0;
      while (sub + 1 < layout->lineCount() && p.y() - y >= layout->lineAt(sub).naturalTextRect().bottom()) ++sub;
      if (p.y() >= y + height) sub = layout->lineCount() - 1;  // below everything: the end
      const QTextLine line = layout->lineAt(sub);
      return LineStart(i) + line.xToCursor(p.x(), how);
    }
    y += height;
  }
  return EndPos();
}

void LogView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  const QPoint at = e->position().toPoint();
  const Pos pos = HitTest(at);
  // A third click soon after a double click on the same spot takes the whole line.
  if (lastDoubleClickMs_ >= 0 && qint64(e->timestamp()) - lastDoubleClickMs_ < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
      (at - lastDoubleClick_).manhattanLength() < QGuiApplication::styleHints()->startDragDistance()) {
    lastDoubleClickMs_ = -1;
    dragging_ = wordDrag_ = false;
    SelectLineAt(pos);
    PublishSelection();
    e->accept();
    return;
  }
  lastDoubleClickMs_ = -1;
  wordDrag_ = false;
  dragging_ = true;
  SetCursorPos(pos, e->modifiers() & Qt::ShiftModifier);
  e->accept();
}

void LogView::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_ || !(e->buttons() & Qt::LeftButton)) {
    e->ignore();
    return;
  }
  dragPoint_ = e->position().toPoint();
  if (dragPoint_.y() < 0 || dragPoint_.y() > viewport()->height()) {
    if (!autoScroll_.isActive()) autoScroll_.start(int(options_.autoScrollInterval.count()), this);
  } else {
    autoScroll_.stop();
  }
  ExtendDragTo(dragPoint_);
  e->accept();
}

void LogView::ExtendDragTo(QPoint at) {
  const Pos pos = HitTest(at);
  if (!wordDrag_) return SetCursorPos(pos, true);
  // After a double click the selection grows by whole words from the first one.
  const auto [start, end] = WordAt(pos);
  if (start < wordStart_) {
    anchor_ = wordEnd_;
    cursor_ = start;
  } else {
    anchor_ = wordStart_;
    cursor_ = std::max(end, wordEnd_);
  }
  viewport()->update();
}

void LogView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  if (dragging_) PublishSelection();
  dragging_ = false;
  autoScroll_.stop();
  e->accept();
}

void LogView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  const QPoint at = e->position().toPoint();
  // The word under the pointer: the character it is on, not the gap nearest to it.
  const Pos pos = HitTest(at, QTextLine::CursorOnCharacter);
  SelectWordAt(pos);
  wordDrag_ = dragging_ = true;
  lastDoubleClick_ = at;
  lastDoubleClickMs_ = qint64(e->timestamp());
  PublishSelection();
  e->accept();
}

void LogView::contextMenuEvent(QContextMenuEvent* e) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* copy = menu->addAction(MenuText("&Copy", QKeySequence::Copy), this, &LogView::Copy);
  copy->setObjectName(QStringLiteral("edit-copy"));
  copy->setEnabled(HasSelection());
  menu->addSeparator();
  QAction* all = menu->addAction(MenuText("Select All", QKeySequence::SelectAll), this, &LogView::SelectAll);
  all->setObjectName(QStringLiteral("select-all"));
  all->setEnabled(!text_.isEmpty());
  menu->popup(e->globalPos());
  e->accept();
}

}  // namespace vesko
