// Routes: what a Navigator shows. A page route fills the navigator with one
// page (a full-screen dialog is a page route marked as such); a pop-up route
// lies in the window's overlay host above the pages (dialogs, sheets, menus,
// drop-down lists, the hints page) with a barrier below its content.
//
// A route completes with the value it was popped with: an empty std::any is
// "nothing" (dismissed, removed, or closed without an answer).
#pragma once

#include "overlay_host.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

class Navigator;

// The shared end of one route: its result once it is done. Waiters resume
// after the navigator's operation that finished the route, never inside it.
class RouteCompletion final : public QObject {
  Q_OBJECT
 public:
  bool isDone = false;
  std::any value;
 signals:
  void done();
};

// A route's name and arguments.
struct RouteSettings {
  QString name;
  QVariant arguments;
};

// Builds a route's content afresh (a page is built again for Forward).
using PageBuilder = std::function<QWidget*()>;

// A page (or any route content) that may refuse to close: the navigator
// asks it before a polite close (maybePop); a forced pop does not ask.
class ClosingGuard {
 public:
  virtual ~ClosingGuard() = default;
  // Answers whether the page may close now (it may ask the user).
  virtual QCoro::Task<bool> mayClose() = 0;
};

class Route : public QObject {
  Q_OBJECT
 public:
  enum class Kind {
    Page,              // a plain full page
    FullscreenDialog,  // a page route shown as a full-screen dialog
    Dialog,            // a modal dialog (pop-up)
    Sheet,             // the kit's bottom sheet (pop-up)
    Popup,             // menus, drop-down lists, the hints page, other pop-ups
  };

  ~Route() override;

  Kind kind() const { return kind_; }
  bool isPopup() const { return kind_ == Kind::Dialog || kind_ == Kind::Sheet || kind_ == Kind::Popup; }
  const RouteSettings& settings() const { return settings_; }
  // The navigator the route is on; null before it is pushed and once the
  // navigator's operation that popped or removed it is over (observers
  // still see it).
  Navigator* navigator() const;
  // The route's content, built when the route was pushed.
  QWidget* content() const { return content_; }
  // Whether the route is in its navigator's stack.
  bool isActive() const { return inStack_; }
  bool isCurrent() const;

  // The value the route was popped with (empty: nothing); set once done.
  bool isDone() const { return completion_->isDone; }
  const std::any& result() const { return completion_->value; }
  // Completes when the route was popped or removed, with its result.
  QCoro::Task<std::any> popped() const;

  // The route that holds `widget` (its content or a widget inside it).
  static Route* of(const QWidget* widget);

 protected:
  Route(Kind kind, RouteSettings settings, PageBuilder builder);

  const PageBuilder& builder() const { return builder_; }
  // Builds the content and shows it; a page route as a page of the
  // navigator, a pop-up route in the overlay host.
  virtual void install(Navigator& navigator) = 0;
  // Takes the content away (it is deleted later).
  virtual void uninstall() = 0;
  // The page below became current again, or another route went on top.
  virtual void becameCurrent(bool current) { (void)current; }

  // Builds the content with the builder and marks it as this route's.
  QWidget* build();

  QPointer<QWidget> content_;

 private:
  friend class Navigator;
  void complete(std::any result);

  Kind kind_;
  RouteSettings settings_;
  PageBuilder builder_;
  QPointer<Navigator> navigator_;
  bool inStack_ = false;
  std::shared_ptr<RouteCompletion> completion_;
};

// The standard page route: a page that fills the navigator. Only this very
// class (not a subclass) counts as a plain page the history can remake.
class PageRoute : public Route {
  Q_OBJECT
 public:
  explicit PageRoute(PageBuilder builder, RouteSettings settings = {}, bool fullscreenDialog = false);
  bool fullscreenDialog() const { return kind() == Kind::FullscreenDialog; }
  using Route::builder;

 protected:
  void install(Navigator& navigator) override;
  void uninstall() override;
  void becameCurrent(bool current) override;
};

// What a dialog's choice does to the user's things. A pop-up's first focus
// is never a losing choice (Discard, Delete forever): it goes to the control
// the page focused, else to the keeping choice (Save, Keep, Cancel), else to
// the first control that is not losing, else to the pop-up itself, so a key
// pressed at once loses nothing.
enum class ChoiceKind { Keeps, Loses };
void markChoice(QWidget* control, ChoiceKind kind);
std::optional<ChoiceKind> choiceKindOf(const QWidget* control);

// A pop-up route: an overlay entry with a barrier (scrim) across the whole
// window and the content on it. A tap on the barrier pops the route with
// nothing when it is dismissible, and so does Escape.
class PopupRoute : public Route {
  Q_OBJECT
 public:
  struct Options {
    Kind kind = Kind::Popup;  // Dialog, Sheet or Popup
    QColor barrierColor;      // invalid: no scrim (still takes taps)
    bool barrierDismissible = true;
    QString barrierLabel;     // the barrier's accessible name
  };

  PopupRoute(PageBuilder builder, Options options, RouteSettings settings = {});
  ~PopupRoute() override;
  const Options& options() const { return options_; }

  // Where the content goes within the window's area, given its size hint;
  // centred unless a subclass places it (a sheet at the bottom, a menu at
  // its anchor).
  virtual QRect contentPlacement(const QRect& area, const QWidget& content) const;

  // The overlay entry of the route while it is shown.
  OverlayEntry* entry() const { return entry_; }

 protected:
  // Shows the entry with the built content and moves the keyboard into it
  // (Tab then stays inside the pop-up).
  void install(Navigator& navigator) override;
  // Removes the entry at once and gives the keyboard back. A route with a
  // closing transition overrides this, animates entry() and then calls it.
  void uninstall() override;

 private:
  Options options_;
  QPointer<OverlayEntry> entry_;
  QPointer<QWidget> focusBefore_;
};

}  // namespace kelvo
