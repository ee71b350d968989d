// The scan chart on screen: draws a ChartModel with QPainter. Changes to the model ask
// for a repaint, and the requests are gathered into one per event-loop turn, however
// many points arrive in between. Rendering depends only on the model and the size, so
// tests render into a QImage and look for the points where the mapping puts them.
//
// A change repaints only what it changed: the tiles whose points changed (ChartTiles),
// and the boxes of the grid lines and axis labels that an axis range moved, drawn at the
// end of the turn straight into the window (DirectPaint) where it can be, else by a
// paint. Either draws its area straight into the window's backing store: the fixed
// layer (background, frame, title, legend) copied from its image, which is renewed
// only when what it shows changes (the size, the view, the legend), then the axes and
// the points over it. Points that stay where they stood, in their colour and order, and
// grid lines and labels that stay on their pixels, cost no drawing and no paint. What a
// paint leaves equals a whole redraw (Render) pixel for pixel.
#pragma once

#include <QFont>
#include <QImage>
#include <QLine>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/ChartModel.h"
#include "platform/ui/ChartTiles.h"
#include "platform/ui/DirectPaint.h"

class QPainter;

namespace vesko {

class ChartWidget : public QWidget, private DirectPainted {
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
  // Draws the chart as a paint does: brought up to date for the size (the fixed layer
  // renewed first when it no longer fits), then the region (all when empty) drawn from
  // the layer, the axes and the points. Returns whether the layer was renewed.
  bool PaintFrame(QPainter& painter, const QSize& size, qreal pixelRatio = 1, const QRegion& region = {});
  // How often the fixed layer was drawn anew.
  int LayerRenewals() const { return layerRenewals_; }

  // The plot area of a chart of this size and the data-to-pixel mapping in it.
  QRect PlotArea(const QSize& size) const;
  ChartMapping MappingFor(const QSize& size) const;
  // The legend's check box, which shows or hides series 0.
  QRect LegendCheckBox() const;

  // How often it was painted: paint events and paints straight into the window.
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
    bool view3D = false;
    std::string title, seriesTitle;
    ChartColor seriesColor = 0;
    bool seriesShown = false;
    QFont font;
  };
  LayerKey KeyFor(const QSize& size, qreal pixelRatio) const;
  // Whether the layer drawn is the one for this size and ratio and the model as it stands.
  bool LayerFits(const QSize& size, qreal pixelRatio) const;
  // A grid line, an axis line or an axis label as the axes draw it, with the box of the
  // pixels it may touch (a line's with a pixel around it).
  struct AxisItem {
    enum Kind : uint8_t { Grid, Line, Label, TurnedLabel } kind = Grid;
    QRect box;
    QLine line;          // Grid, Line
    QString text;        // labels
    int flags = 0;       // Label: the alignment within box
    QPoint at;           // TurnedLabel: the base line's start, before turning
    int angle = 0;       // TurnedLabel
  };
  using AxisItems = std::vector<AxisItem>;
  void MakeAxisItems(const QRect& plot, const ChartMapping& m, AxisItems& items) const;
  // The pixels a grid line covers when filled in.
  static QRect LinePixels(const AxisItem& line);
  void DrawAxisItems(QPainter& p, const AxisItems& items) const;
  void DrawAxisItem(QPainter& p, const AxisItem& item) const;
  // A label's text laid out once, kept while the labels use it.
  const QStaticText& LabelText(const QString& text) const;
  // The label of a tick value on ticks step apart, made once.
  const QString& CachedAxisLabel(double v, double step) const;
  // A label's box as drawing it over the layer leaves it, drawn once, when the layer is
  // of one colour under the box and no other axis item reaches into it; else null.
  const QImage* LabelImage(const AxisItem& label) const;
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
  void Prepare(QPainter& p) const;
  // The fixed layer: background, title, frame and (when legend) the legend.
  void DrawLayer(QPainter& p, const QSize& size, bool legend) const;
  // The points and their marks.
  void DrawData(QPainter& p, const QSize& size, const ChartMapping& m, const PlacedPoints& points) const;
  void DrawFrame(QPainter& p, const QRect& plot) const;
  void DrawLegend(QPainter& p) const;
  // The legend's frame, from its top left corner at (520, 4).
  QRect LegendBox() const;
  void DrawPoints(QPainter& p, const QRect& plot, const PlacedPoints& points) const;
  class SpritePainter;
  // The marks, clipped to the plot.
  void DrawMarks(QPainter& p, const QRect& plot, const ChartMapping& m) const;
  // Brings the chart up to date for size and ratio: the layer, the axes and the points'
  // places, and what each tile shows. Returns the area whose pixels changed since the
  // last call (all of it after the layer was renewed, while value marks are or were
  // shown, or at a ratio that is not whole); sets layerRenewed.
  QRegion Refresh(const QSize& size, qreal ratio, bool& layerRenewed);
  // The pixels of the painter's device when they can be written straight (32 bits each,
  // one per pixel, the painter only shifting): where the widget's origin lies on them
  // and the part of the widget a paint may touch. bits is null otherwise.
  struct Pixels {
    uchar* bits = nullptr;
    qsizetype stride = 0;
    QPoint origin;
    QRegion allowed;
  };
  Pixels PixelsOf(QPainter& p) const;
  // Whether grid lines are filled in as rects rather than drawn.
  bool FillsGrid() const;
  // Draws region (widget coordinates) as it stands after Refresh: the layer, the axes
  // and the points over it; into px where it has pixels, else (and for what cannot be
  // written straight) with the painter, which is asked for only then.
  void Redraw(QRegion region, const Pixels& px, const std::function<QPainter&()>& painter);
  // The changes since the last call, drawn straight into the window (DirectPaint).
  QRegion DirectChanged() override;
  void DirectPaint(DirectTarget& target) override;
  const QImage& PointerSprite(ChartColor color) const;
  // The sprite's pixels as (dx, dy, value) from its top left corner, when each is either
  // left alone or set outright (then written straight into the pixels); empty otherwise.
  struct SpritePixel {
    int dx, dy;
    uint32_t value;
  };
  const std::vector<SpritePixel>& OpaquePixels(ChartColor color) const;

  ChartModel model_;
  int paintCount_ = 0;
  mutable std::map<ChartColor, QImage> sprites_;
  mutable std::map<ChartColor, std::vector<SpritePixel>> spritePixels_;
  mutable std::map<QString, QStaticText> labelTexts_;
  mutable std::map<std::pair<double, double>, QString> axisLabels_;
  mutable std::map<std::tuple<QString, int, int, int, uint32_t>, QImage> labelImages_;
  mutable QFont labelImagesFont_;
  mutable QFont labelFont_;
  QImage layer_;
  LayerKey layerKey_;
  QRect layerWhite_;  // a part of the layer known to be plain white, or none
  int layerRenewals_ = 0;
  // What each tile on screen shows once the repaints asked for are done, and the model
  // revision it shows.
  ChartTiles screenTiles_;
  uint64_t screenRevision_ = 0;
  bool marksOnScreen_ = false;
  // The axis items on screen, as their signatures and boxes, and those before.
  struct DrawnItem {
    uint64_t signature;
    QRect box;
  };
  std::vector<DrawnItem> axesOnScreen_, axesBefore_;
  AxisItems axes_;     // scratch, kept for its storage
  ChartTiles tiles_;  // the same
  PlacedPoints placed_;
  // Scratch of a paint, kept for its storage: the indexes of placed_ by plot row (where
  // each row's begin), and a band's.
  std::vector<int> byRow_, rowStart_, rowFill_, band_;
  uint64_t placedRevision_ = 0;
  QSize placedSize_;
};

}  // namespace vesko
