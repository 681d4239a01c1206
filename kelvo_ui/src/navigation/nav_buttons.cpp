/*
 * Turns page closings into Forward entries and lets the two buttons follow them. didPop() puts a
 * closed page at the end of the list, forward() takes from that same end and pushes a new route,
 * and back() only asks the navigator to pop, so it does not touch the list itself. Each change of
 * the list goes through notifyLater(), whose signal makes the buttons ask canBack() and
 * canForward() again.
 */
#include "nav_buttons.h"

#include "background.h"
#include "icon_button.h"

#include <QHBoxLayout>
#include <QShowEvent>

#include <algorithm>
#include <typeinfo>

namespace kelvo {

NavHistory& NavHistory::instance() {
  static auto* history = new NavHistory;
  return *history;
}

NavigatorKey& NavHistory::navigatorKey() {
  static auto* key = new NavigatorKey(QStringLiteral("kelvo app"));
  return *key;
}

bool NavHistory::canBack(const QWidget* context) const {
  Route* route = Route::of(context);
  if (route == nullptr || !route->isActive() || route->navigator() == nullptr) return false;
  return route->navigator()->below(route) != nullptr;
}

void NavHistory::back(const QWidget* context) {
  if (!canBack(context)) return;
  // The navigator is a parameter and not a capture: a coroutine keeps its parameters in its own
  // frame, while captures would die with the temporary lambda at the first suspension.
  startLogged([](QPointer<Navigator> navigator) -> QCoro::Task<void> {
    if (navigator) co_await navigator->maybePop();
  }(Route::of(context)->navigator()), "navigation");
}

bool NavHistory::canForward(const QWidget*) const { return !entries_.empty() && entries_.back().navigator; }

void NavHistory::forward(const QWidget* context) {
  if (!canForward(context)) return;
  // Copied before pop_back() destroys the element, as the push below still needs its navigator,
  // builder and settings.
  AheadRoute entry = entries_.back();
  entries_.pop_back();
  (void)entry.navigator->push(std::make_unique<PageRoute>(entry.builder, entry.settings));
  notifyLater();
}

void NavHistory::didPop(Route* route, Route*) {
  if (route == nullptr || route->isPopup()) return;  // dialogs, sheets, menus, the hints page
  std::optional<AheadRoute> entry = remake(route);
  // A page that cannot be rebuilt breaks the chain. With A, B and C open, closing C stores C; if B
  // then closes and cannot be remade, C is dropped too, or Forward on A would skip B.
  if (!entry) {
    if (!entries_.empty()) {
      entries_.clear();
      notifyLater();
    }
    return;
  }
  entry->id = nextId_++;
  entries_.push_back(*entry);
  notifyLater();
  dropWhenAnswered(route, entry->id);
}

// A page closed with an answer is not offered for Forward.
void NavHistory::dropWhenAnswered(Route* route, quint64 id) {
  if (route->isDone()) {
    if (route->result().has_value()) removeEntry(id);
    return;
  }
  // The entry is offered while the answer is still awaited and withdrawn if one comes. It is found
  // by id because the list may have grown, shrunk or been cleared meanwhile.
  startLogged([](QCoro::Task<std::any> popped, quint64 id) -> QCoro::Task<void> {
    const std::any result = co_await std::move(popped);
    if (result.has_value()) NavHistory::instance().removeEntry(id);
  }(route->popped(), id), "navigation");
}

void NavHistory::removeEntry(quint64 id) {
  const auto at = std::find_if(entries_.begin(), entries_.end(), [id](const AheadRoute& e) { return e.id == id; });
  if (at == entries_.end()) return;
  entries_.erase(at);
  notifyLater();
}

std::optional<NavHistory::AheadRoute> NavHistory::remake(Route* route) const {
  // Only the standard page route itself, and not as a full-screen dialog.
  if (typeid(*route) != typeid(PageRoute)) return std::nullopt;
  auto* page = static_cast<PageRoute*>(route);
  if (page->fullscreenDialog()) return std::nullopt;
  Navigator* navigator = route->navigator();
  if (navigator == nullptr) return std::nullopt;
  // The widget's type is known only once it is built, so a trial page is made and deleted, but
  // only when there are types to exclude.
  if (!never_.empty()) {
    QWidget* built = nullptr;
    try {
      built = page->builder() ? page->builder()() : nullptr;
    } catch (...) {
      return std::nullopt;
    }
    if (built == nullptr) return std::nullopt;
    const bool excluded = never_.count(std::type_index(typeid(*built))) > 0;
    delete built;
    if (excluded) return std::nullopt;
  }
  return AheadRoute{navigator, page->builder(), route->settings(), 0};
}

void NavHistory::notifyLater() {
  if (notifyPending_) return;
  notifyPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the signal, so a change made by a listener queues another one. Several
        // changes before this runs give a single signal.
        notifyPending_ = false;
        emit changed();
      },
      Qt::QueuedConnection);
}

NavButtons::NavButtons(const QColor& colour, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  back_ = new IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), this);
  forward_ = new IconButton(QStringLiteral("arrow_forward"), QStringLiteral("Forward"), this);
  for (IconButton* button : {back_, forward_}) {
    button->setForeground(colour);
    row->addWidget(button);
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(back_, &QAbstractButton::clicked, this, [this] { NavHistory::instance().back(this); });
  connect(forward_, &QAbstractButton::clicked, this, [this] { NavHistory::instance().forward(this); });
  connect(&NavHistory::instance(), &NavHistory::changed, this, &NavButtons::refresh);
  refresh();
}

void NavButtons::showEvent(QShowEvent* event) {
  // canBack() depends on the route around this widget, which may not be there yet when the
  // constructor refreshes.
  refresh();
  QWidget::showEvent(event);
}

void NavButtons::refresh() {
  back_->setEnabled(NavHistory::instance().canBack(this));
  forward_->setEnabled(NavHistory::instance().canForward(this));
}

}  // namespace kelvo
