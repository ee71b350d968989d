// The scan chart on screen: draws a ChartModel with QPainter. Changes to the model ask
// for a repaint, and Qt merges the requests into one paint per event-loop turn, however
// many points arrive in between. Rendering depends only on the model and the size, so
// tests render into a QImage and look for the points where the mapping puts them.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <map>

#include "platform/ChartModel.h"

class QPainter;

namespace vesko {

class ChartWidget : public QWidget {
  Q_OBJECT

 public:
  // The widget owns its model: it lives exactly as long as the widget, which the window
  // deletes with its other controls. Views and plotting work on Model().
  explicit ChartWidget(QWidget* parent = nullptr);
  ~ChartWidget() override;

  ChartModel& Model() { return model_; }
  const ChartModel& Model() const { return model_; }

  // Draws the whole chart over (0, 0, size).
  void Render(QPainter& painter, const QSize& size) const;
  QImage RenderImage(const QSize& size) const;

  // The plot area of a chart of this size and the data-to-pixel mapping in it.
  QRect PlotArea(const QSize& size) const;
  ChartMapping MappingFor(const QSize& size) const;
  // The legend's check box, which shows or hides series 0.
  QRect LegendCheckBox() const;

  int PaintCount() const { return paintCount_; }

  QSize sizeHint() const override { return {980, 263}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void DrawFrame(QPainter& p, const QRect& plot) const;
  void DrawAxes(QPainter& p, const QRect& plot, const ChartMapping& m) const;
  void DrawLegend(QPainter& p) const;
  void DrawPoints(QPainter& p, const QRect& plot, const ChartMapping& m) const;
  void DrawMarks(QPainter& p, const QRect& plot, const ChartMapping& m) const;
  const QImage& PointerSprite(ChartColor color) const;

  ChartModel model_;
  int paintCount_ = 0;
  mutable std::map<ChartColor, QImage> sprites_;
};

}  // namespace vesko
