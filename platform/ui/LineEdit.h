// The single-line edit of the dialogs (every Edit control that is not multi-line).
//
// A disabled edit only shows its text: it cannot be focused, selected, typed into or
// copied from. Counters written with every scan are such edits, and QLineEdit's own way
// costs much for them: each write lays the text out and shapes it, each paint strokes
// the style's rounded frame and lays the text out again. So while the edit is disabled,
// a write of figures (digits and the signs that go with them) is only kept, and the edit
// paints itself: the frame from a picture renewed when its size, palette, style, font or
// state change, the figures as glyphs cached per font, placed where QLineEdit puts them.
// Other texts, and every write to an enabled edit, go QLineEdit's way.
//
// A kept text goes into QLineEdit before anything may read it there: when the edit is
// enabled, and when Dialog::Control hands the widget out. Text() is always the newest.
//
// Such a write then costs little: where the text goes, the frame's picture and the
// glyphs are worked out once and kept until the edit gets any event but a paint (every
// change of size, font, style, palette or state comes with one) or one of the settings
// QLineEdit changes silently differs; and only the text's area is repainted, as
// QLineEdit does for a new text. That repaint is drawn straight into the window at the
// end of the turn (DirectPaint) where it can be: the area is copied from a picture of it
// made once per text (counters take few texts, over and over).
// GUI thread only.
#pragma once

#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QStyle>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/DirectPaint.h"

class QStyleOptionFrame;

namespace vesko {

class LineEdit : public QLineEdit, private DirectPainted {
  Q_OBJECT

 public:
  explicit LineEdit(QWidget* parent = nullptr);
  ~LineEdit() override;

  // The text shown: the kept one if there is one, else QLineEdit's.
  QString Text() const { return kept_ ? *kept_ : text(); }
  // Sets the text. False when it is shown already: then nothing happens. A change emits
  // textChanged whichever way it takes.
  bool Write(const QString& text);
  // Hands a kept text to QLineEdit, without a second textChanged.
  void Commit();
  // Whether a written text is kept rather than set into QLineEdit.
  bool Keeping() const { return kept_.has_value(); }

  // The glyphs of the figures in one font. Shared by every edit in that font.
  struct Glyphs;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // What showing a text takes, worked out once (see above).
  struct Plan {
    bool valid = false;
    // QLineEdit's settings that change without an event, as they were.
    bool hasFrame = false;
    Qt::Alignment alignment;
    EchoMode echo = Normal;
    QMargins textMargins;
    bool autoFill = false;
    bool keyboardFocusChange = false;
    // The glyphs, when the edit may show figures itself; else null.
    const Glyphs* glyphs = nullptr;
    QRect area;  // where QLineEdit shows text (the clip)
    QRect line;  // the line in it
    int ascent = 0;
    std::optional<QColor> ground;  // the filled background's colour
    QColor pen;
  };
  // Sets the text into QLineEdit; one wider than the edit shows its start.
  void SetShowingStart(const QString& text);
  const Plan& CurrentPlan();
  void MakePlan();
  // The cached glyphs when the edit may show the text itself, else null.
  const Glyphs* OwnPaintFor(const QString& text);
  // Where QLineEdit shows text: its area (the clip), and the line in it.
  QRect TextArea(const QStyleOptionFrame& panel) const;
  static QRect LineRect(const QRect& area, int textHeight);
  const QPixmap& Frame(const QStyleOptionFrame& panel, bool filled, const QColor& ground);
  // Draws the figures of text with the glyphs, as QLineEdit places them.
  void DrawFigures(QPainter& p, const QString& text, const Glyphs& g);
  // The text's area as a paint of this text leaves it, in the format given; made once.
  const QImage& AreaPicture(const QString& text, QImage::Format format);
  QRegion DirectChanged() override;
  void DirectPaint(DirectTarget& target) override;

  std::optional<QString> kept_;
  Plan plan_;
  QGlyphRun run_;
  std::vector<quint32> glyphIndexes_;
  std::vector<QPointF> glyphPositions_;
  std::shared_ptr<const Glyphs> glyphs_;
  QFont glyphFont_;

  struct FrameKey {
    QSize size;
    QStyle::State state;
    qint64 palette = 0;
    const QStyle* style = nullptr;
    QFont font;
    int lineWidth = 0;
    qreal ratio = 0;
    bool filled = false;
    bool operator==(const FrameKey&) const = default;
  };
  FrameKey frameKey_;
  QPixmap frame_;
  // Pictures of the text area by text, in one format; dropped when what they show may
  // differ (a new plan or frame's picture, another format).
  QHash<QString, QImage> areaPictures_;
  QImage::Format picturesFormat_ = QImage::Format_Invalid;
};

}  // namespace vesko
