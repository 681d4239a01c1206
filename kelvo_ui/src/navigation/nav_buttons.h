// The application's back and forward history of pages, and the Back and
// Forward buttons at the left of every app bar.
//
// NavHistory observes the application's navigator (it is the navigator's
// observer, and NavHistory::navigatorKey() is its key). Every plain page
// closed without an answer becomes a Forward entry; Forward builds it again
// from its builder and settings. Opening pages never changes the list.
// Listeners hear changed() after the navigator's operation, never inside it.
#pragma once

#include "navigator.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <typeindex>
#include <unordered_set>
#include <vector>

namespace kelvo {

class IconButton;

class NavHistory final : public QObject, public NavigatorObserver {
  Q_OBJECT
 public:
  static NavHistory& instance();
  // The key of the application's navigator (debug label "kelvo app").
  static NavigatorKey& navigatorKey();

  // The page holding `context` has an active page below it.
  bool canBack(const QWidget* context) const;
  // Closes the current page politely (a guarded page may refuse).
  void back(const QWidget* context);
  // There is a Forward entry and its navigator still exists.
  bool canForward(const QWidget* context = nullptr) const;
  // Reopens the last closed page, built afresh. A failure to push goes to
  // the caller.
  void forward(const QWidget* context = nullptr);

  // The number of Forward entries.
  std::size_t forwardCount() const { return entries_.size(); }

  void didPop(Route* route, Route* previous) override;

 signals:
  void changed();

 private:
  struct AheadRoute {
    QPointer<Navigator> navigator;
    PageBuilder builder;
    RouteSettings settings;
    quint64 id = 0;
  };

  NavHistory() = default;
  std::optional<AheadRoute> remake(Route* route) const;
  void dropWhenAnswered(Route* route, quint64 id);
  void removeEntry(quint64 id);
  void notifyLater();

  std::vector<AheadRoute> entries_;
  // Page types never kept for Forward (none in this system).
  std::unordered_set<std::type_index> never_;
  quint64 nextId_ = 1;
  bool notifyPending_ = false;
};

// The Back and Forward buttons, following NavHistory.
class NavButtons final : public QWidget {
  Q_OBJECT
 public:
  // `colour`: both buttons' foreground (the app bar's); invalid follows the theme.
  explicit NavButtons(const QColor& colour = {}, QWidget* parent = nullptr);

  IconButton* backButton() const { return back_; }
  IconButton* forwardButton() const { return forward_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  IconButton* back_;
  IconButton* forward_;
};

}  // namespace kelvo
