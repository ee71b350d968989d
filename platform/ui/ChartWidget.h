// The scan chart on screen: draws a ChartModel with QPainter. Changes to the model ask
// for a repaint, and Qt merges the requests into one paint per event-loop turn, however
// many points arrive in between. Rendering depends only on the model and the size, so
// tests render into a QImage and look for the points where the mapping puts them.
//
// A scan changes only the points: the fixed layer (background, frame, grid, axis labels,
// title, legend) is drawn once into an image and renewed when what it shows changes
// (the size, an axis range, the view, the legend); a paint copies it and draws the
// points over it. It looks exactly as a whole redraw (Render) does: the points and their
// marks stay inside the plot area, which the legend never reaches. A new scan repaints
// only the tiles of the plot whose sprites it changes (ChartTiles): points that stay
// where they stood, in their colour and order, cost no paint.
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include "platform/ChartModel.h"
#include "platform/ui/ChartTiles.h"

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

  // Draws the whole chart over (0, 0, size), every part anew.
  void Render(QPainter& painter, const QSize& size) const;
  QImage RenderImage(const QSize& size) const;
  // Draws the chart as a paint does: the fixed layer from its image (renewed first when
  // it no longer fits), then the points. Given a region, only the region is drawn.
  // Returns whether the layer was renewed.
  bool PaintFrame(QPainter& painter, const QSize& size, qreal pixelRatio = 1, const QRegion& region = {});
  // How often the fixed layer was drawn anew.
  int LayerRenewals() const { return layerRenewals_; }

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
  // What the fixed layer depends on; the layer is renewed when any of it changes.
  struct LayerKey {
    QSize size;
    qreal pixelRatio = 0;
    ChartMapping mapping;
    ChartRange depthRange;
    bool view3D = false;
    bool axisVisible[3] = {};
    bool depthLabelsOnAxis = false;
    int depthLabelsAngle = 0;
    std::string title, seriesTitle;
    ChartColor seriesColor = 0;
    bool seriesShown = false;
    QFont font;
    bool operator==(const LayerKey& o) const;
  };
  LayerKey KeyFor(const QSize& size, qreal pixelRatio, const ChartMapping& m) const;
  // A point as drawn: the centre of its sprite in pixels, and its colour.
  struct PlacedPoint {
    int x, y;
    ChartColor color;
  };
  using PlacedPoints = std::vector<PlacedPoint>;
  // The points that have a place in pixels, in the order added.
  void PlacePoints(const ChartMapping& m, PlacedPoints& placed) const;
  // The same for the widget's mapping m of size, kept until the model or the size changes.
  const PlacedPoints& Placed(const QSize& size, const ChartMapping& m);
  // The sprites those points put on each tile of the plot (none while the series is
  // hidden), kept with them.
  const ChartTiles& PlacedTiles(const QSize& size, const ChartMapping& m);
  void Prepare(QPainter& p) const;
  void DrawLayer(QPainter& p, const QSize& size, const ChartMapping& m, bool legend) const;
  // The points and their marks.
  void DrawData(QPainter& p, const QSize& size, const ChartMapping& m, const PlacedPoints& points) const;
  void DrawFrame(QPainter& p, const QRect& plot) const;
  void DrawAxes(QPainter& p, const QRect& plot, const ChartMapping& m) const;
  void DrawLegend(QPainter& p) const;
  void DrawPoints(QPainter& p, const QRect& plot, const PlacedPoints& points) const;
  // A paint of a region: the layer's rects and the points within them.
  void PaintRegion(QPainter& p, const QSize& size, qreal ratio, const PlacedPoints& points,
                   const QRegion& region) const;
  class SpritePainter;
  // The marks; within region alone unless it is empty.
  void DrawMarks(QPainter& p, const QRect& plot, const ChartMapping& m, const QRegion& region) const;
  // Asks for the repaint the changes since the last call need: the tiles whose sprites
  // differ from those on screen, or the whole widget.
  void UpdateChanged();
  // Remembers what a paint of region left on screen.
  void NotePainted(const QRegion& region, bool layerRenewed);
  const QImage& PointerSprite(ChartColor color) const;

  ChartModel model_;
  int paintCount_ = 0;
  mutable std::map<ChartColor, QImage> sprites_;
  QImage layer_;
  LayerKey layerKey_;
  int layerRenewals_ = 0;
  // The sprites each tile of the plot shows on screen (over the plot of the layer), and
  // whether value marks may stand there.
  ChartTiles onScreen_;
  PlacedPoints placed_;
  uint64_t placedRevision_ = 0;
  QSize placedSize_;
  ChartTiles placedTiles_;
  bool placedTilesValid_ = false;
  bool marksOnScreen_ = false;
  bool updateQueued_ = false;
};

}  // namespace vesko
