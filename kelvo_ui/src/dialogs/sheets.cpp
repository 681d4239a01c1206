/*
 * Puts one content widget on a panel at the bottom of the window, lets a mouse drag push it down,
 * and waits for the answer it closes with. showKelvoSheet wraps the caller's builder in a page
 * builder that sets the content into a surface, then pushes a SheetRoute made from it and awaits
 * the result. The route places the page by its height for the chosen width, and the surface works
 * that height out from its content. Press, move and release share pressedAt_ and restTop_, so a
 * move or release without a press changes nothing.
 */
#include "dialogs/sheets.h"

#include "theme_controller.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvo {

namespace {

constexpr int kHandleArea = 22;  // the handle's 4-high pill and the room around it

}  // namespace

KelvoSheetSurface::KelvoSheetSurface(QWidget* content, bool dragHandle, QWidget* parent)
    : QWidget(parent), content_(content), dragHandle_(dragHandle) {
  auto* layout = new QVBoxLayout(this);
  // heightForWidth adds the same strip to its result, so the two must change together or the
  // content is squeezed.
  layout->setContentsMargins(0, dragHandle ? kHandleArea : 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(content);
  setAccessibleName(QStringLiteral("Sheet"));
}

int KelvoSheetSurface::heightForWidth(int width) const {
  const int top = dragHandle_ ? kHandleArea : 0;
  const int wanted = content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
  // A minimum height set on the content wins over a smaller hint: a hint of 200 with a minimum of
  // 300 gives 322 with a handle.
  return top + std::max(wanted, content_->minimumHeight());
}

QSize KelvoSheetSurface::sizeHint() const { return QSize(640, heightForWidth(640)); }

void KelvoSheetSurface::paintEvent(QPaintEvent*) {
  const ThemeData& theme = themeOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double r = theme.bottomSheet.topRadius;
  QPainterPath path;
  const QRectF box(rect());
  path.moveTo(box.left(), box.bottom() + 1);
  path.lineTo(box.left(), box.top() + r);
  // Qt counts angles counter-clockwise from three o'clock, so 180 with a sweep of -90 runs
  // clockwise from the left edge up to the top.
  path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
  path.lineTo(box.right() + 1 - r, box.top());
  path.arcTo(QRectF(box.right() + 1 - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
  path.lineTo(box.right() + 1, box.bottom() + 1);
  path.closeSubpath();
  const QColor background =
      theme.bottomSheet.background.isValid() ? theme.bottomSheet.background : theme.scheme.surface;
  painter.fillPath(path, background);
  if (dragHandle_) {
    QColor handle = theme.scheme.onSurfaceVariant;
    handle.setAlphaF(0.4F);
    painter.setPen(Qt::NoPen);
    painter.setBrush(handle);
    painter.drawRoundedRect(QRectF(width() / 2.0 - 16, 9, 32, 4), 2, 2);
  }
}

void KelvoSheetSurface::mousePressEvent(QMouseEvent* event) {
  event->accept();
  // Kept in global coordinates because the surface moves under the pointer, which would shift
  // local ones during the drag.
  pressedAt_ = event->globalPosition().toPoint();
  restTop_ = y();
}

void KelvoSheetSurface::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!pressedAt_) return;
  // An upward drag counts as 0, so the surface never rises above its resting place.
  const int down = std::max(0, event->globalPosition().toPoint().y() - pressedAt_->y());
  move(x(), restTop_ + down);
}

void KelvoSheetSurface::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (!pressedAt_) return;
  const int down = std::max(0, event->globalPosition().toPoint().y() - pressedAt_->y());
  pressedAt_.reset();
  // Dragged down by more than a quarter of its height (or 120): closes
  // with nothing; otherwise it settles back.
  if (down > std::min(120, height() / 4)) {
    // The smaller limit decides: a sheet 400 high closes past 100, one 800 high past 120.
    closeRouteOf(this);
    return;
  }
  move(x(), restTop_);
}

SheetRoute::SheetRoute(PageBuilder builder)
    : PopupRoute(std::move(builder), Options{.kind = Kind::Sheet, .barrierColor = modalScrimColour(),
                                             .barrierDismissible = true, .barrierLabel = QStringLiteral("Close")}) {}

QRect SheetRoute::contentPlacement(const QRect& area, const QWidget& content) const {
  const int width = std::min(640, area.width());
  const int wanted = content.hasHeightForWidth() ? content.heightForWidth(width) : content.sizeHint().height();
  const int height = std::clamp(wanted, 0, area.height());
  // QRect::bottom() is the last row inside, hence the + 1. In an area of 1000 by 700 at the
  // origin, a wanted height of 300 gives left 180, top 400, width 640.
  return QRect(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width, height);
}

QCoro::Task<std::any> showKelvoSheet(const QWidget* context, std::function<QWidget*()> builder, bool dragHandle) {
  PageBuilder page = [builder = std::move(builder), dragHandle]() -> QWidget* {
    QWidget* content = builder ? builder() : nullptr;
    // The surface calls into its content without a null check, so an empty widget stands in for a
    // missing builder or a null result.
    if (content == nullptr) content = new QWidget;
    return new KelvoSheetSurface(content, dragHandle);
  };
  auto shown = pushOnRoot(context, std::make_unique<SheetRoute>(std::move(page)));
  std::any answer = co_await std::move(shown);
  co_return answer;
}

}  // namespace kelvo
