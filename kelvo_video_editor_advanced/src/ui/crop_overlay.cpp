/*
 * Draws a crop rectangle over a picture and turns drags of its four corner grips into proposed
 * crops. The crop is held as fractions of the picture and converted to pixels through box(), so it
 * survives a change of size. A grip passes each mouse step to the overlay, which scales it, lets
 * dragCorner limit it and hands the result to the callback. The overlay does not keep that result
 * itself: the grips move only when setCrop is called with it.
 */
#include "ui/crop_overlay.h"

#include <QMouseEvent>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

// Clamps into lo..hi; an empty range (a crop narrower than allowed) gives lo.
double within(double x, double lo, double hi) { return lo > hi ? lo : std::clamp(x, lo, hi); }

bool isLeft(CropCorner c) { return c == CropCorner::topLeft || c == CropCorner::bottomLeft; }
bool isTop(CropCorner c) { return c == CropCorner::topLeft || c == CropCorner::topRight; }

}  // namespace

QRectF pictureBox(const QSizeF& space, double aspect) {
  const double w = space.width();
  const double h = space.height();
  // Without a usable aspect or a space to fit into, the whole space stands in for the picture.
  // This also keeps the divisions below away from zero.
  if (!(aspect > 0) || !std::isfinite(aspect) || w <= 0 || h <= 0) return QRectF(QPointF(0, 0), space);
  // An aspect of 2 in a space of 400 x 300 is wider than the space, so the width decides: 400 x
  // 200, with 50 left above and below.
  QSizeF picture = aspect > w / h ? QSizeF(w, w / aspect) : QSizeF(h * aspect, h);
  return QRectF(QPointF((w - picture.width()) / 2, (h - picture.height()) / 2), picture);
}

QRectF croppingBox(const QSizeF& space, double aspect) {
  // Half a grip is kept free on each side, because a grip is centred on its corner and a child
  // widget is clipped to its parent.
  constexpr double margin = CropGrip::kSize / 2.0;
  const QSizeF inside(std::max(0.0, space.width() - 2 * margin), std::max(0.0, space.height() - 2 * margin));
  return pictureBox(inside, aspect).translated(margin, margin);
}

QRectF cropOnScreen(const CropRect& crop, const QRectF& box) {
  return QRectF(QPointF(crop.left * box.width() + box.x(), crop.top * box.height() + box.y()),
                QPointF(crop.right * box.width() + box.x(), crop.bottom * box.height() + box.y()));
}

// Only the two sides that meet at the corner move, and each stops where the crop would get smaller
// than the minimum. With left 0.5 and right 0.6, a pull of 0.2 to the right leaves left at 0.55.
CropRect dragCorner(const CropRect& crop, CropCorner corner, double mx, double my) {
  constexpr double side = CropRect::kMinSide;
  CropRect moved = crop;
  if (isLeft(corner))
    moved.left = within(crop.left + mx, 0, crop.right - side);
  else
    moved.right = within(crop.right + mx, crop.left + side, 1);
  if (isTop(corner))
    moved.top = within(crop.top + my, 0, crop.bottom - side);
  else
    moved.bottom = within(crop.bottom + my, crop.top + side, 1);
  return moved;
}

void CropDimPainter::paint(QPainter& painter, const QSizeF& size) const {
  painter.save();
  // Keeps the dimming on the picture and off the margin around it. The restore at the end lifts
  // the clip again for what the caller draws next.
  painter.setClipRect(box_);
  QPainterPath outside;
  // With this rule an area covered by both rectangles counts as outside the path, so the crop
  // itself stays undimmed.
  outside.setFillRule(Qt::OddEvenFill);
  outside.addRect(QRectF(QPointF(0, 0), size));
  outside.addRect(crop_);
  painter.fillPath(outside, QColor(0, 0, 0, int(std::lround(0.54 * 255))));
  painter.restore();
}

CropOverlay::CropOverlay(CropRect crop, double aspect, Change onChange, QWidget* parent)
    : QWidget(parent), crop_(crop), aspect_(aspect), onChange_(std::move(onChange)) {
  setAttribute(Qt::WA_TranslucentBackground);
  // The order must match the corner list in placeGrips, which pairs the two by index. The grips
  // are children of this widget, so Qt deletes them with it.
  grips_ = {new CropGrip(CropCorner::topLeft, this), new CropGrip(CropCorner::topRight, this),
            new CropGrip(CropCorner::bottomLeft, this), new CropGrip(CropCorner::bottomRight, this)};
  placeGrips();
}

void CropOverlay::setCrop(CropRect crop) {
  crop_ = crop;
  placeGrips();
}

void CropOverlay::setAspect(double aspect) {
  aspect_ = aspect;
  placeGrips();
}

QRectF CropOverlay::box() const { return croppingBox(QSizeF(size()), aspect_); }

QRectF CropOverlay::cropRect() const { return cropOnScreen(crop_, box()); }

void CropOverlay::placeGrips() {
  const QRectF onScreen = cropRect();
  const std::array<QPointF, 4> corners{onScreen.topLeft(), onScreen.topRight(), onScreen.bottomLeft(),
                                       onScreen.bottomRight()};
  for (std::size_t i = 0; i < grips_.size(); ++i)
    grips_[i]->move(int(std::lround(corners[i].x() - CropGrip::kSize / 2.0)),
                    int(std::lround(corners[i].y() - CropGrip::kSize / 2.0)));
  // `painted_` holds what was last drawn, so a repaint is asked for only when the new state calls
  // for one, or when nothing has been drawn yet.
  const CropDimPainter next(onScreen, box());
  if (!painted_ || next.shouldRepaint(*painted_)) update();
}

void CropOverlay::dragged(CropCorner corner, QPointF movement) {
  const QRectF picture = box();
  // Leaves before dividing by a picture that has no real size.
  if (picture.width() < 1 || picture.height() < 1) return;
  const CropRect proposed =
      dragCorner(crop_, corner, movement.x() / picture.width(), movement.y() / picture.height());
  if (onChange_) onChange_(proposed);
}

void CropOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF onScreen = cropRect();
  // Recorded so that placeGrips can compare the next state with what is on screen.
  painted_.emplace(onScreen, box());
  painted_->paint(painter, QSizeF(size()));
  painter.setPen(QPen(Qt::white, 1.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(onScreen);
}

void CropOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // box() depends on the widget's size, so the grips have to be placed again after it changes.
  placeGrips();
}

CropGrip::CropGrip(CropCorner corner, CropOverlay* overlay) : QWidget(overlay), corner_(corner), overlay_(overlay) {
  setFixedSize(kSize, kSize);
  // Top left and bottom right are the corners where both tests agree, and they share one diagonal;
  // the other two get the opposite cursor.
  setCursor(isLeft(corner) == isTop(corner) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
}

void CropGrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0, 0, 0, int(std::lround(0.45 * 255))), 1.5));
  painter.setBrush(Qt::white);
  // A radius of 8 on a 16 x 16 square makes a circle.
  painter.drawRoundedRect(QRectF(6, 6, 16, 16), 8, 8);
}

void CropGrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Global coordinates are used because the grip itself moves during the drag, which would shift
  // positions measured within it.
  last_ = event->globalPosition();
  event->accept();
}

void CropGrip::mouseMoveEvent(QMouseEvent* event) {
  if (!last_) return;
  const QPointF now = event->globalPosition();
  const QPointF movement = now - *last_;
  // Updated with each event, so `dragged` gets only the step since the last one, which it adds to
  // the crop as it then stands.
  last_ = now;
  overlay_->dragged(corner_, movement);
}

// With no last position, later moves are ignored until the next left press.
void CropGrip::mouseReleaseEvent(QMouseEvent*) { last_.reset(); }

}  // namespace kelvo
