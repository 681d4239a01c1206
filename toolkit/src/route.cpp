/*
 * Builds the content of routes, shows it and delivers their results. build() marks the content
 * with a property, from which Route::of() finds the route again. A page becomes a child of the
 * navigator and stays hidden until becameCurrent(); a pop-up gets an entry in the overlay host,
 * which takes taps, Tab and Escape and asks the navigator to close. The result travels through a
 * shared RouteCompletion, which can outlive the route.
 */
#include "route.h"

#include "navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <qcoro/qcorosignal.h>

namespace kelvo {

namespace {

const char* const kRouteProperty = "kelvoRoute";

// The entry of a pop-up route: the barrier across the window and the
// content placed on it.
class PopupEntry final : public OverlayEntry {
 public:
  explicit PopupEntry(PopupRoute* route) : route_(route) {
    // The barrier is marked too, so Route::of() also works when the entry itself has the focus and
    // not the content.
    setProperty(kRouteProperty, QVariant::fromValue<QObject*>(route));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(route->options().barrierLabel);
  }

  void placeContent() {
    // A resize can come before the content is built or after the route is gone.
    if (route_ == nullptr || route_->content() == nullptr) return;
    route_->content()->setGeometry(route_->contentPlacement(rect(), *route_->content()));
  }

 protected:
  void resizeEvent(QResizeEvent*) override { placeContent(); }

  // The content asks for another size (a line shown inside it, a row
  // added): it is placed again, so a pop-up grows with what it holds.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) placeContent();
    return OverlayEntry::event(event);
  }

  void paintEvent(QPaintEvent*) override {
    if (route_ == nullptr || !route_->options().barrierColor.isValid()) return;
    QPainter painter(this);
    painter.fillRect(rect(), route_->options().barrierColor);
  }

  void mousePressEvent(QMouseEvent* event) override { event->accept(); }

  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    QWidget* content = route_ ? route_->content() : nullptr;
    // A release that a control inside did not take also arrives here, so only one outside the
    // content's rectangle dismisses.
    if (content != nullptr && content->geometry().contains(event->position().toPoint())) return;
    dismiss();
  }

  // Tab and Shift+Tab go round the pop-up's own controls, never to the
  // page below.
  bool focusNextPrevChild(bool next) override {
    QList<QWidget*> chain;
    // The focus chain runs through the whole window and back to this entry; only usable controls
    // inside the pop-up are kept.
    for (QWidget* w = nextInFocusChain(); w != this && w != nullptr; w = w->nextInFocusChain()) {
      if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) chain.append(w);
    }
    // True even with nothing to focus, or Qt would move the focus out of the pop-up.
    if (chain.isEmpty()) return true;
    const int at = chain.indexOf(QApplication::focusWidget());
    const int count = static_cast<int>(chain.size());
    // Wraps at both ends: of 3 controls, forward from 2 gives 0 and backward from 0 gives (0 + 2)
    // % 3 = 2. With the focus on none of them, it enters at the first or last.
    const int to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      dismiss();
      return;
    }
    OverlayEntry::keyPressEvent(event);
  }

 private:
  void dismiss() {
    // maybePop() closes the navigator's current route, so a pop-up lying under another must not
    // call it.
    if (route_ == nullptr || !route_->options().barrierDismissible || !route_->isCurrent()) return;
    if (Navigator* navigator = route_->navigator()) (void)navigator->maybePop();
  }

  QPointer<PopupRoute> route_;
};

}  // namespace

Route::Route(Kind kind, RouteSettings settings, PageBuilder builder)
    : kind_(kind), settings_(std::move(settings)), builder_(std::move(builder)),
      completion_(std::make_shared<RouteCompletion>()) {}

Route::~Route() {
  // Covers routes destroyed without uninstall(), as when the navigator goes; a repeated
  // deleteLater() does no harm.
  if (content_) content_->deleteLater();
}

Navigator* Route::navigator() const { return navigator_; }

bool Route::isCurrent() const { return inStack_ && navigator_ != nullptr && navigator_->current() == this; }

QCoro::Task<std::any> Route::popped() const {
  // The coroutine keeps its own share of the completion, since the route may be deleted while it
  // waits.
  auto completion = completion_;
  if (!completion->isDone) co_await qCoro(completion.get(), &RouteCompletion::done);
  co_return completion->value;
}

Route* Route::of(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (auto* route = qobject_cast<Route*>(qvariant_cast<QObject*>(w->property(kRouteProperty)))) return route;
  }
  return nullptr;
}

QWidget* Route::build() {
  QWidget* built = builder_ ? builder_() : nullptr;
  // An empty widget stands in for missing content, so install() can use the result without a null
  // check.
  if (built == nullptr) built = new QWidget;
  built->setProperty(kRouteProperty, QVariant::fromValue<QObject*>(this));
  content_ = built;
  return built;
}

void Route::complete(std::any result) {
  // The first result wins. pop() relies on this when it completes a route before finish() does so
  // again.
  if (completion_->isDone) return;
  completion_->isDone = true;
  completion_->value = std::move(result);
  auto completion = completion_;
  // Queued, so waiters resume after the navigator's operation and not in the middle of it. The
  // lambda's share keeps the completion alive until then.
  QMetaObject::invokeMethod(
      completion.get(), [completion] { emit completion->done(); }, Qt::QueuedConnection);
}

PageRoute::PageRoute(PageBuilder builder, RouteSettings settings, bool fullscreenDialog)
    : Route(fullscreenDialog ? Kind::FullscreenDialog : Kind::Page, std::move(settings), std::move(builder)) {}

void PageRoute::install(Navigator& navigator) {
  QWidget* page = build();
  page->setParent(&navigator);
  page->setGeometry(navigator.rect());
  page->setAutoFillBackground(true);
  page->setBackgroundRole(QPalette::Window);
}

void PageRoute::uninstall() {
  if (content_) {
    // Hidden at once, but deleted later, as the page's own handler may be what closed it.
    content_->hide();
    content_->deleteLater();
  }
}

void PageRoute::becameCurrent(bool current) {
  if (!content_) return;
  if (current && !content_->isVisible()) {
    content_->show();
    content_->raise();
  }
}

namespace {

const char* const kChoiceKind = "kelvoChoiceKind";

bool takesFirstFocus(const QWidget* control, const QWidget& content) {
  // An unmarked control passes, because an empty optional differs from Loses.
  return control != nullptr && content.isAncestorOf(control) && control->isEnabled() &&
         control->isVisibleTo(&content) && choiceKindOf(control) != ChoiceKind::Loses;
}

// The keyboard goes to the pop-up: where its page placed it on showing,
// else its keeping choice, else its first focusable control that loses
// nothing, else the entry itself (Escape).
void focusFirstChoice(QWidget& entry, QWidget& content) {
  QWidget* placed = QApplication::focusWidget();
  // The content remembers a control that was given the focus before it was on screen.
  if (placed == nullptr || !content.isAncestorOf(placed)) placed = content.focusWidget();
  if (takesFirstFocus(placed, content)) {
    placed->setFocus(Qt::PopupFocusReason);
    return;
  }
  const auto children = content.findChildren<QWidget*>();
  QWidget* first = nullptr;
  for (QWidget* child : children) {
    // With Delete marked Loses, Close unmarked and Cancel marked Keeps, Cancel gets the focus;
    // without Cancel it is Close, and with Delete alone the entry.
    if (!(child->focusPolicy() & Qt::TabFocus) || !takesFirstFocus(child, content)) continue;
    if (choiceKindOf(child) == ChoiceKind::Keeps) {
      child->setFocus(Qt::PopupFocusReason);
      return;
    }
    if (first == nullptr) first = child;
  }
  if (first != nullptr) first->setFocus(Qt::PopupFocusReason);
  else entry.setFocus(Qt::PopupFocusReason);
}

}  // namespace

void markChoice(QWidget* control, ChoiceKind kind) {
  if (control != nullptr) control->setProperty(kChoiceKind, kind == ChoiceKind::Keeps ? 1 : 2);
}

std::optional<ChoiceKind> choiceKindOf(const QWidget* control) {
  if (control == nullptr) return std::nullopt;
  // An unset property reads as 0, which is why the marks start at 1.
  switch (control->property(kChoiceKind).toInt()) {
    case 1: return ChoiceKind::Keeps;
    case 2: return ChoiceKind::Loses;
    default: return std::nullopt;
  }
}

PopupRoute::PopupRoute(PageBuilder builder, Options options, RouteSettings settings)
    : Route(options.kind, std::move(settings), std::move(builder)), options_(std::move(options)) {}

PopupRoute::~PopupRoute() {
  if (entry_) entry_->remove();
}

QRect PopupRoute::contentPlacement(const QRect& area, const QWidget& content) const {
  QSize size = content.sizeHint().boundedTo(area.size());
  // The minimum size beats the hint, and the area beats both. In an 800 by 600 area, a 300 by 200
  // hint with a 400 by 100 minimum gives 400 by 200, placed at (200, 200).
  size = size.expandedTo(content.minimumSize()).boundedTo(area.size());
  QRect r(QPoint(0, 0), size);
  r.moveCenter(area.center());
  return r;
}

void PopupRoute::install(Navigator& navigator) {
  // Read before the entry is shown and the focus moves, so uninstall() can give it back.
  focusBefore_ = QApplication::focusWidget();
  OverlayHost* host = OverlayHost::of(&navigator);
  if (host == nullptr) host = OverlayHost::install(navigator.window());
  auto* entry = new PopupEntry(this);
  entry_ = entry;
  QWidget* content = build();
  content->setParent(entry);
  host->insert(entry, OverlayHost::Layer::Routes);
  content->show();
  // Placed again after showing, before the focus moves into the content.
  entry->placeContent();
  focusFirstChoice(*entry, *content);
}

void PopupRoute::uninstall() {
  if (entry_) entry_->remove();
  // The keyboard goes back to where it was before the pop-up.
  if (focusBefore_ && focusBefore_->isVisible()) focusBefore_->setFocus(Qt::PopupFocusReason);
}

}  // namespace kelvo
