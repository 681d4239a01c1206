// The one banner for short messages, across the top of the window just
// under the 56-high app bar: the text, a countdown with a pause button,
// "Dismiss" and an optional action ("Undo"). A new message replaces the
// banner showing, except the very same text without an action while its
// banner still shows, which is ignored. A banner closes by itself after
// timeFor(text) unless sticky.
//
//   NotificationBar::show(this, "Moved to the trash.", {.action = NotificationBar::Action{"Undo", undo}});
#pragma once

#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace kelvo {

class NotificationBar {
 public:
  struct Action {
    QString label;
    std::function<void()> handler;
  };
  struct Options {
    std::optional<Action> action;
    std::function<void()> onDismissed;  // after "Dismiss" closed the banner
    bool sticky = false;                // no countdown: stays until dismissed or replaced
  };

  // Shows `text` in the overlay host of `context`'s window; nothing when
  // there is none. Returns at once.
  static void show(const QWidget* context, const QString& text, Options options);
  static void show(const QWidget* context, const QString& text);

  // 100 ms per UTF-16 code unit, at least 1 and at most 4 seconds.
  static std::chrono::milliseconds timeFor(const QString& text);

  // The banner showing and its text (none when no banner shows).
  static QWidget* currentBanner();
  static std::optional<QString> currentText();
};

}  // namespace kelvo
