/*
 * Opens modal routes on the root navigator, closes them from a widget inside, and places dialogs
 * in their window. The value given to closeRouteOf() on the current route is what the coroutine in
 * pushOnRoot() resumes with.
 */
#include "navigation/routes.h"

#include "navigator.h"

#include <algorithm>

namespace kelvo {

QColor modalScrimColour() { return QColor(0, 0, 0, 138); }

QCoro::Task<std::any> pushOnRoot(const QWidget* context, std::unique_ptr<Route> route) {
  // The context is used only here, before the wait, so it may be destroyed while the route is
  // open.
  Navigator* navigator = context != nullptr ? Navigator::of(context, true) : nullptr;
  if (navigator == nullptr) co_return std::any();
  auto pushed = navigator->push(std::move(route));
  std::any answer = co_await std::move(pushed);
  co_return answer;
}

bool closeRouteOf(const QWidget* inside, std::any value) {
  Route* route = Route::of(inside);
  if (route == nullptr || !route->isActive()) return false;
  Navigator* navigator = route->navigator();
  if (navigator == nullptr) return false;
  if (route->isCurrent()) return navigator->pop(std::move(value));
  navigator->removeRoute(route);
  return true;
}

DialogRoute::DialogRoute(PageBuilder builder, bool dismissible, int maxWidth)
    : PopupRoute(std::move(builder),
                 Options{.kind = Kind::Dialog, .barrierColor = modalScrimColour(), .barrierDismissible = dismissible,
                         .barrierLabel = QStringLiteral("Close")}),
      maxWidth_(maxWidth) {}

QRect DialogRoute::contentPlacement(const QRect& area, const QWidget& content) const {
  // In an area of 1000 by 700 the room is 952 by 652, so a dialog with maxWidth 460 that wants a
  // height of 900 gets 460 by 652. An area under 48 wide makes the room negative, which the clamp
  // turns into 0.
  const QRect room = area.adjusted(24, 24, -24, -24);
  const int width = std::max(0, std::min(maxWidth_, room.width()));
  const int wanted = content.hasHeightForWidth() ? content.heightForWidth(width) : content.sizeHint().height();
  const int height = std::max(0, std::min(wanted, room.height()));
  QRect r(0, 0, width, height);
  r.moveCenter(area.center());
  return r;
}

}  // namespace kelvo
