/*
 * Paints a tile's tick at a size fixed on construction; setSelected only switches the colours and
 * the check mark, so it repaints without a new layout.
 */
#include "select_tick.h"

#include "paint/painting.h"
#include "theme_controller.h"

#include <QPainter>

#include <cmath>

namespace kelvo {

SelectTick::SelectTick(bool selected, double size, QWidget* parent)
    : KitControl(parent), selected_(selected), size_(size) {
  // Clicks pass through to the widget beneath, so the tick never takes a tap meant for its tile.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(sizeHint());
}

// With a size of 28 the side is 36, which leaves 4 on each side; paintEvent starts the circle at
// (4, 4) to match.
QSize SelectTick::sizeHint() const {
  // Room for the shadow's blur of 4 around the circle.
  const int side = static_cast<int>(std::ceil(size_ + 8));
  return QSize(side, side);
}

void SelectTick::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

void SelectTick::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF circle(4, 4, size_, size_);
  QPainterPath shape;
  shape.addEllipse(circle);
  // The rendered shadow is shared by the ticks of a thread and made again when the size or pixel
  // ratio differs; the starting size of -1 forces the first render.
  static thread_local Shadow shadow;
  static thread_local double shadowSize = -1;
  if (shadowSize != size_ || shadow.image.devicePixelRatio() != devicePixelRatioF()) {
    shadow = renderShadow(shape, withAlpha(Qt::black, 0.54), sigmaOfBlur(4), devicePixelRatioF());
    shadowSize = size_;
  }
  paintShadow(p, shadow);
  p.setBrush(selected_ ? themeOf(this).scheme.primary : withAlpha(Qt::black, 0.38));
  p.setPen(QPen(Qt::white, 2));
  // The pen is 2 wide and centred on its path, so an inset of 1 puts the rim's outer edge on the
  // circle.
  p.drawEllipse(circle.adjusted(1, 1, -1, -1));
  if (selected_) drawGlyph(p, circle, QStringLiteral("check"), 0.7 * size_, Qt::white);
}

}  // namespace kelvo
