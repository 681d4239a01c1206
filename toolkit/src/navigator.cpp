/*
 * Keeps a stack of routes and turns it into what the window shows. A change puts a route into
 * routes_ or takes it out, lets install() or uninstall() handle its widgets, has showPages() pick
 * the visible page, tells the observers, and ends in finish() for a route that left. Such a route
 * keeps its navigator_ until finish(), so observers can still ask it. Back input arrives through
 * an application-wide event filter and goes to maybePop(), which asks a guarding page before
 * pop().
 */
#include "navigator.h"

#include "freed_memory.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>

namespace kelvo {

Navigator::Navigator(QWidget* parent, NavigatorKey* key) : QWidget(parent), key_(key) {
  setObjectName(QStringLiteral("Navigator"));
  setFocusPolicy(Qt::NoFocus);
  if (key_ != nullptr) key_->navigator_ = this;
  qApp->installEventFilter(this);
}

Navigator::~Navigator() {
  // Waiters hear nothing from routes that go with the navigator.
  for (auto& route : routes_) {
    // complete() only posts the done signal, and the posted call shares the completion, so waiters
    // can resume after the routes are destroyed.
    route->inStack_ = false;
    route->complete({});
  }
}

Navigator* Navigator::of(const QWidget* context, bool root) {
  Navigator* found = nullptr;
  // A pop-up's widgets hang under the overlay host's window, not under a page of the navigator, so
  // the route is asked before the parents.
  if (Route* route = Route::of(context)) found = route->navigator();
  for (const QWidget* w = context; found == nullptr && w != nullptr; w = w->parentWidget()) {
    found = qobject_cast<Navigator*>(const_cast<QWidget*>(w));
  }
  if (!root || found == nullptr) return found;
  // Each search starts at the parent, since one from the navigator itself could find it again and
  // never end.
  for (Navigator* outer = of(found->parentWidget(), false); outer != nullptr; outer = of(outer->parentWidget(), false)) {
    found = outer;
  }
  return found;
}

QCoro::Task<std::any> Navigator::push(std::unique_ptr<Route> route) {
  Route* raw = route.get();
  Route* previous = current();
  raw->navigator_ = this;
  raw->inStack_ = true;
  routes_.push_back(std::move(route));
  raw->install(*this);
  showPages();
  // The loop runs over a copy, so an observer may add or remove observers in its callback.
  for (NavigatorObserver* observer : std::vector<NavigatorObserver*>(observers_)) observer->didPush(raw, previous);
  return raw->popped();
}

QCoro::Task<std::any> Navigator::pushReplacement(std::unique_ptr<Route> route, std::any result) {
  Route* raw = route.get();
  Route* old = current();
  raw->navigator_ = this;
  raw->inStack_ = true;
  routes_.push_back(std::move(route));
  raw->install(*this);
  // The new route is in before the old one goes, so the stack is never empty in between. On an
  // empty stack this only adds, and observers get a null old route.
  std::unique_ptr<Route> taken = old ? takeOut(old) : nullptr;
  showPages();
  for (NavigatorObserver* observer : std::vector<NavigatorObserver*>(observers_)) observer->didReplace(raw, old);
  if (taken) finish(std::move(taken), std::move(result));
  return raw->popped();
}

void Navigator::replace(Route* oldRoute, std::unique_ptr<Route> newRoute) {
  auto at = std::find_if(routes_.begin(), routes_.end(), [oldRoute](const auto& r) { return r.get() == oldRoute; });
  if (at == routes_.end() || newRoute == nullptr) return;
  Route* raw = newRoute.get();
  raw->navigator_ = this;
  raw->inStack_ = true;
  // The slot is reused, so the order holds: replacing B by D in A, B, C gives A, D, C.
  std::unique_ptr<Route> taken = std::move(*at);
  *at = std::move(newRoute);
  raw->install(*this);
  taken->inStack_ = false;
  taken->uninstall();
  showPages();
  for (NavigatorObserver* observer : std::vector<NavigatorObserver*>(observers_)) observer->didReplace(raw, oldRoute);
  finish(std::move(taken), {});
}

void Navigator::removeRoute(Route* route) {
  auto at = std::find_if(routes_.begin(), routes_.end(), [route](const auto& r) { return r.get() == route; });
  if (at == routes_.end()) return;
  // Found before takeOut(), whose erase makes the iterator invalid.
  Route* previous = at == routes_.begin() ? nullptr : std::prev(at)->get();
  std::unique_ptr<Route> taken = takeOut(route);
  showPages();
  for (NavigatorObserver* observer : std::vector<NavigatorObserver*>(observers_)) observer->didRemove(route, previous);
  finish(std::move(taken), {});
}

bool Navigator::pop(std::any result) {
  if (!canPop()) return false;
  Route* route = current();
  std::unique_ptr<Route> taken = takeOut(route);
  // The result is known before the observers hear of the close.
  taken->complete(std::move(result));
  showPages();
  Route* now = current();
  for (NavigatorObserver* observer : std::vector<NavigatorObserver*>(observers_)) observer->didPop(route, now);
  // The empty result is ignored here, because complete() keeps the first one it was given.
  finish(std::move(taken), {});
  return true;
}

QCoro::Task<bool> Navigator::maybePop(std::any result) {
  // The guard may wait for the user, and the navigator or route can be destroyed meanwhile, so
  // both are held weakly.
  QPointer<Navigator> self(this);
  if (!canPop()) co_return false;
  QPointer<Route> route = current();
  if (auto* guard = dynamic_cast<ClosingGuard*>(route->content())) {
    const bool may = co_await guard->mayClose();
    // The answer counts only for the route that was asked: with another one on top by now, pop()
    // would close that instead.
    if (!may || !self || !route || current() != route) co_return false;
  }
  co_return pop(std::move(result));
}

std::vector<Route*> Navigator::routes() const {
  std::vector<Route*> out;
  out.reserve(routes_.size());
  for (const auto& route : routes_) out.push_back(route.get());
  return out;
}

Route* Navigator::below(const Route* route) const {
  for (std::size_t i = 1; i < routes_.size(); ++i) {
    if (routes_[i].get() == route) return routes_[i - 1].get();
  }
  return nullptr;
}

// Observers are not owned and must be removed before they are destroyed. Adding one twice keeps a
// single entry.
void Navigator::addObserver(NavigatorObserver* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void Navigator::removeObserver(NavigatorObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// Neither completes nor deletes the route; callers go on to showPages() and finish(). The erase
// comes first, so code run by uninstall() sees the stack without it.
std::unique_ptr<Route> Navigator::takeOut(Route* route) {
  auto at = std::find_if(routes_.begin(), routes_.end(), [route](const auto& r) { return r.get() == route; });
  if (at == routes_.end()) return nullptr;
  std::unique_ptr<Route> taken = std::move(*at);
  routes_.erase(at);
  taken->inStack_ = false;
  taken->uninstall();
  return taken;
}

void Navigator::finish(std::unique_ptr<Route> route, std::any result) {
  route->complete(std::move(result));
  route->navigator_ = nullptr;
  // What a closed page freed (its players' frames above all) goes back to
  // the system once the page is gone.
  if (!route->isPopup()) QObject::connect(route.get(), &QObject::destroyed, [] { returnFreedMemorySoon(); });
  // Deletion waits for the event loop, because a close can start in the route's own widgets, whose
  // handlers are still running.
  route.release()->deleteLater();
}

void Navigator::showPages() {
  // The top page shows; pages below it wait hidden, keeping their state.
  Route* topPage = nullptr;
  // With page A, page B and a dialog on the stack, B is shown, A is hidden and the dialog is left
  // alone.
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
    if (!(*it)->isPopup()) {
      topPage = it->get();
      break;
    }
  }
  for (const auto& route : routes_) {
    if (route->isPopup() || !route->content()) continue;
    if (route.get() == topPage) {
      route->content()->setGeometry(rect());
      route->becameCurrent(true);
    } else {
      route->content()->hide();
    }
  }
}

void Navigator::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (const auto& route : routes_) {
    if (!route->isPopup() && route->content()) route->content()->setGeometry(rect());
  }
}

bool Navigator::isSystemBack(const QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_Back || (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier);
  }
  return event->type() == QEvent::MouseButtonRelease &&
         static_cast<const QMouseEvent*>(event)->button() == Qt::BackButton;
}

bool Navigator::handlesBackFor(const QWidget* target) const {
  if (target->window() != window()) return false;
  if (const Navigator* holder = of(target)) return holder == this;
  // Outside every navigator of the window (an overlay's own layer): the
  // outermost one.
  return of(parentWidget()) == nullptr;
}

bool Navigator::eventFilter(QObject* watched, QEvent* event) {
  // The system back action, wherever the keyboard focus or the pointer is
  // in this navigator's window: a focused field or list never keeps it.
  if (!isSystemBack(event) || !watched->isWidgetType() || !handlesBackFor(static_cast<QWidget*>(watched)))
    return QWidget::eventFilter(watched, event);
  event->accept();
  // Holding the key down goes back once.
  if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent*>(event)->isAutoRepeat()) (void)maybePop();
  return true;
}

}  // namespace kelvo
