// A read-only log pane for text that grows by many lines a second.
//
// It looks and behaves as a read-only QPlainTextEdit configured as the dialogs configure
// their log panes (wrapping at the widget width, vertical scroll bar always on, the same
// margins, line positions, colours and selection), but keeps its text in one string with
// the line starts beside it instead of a text document: an append copies the text and
// notes where its lines start, and only the lines on screen are ever laid out.
//
// Tabs stop every LogTabStop() pixels.
//
// Text: appended as it comes, no line break of its own, so text without a trailing "\n"
// is continued by the next append. "\r\n", "\r" and U+2029 end a line as "\n" does.
// Counts mean what a text document's mean: LineCount() is the number of "\n" plus one,
// CharacterCount() the text's length plus one.
//
// The operator selects with the mouse (press and drag, shift+click extends, double click
// takes a word, triple click the line), copies with Ctrl+C or the context menu, selects
// all with Ctrl+A, and scrolls with the wheel, the scroll bar and the keys (arrows, page
// keys, Home/End with or without Ctrl, space). The scroll bar counts lines.
//
// GUI thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <QTextLine>
#include <chrono>
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vesko {

// Where a log pane's tab stops fall: every half inch, as the desktop's rich edit sets them
// by default. The program's tabbed lines (the scan dump under its column header, the
// fault history) are spaced for them.
inline qreal LogTabStop(const QPaintDevice& on) { return on.logicalDpiX() / 2.0; }

class LogView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  struct Options {
    // A drag held above or below the view scrolls it one line this often.
    std::chrono::milliseconds autoScrollInterval{50};
  };

  explicit LogView(QWidget* parent = nullptr) : LogView(Options{}, parent) {}
  explicit LogView(Options options, QWidget* parent = nullptr);
  ~LogView() override;

  // Appends UTF-8 text at the end; emits Appended() when there was any.
  void AppendText(std::string_view utf8);
  // Replaces the whole text (an empty text clears the pane) and drops the selection.
  void SetPlainText(const QString& text);
  QString toPlainText() const { return text_; }

  int LineCount() const { return int(starts_.size()); }
  int CharacterCount() const { return int(text_.size()) + 1; }
  // Length of line i (0 = the oldest) without its line break; 0 when out of range.
  int LineLength(int i) const;
  // Removes the oldest lines (at most all but the last). A selection on them goes with
  // them; one reaching past them keeps its part below.
  void RemoveFirstLines(int count);

  bool HasSelection() const { return anchor_ != cursor_; }
  QString SelectedText() const;
  void SelectAll();
  // Copies the selection to the clipboard as plain text; nothing when none.
  void Copy() const;

  // The line at the top of the view (0 = the oldest line).
  int FirstVisibleLine() const { return ViewTop().line; }

 signals:
  void Appended();

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void timerEvent(QTimerEvent* e) override;

 private:
  // Text positions count from the first character ever held (removing the oldest lines
  // does not renumber), so a selection survives trimming without fixing up.
  using Pos = qint64;

  struct CachedLayout {
    std::unique_ptr<QTextLayout> layout;
    int length = 0;          // the line's length when it was laid out
    unsigned generation = 0;  // the paint or range count that last used it
  };

  int IndexOfPos(Pos pos) const;  // the line holding the position
  Pos LineStart(int i) const { return starts_[std::size_t(i)]; }
  QString LineText(int i) const;
  Pos Base() const { return starts_.front(); }  // the position of text_[0]
  Pos EndPos() const { return Base() + text_.size(); }
  Pos Clamp(Pos pos) const;

  // What the view shows first: a line and the first of its visual lines shown, as the
  // scroll bar says. The bar counts whole lines; at its maximum the last line sits at
  // the bottom, and the view may then start inside a wrapped line.
  struct Top {
    int line = 0;
    int sub = 0;
  };
  Top ViewTop() const;

  // The laid-out line i (its visual lines at x = margin, y from 0).
  QTextLayout* Layout(int i);
  // The height line i takes: its visual lines, the bottom margin for the last one.
  qreal LineHeight(int i);
  // Where the top of the top line is drawn, relative to the viewport.
  qreal TopOffset(Top top);
  void DropLayouts();
  void PruneLayouts();

  // Works out the scroll range: the top line (and visual line inside it) that puts the
  // last line at the bottom.
  void UpdateScrollRange();

  // The text position at a viewport point: the gap nearest to it, or the character on it.
  Pos HitTest(QPoint p, QTextLine::CursorPosition how = QTextLine::CursorBetweenCharacters);
  void SetCursorPos(Pos pos, bool keepAnchor);
  std::pair<Pos, Pos> WordAt(Pos pos) const;  // the word on the character at pos
  void SelectWordAt(Pos pos);
  void SelectLineAt(Pos pos);
  void PublishSelection() const;  // the X11 primary selection, where there is one
  // While a drag is held above or below the view: scroll a line a tick and extend.
  void AutoScrollTick();
  void ExtendDragTo(QPoint at);
  // Appends with every kind of line break made "\n"; no scroll update, no signal.
  void AppendNormalized(QString text);

  const Options options_;
  QString text_;               // all lines; each line break is one "\n"
  std::deque<Pos> starts_;     // where each line starts; never empty

  Pos anchor_ = 0, cursor_ = 0;  // selection: between the two
  bool dragging_ = false;
  bool wordDrag_ = false;         // the drag began with a double click: whole words
  Pos wordStart_ = 0, wordEnd_ = 0;
  QPoint dragPoint_;              // where the pointer was last seen in a drag
  QBasicTimer autoScroll_;
  QPoint lastDoubleClick_;
  qint64 lastDoubleClickMs_ = -1;

  int bottomSub_ = 0;  // the first visual line shown of the top line at the bar's maximum

  std::unordered_map<Pos, CachedLayout> layouts_;  // by line start
  unsigned generation_ = 0;       // counts paints and range counts
  unsigned paintGeneration_ = 0;  // the last paint's
  std::size_t keptAtPrune_ = 0;   // laid-out lines the last prune left
  int layoutWidth_ = -1;
};

}  // namespace vesko
