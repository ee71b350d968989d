#include "platform/ui/ChartWidget.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesko {
namespace {

// Layout in pixels.
constexpr int kMarginLeft = 56;
constexpr int kMarginRight = 16;
constexpr int kMarginTop = 30;
constexpr int kMarginBottom = 24;
constexpr int kDepth = 14;  // the 3D view's depth offset
constexpr int kLegendLeft = 520;
constexpr int kLegendTop = 4;
constexpr int kLegendSymbolWidth = 60;
constexpr int kPointerRadius = 2;  // the pointer: a circle of 2 x 2 half-sizes
constexpr int kTicksWanted = 8;
constexpr uint32_t kWhite = 0xFFFFFFFF;      // as a 32-bit pixel
constexpr uint32_t kGridPixel = 0xFFDCDCDC;  // the grid lines' colour

// Whether a grid line, drawn as the axes draw it (one pixel wide, without smoothing),
// covers exactly the pixels from its start to its end: then it can be filled in as a
// rect. Asked of the painter once.
bool LinesAreTheirPixels() {
  static const bool exact = [] {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor::fromRgb(kGridPixel));
    const QLine lines[] = {QLine(2, 3, 12, 3), QLine(5, 6, 5, 13)};
    for (const QLine& l : lines) p.drawLine(l);
    p.end();
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool on = (y == 3 && x >= 2 && x <= 12) || (x == 5 && y >= 6 && y <= 13);
        if (image.pixel(x, y) != (on ? kGridPixel : kWhite)) return false;
      }
    return true;
  }();
  return exact;
}

QColor ToQColor(ChartColor c) {
  const ChartRgb rgb = ToRgb(c);
  return QColor(rgb.r, rgb.g, rgb.b);
}

// A tick step of 1, 2 or 5 times a power of ten giving about kTicksWanted ticks from lo
// to hi; their span is divided first, so that one wider than the largest double has one.
double TickStep(double lo, double hi) {
  const double raw = hi / kTicksWanted - lo / kTicksWanted;
  if (!(raw > 0) || !std::isfinite(raw)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double f : {1.0, 2.0, 5.0})
    if (raw <= f * power) return f * power;
  return 10 * power;
}

QString AxisLabel(double v) { return QString::number(std::abs(v) < 1e-9 ? 0.0 : v, 'g', 6); }

// A tick's label: six digits, or as many more as tell it from the ticks a step away.
QString TickLabel(double v, double step) {
  int digits = 6;
  if (v != 0 && step > 0)
    digits = std::clamp(int(std::floor(std::log10(std::abs(v)))) - int(std::floor(std::log10(step))) + 1, 6, 17);
  return QString::number(v == 0 ? 0.0 : v, 'g', digits);
}

// Whether a pixel coordinate is worth drawing (and safe to convert to int).
bool Drawable(double px) { return std::isfinite(px) && std::abs(px) < 1e6; }

// The pixels from a to b and every one between, whichever way round they lie (a line
// drawn backwards, as the grid lines of a plot a pixel or two across are, covers them
// all; QRect's normalized() would take such a rect for one of negative size).
QRect Spanning(QPoint a, QPoint b) {
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

}  // namespace

// Draws points' sprites, looking the sprite up only when the colour changes.
class ChartWidget::SpritePainter {
 public:
  explicit SpritePainter(const ChartWidget& chart) : chart_(chart) {}
  void Draw(QPainter& p, const PlacedPoint& pt) {
    if (!sprite_ || pt.color != color_) {
      sprite_ = &chart_.PointerSprite(pt.color);
      color_ = pt.color;
    }
    p.drawImage(pt.x - kPointerRadius, pt.y - kPointerRadius, *sprite_);
  }

 private:
  const ChartWidget& chart_;
  const QImage* sprite_ = nullptr;
  ChartColor color_ = 0;
};

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The model reports every point: the turn's changes are gathered into one update.
  model_.SetChangedCallback([this] { RequestDirectPaint(this, this); });
}

ChartWidget::~ChartWidget() { model_.SetChangedCallback(nullptr); }

QRect ChartWidget::PlotArea(const QSize& size) const {
  const int depth = model_.View3D() ? kDepth : 0;
  const int w = std::max(1, size.width() - kMarginLeft - kMarginRight - depth);
  const int h = std::max(1, size.height() - kMarginTop - kMarginBottom - depth);
  return QRect(kMarginLeft, kMarginTop + depth, w, h);
}

ChartMapping ChartWidget::MappingFor(const QSize& size) const {
  const QRect a = PlotArea(size);
  // Pixel centres: the first column is at left, the last at left + width - 1.
  return model_.Mapping(a.left(), a.top(), a.width() - 1, a.height() - 1);
}

QRect ChartWidget::LegendCheckBox() const { return QRect(kLegendLeft + 4, kLegendTop + 4, 11, 11); }

QImage ChartWidget::RenderImage(const QSize& size) const {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  Render(p, size);
  return image;
}

void ChartWidget::Prepare(QPainter& p) const {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setFont(font());
}

void ChartWidget::Render(QPainter& p, const QSize& size) const {
  p.save();
  Prepare(p);
  const ChartMapping m = MappingFor(size);
  DrawLayer(p, size, false);
  AxisItems axes;
  MakeAxisItems(PlotArea(size), m, axes);
  DrawAxisItems(p, axes);
  PlacedPoints points;
  PlacePoints(m, points);
  DrawData(p, size, m, points);
  DrawLegend(p);  // last, over everything
  p.restore();
}

void ChartWidget::DrawLayer(QPainter& p, const QSize& size, bool legend) const {
  p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  p.setPen(Qt::black);
  p.drawText(QRect(6, 4, size.width() - 12, 20), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromStdString(model_.Title()));
  DrawFrame(p, PlotArea(size));
  if (legend) DrawLegend(p);
}

void ChartWidget::DrawData(QPainter& p, const QSize& size, const ChartMapping& m,
                           const PlacedPoints& points) const {
  if (!model_.Series0().Shown()) return;
  const QRect plot = PlotArea(size);
  DrawPoints(p, plot, points);
  if (model_.Series0().MarksVisible()) DrawMarks(p, plot, m);
}

void ChartWidget::PlacePoints(const ChartMapping& m, PlacedPoints& placed) const {
  const ChartSeries& s = model_.Series0();
  placed.clear();
  placed.reserve(s.Count());
  for (std::size_t i = 0; i < s.Count(); ++i) {
    const ChartPoint& pt = s.Point(i);
    const double px = m.PixelX(pt.x), py = m.PixelY(pt.y);
    if (Drawable(px) && Drawable(py)) placed.push_back({int(std::lround(px)), int(std::lround(py)), pt.color});
  }
}

const ChartWidget::PlacedPoints& ChartWidget::Placed(const QSize& size, const ChartMapping& m) {
  if (placedSize_ != size || placedRevision_ != model_.Revision() || placedSize_.isEmpty()) {
    PlacePoints(m, placed_);
    placedSize_ = size;
    placedRevision_ = model_.Revision();
  }
  return placed_;
}

bool ChartWidget::LayerFits(const QSize& size, qreal ratio) const {
  // Asked at every change: compared in place, nothing copied.
  const LayerKey& k = layerKey_;
  const ChartSeries& s = model_.Series0();
  return !layer_.isNull() && k.size == size && k.pixelRatio == ratio && k.view3D == model_.View3D() &&
         k.seriesColor == s.Color() && k.seriesShown == s.Shown() && k.title == model_.Title() &&
         k.seriesTitle == s.Title() && k.font == font();
}

ChartWidget::LayerKey ChartWidget::KeyFor(const QSize& size, qreal pixelRatio) const {
  LayerKey k;
  k.size = size;
  k.pixelRatio = pixelRatio;
  k.view3D = model_.View3D();
  k.title = model_.Title();
  k.seriesTitle = model_.Series0().Title();
  k.seriesColor = model_.Series0().Color();
  k.seriesShown = model_.Series0().Shown();
  k.font = font();
  return k;
}

bool ChartWidget::PaintFrame(QPainter& p, const QSize& size, qreal pixelRatio, const QRegion& region) {
  bool renewed = false;
  Refresh(size, pixelRatio, renewed);
  const QRect all(QPoint(0, 0), size);
  Redraw(region.isEmpty() ? QRegion(all) : region & all, PixelsOf(p), [&p]() -> QPainter& { return p; });
  return renewed;
}

namespace {

// What decides an axis item's pixels, folded into one value.
template <class Item>
uint64_t Signature(const Item& it) {
  uint64_t h = ChartTiles::Fold(uint64_t(it.kind) + 1, ChartTiles::Place(it.box.x(), it.box.y()));
  h = ChartTiles::Fold(h, ChartTiles::Place(it.box.width(), it.box.height()));
  h = ChartTiles::Fold(h, ChartTiles::Place(it.line.x1(), it.line.y1()));
  h = ChartTiles::Fold(h, ChartTiles::Place(it.line.x2(), it.line.y2()));
  h = ChartTiles::Fold(h, ChartTiles::Place(it.at.x(), it.at.y()));
  h = ChartTiles::Fold(h, ChartTiles::Place(it.flags, it.angle));
  return ChartTiles::Fold(h, uint64_t(qHash(it.text)) ^ uint64_t(it.text.size()) << 40);
}

}  // namespace

QRegion ChartWidget::Refresh(const QSize& size, qreal ratio, bool& layerRenewed) {
  layerRenewed = !LayerFits(size, ratio);
  if (!layerRenewed && screenRevision_ == model_.Revision()) return {};
  if (layerRenewed) {
    layer_ = QImage(size * ratio, QImage::Format_RGB32);
    layer_.setDevicePixelRatio(ratio);
    QPainter lp(&layer_);
    Prepare(lp);
    DrawLayer(lp, size, true);  // what reaches the legend leaves it alone: it can go first
    lp.end();
    // The inside of the plot is all white in the flat views: found once here. A plot a
    // pixel or two across has no inside (and a rect of negative size would be taken for
    // the pixels it runs back over).
    layerWhite_ = ratio == 1 ? PlotArea(size).adjusted(1, 1, -1, -1) : QRect();
    if (layerWhite_.isEmpty()) layerWhite_ = QRect();
    for (int y = layerWhite_.top(); y <= layerWhite_.bottom() && !layerWhite_.isEmpty(); ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(layer_.constScanLine(y));
      if (!std::all_of(row + layerWhite_.left(), row + layerWhite_.right() + 1, [](uint32_t v) { return v == kWhite; }))
        layerWhite_ = QRect();
    }
    layerKey_ = KeyFor(size, ratio);
    ++layerRenewals_;
  }
  const QRect plot = PlotArea(size);
  const ChartMapping m = MappingFor(size);
  MakeAxisItems(plot, m, axes_);
  const PlacedPoints& points = Placed(size, m);
  // What each tile holds now: the sprites (cut to the plot), in order. The grid starts
  // where the plot does (it reaches a little past the widget's top left corner): a
  // change within the plot then leaves the margins, and their labels, alone.
  constexpr int w = ChartTiles::kTileWidth, h = ChartTiles::kTileHeight;
  const QRect all(QPoint(0, 0), size);
  tiles_.Reset(QRect(QPoint(plot.left() - (plot.left() + w - 1) / w * w, plot.top() - (plot.top() + h - 1) / h * h),
                     all.bottomRight()));
  const ChartSeries& series = model_.Series0();
  if (series.Shown()) {
    constexpr int d = 2 * kPointerRadius + 1;
    for (const PlacedPoint& pt : points)
      tiles_.Mark(QRect(pt.x - kPointerRadius, pt.y - kPointerRadius, d, d) & plot, ChartTiles::Place(pt.x, pt.y),
                  pt.color);
  }
  // The axes are few: each that is not on the screen as it stands is redrawn over its
  // own box, and so is the box of each that goes. A grid line that moves by a pixel
  // costs two lines, not rows of tiles.
  QRegion axesMoved;
  axesBefore_.swap(axesOnScreen_);
  axesOnScreen_.clear();
  for (const AxisItem& it : axes_)
    axesOnScreen_.push_back({Signature(it), it.kind == AxisItem::Grid && FillsGrid() ? LinePixels(it) : it.box});
  for (const auto* from : {&axesOnScreen_, &axesBefore_}) {
    const auto* other = from == &axesOnScreen_ ? &axesBefore_ : &axesOnScreen_;
    for (const DrawnItem& d : *from)
      if (std::none_of(other->begin(), other->end(), [&](const DrawnItem& o) { return o.signature == d.signature; }))
        axesMoved += d.box;
  }
  // Value marks stand anywhere over the points: while they are shown, or were, the
  // whole chart is drawn. So it is at a ratio that is not whole: there the edge of a
  // tile or of an axis item's box may cut through a screen pixel, which a repaint of the
  // part on one side then leaves as it was, or draws unlike a whole redraw.
  const bool marks = series.Shown() && series.MarksVisible();
  const bool whole = layerRenewed || marks || marksOnScreen_ || ratio != std::floor(ratio);
  QRegion region = whole ? QRegion(all) : (ChartTiles::Differing(screenTiles_, tiles_) | axesMoved) & all;
  // A line the painter draws is drawn whole or not at all, so that no clip cuts it.
  for (bool grown = !whole; grown;) {
    grown = false;
    for (const AxisItem& it : axes_)
      if (it.kind != AxisItem::Label && !(it.kind == AxisItem::Grid && FillsGrid()) && region.intersects(it.box) &&
          !(QRegion(it.box & all) - region).isEmpty()) {
        region |= it.box & all;
        grown = true;
      }
  }
  std::swap(screenTiles_, tiles_);
  screenRevision_ = model_.Revision();
  marksOnScreen_ = marks;
  return region;
}

QRect ChartWidget::LinePixels(const AxisItem& line) { return Spanning(line.line.p1(), line.line.p2()); }

ChartWidget::Pixels ChartWidget::PixelsOf(QPainter& p) const {
  // The painter's own device, and where the widget's origin lies on it: on screen, the
  // window's backing store, which Qt hands a widget's paint with a shift and a clip.
  QPaintEngine* engine = p.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster || layer_.devicePixelRatio() != 1) return {};
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return {};
  QImage* image = static_cast<QImage*>(device);
  const QImage::Format f = image->format();
  if (image->devicePixelRatio() != 1 ||
      (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied))
    return {};
  const QTransform t = p.deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy())) return {};
  Pixels px;
  px.origin = QPoint(int(t.dx()), int(t.dy()));
  // Only what Qt lets this paint touch: the image, within the clip it set for the paint.
  px.allowed = QRegion(image->rect());
  const QRegion system = engine->systemClip();
  if (!system.isEmpty()) px.allowed &= system;
  px.allowed.translate(-px.origin);
  px.bits = image->bits();
  px.stride = image->bytesPerLine();
  return px;
}

bool ChartWidget::FillsGrid() const { return layer_.devicePixelRatio() == 1 && LinesAreTheirPixels(); }

void ChartWidget::Redraw(QRegion region, const Pixels& px, const std::function<QPainter&()>& painter) {
  // In three passes, so that every pixel is covered in the order of a whole redraw: the
  // layer over the region, each axis item that meets the region drawn once, clipped to
  // where it meets it, then the sprites. Into 32-bit pixels at one pixel per pixel (the
  // backing store of a window on screen) the layer's rows are copied, grid lines filled
  // in and the sprites' pixels set straight; otherwise the painter does these too.
  const QSize size = layerKey_.size;
  const QRect plot = PlotArea(size);
  const qreal ratio = layer_.devicePixelRatio();
  const bool direct = px.bits != nullptr;
  if (direct) region &= px.allowed;
  if (region.isEmpty()) return;
  auto row = [&](int y) { return reinterpret_cast<uint32_t*>(px.bits + (y + px.origin.y()) * px.stride) + px.origin.x(); };
  const uchar* const layerBits = layer_.constBits();
  const qsizetype layerStride = layer_.bytesPerLine();
  // The painter is opened only when a part cannot be written straight.
  QPainter* opened = nullptr;
  auto P = [&]() -> QPainter& {
    if (!opened) {
      opened = &painter();
      opened->save();
      Prepare(*opened);
    }
    return *opened;
  };

  // The layer's pass writes rows of a few dozen pixels each, far apart in a large image
  // that the last paint left out of the cache: each rect's rows are asked for while the
  // rect before is written, so that their fetches overlap rather than wait in turn.
  auto prefetch = [&](const QRect* r) {
    if (!direct || r == region.end()) return;
    for (int y = r->top(); y <= r->bottom(); ++y)
      for (const uint32_t *at = row(y) + r->left(), *end = row(y) + r->right(); at <= end + 15; at += 16)
        __builtin_prefetch(at, 1);
  };
  prefetch(region.begin());
  for (const QRect& r : region) {
    prefetch(&r + 1);
    if (!direct) {
      P().setClipRect(r);
      P().drawImage(QPointF(r.topLeft()), layer_, QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
      continue;
    }
    // Where the layer is plain white, white is written rather than copied: the layer's
    // pixels need not be read.
    const QRect white = r & layerWhite_;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      uint32_t* to = row(y);
      const uint32_t* from = reinterpret_cast<const uint32_t*>(layerBits + y * layerStride);
      if (white.isEmpty() || y < white.top() || y > white.bottom()) {
        std::memcpy(to + r.left(), from + r.left(), std::size_t(r.width()) * 4);
        continue;
      }
      std::memcpy(to + r.left(), from + r.left(), std::size_t(white.left() - r.left()) * 4);
      std::fill(to + white.left(), to + white.right() + 1, kWhite);
      std::memcpy(to + white.right() + 1, from + white.right() + 1, std::size_t(r.right() - white.right()) * 4);
    }
  }

  const bool fillGrid = FillsGrid();
  for (const AxisItem& it : axes_) {
    if (it.kind == AxisItem::Grid && fillGrid) {
      // A line's pixels where the region has them; the rects are sorted by their tops.
      const QRect pixels = LinePixels(it);
      for (const QRect& rect : region) {
        if (rect.top() > pixels.bottom()) break;
        const QRect r = rect & pixels;
        if (r.isEmpty()) continue;
        if (!direct) {
          P().setClipping(false);
          P().fillRect(r, QColor::fromRgb(kGridPixel));
          continue;
        }
        for (int y = r.top(); y <= r.bottom(); ++y) std::fill(row(y) + r.left(), row(y) + r.right() + 1, kGridPixel);
      }
      continue;
    }
    if (!region.intersects(it.box)) continue;
    if (const QImage* drawn = direct && it.kind == AxisItem::Label ? LabelImage(it) : nullptr) {
      // Its pixels as drawn over the layer, copied where the region has them.
      for (const QRect& rect : region) {
        if (rect.top() > it.box.bottom()) break;
        const QRect r = rect & it.box;
        for (int y = r.top(); y <= r.bottom() && !r.isEmpty(); ++y)
          std::memcpy(row(y) + r.left(),
                      reinterpret_cast<const uint32_t*>(drawn->constScanLine(y - it.box.top())) + (r.left() - it.box.left()),
                      std::size_t(r.width()) * 4);
      }
      continue;
    }
    const QRegion clip = region & it.box;
    if (clip.rectCount() == 1)
      P().setClipRect(clip.boundingRect());
    else
      P().setClipRegion(clip);
    DrawAxisItem(P(), it);
  }

  // The rects come in bands of equal top, left to right; each band's points keep their
  // order, so sprites that overlap cover each other as in a whole paint.
  const ChartSeries& series = model_.Series0();
  if (series.Shown()) {
    SpritePainter sprites(*this);
    const std::vector<SpritePixel>* pixels = nullptr;
    ChartColor pixelsColor = 0;
    // The points by the row of their centre, over the rows where a sprite can reach
    // into the plot, so that a band finds its own without looking at every point.
    const int top = plot.top() - kPointerRadius, rows = plot.height() + 2 * kPointerRadius;
    auto rowOf = [&](const PlacedPoint& pt) { return pt.y - top; };
    rowStart_.assign(std::size_t(rows) + 1, 0);
    for (const PlacedPoint& pt : placed_)
      if (rowOf(pt) >= 0 && rowOf(pt) < rows) ++rowStart_[std::size_t(rowOf(pt)) + 1];
    for (int y = 0; y < rows; ++y) rowStart_[std::size_t(y) + 1] += rowStart_[std::size_t(y)];
    byRow_.resize(std::size_t(rowStart_[std::size_t(rows)]));
    rowFill_.assign(rowStart_.begin(), rowStart_.end() - 1);
    for (std::size_t i = 0; i < placed_.size(); ++i) {
      const int row = rowOf(placed_[i]);
      if (row >= 0 && row < rows) byRow_[std::size_t(rowFill_[std::size_t(row)]++)] = int(i);
    }
    std::vector<int>& band = band_;
    for (const QRect *r = region.begin(), *end = region.end(); r != end;) {
      const QRect* bandEnd = r;
      int bottom = r->bottom();
      for (; bandEnd != end && bandEnd->top() == r->top(); ++bandEnd) bottom = std::max(bottom, bandEnd->bottom());
      // The band's points in the order added: sprites that overlap cover each other as
      // in a whole paint.
      band.clear();
      const int first = std::max(r->top() - kPointerRadius - top, 0);
      const int last = std::min(bottom + kPointerRadius - top, rows - 1);
      if (first <= last)
        band.insert(band.end(), byRow_.begin() + rowStart_[std::size_t(first)],
                    byRow_.begin() + rowStart_[std::size_t(last) + 1]);
      std::sort(band.begin(), band.end());
      for (; r != bandEnd; ++r) {
        const QRect clip = *r & plot;
        if (clip.isEmpty()) continue;
        for (const int index : band) {
          const PlacedPoint* pt = &placed_[std::size_t(index)];
          if (pt->x + kPointerRadius < clip.left() || pt->x - kPointerRadius > clip.right()) continue;
          if (direct && (!pixels || pt->color != pixelsColor)) {
            pixels = &OpaquePixels(pt->color);
            pixelsColor = pt->color;
          }
          if (!direct || pixels->empty()) {
            P().setClipRect(clip);
            sprites.Draw(P(), *pt);
            continue;
          }
          const int x0 = pt->x - kPointerRadius, y0 = pt->y - kPointerRadius;
          if (x0 >= clip.left() && x0 + 2 * kPointerRadius <= clip.right() && y0 >= clip.top() &&
              y0 + 2 * kPointerRadius <= clip.bottom()) {
            uint32_t* const at = row(y0) + x0;  // all of it inside
            for (const SpritePixel& sp : *pixels)
              at[std::ptrdiff_t(sp.dy) * (px.stride / 4) + sp.dx] = sp.value;
            continue;
          }
          for (const SpritePixel& sp : *pixels) {
            const int x = x0 + sp.dx, y = y0 + sp.dy;
            if (x >= clip.left() && x <= clip.right() && y >= clip.top() && y <= clip.bottom()) row(y)[x] = sp.value;
          }
        }
      }
    }
    if (series.MarksVisible()) {
      P().setClipRegion(region);
      DrawMarks(P(), plot, MappingFor(size));
    }
  }
  if (opened) opened->restore();
}

QRegion ChartWidget::DirectChanged() {
  if (!isVisible()) return {};  // drawn when it is shown: that paints it all
  bool renewed = false;
  return Refresh(size(), devicePixelRatioF(), renewed);
}

void ChartWidget::DirectPaint(DirectTarget& target) {
  ++paintCount_;
  Pixels px;
  if (layer_.devicePixelRatio() == 1) {
    px.bits = target.Image().bits();
    px.stride = target.Image().bytesPerLine();
    px.origin = target.Origin();
    px.allowed = target.Region();
  }
  Redraw(target.Region(), px, [&target]() -> QPainter& { return target.Painter(); });
}

void ChartWidget::DrawFrame(QPainter& p, const QRect& plot) const {
  if (model_.View3D()) {
    // Back wall and floor behind the front plane.
    const QRect back = plot.translated(kDepth, -kDepth);
    p.fillRect(back, QColor(245, 245, 245));
    p.setPen(QColor(160, 160, 160));
    p.drawRect(back);
    p.drawLine(plot.topLeft(), back.topLeft());
    p.drawLine(plot.bottomLeft(), back.bottomLeft());
    p.drawLine(plot.bottomRight(), back.bottomRight());
  }
  p.setPen(QColor(128, 128, 128));
  p.drawRect(plot.adjusted(0, 0, -1, -1));
}

void ChartWidget::MakeAxisItems(const QRect& plot, const ChartMapping& m, AxisItems& items) const {
  items.clear();
  auto ticks = [](const ChartRange& r, auto&& each) {
    const double lo = std::min(r.minimum, r.maximum), hi = std::max(r.minimum, r.maximum);
    const double step = TickStep(lo, hi);
    // Each tick a whole number of steps from 0 rather than a sum of steps, which would
    // not get past a value whose neighbours lie further apart than a step. Values that
    // round to the tick before are left out.
    const double first = std::ceil(lo / step), last = std::floor(hi / step + 1e-9);
    if (!(first <= last)) return;
    const int count = int(std::min(last - first, double(4 * kTicksWanted)));
    double before = NAN;
    for (int i = 0; i <= count; ++i) {
      const double v = (first + i) * step;
      if (v != before) each(v, step);
      before = v;
    }
  };
  auto add = [&](AxisItem::Kind kind, const QRect& box) -> AxisItem& {
    AxisItem& it = items.emplace_back();
    it.kind = kind;
    it.box = box;
    return it;
  };
  // A line's box keeps a pixel around it: the painter, cutting a line at a clip, may
  // leave out an end that lies on the clip's edge.
  auto line = [&](AxisItem::Kind kind, QPoint from, QPoint to) {
    add(kind, Spanning(from, to).adjusted(-1, -1, 1, 1)).line = QLine(from, to);
  };
  auto label = [&](const QRect& box, int flags, double v, double step) {
    AxisItem& it = add(AxisItem::Label, box);
    it.flags = flags;
    it.text = CachedAxisLabel(v, step);
  };
  if (model_.Axis(ChartAxisId::Horizontal).Visible()) {
    ticks(m.horizontal, [&](double v, double step) {
      const int x = int(std::lround(m.PixelX(v)));
      line(AxisItem::Grid, QPoint(x, plot.top() + 1), QPoint(x, plot.bottom() - 1));
      label(QRect(x - 30, plot.bottom() + 3, 60, 16), Qt::AlignHCenter | Qt::AlignTop, v, step);
    });
  }
  if (model_.Axis(ChartAxisId::Vertical).Visible()) {
    ticks(m.vertical, [&](double v, double step) {
      const int y = int(std::lround(m.PixelY(v)));
      line(AxisItem::Grid, QPoint(plot.left() + 1, y), QPoint(plot.right() - 1, y));
      label(QRect(0, y - 8, kMarginLeft - 4, 16), Qt::AlignRight | Qt::AlignVCenter, v, step);
    });
  }
  const ChartAxis& depth = model_.Axis(ChartAxisId::Depth);
  if (model_.View3D() && depth.Visible()) {
    // The depth axis runs from the front plane's bottom right corner into the picture.
    const QPoint from = plot.bottomRight();
    const QPoint to = from + QPoint(kDepth, -kDepth);
    line(AxisItem::Line, from, to);
    // Slanting, at more device pixels than pixels, it comes out otherwise under a clip
    // that passes a pixel from it: its box keeps two, so that clipped to the box it is
    // drawn as with no clip at all.
    items.back().box.adjust(-1, -1, 1, 1);
    if (depth.LabelsOnAxis()) {
      AxisItem& turned = add(AxisItem::TurnedLabel, {});
      turned.text = AxisLabel(model_.ShownRange(ChartAxisId::Depth).maximum);
      turned.at = to + QPoint(3, 0);
      turned.angle = depth.LabelsAngle();
      // Its pixels lie within the text's box turned about its start, and a pixel more
      // for the smoothing.
      turned.box = QTransform()
                       .translate(turned.at.x(), turned.at.y())
                       .rotate(-turned.angle)
                       .mapRect(QFontMetrics(font()).boundingRect(turned.text))
                       .adjusted(-2, -2, 2, 2);
    }
  }
}

const QImage* ChartWidget::LabelImage(const AxisItem& label) const {
  // Only a label alone over plain layer pixels: then its box drawn once, over that
  // colour, is what drawing it over the layer gives, wherever the box stands.
  const QRect box = label.box;
  if (box.isEmpty() || layer_.devicePixelRatio() != 1 || !layer_.rect().contains(box)) return nullptr;
  for (const AxisItem& other : axes_)
    if (&other != &label && other.box.intersects(box)) return nullptr;
  const uint32_t ground = reinterpret_cast<const uint32_t*>(layer_.constScanLine(box.top()))[box.left()];
  for (int y = box.top(); y <= box.bottom(); ++y) {
    const uint32_t* line = reinterpret_cast<const uint32_t*>(layer_.constScanLine(y));
    if (!std::all_of(line + box.left(), line + box.right() + 1, [ground](uint32_t v) { return v == ground; }))
      return nullptr;
  }
  if (labelImagesFont_ != font() || labelImages_.size() >= 256) {
    labelImages_.clear();
    labelImagesFont_ = font();
  }
  const auto key = std::make_tuple(label.text, label.flags, box.width(), box.height(), ground);
  auto it = labelImages_.find(key);
  if (it == labelImages_.end()) {
    QImage image(box.size(), QImage::Format_RGB32);
    image.fill(ground);
    QPainter ip(&image);
    Prepare(ip);
    ip.translate(-box.topLeft());
    DrawAxisItem(ip, label);
    ip.end();
    it = labelImages_.emplace(key, std::move(image)).first;
  }
  return &it->second;
}

const QString& ChartWidget::CachedAxisLabel(double v, double step) const {
  // The ticks of a range that moves a little take the same values scan after scan.
  if (axisLabels_.size() >= 512) axisLabels_.clear();
  auto it = axisLabels_.find({v, step});
  if (it == axisLabels_.end()) it = axisLabels_.emplace(std::pair(v, step), TickLabel(v, step)).first;
  return it->second;
}

const QStaticText& ChartWidget::LabelText(const QString& text) const {
  if (labelFont_ != font() || labelTexts_.size() >= 512) {  // a few hundred values at most are worth keeping
    labelTexts_.clear();
    labelFont_ = font();
  }
  auto it = labelTexts_.find(text);
  if (it != labelTexts_.end()) return it->second;
  QStaticText laidOut(text);
  laidOut.setTextFormat(Qt::PlainText);
  laidOut.prepare(QTransform(), labelFont_);
  return labelTexts_.emplace(text, std::move(laidOut)).first->second;
}

void ChartWidget::DrawAxisItems(QPainter& p, const AxisItems& items) const {
  for (const AxisItem& it : items) DrawAxisItem(p, it);
}

void ChartWidget::DrawAxisItem(QPainter& p, const AxisItem& it) const {
  switch (it.kind) {
    case AxisItem::Grid:
      p.setPen(QColor::fromRgb(kGridPixel));
      p.drawLine(it.line);
      break;
    case AxisItem::Line:
      p.setPen(Qt::black);
      p.drawLine(it.line);
      break;
    case AxisItem::Label: {
      // Placed in its box by the alignment, on whole pixels; cut to the box should it
      // not fit.
      const QStaticText& text = LabelText(it.text);
      const QSizeF size = text.size();
      const QRectF box(it.box);
      const double x = it.flags & Qt::AlignRight     ? box.right() - size.width()
                       : it.flags & Qt::AlignHCenter ? box.left() + (box.width() - size.width()) / 2
                                                     : box.left();
      const double y = it.flags & Qt::AlignVCenter ? box.top() + (box.height() - size.height()) / 2 : box.top();
      const QPointF at(std::round(x), std::round(y));
      p.setPen(Qt::black);
      if (box.contains(QRectF(at, size).adjusted(-1, -1, 1, 1))) {
        p.drawStaticText(at, text);
      } else {
        p.save();
        p.setClipRect(it.box, Qt::IntersectClip);
        p.drawStaticText(at, text);
        p.restore();
      }
      break;
    }
    case AxisItem::TurnedLabel:
      p.setPen(Qt::black);
      p.save();
      // The legend lies over everything. The layer holds it under the axes, and this
      // label alone can reach it (in a chart a few pixels tall): it leaves it alone.
      if (it.box.intersects(LegendBox())) p.setClipRegion(QRegion(it.box) - LegendBox(), Qt::IntersectClip);
      p.translate(it.at);
      p.rotate(-it.angle);
      p.drawText(QPoint(0, 0), it.text);
      p.restore();
      break;
  }
}

const QImage& ChartWidget::PointerSprite(ChartColor color) const {
  auto it = sprites_.find(color);
  if (it != sprites_.end()) return it->second;
  const int d = 2 * kPointerRadius + 1;
  QImage sprite(d, d, QImage::Format_ARGB32_Premultiplied);
  sprite.fill(Qt::transparent);
  QPainter sp(&sprite);
  sp.setRenderHint(QPainter::Antialiasing, false);
  sp.setPen(Qt::NoPen);
  sp.setBrush(ToQColor(color));
  sp.drawEllipse(QRect(0, 0, d, d));
  sp.end();
  sprite.setPixelColor(kPointerRadius, kPointerRadius, ToQColor(color));  // the point itself
  return sprites_.emplace(color, std::move(sprite)).first->second;
}

const std::vector<ChartWidget::SpritePixel>& ChartWidget::OpaquePixels(ChartColor color) const {
  auto it = spritePixels_.find(color);
  if (it != spritePixels_.end()) return it->second;
  const QImage& sprite = PointerSprite(color);
  std::vector<SpritePixel> pixels;
  bool opaque = true;
  for (int y = 0; y < sprite.height(); ++y)
    for (int x = 0; x < sprite.width(); ++x) {
      const uint32_t v = reinterpret_cast<const uint32_t*>(sprite.constScanLine(y))[x];  // premultiplied
      if (qAlpha(v) == 255) pixels.push_back({x, y, v});
      else if (qAlpha(v) != 0) opaque = false;
    }
  if (!opaque) pixels.clear();
  return spritePixels_.emplace(color, std::move(pixels)).first->second;
}

void ChartWidget::DrawPoints(QPainter& p, const QRect& plot, const PlacedPoints& points) const {
  p.save();
  p.setClipRect(plot);
  SpritePainter sprites(*this);
  for (const PlacedPoint& pt : points) sprites.Draw(p, pt);
  p.restore();
}

void ChartWidget::DrawMarks(QPainter& p, const QRect& plot, const ChartMapping& m) const {
  const ChartSeries& s = model_.Series0();
  const QFontMetrics metrics(p.font());
  p.save();
  p.setClipRect(plot, Qt::IntersectClip);
  const QColor red = ToQColor(kChartRed);
  for (std::size_t i = 0; i < s.Count(); ++i) {
    const ChartPoint& pt = s.Point(i);
    const double px = m.PixelX(pt.x), py = m.PixelY(pt.y);
    if (!Drawable(px) || !Drawable(py)) continue;
    const QString text = AxisLabel(pt.y);
    QRect box = metrics.boundingRect(text).adjusted(-2, -1, 2, 1);
    const QPoint at(int(std::lround(px)), int(std::lround(py)));
    box.moveCenter(QPoint(at.x(), at.y() - kPointerRadius - 4 - box.height() / 2));
    if (plot.contains(at)) {
      // A point in the plot shows its mark whole: below it at the plot's top (where a
      // range that follows the data puts its maximum), moved in at the sides.
      if (box.top() < plot.top()) box.moveTop(at.y() + kPointerRadius + 4);
      if (box.left() < plot.left()) box.moveLeft(plot.left());
      else if (box.right() > plot.right()) box.moveRight(plot.right());
    }
    p.fillRect(box, red);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text);
  }
  p.restore();
}

QRect ChartWidget::LegendBox() const {
  const QRect check = LegendCheckBox();
  const int textWidth = QFontMetrics(font()).horizontalAdvance(QString::fromStdString(model_.Series0().Title()));
  return QRect(kLegendLeft, kLegendTop, check.right() + 5 - kLegendLeft + textWidth + 6 + kLegendSymbolWidth,
               check.height() + 8);
}

void ChartWidget::DrawLegend(QPainter& p) const {
  const ChartSeries& s = model_.Series0();
  const QString title = QString::fromStdString(s.Title());
  const QFontMetrics metrics(p.font());
  const QRect check = LegendCheckBox();
  const int textLeft = check.right() + 5;
  const int textWidth = metrics.horizontalAdvance(title);
  const QRect box = LegendBox();
  p.fillRect(box, Qt::white);
  p.setPen(QColor(128, 128, 128));
  p.drawRect(box.adjusted(0, 0, -1, -1));
  p.setPen(Qt::black);
  p.drawRect(check.adjusted(0, 0, -1, -1));
  if (s.Shown()) {
    p.drawLine(check.left() + 2, check.center().y(), check.center().x(), check.bottom() - 2);
    p.drawLine(check.center().x(), check.bottom() - 2, check.right() - 2, check.top() + 2);
  }
  p.drawText(QRect(textLeft, box.top(), textWidth + 2, box.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
  // The symbol on the right: the series' pointer in its colour.
  const QImage& sprite = PointerSprite(s.Color());
  const int symbolCentre = box.right() - kLegendSymbolWidth / 2;
  p.drawImage(symbolCentre - kPointerRadius, box.center().y() - kPointerRadius, sprite);
}

void ChartWidget::paintEvent(QPaintEvent* event) {
  ++paintCount_;
  QPainter p(this);
  // Brought up to date first: what changed beyond this paint is painted next.
  bool renewed = false;
  const QRegion changed = Refresh(size(), devicePixelRatioF(), renewed);
  Redraw(event->region() & rect(), PixelsOf(p), [&p]() -> QPainter& { return p; });
  p.end();
  const QRegion rest = changed - event->region();
  if (!rest.isEmpty()) update(rest);
}

void ChartWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && LegendCheckBox().contains(event->position().toPoint())) {
    model_.Series0().SetShown(!model_.Series0().Shown());
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

}  // namespace vesko
