// The Navigator: a stack of routes in one widget. Pages fill it (the top
// page shows, the ones below wait hidden with their state); pop-up routes go
// to the window's overlay host above them. push answers the route's result
// as a task; observers hear of every push, pop, replace and remove.
//
//   auto answer = co_await Navigator::of(this)->push(
//       std::make_unique<PageRoute>([] { return new EditorPage; }));
//   if (!shown) co_return;            // the screen's stillShown guard
//   if (answer.has_value()) ...
//
// Everything runs on the application thread.
#pragma once

#include "route.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <any>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

class Navigator;

// Told of every change of a navigator's stack, after it happened.
// `previous` is the route below (push, pop, remove) or none.
class NavigatorObserver {
 public:
  virtual ~NavigatorObserver() = default;
  virtual void didPush(Route* route, Route* previous) { (void)route, (void)previous; }
  virtual void didPop(Route* route, Route* previous) { (void)route, (void)previous; }
  virtual void didRemove(Route* route, Route* previous) { (void)route, (void)previous; }
  virtual void didReplace(Route* newRoute, Route* oldRoute) { (void)newRoute, (void)oldRoute; }
};

// A process-wide handle on one navigator (the application's).
class NavigatorKey {
 public:
  explicit NavigatorKey(QString debugLabel) : debugLabel_(std::move(debugLabel)) {}
  Navigator* currentNavigator() const { return navigator_; }
  const QString& debugLabel() const { return debugLabel_; }

 private:
  friend class Navigator;
  QString debugLabel_;
  QPointer<Navigator> navigator_;
};

class Navigator final : public QWidget {
  Q_OBJECT
 public:
  explicit Navigator(QWidget* parent = nullptr, NavigatorKey* key = nullptr);
  ~Navigator() override;

  // The navigator that holds `context` (through its route, or an ancestor);
  // with `root`, the outermost one. Null when there is none.
  static Navigator* of(const QWidget* context, bool root = false);

  // Shows `route` on top and completes with its result when it is popped
  // or removed.
  QCoro::Task<std::any> push(std::unique_ptr<Route> route);
  // push for an answer of type T; nothing when the route answered nothing
  // or a value of another type.
  template <class T>
  QCoro::Task<std::optional<T>> pushFor(std::unique_ptr<Route> route) {
    std::any answer = co_await push(std::move(route));
    if (const T* value = std::any_cast<T>(&answer)) co_return *value;
    co_return std::nullopt;
  }
  // Replaces the current route by `route`; the old one completes with
  // `result`. Observers hear didReplace.
  QCoro::Task<std::any> pushReplacement(std::unique_ptr<Route> route, std::any result = {});
  // Replaces `oldRoute` (anywhere in the stack) by `newRoute`; the old one
  // completes with nothing.
  void replace(Route* oldRoute, std::unique_ptr<Route> newRoute);
  // Takes `route` out of the stack wherever it is; it completes with nothing.
  void removeRoute(Route* route);

  // Whether a pop would leave a route (the first route is never popped).
  bool canPop() const { return routes_.size() > 1; }
  // Closes the current route with `result`, without asking it.
  bool pop(std::any result = {});
  // Closes the current route politely: a page that guards its closing is
  // asked first and may refuse. Answers whether it closed.
  QCoro::Task<bool> maybePop(std::any result = {});

  // The stack, bottom first; current() is the top.
  std::vector<Route*> routes() const;
  Route* current() const { return routes_.empty() ? nullptr : routes_.back().get(); }
  // The route just below `route`, or none.
  Route* below(const Route* route) const;

  void addObserver(NavigatorObserver* observer);
  void removeObserver(NavigatorObserver* observer);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Takes the system back action (the Back key, Alt+Left, the mouse's back
  // button) anywhere in its window and closes the current route politely.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class PageRoute;
  friend class PopupRoute;
  void showPages();
  std::unique_ptr<Route> takeOut(Route* route);
  void finish(std::unique_ptr<Route> route, std::any result);
  static bool isSystemBack(const QEvent* event);
  // Whether a system back action sent to `target` is this navigator's: the
  // one holding it, else the window's outermost navigator.
  bool handlesBackFor(const QWidget* target) const;

  std::vector<std::unique_ptr<Route>> routes_;
  std::vector<NavigatorObserver*> observers_;
  NavigatorKey* key_;
};

}  // namespace kelvo
