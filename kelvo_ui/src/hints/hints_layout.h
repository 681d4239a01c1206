// The geometry of the hints page, apart from any widget so it can be
// checked on tables of rectangles: the order of the hints, where each
// callout goes, which hints are numbered and listed instead, and the list
// box. Everything is in the page's logical pixels.
#pragma once

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kelvo::hints {

struct Hint {
  QString text;
  QRectF rect;
};

enum class Side { Above, Below, Left, Right };

struct Placed {
  std::optional<QRectF> callout;
  QRectF target;
  Side side = Side::Above;
};

struct Layout {
  std::vector<Placed> placed;     // one per hint, in hint order
  std::optional<QRectF> listBox;  // none when every hint has a callout
  double calloutFactor = 1;       // the text sizes the attempt was made with
  double listFactor = 1;
  int leftovers() const;
};

// Text sizes: a callout's size for `text` at `maxWidth` (infinite: no
// bound) with the callout font scaled by `factor`, padding included; and
// the list's line height (the measured "Hg" with that padding) at a factor.
struct Measure {
  std::function<QSizeF(const QString& text, double maxWidth, double factor)> callout;
  std::function<double(double factor)> listLine;
};

// a before b: by centre y when they differ by more than 8, else by centre x.
// Not a strict weak order: sort with sortHints, never std::sort.
bool comesBefore(const Hint& a, const Hint& b);
// A stable insertion sort by comesBefore over the list in walk order.
void sortHints(std::vector<Hint>& hints);
// Appends `hint` unless one with an equal text has its centre less than 4
// away.
void addUnlessNear(std::vector<Hint>& hints, const Hint& hint);

double overlapArea(const QRectF& a, const QRectF& b);

Layout layoutOnce(const std::vector<Hint>& hints, QSizeF page, QMarginsF padding, const Measure& measure,
                  double calloutFactor, double listFactor);
// Tries text sizes 1.0, 0.9, 0.8 and 0.7 (the list no smaller than 0.85)
// and keeps the first with the fewest hints left without callout.
Layout layoutAll(const std::vector<Hint>& hints, QSizeF page, QMarginsF padding, const Measure& measure);

// The number badge on a target's top-right corner, 20 x 20, inside the page.
QRectF badgeRect(const QRectF& target, QSizeF page);

// A callout's pointer: from `start` to `end` with a head min(gap, 7) long
// and 6 to each side, and a leader line when the gap is more than 8.
struct Pointer {
  QPointF start;
  QPointF end;
};
Pointer pointerOf(const Placed& placed);

}  // namespace kelvo::hints
