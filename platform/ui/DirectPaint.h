// Painting what changes with every scan straight into its window.
//
// Left to Qt, a widget that changes fifty times a second (the chart, the scan counters)
// costs a full repaint each time: an update request, the window's dirty areas worked
// out, a painter opened on the backing store for each widget, then the flush to the
// screen. Such a widget asks here instead. At the end of the GUI thread's turn each
// widget that asked says what changed, draws that straight into the pixels of its
// window's backing store, and each window sends what its widgets drew to the screen in
// one flush.
//
// Only what shows is drawn: the change cut to the widget's ancestors and with opaque
// widgets above it taken out. Where that cannot be worked out here (another widget that
// is not opaque lies over the change, a mask, a native child window) or the pixels
// cannot be written straight (not 32 bits, or more than one per pixel), the widget is
// updated the usual way instead, and its paint event draws the change.
//
// Where Qt keeps the window's pixels in memory shared with the X server, they are
// written without waiting for the server to have read the last ones (see PaintWindow),
// and a widget is repainted whole the usual way when first seen and after it moved.
// A widget that scrolls its own pixels (QWidget::scroll) does not paint here.
// GUI thread only.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRegion>
#include <functional>
#include <optional>


class QWidget;

namespace vesko {

// Where a direct paint draws: the window's pixels, the widget's origin on them, and the
// part of the widget to draw (its coordinates), which is all it may touch.
class DirectTarget {
 public:
  DirectTarget(QWidget& widget, QImage& image, QPoint origin, QRegion region);
  ~DirectTarget();
  DirectTarget(const DirectTarget&) = delete;
  DirectTarget& operator=(const DirectTarget&) = delete;

  const QRegion& Region() const { return region_; }
  QPoint Origin() const { return origin_; }
  QImage& Image() { return image_; }
  // The pixels of the widget's row y (its coordinates), from its x = 0.
  uint32_t* Row(int y) {
    return reinterpret_cast<uint32_t*>(image_.bits() + qsizetype(y + origin_.y()) * image_.bytesPerLine()) +
           origin_.x();
  }
  // A painter over the pixels as the widget's paint event would get it: in the widget's
  // coordinates, clipped to the region, with its font, pen and brush. Opened when first
  // asked for.
  QPainter& Painter();

 private:
  QWidget& widget_;
  QImage& image_;
  QPoint origin_;
  QRegion region_;
  std::optional<QPainter> painter_;
};

// A widget that paints its changes directly.
class DirectPainted {
 public:
  // Brings the widget up to date and gives what changed since the last call (widget
  // coordinates); empty when nothing did.
  virtual QRegion DirectChanged() = 0;
  // Draws target.Region() as a paint event would.
  virtual void DirectPaint(DirectTarget& target) = 0;

 protected:
  ~DirectPainted() = default;
};

// Asks that widget (which is painted) be brought up to date and its changes drawn at the
// end of this turn of the GUI thread. Asking again before then changes nothing.
void RequestDirectPaint(QWidget* widget, DirectPainted* painted);

// The part of region (widget coordinates) that shows on the window, when it can be told
// here; none when the widget is to be updated the usual way instead.
std::optional<QRegion> DirectlyPaintable(const QWidget& widget, const QRegion& region);

// Called with every widget and the region drawn directly (widget coordinates); for tests
// that follow what a change drew. Null for none.
void SetDirectPaintObserver(std::function<void(QWidget*, const QRegion&)> observer);

}  // namespace vesko
