// A drop shadow for a widget whose outline depends only on its size (a
// rounded card, a round badge): it looks as QGraphicsDropShadowEffect does,
// but the shadow is blurred once per outline, size and colour and kept in a
// process-wide cache, and the widget itself is painted straight onto the
// page instead of through an off-screen copy at every paint. Wide outlines
// are blurred at a small size and drawn in nine slices, the straight middle
// stretched; their look does not change with it.
#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QImage>
#include <QPointF>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

namespace kelvo {

class CachedDropShadow final : public QGraphicsEffect {
  Q_OBJECT
 public:
  // Paints the widget's outline (only its alpha counts) into `box`, the
  // widget's rectangle at some size.
  using Outline = std::function<void(QPainter& painter, const QRectF& box)>;

  struct Params {
    QString outlineKey;  // names the outline for the cache: equal keys, equal outlines
    Outline outline;
    // How far the outline's corners reach in from each side, in pixels: the
    // rest of each side is straight, so it may be stretched.
    int cornerReach = 0;
    double blurRadius = 10;
    QPointF offset{0, 4};
    QColor colour{0, 0, 0, 160};
  };

  // The effect of `widget`, which owns it.
  CachedDropShadow(Params params, QWidget* widget);

  void setColour(const QColor& colour);
  // Another outline (say the widget grew a mark), under its own key.
  void setOutline(QString outlineKey, Outline outline);
  QColor colour() const { return params_.colour; }
  const Params& params() const { return params_; }

  QRectF boundingRectFor(const QRectF& rect) const override;

  // The shadow of an outline of `size` logical pixels at `ratio` device
  // pixels each, as QGraphicsDropShadowEffect draws it (without the widget):
  // an image whose top-left lies at `origin` in the widget's coordinates.
  // Built in full, without slices (the reference for the sliced drawing).
  struct Image {
    QImage image;
    QPointF origin;
  };
  static Image shadowOf(const Params& params, QSize size, double ratio);

 protected:
  void draw(QPainter* painter) override;

 private:
  void paintShadow(QPainter& painter, QSize size, double ratio) const;
  void paintWidget(QPainter& painter);

  QWidget* widget_;
  Params params_;
};

}  // namespace kelvo
