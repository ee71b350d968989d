#include "platform/ui/ChartWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include <cmath>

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

QColor ToQColor(ChartColor c) {
  const ChartRgb rgb = ToRgb(c);
  return QColor(rgb.r, rgb.g, rgb.b);
}

// A tick step of 1, 2 or 5 times a power of ten giving about kTicksWanted ticks.
double TickStep(double span) {
  if (!(span > 0) || !std::isfinite(span)) return 1;
  const double raw = span / kTicksWanted;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double f : {1.0, 2.0, 5.0})
    if (raw <= f * power) return f * power;
  return 10 * power;
}

QString AxisLabel(double v) { return QString::number(std::abs(v) < 1e-9 ? 0.0 : v, 'g', 6); }

// Whether a pixel coordinate is worth drawing (and safe to convert to int).
bool Drawable(double px) { return std::isfinite(px) && std::abs(px) < 1e6; }

}  // namespace

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The model reports every point: the turn's changes are gathered into one update.
  model_.SetChangedCallback([this] {
    if (updateQueued_) return;
    updateQueued_ = true;
    QMetaObject::invokeMethod(this, &ChartWidget::UpdateChanged, Qt::QueuedConnection);
  });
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
  DrawLayer(p, size, m, false);
  PlacedPoints points;
  PlacePoints(m, points);
  DrawData(p, size, m, points);
  DrawLegend(p);  // last, over everything
  p.restore();
}

void ChartWidget::DrawLayer(QPainter& p, const QSize& size, const ChartMapping& m, bool legend) const {
  p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  p.setPen(Qt::black);
  p.drawText(QRect(6, 4, size.width() - 12, 20), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromStdString(model_.Title()));
  const QRect plot = PlotArea(size);
  DrawFrame(p, plot);
  DrawAxes(p, plot, m);
  if (legend) DrawLegend(p);
}

void ChartWidget::DrawData(QPainter& p, const QSize& size, const ChartMapping& m,
                           const PlacedPoints& points) const {
  if (!model_.Series0().Shown()) return;
  const QRect plot = PlotArea(size);
  DrawPoints(p, plot, points);
  if (model_.Series0().MarksVisible()) DrawMarks(p, plot, m, {});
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
    placedTilesValid_ = false;
  }
  return placed_;
}

const ChartTiles& ChartWidget::PlacedTiles(const QSize& size, const ChartMapping& m) {
  const PlacedPoints& points = Placed(size, m);
  if (!placedTilesValid_) {
    placedTiles_.Reset(PlotArea(size));
    constexpr int d = 2 * kPointerRadius + 1;
    if (model_.Series0().Shown())
      for (const PlacedPoint& pt : points)
        placedTiles_.Mark(QRect(pt.x - kPointerRadius, pt.y - kPointerRadius, d, d), pt.color);
    placedTilesValid_ = true;
  }
  return placedTiles_;
}

bool ChartWidget::LayerKey::operator==(const LayerKey& o) const {
  auto same = [](const ChartRange& a, const ChartRange& b) { return a.minimum == b.minimum && a.maximum == b.maximum; };
  const ChartMapping &a = mapping, &b = o.mapping;
  return size == o.size && pixelRatio == o.pixelRatio && a.left == b.left && a.top == b.top && a.width == b.width &&
         a.height == b.height && same(a.horizontal, b.horizontal) && same(a.vertical, b.vertical) &&
         same(depthRange, o.depthRange) && view3D == o.view3D && axisVisible[0] == o.axisVisible[0] &&
         axisVisible[1] == o.axisVisible[1] && axisVisible[2] == o.axisVisible[2] &&
         depthLabelsOnAxis == o.depthLabelsOnAxis && depthLabelsAngle == o.depthLabelsAngle && title == o.title &&
         seriesTitle == o.seriesTitle && seriesColor == o.seriesColor && seriesShown == o.seriesShown &&
         font == o.font;
}

ChartWidget::LayerKey ChartWidget::KeyFor(const QSize& size, qreal pixelRatio, const ChartMapping& m) const {
  LayerKey k;
  k.size = size;
  k.pixelRatio = pixelRatio;
  k.mapping = m;
  k.view3D = model_.View3D();
  const ChartAxis& depth = model_.Axis(ChartAxisId::Depth);
  if (k.view3D && depth.Visible() && depth.LabelsOnAxis()) k.depthRange = model_.ShownRange(ChartAxisId::Depth);
  k.axisVisible[0] = model_.Axis(ChartAxisId::Horizontal).Visible();
  k.axisVisible[1] = model_.Axis(ChartAxisId::Vertical).Visible();
  k.axisVisible[2] = depth.Visible();
  k.depthLabelsOnAxis = depth.LabelsOnAxis();
  k.depthLabelsAngle = depth.LabelsAngle();
  k.title = model_.Title();
  k.seriesTitle = model_.Series0().Title();
  k.seriesColor = model_.Series0().Color();
  k.seriesShown = model_.Series0().Shown();
  k.font = font();
  return k;
}

bool ChartWidget::PaintFrame(QPainter& p, const QSize& size, qreal pixelRatio, const QRegion& region) {
  const ChartMapping m = MappingFor(size);
  LayerKey key = KeyFor(size, pixelRatio, m);
  const bool renew = layer_.isNull() || !(key == layerKey_);
  if (renew) {
    layer_ = QImage(size * pixelRatio, QImage::Format_RGB32);
    layer_.setDevicePixelRatio(pixelRatio);
    QPainter lp(&layer_);
    Prepare(lp);
    DrawLayer(lp, size, m, true);  // the points never reach the legend: it can go first
    lp.end();
    layerKey_ = std::move(key);
    ++layerRenewals_;
  }
  p.save();
  Prepare(p);
  if (region.isEmpty()) {
    p.drawImage(0, 0, layer_);
    DrawData(p, size, m, Placed(size, m));
  } else {
    PaintRegion(p, size, pixelRatio, Placed(size, m), region);
    if (model_.Series0().Shown() && model_.Series0().MarksVisible()) DrawMarks(p, PlotArea(size), m, region);
  }
  p.restore();
  return renew;
}

void ChartWidget::UpdateChanged() {
  updateQueued_ = false;
  const QSize s = size();
  const ChartMapping m = MappingFor(s);
  const QRect plot = PlotArea(s);
  const bool marks = model_.Series0().Shown() && model_.Series0().MarksVisible();
  if (layer_.isNull() || marks || marksOnScreen_ || onScreen_.Area() != plot ||
      !(KeyFor(s, devicePixelRatioF(), m) == layerKey_)) {
    update();
    return;
  }
  const QRegion changed = ChartTiles::Differing(onScreen_, PlacedTiles(s, m));
  if (!changed.isEmpty()) update(changed);
}

void ChartWidget::NotePainted(const QRegion& region, bool layerRenewed) {
  const QSize s = size();
  const QRect plot = PlotArea(s);
  const bool wholePlot = (QRegion(plot) - region).isEmpty();
  if (layerRenewed || onScreen_.Area() != plot) {
    // Outside the region the screen still shows the old layer: paint it all anew.
    if (!(QRegion(rect()) - region).isEmpty()) update();
    onScreen_.Forget(plot);
  }
  onScreen_.Painted(region, PlacedTiles(s, MappingFor(s)));
  const bool marksDrawn = model_.Series0().Shown() && model_.Series0().MarksVisible();
  marksOnScreen_ = marksDrawn || (marksOnScreen_ && !wholePlot);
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

void ChartWidget::DrawAxes(QPainter& p, const QRect& plot, const ChartMapping& m) const {
  const QColor grid(220, 220, 220);
  auto ticks = [](const ChartRange& r, auto&& each) {
    const double lo = std::min(r.minimum, r.maximum), hi = std::max(r.minimum, r.maximum);
    const double step = TickStep(hi - lo);
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) each(v);
  };
  const ChartAxis& horizontal = model_.Axis(ChartAxisId::Horizontal);
  if (horizontal.Visible()) {
    ticks(m.horizontal, [&](double v) {
      const int x = int(std::lround(m.PixelX(v)));
      p.setPen(grid);
      p.drawLine(x, plot.top() + 1, x, plot.bottom() - 1);
      p.setPen(Qt::black);
      p.drawText(QRect(x - 30, plot.bottom() + 3, 60, 16), Qt::AlignHCenter | Qt::AlignTop, AxisLabel(v));
    });
  }
  const ChartAxis& vertical = model_.Axis(ChartAxisId::Vertical);
  if (vertical.Visible()) {
    ticks(m.vertical, [&](double v) {
      const int y = int(std::lround(m.PixelY(v)));
      p.setPen(grid);
      p.drawLine(plot.left() + 1, y, plot.right() - 1, y);
      p.setPen(Qt::black);
      p.drawText(QRect(0, y - 8, kMarginLeft - 4, 16), Qt::AlignRight | Qt::AlignVCenter, AxisLabel(v));
    });
  }
  const ChartAxis& depth = model_.Axis(ChartAxisId::Depth);
  if (model_.View3D() && depth.Visible()) {
    // The depth axis runs from the front plane's bottom right corner into the picture.
    const QPoint from = plot.bottomRight();
    const QPoint to = from + QPoint(kDepth, -kDepth);
    p.setPen(Qt::black);
    p.drawLine(from, to);
    if (depth.LabelsOnAxis()) {
      const ChartRange r = model_.ShownRange(ChartAxisId::Depth);
      p.save();
      p.translate(to + QPoint(3, 0));
      p.rotate(-depth.LabelsAngle());
      p.drawText(QPoint(0, 0), AxisLabel(r.maximum));
      p.restore();
    }
  }
}

// Draws points' sprites, looking the sprite up only when the colour changes.
class ChartWidget::SpritePainter {
 public:
  SpritePainter(const ChartWidget& chart, QPainter& p) : chart_(chart), p_(p) {}
  void Draw(const PlacedPoint& pt) {
    if (!sprite_ || pt.color != color_) {
      sprite_ = &chart_.PointerSprite(pt.color);
      color_ = pt.color;
    }
    p_.drawImage(pt.x - kPointerRadius, pt.y - kPointerRadius, *sprite_);
  }

 private:
  const ChartWidget& chart_;
  QPainter& p_;
  const QImage* sprite_ = nullptr;
  ChartColor color_ = 0;
};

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

void ChartWidget::DrawPoints(QPainter& p, const QRect& plot, const PlacedPoints& points) const {
  p.save();
  p.setClipRect(plot);
  SpritePainter sprites(*this, p);
  for (const PlacedPoint& pt : points) sprites.Draw(pt);
  p.restore();
}

void ChartWidget::PaintRegion(QPainter& p, const QSize& size, qreal ratio, const PlacedPoints& points,
                              const QRegion& region) const {
  // One rect of the region at a time: clipped to one rect the painter blits the layer
  // and each sprite whole, while under a clip of many rects (a partial paint's own)
  // it takes them span by span, several times slower. The rects come in bands of
  // equal top, left to right; each band's points keep their order, so sprites that
  // overlap cover each other as in a whole paint.
  const QRect plot = PlotArea(size);
  const bool shown = model_.Series0().Shown();
  SpritePainter sprites(*this, p);
  std::vector<const PlacedPoint*> band;
  for (const QRect *r = region.begin(), *end = region.end(); r != end;) {
    const QRect* bandEnd = r;
    int bottom = r->bottom();
    for (; bandEnd != end && bandEnd->top() == r->top(); ++bandEnd) bottom = std::max(bottom, bandEnd->bottom());
    band.clear();
    if (shown)
      for (const PlacedPoint& pt : points)
        if (pt.y + kPointerRadius >= r->top() && pt.y - kPointerRadius <= bottom) band.push_back(&pt);
    for (; r != bandEnd; ++r) {
      p.setClipRect(*r);
      p.drawImage(QPointF(r->topLeft()), layer_,
                  QRectF(r->x() * ratio, r->y() * ratio, r->width() * ratio, r->height() * ratio));
      const QRect clip = *r & plot;
      if (clip.isEmpty() || band.empty()) continue;
      if (clip != *r) p.setClipRect(clip);
      for (const PlacedPoint* pt : band)
        if (pt->x + kPointerRadius >= clip.left() && pt->x - kPointerRadius <= clip.right()) sprites.Draw(*pt);
    }
  }
}

void ChartWidget::DrawMarks(QPainter& p, const QRect& plot, const ChartMapping& m, const QRegion& region) const {
  const ChartSeries& s = model_.Series0();
  const QFontMetrics metrics(p.font());
  p.save();
  if (region.isEmpty()) p.setClipRect(plot);
  else p.setClipRegion(region & plot);
  const QColor red = ToQColor(kChartRed);
  for (std::size_t i = 0; i < s.Count(); ++i) {
    const ChartPoint& pt = s.Point(i);
    const double px = m.PixelX(pt.x), py = m.PixelY(pt.y);
    if (!Drawable(px) || !Drawable(py)) continue;
    const QString text = AxisLabel(pt.y);
    QRect box = metrics.boundingRect(text).adjusted(-2, -1, 2, 1);
    box.moveCenter(QPoint(int(std::lround(px)), int(std::lround(py)) - kPointerRadius - 4 - box.height() / 2));
    p.fillRect(box, red);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text);
  }
  p.restore();
}

void ChartWidget::DrawLegend(QPainter& p) const {
  const ChartSeries& s = model_.Series0();
  const QString title = QString::fromStdString(s.Title());
  const QFontMetrics metrics(p.font());
  const QRect check = LegendCheckBox();
  const int textLeft = check.right() + 5;
  const int textWidth = metrics.horizontalAdvance(title);
  const QRect box(kLegendLeft, kLegendTop, textLeft - kLegendLeft + textWidth + 6 + kLegendSymbolWidth,
                  check.height() + 8);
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
  const bool renewed = PaintFrame(p, size(), devicePixelRatioF(), event->region());
  p.end();
  NotePainted(event->region(), renewed);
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
