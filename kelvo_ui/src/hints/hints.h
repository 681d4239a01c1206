// The hints overlay: every control of the current screen that carries a
// tooltip and that the user can see is outlined and labelled with a callout
// holding its tooltip; controls whose callouts find no room get a number
// and are listed in a box near the bottom. A tap outside the callouts, or
// Escape, closes it. A screen without visible tooltips gets the banner
// "No hints on this screen." instead.
//
//   startLogged(KelvoHints::show(this), "hints");   // the app bar's "Show hints"
#pragma once

#include "hints/hints_layout.h"

#include <QFont>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <vector>

class QWidget;

namespace kelvo {

class KelvoHints {
 public:
  // Opens the overlay for the screen of `context` and completes when it
  // has closed, or at once when nothing is shown.
  static QCoro::Task<void> show(const QWidget* context);
  // The hints of the screen of `context` in the window's coordinates, sorted.
  static std::vector<hints::Hint> find(const QWidget* context);

  static constexpr int kFadeMilliseconds = 150;
};

// A callout's text as its lines at `width`, broken only between words: at
// most three, the last one ending in an ellipsis when the text is longer
// (and a word wider than the line cut with one). Callouts are measured and
// painted with these same lines.
QStringList hintCalloutLines(const QString& text, const QFont& font, double width);
// The width of `text` laid out on one line, as the callout's lines are.
double hintTextWidth(const QString& text, const QFont& font);

}  // namespace kelvo
