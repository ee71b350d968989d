#include "platform/ui/LineEdit.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QSignalBlocker>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

namespace vesko {

// Characters the edit draws itself: figures and the signs that go with them.
constexpr std::string_view kFigures = "0123456789+-.,:/% ";

// Space QLineEdit leaves between its contents rectangle and the text, left and right.
constexpr int kTextMarginX = 2;

// Pictures of the text area kept per edit (each a few kilobytes): a counter of ring
// positions shows at most 128 texts. Past the bound they are all dropped and made anew,
// so an edit whose texts seldom repeat holds no more than this.
constexpr qsizetype kAreaPictures = 160;

struct LineEdit::Glyphs {
  bool usable = false;
  QRawFont font;
  qreal lineAscent = 0;  // ascent of a line of figures
  qreal baseline = 0;    // the baseline's height in that line
  qreal left = 0;        // where the first glyph starts
  std::array<bool, 128> have{};
  std::array<quint32, 128> index{};
  std::array<qreal, 128> advance{};  // to the next glyph, as shaping places it
};

namespace {

// The figures' glyphs in the font, taken from a layout of every ordered pair of them
// made as QLineEdit makes its own. They are usable when every figure comes out as the
// same glyph with the same advance wherever it stands (no kerning, no ligature, no other
// font), and none of them reaches above or below the font's height; then any text of
// figures drawn from the table is what QLineEdit would draw.
std::shared_ptr<const LineEdit::Glyphs> MakeGlyphs(const QFont& font) {
  auto g = std::make_shared<LineEdit::Glyphs>();
  QString pairs;
  for (char a : kFigures)
    for (char b : kFigures) pairs.append(QLatin1Char(a)).append(QLatin1Char(b));
  QTextLayout layout(pairs, font);
  QTextOption option;
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.size() != 1) return g;
  const QList<quint32> indexes = runs[0].glyphIndexes();
  const QList<QPointF> positions = runs[0].positions();
  if (indexes.size() != pairs.size() || positions.size() != pairs.size()) return g;
  for (qsizetype i = 0; i < pairs.size(); ++i) {
    const char16_t c = pairs[i].unicode();
    const qreal next = i + 1 < pairs.size() ? positions[i + 1].x() : line.naturalTextWidth();
    const qreal advance = next - positions[i].x();
    if (positions[i].y() != positions[0].y()) return g;
    if (!g->have[c]) {
      g->have[c] = true;
      g->index[c] = indexes[i];
      g->advance[c] = advance;
    } else if (g->index[c] != indexes[i] || g->advance[c] != advance) {
      return g;
    }
  }
  const QFontMetrics fm(font);
  if (fm.boundingRect(pairs).height() > fm.height()) return g;
  g->font = runs[0].rawFont();
  g->lineAscent = line.ascent();
  g->baseline = positions[0].y();
  g->left = positions[0].x();
  g->usable = true;
  return g;
}

std::shared_ptr<const LineEdit::Glyphs> GlyphsOf(const QFont& font) {
  static auto* cache = new QHash<QFont, std::shared_ptr<const LineEdit::Glyphs>>;  // GUI thread
  std::shared_ptr<const LineEdit::Glyphs>& g = (*cache)[font];
  if (!g) g = MakeGlyphs(font);
  return g;
}

// The colour the widget's background is filled with, when it fills it with one opaque colour.
std::optional<QColor> SolidGround(const QWidget& w) {
  const QBrush ground = w.palette().brush(w.backgroundRole());
  if (!w.autoFillBackground() || ground.style() != Qt::SolidPattern || !ground.isOpaque()) return std::nullopt;
  return ground.color();
}

qreal WidthOf(const LineEdit::Glyphs& g, const QString& text) {
  qreal width = 0;
  for (QChar c : text) width += g.advance[c.unicode()];
  return width;
}

}  // namespace

LineEdit::LineEdit(QWidget* parent) : QLineEdit(parent) {}

LineEdit::~LineEdit() = default;

bool LineEdit::event(QEvent* e) {
  // Whatever the plan depends on comes with an event; a paint changes nothing of it.
  if (e->type() != QEvent::Paint) plan_.valid = false;
  return QLineEdit::event(e);
}

const LineEdit::Plan& LineEdit::CurrentPlan() {
  const Plan& p = plan_;
  if (!p.valid || p.hasFrame != hasFrame() || p.alignment != alignment() || p.echo != echoMode() ||
      p.textMargins != textMargins() || p.autoFill != autoFillBackground() ||
      p.keyboardFocusChange != window()->testAttribute(Qt::WA_KeyboardFocusChange))
    MakePlan();
  return plan_;
}

void LineEdit::MakePlan() {
  Plan p;
  p.valid = true;
  p.hasFrame = hasFrame();
  p.alignment = alignment();
  p.echo = echoMode();
  p.textMargins = textMargins();
  p.autoFill = autoFillBackground();
  p.keyboardFocusChange = window()->testAttribute(Qt::WA_KeyboardFocusChange);
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  const QFontMetrics fm = fontMetrics();
  p.area = TextArea(panel);
  p.line = LineRect(p.area, fm.height());
  p.ascent = fm.ascent();
  p.ground = SolidGround(*this);
  p.pen = palette().text().color();
  // Only a disabled edit showing plain left-aligned text in the style's own way.
  if (isEnabled() || p.echo != Normal || p.alignment != (Qt::AlignLeft | Qt::AlignVCenter) ||
      layoutDirection() != Qt::LeftToRight || !actions().isEmpty() || style()->inherits("QStyleSheetStyle")) {
    plan_ = p;
    return;
  }
  if (!glyphs_ || glyphFont_ != font()) {
    glyphFont_ = font();
    glyphs_ = GlyphsOf(glyphFont_);
  }
  const qint64 frameBefore = frame_.cacheKey();
  if (glyphs_->usable) {
    p.glyphs = glyphs_.get();
    Frame(panel, p.ground.has_value(), p.ground.value_or(QColor(Qt::transparent)));
  }
  // The area's pictures show the frame and the figures as this plan places and colours them.
  if (frame_.cacheKey() != frameBefore || p.area != plan_.area || p.glyphs != plan_.glyphs || p.line != plan_.line ||
      p.ascent != plan_.ascent || p.pen != plan_.pen)
    areaPictures_.clear();
  plan_ = p;
}

const LineEdit::Glyphs* LineEdit::OwnPaintFor(const QString& text) {
  const Plan& p = CurrentPlan();
  const Glyphs* g = p.glyphs;
  if (!g || !placeholderText().isEmpty() || !inputMask().isEmpty() || QAccessible::isActive()) return nullptr;
  for (QChar c : text)
    if (c.unicode() >= g->have.size() || !g->have[c.unicode()]) return nullptr;
  // A text wider than the edit scrolls in QLineEdit: that is left to it.
  if (qRound(WidthOf(*g, text)) + 1 > p.line.width()) return nullptr;
  return g;
}

QRect LineEdit::TextArea(const QStyleOptionFrame& panel) const {
  return style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
}

QRect LineEdit::LineRect(const QRect& r, int textHeight) {
  // Centred as QLineEdit centres: an odd spare pixel goes below.
  return QRect(r.x() + kTextMarginX, r.y() + (r.height() - textHeight + 1) / 2, r.width() - 2 * kTextMarginX,
               textHeight);
}

bool LineEdit::Write(const QString& t) {
  if (t == Text()) return false;
  if (OwnPaintFor(t)) {
    if (t == text())
      kept_.reset();
    else
      kept_ = t;
    // Only the text changes: its area is all that is painted again, as QLineEdit does.
    RequestDirectPaint(this, this);
    emit textChanged(t);
    return true;
  }
  if (kept_) {
    kept_.reset();
    if (t == text()) {
      update();
      emit textChanged(t);
      return true;
    }
  }
  SetShowingStart(t);
  return true;
}

void LineEdit::Commit() {
  if (!kept_) return;
  const QString t = *kept_;
  kept_.reset();
  // Its textChanged went out when it was written.
  const QSignalBlocker quiet(this);
  SetShowingStart(t);
}

void LineEdit::SetShowingStart(const QString& t) {
  setText(t);
  // QLineEdit leaves the cursor at the end, and scrolls a text wider than the edit to
  // show it: a long number would lose its sign and leading digits. Such a text shows its
  // start, and the rest is reached by moving the cursor; one that fits is left as it is,
  // with the cursor after it for typing on. The width is worked out as QLineEdit does.
  const QFontMetrics fm = fontMetrics();
  const int used = fm.horizontalAdvance(displayText()) + 1 + std::max(0, -fm.minLeftBearing()) +
                   std::max(0, -fm.minRightBearing());
  if (used > CurrentPlan().line.width()) setCursorPosition(0);
}

void LineEdit::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange && isEnabled()) Commit();
  QLineEdit::changeEvent(e);
}

void LineEdit::paintEvent(QPaintEvent* e) {
  const QString shown = Text();
  const Glyphs* g = OwnPaintFor(shown);
  const Plan& plan = plan_;
  // With a filled background the edit covers all of itself: the frame's picture holds the
  // background, and QLineEdit's way gets it filled here. Qt then need not fill it first
  // (an opaque edit is painted alone either way; only that fill is saved).
  const bool filled = plan.ground.has_value();
  if (testAttribute(Qt::WA_OpaquePaintEvent) != filled) {
    setAttribute(Qt::WA_OpaquePaintEvent, filled);
    // No longer filled: what lies behind the edit shows through next time.
    if (!filled) update();
  }
  if (!g) {
    Commit();
    if (filled) QPainter(this).fillRect(e->rect(), *plan.ground);
    QLineEdit::paintEvent(e);
    return;
  }
  QPainter p(this);
  p.drawPixmap(0, 0, frame_);
  if (shown.isEmpty()) return;
  // A repaint of the text alone is clipped to its area already.
  if (!plan.area.contains(e->rect())) p.setClipRect(plan.area);
  DrawFigures(p, shown, *g);
}

void LineEdit::DrawFigures(QPainter& p, const QString& text, const Glyphs& g) {
  // QLineEdit lifts its line by as much as the line's ascent exceeds the font's, so the
  // baseline stays where the font has it.
  const qreal top = plan_.line.y() - (qRound(g.lineAscent) - plan_.ascent);
  // The run reads the glyphs from buffers kept for the next paint, not from lists of its own.
  glyphIndexes_.clear();
  glyphPositions_.clear();
  qreal x = plan_.line.x() + g.left;
  for (QChar c : text) {
    glyphIndexes_.push_back(g.index[c.unicode()]);
    glyphPositions_.emplace_back(x, top + g.baseline);
    x += g.advance[c.unicode()];
  }
  run_.setRawFont(g.font);
  run_.setRawData(glyphIndexes_.data(), glyphPositions_.data(), int(glyphIndexes_.size()));
  p.setPen(plan_.pen);
  p.drawGlyphRun(QPointF(), run_);
}

QRegion LineEdit::DirectChanged() {
  // Drawn here only as the paint event draws a filled edit's figures; anything else (a
  // write since that went QLineEdit's way, say) is left to a paint.
  const Glyphs* g = OwnPaintFor(Text());
  if (!g || !plan_.ground || !testAttribute(Qt::WA_OpaquePaintEvent) || plan_.area.isEmpty()) {
    update(plan_.area);
    return {};
  }
  return plan_.area;
}

void LineEdit::DirectPaint(DirectTarget& target) {
  const QImage& picture = AreaPicture(Text(), target.Image().format());
  const QRect area = plan_.area;
  for (const QRect& r : target.Region())
    for (int y = r.top(); y <= r.bottom(); ++y)
      std::memcpy(target.Row(y) + r.left(),
                  reinterpret_cast<const uint32_t*>(picture.constScanLine(y - area.top())) + (r.left() - area.left()),
                  std::size_t(r.width()) * 4);
}

const QImage& LineEdit::AreaPicture(const QString& text, QImage::Format format) {
  if (picturesFormat_ != format || areaPictures_.size() >= kAreaPictures) {
    areaPictures_.clear();
    picturesFormat_ = format;
  }
  QImage& picture = areaPictures_[text];
  if (picture.isNull()) {
    // The area as the paint event leaves it: the frame's picture (which holds the filled
    // background), then the figures, clipped to the area.
    picture = QImage(plan_.area.size(), format);
    QPainter p(&picture);
    p.translate(-plan_.area.topLeft());
    p.setClipRect(plan_.area);
    p.drawPixmap(0, 0, frame_);
    if (!text.isEmpty()) DrawFigures(p, text, *plan_.glyphs);
  }
  return picture;
}

const QPixmap& LineEdit::Frame(const QStyleOptionFrame& panel, bool filled, const QColor& ground) {
  // A filled background is put into the picture: the frame's soft edges are then blended
  // onto it just as when the style draws on the widget, to the last bit.
  const FrameKey key{panel.rect.size(), panel.state, panel.palette.cacheKey(), style(), font(), panel.lineWidth,
                     devicePixelRatio(),  filled};
  if (!(key == frameKey_) || frame_.isNull()) {
    frameKey_ = key;
    frame_ = QPixmap(key.size * key.ratio);
    frame_.setDevicePixelRatio(key.ratio);
    frame_.fill(filled ? ground : QColor(Qt::transparent));
    QPainter p(&frame_);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
  }
  return frame_;
}

}  // namespace vesko
