#include "cached_drop_shadow.h"

#include <QCache>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <vector>

namespace kelvo {
namespace {

// Past a corner this far along a straight side the blurred shadow no
// longer changes (the blur's pull has died out below one colour step).
int straightReach(double blurRadius) { return int(std::ceil(4 * blurRadius)) + 8; }

// The outline at one size, drawn by the caller's painter.
class OutlineItem final : public QGraphicsItem {
 public:
  OutlineItem(QSizeF size, const CachedDropShadow::Outline& outline) : size_(size), outline_(outline) {}
  QRectF boundingRect() const override { return QRectF(QPointF(0, 0), size_); }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
    painter->setRenderHint(QPainter::Antialiasing);
    outline_(*painter, boundingRect());
  }

 private:
  QSizeF size_;
  const CachedDropShadow::Outline& outline_;
};

// Drawn shadows by outline, size, ratio and colour, about 8 MB of them.
QCache<QString, CachedDropShadow::Image>& drawnShadows() {
  static QCache<QString, CachedDropShadow::Image> cache(8 * 1024);
  return cache;
}

QString keyOf(const CachedDropShadow::Params& params, QSize size, double ratio) {
  return QStringLiteral("%1|%2x%3|%4|%5|%6|%7,%8")
      .arg(params.outlineKey)
      .arg(size.width())
      .arg(size.height())
      .arg(ratio)
      .arg(params.colour.rgba())
      .arg(params.blurRadius)
      .arg(params.offset.x())
      .arg(params.offset.y());
}

// The size the shadow of one side of `length` is blurred at: all of it when
// short, else both corner ends with a short straight piece of the same
// parity between them (so its pixels fall on the blur's grid alike).
int slicedLength(int length, int edge) { return length <= 2 * edge + 4 ? length : 2 * edge + 2 + length % 2; }

bool wholeRatio(double ratio) { return std::abs(ratio - std::round(ratio)) < 1e-9; }

}  // namespace

CachedDropShadow::CachedDropShadow(Params params, QWidget* widget)
    : QGraphicsEffect(widget), widget_(widget), params_(std::move(params)) {}

void CachedDropShadow::setColour(const QColor& colour) {
  if (colour == params_.colour) return;
  params_.colour = colour;
  update();
}

void CachedDropShadow::setOutline(QString outlineKey, Outline outline) {
  params_.outlineKey = std::move(outlineKey);
  params_.outline = std::move(outline);
  update();
}

QRectF CachedDropShadow::boundingRectFor(const QRectF& rect) const {
  const double b = params_.blurRadius;
  return rect.united(rect.translated(params_.offset).adjusted(-b, -b, b, b));
}

CachedDropShadow::Image CachedDropShadow::shadowOf(const Params& params, QSize size, double ratio) {
  // Qt's own effect draws the shadow, on an item in a scene of its own. The
  // shadow is moved below the item (by a shift that keeps its place on the
  // half-size grid the blur works on), so it can be cut out alone.
  const int b = int(std::ceil(params.blurRadius));
  const double ox = params.offset.x();
  const double oy = params.offset.y();
  const int ownPlace = int(std::lround(std::max(oy, double(b))));  // the copy's row in Qt's own padded picture
  int shifted = size.height() + b;
  if ((shifted - ownPlace) % 2 != 0) ++shifted;
  QGraphicsScene scene;
  auto* item = new OutlineItem(QSizeF(size), params.outline);
  auto* effect = new QGraphicsDropShadowEffect;
  effect->setBlurRadius(params.blurRadius);
  effect->setOffset(ox, shifted);
  effect->setColor(params.colour);
  item->setGraphicsEffect(effect);
  scene.addItem(item);

  const QRectF copy(ox - b, shifted - b, size.width() + 2 * b, size.height() + 2 * b);
  const QRectF all = QRectF(QPointF(0, 0), QSizeF(size)).united(copy).toAlignedRect();
  QImage canvas((all.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(ratio);
  canvas.fill(Qt::transparent);
  {
    QPainter painter(&canvas);
    scene.render(&painter, QRectF(QPointF(0, 0), all.size()), all, Qt::IgnoreAspectRatio);
  }
  const QRectF part = copy.translated(-all.topLeft());
  QImage cut = canvas.copy(QRectF(part.topLeft() * ratio, part.size() * ratio).toAlignedRect());
  cut.setDevicePixelRatio(ratio);
  return {std::move(cut), QPointF(ox - b, oy - b)};
}

void CachedDropShadow::paintShadow(QPainter& painter, QSize size, double ratio) const {
  const int edge = params_.cornerReach + straightReach(params_.blurRadius);
  const bool slices = wholeRatio(ratio);
  const QSize blurred = slices ? QSize(slicedLength(size.width(), edge), slicedLength(size.height(), edge)) : size;
  const QString key = keyOf(params_, blurred, ratio);
  const Image* shadow = drawnShadows().object(key);
  if (shadow == nullptr) {
    Image made = shadowOf(params_, blurred, ratio);
    const qsizetype kb = std::max<qsizetype>(1, made.image.sizeInBytes() / 1024);
    if (kb > drawnShadows().maxCost()) {
      painter.drawImage(made.origin, made.image);  // too large to keep: drawn this once
      return;
    }
    auto* kept = new Image(std::move(made));
    drawnShadows().insert(key, kept, kb);
    shadow = kept;
  }
  if (blurred == size) {
    painter.drawImage(shadow->origin, shadow->image);
    return;
  }
  // Nine slices: the corners as they are, the straight middles stretched
  // (they hold the same pixels along their length).
  const int b = int(std::ceil(params_.blurRadius));
  const int lead = b + edge;
  const auto cuts = [lead](int small, int large, int pad) {
    const int whole = small + 2 * pad;
    const int target = large + 2 * pad;
    struct Span {
      int from, length, to, toLength;
    };
    if (small == large) return std::vector<Span>{{0, whole, 0, whole}};
    return std::vector<Span>{{0, lead, 0, lead},
                             {lead, whole - 2 * lead, lead, target - 2 * lead},
                             {whole - lead, lead, target - lead, lead}};
  };
  const auto columns = cuts(blurred.width(), size.width(), b);
  const auto rows = cuts(blurred.height(), size.height(), b);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  for (const auto& row : rows) {
    for (const auto& column : columns) {
      const QRectF to(shadow->origin.x() + column.to, shadow->origin.y() + row.to, column.toLength, row.toLength);
      const QRectF from(column.from * ratio, row.from * ratio, column.length * ratio, row.length * ratio);
      painter.drawImage(to, shadow->image, from);
    }
  }
  painter.restore();
}

void CachedDropShadow::draw(QPainter* painter) {
  const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
  const QSize size = box.size().toSize();
  if (!size.isEmpty() && params_.colour.alpha() > 0) {
    const double ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    painter->save();
    painter->translate(box.topLeft());
    paintShadow(*painter, size, ratio);
    painter->restore();
  }
  paintWidget(*painter);
}

void CachedDropShadow::paintWidget(QPainter& painter) {
  // Qt's own drawSource() paints the widget with no painter shared between
  // its children, and a child with an effect of its own (a badge's glow, a
  // shadowed button) then fails to open a second painter on the same page
  // and is left out. Rendering through this painter shares it with them.
  // Such a child places its clip as if the shared painter were not moved,
  // so the move goes into the render's offset instead.
  const QTransform moved = painter.worldTransform();
  if (moved.type() > QTransform::TxTranslate) {
    drawSource(&painter);  // scaled or turned: not a page paint
    return;
  }
  // Only the part being painted is asked for: the page's clip (in device
  // pixels), brought back to the widget's coordinates.
  const QRegion clip = painter.paintEngine() != nullptr ? painter.paintEngine()->systemClip() : QRegion();
  QRect part = widget_->rect();
  if (!clip.isEmpty()) part &= painter.deviceTransform().inverted().mapRect(clip.boundingRect());
  if (part.isEmpty()) return;
  const QPoint shift(int(std::lround(moved.dx())), int(std::lround(moved.dy())));
  painter.save();
  painter.resetTransform();
  widget_->render(&painter, part.topLeft() + shift, QRegion(part), QWidget::DrawChildren);
  painter.restore();
}

}  // namespace kelvo
