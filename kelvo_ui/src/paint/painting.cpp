/*
 * Draws glyphs, soft shadows and cached widget pictures through QPainter. A shadow takes two
 * steps: renderShadow fills a shape into a padded image and blurs it, then paintShadow places that
 * image at an offset without blurring again. The blur works in place by repeated box averages
 * along rows and columns. No state is kept here; callers own the images and the pixmap that
 * drawCached fills and reuses.
 */
#include "paint/painting.h"

#include "text_style.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvo {

QColor withAlpha(QColor colour, double alpha) {
  colour.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
  return colour;
}

void drawGlyph(QPainter& painter, const QRectF& box, const QString& name, double pixelSize, const QColor& colour) {
  painter.save();
  painter.setFont(iconFont(static_cast<int>(std::lround(pixelSize))));
  painter.setPen(colour);
  painter.drawText(box, Qt::AlignCenter, name);
  painter.restore();
}

namespace {

// One box pass of half-width `r` along rows (horizontal) or columns.
void boxPass(QImage& image, int r, bool horizontal) {
  if (r <= 0) return;
  const int w = image.width();
  const int h = image.height();
  const int lines = horizontal ? h : w;
  const int length = horizontal ? w : h;
  std::vector<quint32> line(static_cast<std::size_t>(length));
  const int window = 2 * r + 1;
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> quint32& {
      return horizontal ? reinterpret_cast<quint32*>(image.scanLine(l))[i]
                        : reinterpret_cast<quint32*>(image.scanLine(i))[l];
    };
    // The line is copied first because writing at(i) overwrites pixels the sliding window must
    // still subtract with their old values.
    for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = at(i);
    int sum[4] = {0, 0, 0, 0};
    auto add = [&](int i, int sign) {
      // Positions off the line add nothing while the divisor stays the full window, so edges fade:
      // with r = 1 and a channel of 90 throughout, the first pixel becomes 180 / 3 = 60.
      if (i < 0 || i >= length) return;
      const quint32 p = line[static_cast<std::size_t>(i)];
      sum[0] += sign * static_cast<int>(p >> 24);
      sum[1] += sign * static_cast<int>((p >> 16) & 0xFF);
      sum[2] += sign * static_cast<int>((p >> 8) & 0xFF);
      sum[3] += sign * static_cast<int>(p & 0xFF);
    };
    for (int i = -r; i <= r; ++i) add(i, 1);
    for (int i = 0; i < length; ++i) {
      at(i) = (static_cast<quint32>(sum[0] / window) << 24) | (static_cast<quint32>(sum[1] / window) << 16) |
              (static_cast<quint32>(sum[2] / window) << 8) | static_cast<quint32>(sum[3] / window);
      // Moves the window on to i + 1: with r = 2 and i = 5, pixel 8 enters and pixel 3 leaves, so
      // the work per pixel does not grow with r.
      add(i + r + 1, 1);
      add(i - r, -1);
    }
  }
}

}  // namespace

void gaussianBlur(QImage& image, double sigma) {
  if (sigma <= 0 || image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Three boxes of this half-width approximate a Gaussian of sigma.
  const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
  // For sigma 4, ideal is sqrt(65), about 8.06, which gives r = 4 and a window of 9. The minimum
  // of 1 keeps a tiny sigma from skipping the blur.
  const int r = std::max(1, static_cast<int>(std::lround((ideal - 1.0) / 2.0)));
  for (int pass = 0; pass < 3; ++pass) {
    boxPass(image, r, true);
    boxPass(image, r, false);
  }
}

Shadow renderShadow(const QPainterPath& shape, const QColor& colour, double sigma, double ratio) {
  const double room = std::ceil(3 * sigma) + 1;
  const QRectF bounds = shape.boundingRect().adjusted(-room, -room, room, room);
  QImage image((bounds.size() * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(ratio, ratio);
    p.translate(-bounds.topLeft());
    p.fillPath(shape, colour);
  }
  // Sigma is in the shape's units but the blur counts image pixels, hence the factor: sigma 4 at
  // ratio 2 blurs by 8.
  gaussianBlur(image, sigma * ratio);
  // Set only after painting, since the painter above already scales by hand and would otherwise
  // scale twice.
  image.setDevicePixelRatio(ratio);
  return {image, bounds.topLeft()};
}

void paintShadow(QPainter& painter, const Shadow& shadow, const QPointF& offset) {
  if (shadow.image.isNull()) return;
  painter.drawImage(shadow.origin + offset, shadow.image);
}

void drawCached(QPainter& painter, const QWidget* widget, QPixmap& cache, const std::function<void(QPainter&)>& draw) {
  const qreal ratio = widget->devicePixelRatioF();
  const QSize pixels = (QSizeF(widget->size()) * ratio).toSize();
  // Size is the only key, so a caller whose drawing changes at the same size must reset the pixmap
  // itself.
  if (cache.size() != pixels) {
    QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter render(&canvas);
    render.setRenderHint(QPainter::Antialiasing);
    draw(render);
    render.end();
    cache = QPixmap::fromImage(std::move(canvas));
  }
  painter.drawPixmap(0, 0, cache);
}

}  // namespace kelvo
