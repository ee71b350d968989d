// The zone editor's canvas: a picture kept in an image, which the editor paints into
// through the ZonePainter interface and which every repaint of the window shows, so
// drawn zones survive being covered or minimised.
#pragma once

#include <QImage>
#include <QWidget>
#include <map>
#include <utility>

#include "zones/ZoneEditor.h"

namespace vesko::zones {

class ZoneCanvas : public QWidget, public ZonePainter {
  Q_OBJECT

 public:
  // The ground the canvas is drawn on: the colour the editor erases with.
  static constexpr uint32_t kGround = kPenErase;

  explicit ZoneCanvas(QWidget* parent = nullptr);

  void Clear() override;
  void SetPen(uint32_t rgb, bool dashed) override;
  void Line(Pixel from, Pixel to) override;
  void Arc(Box box, Pixel start, Pixel end) override;
  void Circle(Box box) override;
  void Text(Pixel topLeft, const std::string& text) override;

  const QImage& Picture() const { return image_; }
  // Qt's start and span angles (degrees, counter-clockwise) of a counter-clockwise arc
  // from the radial through start to the radial through end; equal radials: 360.
  static std::pair<double, double> ArcAngles(Box box, Pixel start, Pixel end);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage image_;
  QColor pen_;
  bool dashed_ = false;
  // Where each text written since the last clear stands, by its top-left corner.
  std::map<std::pair<int, int>, QRect> texts_;
};

}  // namespace vesko::zones
