// The kit's modal routes on the application's root navigator: dialogs and
// sheets, pushed from any widget and closed from inside with a value.
//
//   std::any answer = co_await pushOnRoot(this, std::move(route));
//   closeRouteOf(button, true);   // from a control inside the route
#pragma once

#include "route.h"

#include <QColor>

#include <qcoro/qcorotask.h>

#include <any>
#include <memory>

namespace kelvo {

// The dimming behind the kit's dialogs and sheets.
QColor modalScrimColour();

// Pushes `route` on the root navigator of `context` and answers its result;
// nothing at once when `context` has no navigator.
QCoro::Task<std::any> pushOnRoot(const QWidget* context, std::unique_ptr<Route> route);

// Closes the route that holds `inside` with `value` (a pop when it is the
// current route, else it is taken out and answers nothing). Answers whether
// a route was closed.
bool closeRouteOf(const QWidget* inside, std::any value = {});

// A dialog: centred, keeping 24 from every side of the window, as wide as
// its content allows up to `maxWidth`, as high as its content needs up to
// the window's height.
class DialogRoute final : public PopupRoute {
  Q_OBJECT
 public:
  DialogRoute(PageBuilder builder, bool dismissible, int maxWidth = 460);
  QRect contentPlacement(const QRect& area, const QWidget& content) const override;

 private:
  int maxWidth_;
};

}  // namespace kelvo
