#include "zones/ui/ZoneCanvas.h"

#include <QPainter>
#include <QPen>
#include <cmath>

#include "zones/ZoneDialogTemplate.h"

namespace vesko::zones {

namespace {

QColor Rgb(uint32_t rgb) { return QColor(int(rgb >> 16) & 255, int(rgb >> 8) & 255, int(rgb) & 255); }

}  // namespace

ZoneCanvas::ZoneCanvas(QWidget* parent)
    : QWidget(parent), image_(kCanvasWidth, kCanvasHeight, QImage::Format_RGB32), pen_(Rgb(kPenShape)) {
  // The dialog takes the pointer: the canvas only shows.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setGeometry(0, 0, kCanvasWidth, kCanvasHeight);
  image_.fill(Rgb(kGround));
}

void ZoneCanvas::Clear() {
  image_.fill(Rgb(kGround));
  texts_.clear();
  update();
}

void ZoneCanvas::SetPen(uint32_t rgb, bool dashed) {
  pen_ = Rgb(rgb);
  dashed_ = dashed;
}

void ZoneCanvas::Line(Pixel from, Pixel to) {
  QPainter p(&image_);
  p.setPen(QPen(pen_, 1, dashed_ ? Qt::DashLine : Qt::SolidLine));
  p.drawLine(from.x, from.y, to.x, to.y);
  update();
}

std::pair<double, double> ZoneCanvas::ArcAngles(Box box, Pixel start, Pixel end) {
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  // Angles with y upwards, so counter-clockwise on screen is positive, as Qt counts.
  const auto angle = [&](Pixel p) { return std::atan2(cy - p.y, p.x - cx) * 180.0 / M_PI; };
  const double a0 = angle(start), a1 = angle(end);
  double span = std::fmod(a1 - a0 + 720.0, 360.0);
  if (span < 1e-9) span = 360;
  return {a0, span};
}

void ZoneCanvas::Arc(Box box, Pixel start, Pixel end) {
  const auto [a0, span] = ArcAngles(box, start, end);
  QPainter p(&image_);
  p.setPen(QPen(pen_, 1, dashed_ ? Qt::DashLine : Qt::SolidLine));
  p.drawArc(QRect(box.left, box.top, box.right - box.left, box.bottom - box.top), int(std::lround(a0 * 16)),
            int(std::lround(span * 16)));
  update();
}

void ZoneCanvas::Circle(Box box) {
  QPainter p(&image_);
  p.setPen(QPen(pen_, 1, dashed_ ? Qt::DashLine : Qt::SolidLine));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRect(box.left, box.top, box.right - box.left, box.bottom - box.top));
  update();
}

void ZoneCanvas::Text(Pixel topLeft, const std::string& text) {
  QPainter p(&image_);
  p.setFont(font());
  const QString t = QString::fromStdString(text);
  // Trailing blanks count: the cursor readout ends in some to cover a longer one before.
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextIncludeTrailingSpaces;
  const QRect r = p.fontMetrics().boundingRect(QRect(topLeft.x, topLeft.y, 4000, 4000), flags, t);
  // Opaque, as the desktop writes text by default: the ground behind it is filled. A
  // text written where another began replaces it whole, also where it was longer.
  QRect& before = texts_[{topLeft.x, topLeft.y}];
  p.fillRect(r.united(before), Rgb(kGround));
  update(before);
  before = r;
  p.setPen(Qt::black);
  p.drawText(r, flags, t);
  update(r);
}

void ZoneCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, image_);
}

}  // namespace vesko::zones
