// Painting helpers shared by the kit's controls: colours at an alpha, glyphs
// of the icon font, a Gaussian blur of an image, and soft shadows of simple
// shapes rendered once into images, and a widget's drawing kept as a pixmap.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

namespace kelvo {

// `colour` with its alpha replaced by `alpha` (0..1).
QColor withAlpha(QColor colour, double alpha);

// Draws the icon-font glyph `name` at `pixelSize`, centred in `box`.
void drawGlyph(QPainter& painter, const QRectF& box, const QString& name, double pixelSize, const QColor& colour);

// Blurs `image` (ARGB32 premultiplied) in place with a Gaussian of `sigma`
// pixels, approximated by three box passes each way.
void gaussianBlur(QImage& image, double sigma);

// The blurred shadow of `shape` filled in `colour`, as an image whose
// top-left corner lies at `origin` in the shape's coordinates (room for the
// blur included). `ratio` is the device pixel ratio to render at.
struct Shadow {
  QImage image;
  QPointF origin;
};
Shadow renderShadow(const QPainterPath& shape, const QColor& colour, double sigma, double ratio = 1.0);

// The sigma of a blur whose radius the design gives (a CSS-like blur).
inline double sigmaOfBlur(double blur) { return blur * 0.5; }

// Paints a shadow made by renderShadow, moved by `offset`.
void paintShadow(QPainter& painter, const Shadow& shadow, const QPointF& offset = {});

// Draws `cache` at `widget`'s top left, first made again by `draw` on a
// transparent pixmap when it does not have the widget's size in device
// pixels: what does not change between repaints (a scaled picture, laid-out
// text) is drawn once per size.
void drawCached(QPainter& painter, const QWidget* widget, QPixmap& cache, const std::function<void(QPainter&)>& draw);

}  // namespace kelvo
