/*
 * Works out where each hint's callout goes, using rectangles alone, with text sizes supplied
 * through Measure. layoutAll runs layoutOnce with shrinking text until no hint is left over or the
 * sizes run out. layoutOnce serves the hints greedily in the order given, so earlier ones get
 * first choice of room, then fits a list box for the leftovers. Entries of placed keep the index
 * of their hint throughout. pointerOf and badgeRect derive the decorations from the rectangles.
 */
#include "hints/hints_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvo::hints {

namespace {

bool overlapsPositively(const QRectF& a, const QRectF& b) { return overlapArea(a, b) > 0; }

}  // namespace

int Layout::leftovers() const {
  return static_cast<int>(std::count_if(placed.begin(), placed.end(), [](const Placed& p) { return !p.callout; }));
}

// The 8 pixel band makes this intransitive. With centres (30, 0), (20, 6) and (10, 12), the second
// comes before the first and the third before the second, yet the first comes before the third.
bool comesBefore(const Hint& a, const Hint& b) {
  const double dy = a.rect.center().y() - b.rect.center().y();
  if (std::fabs(dy) > 8) return dy < 0;
  return a.rect.center().x() < b.rect.center().x();
}

void sortHints(std::vector<Hint>& hints) {
  for (std::size_t i = 1; i < hints.size(); ++i) {
    std::size_t j = i;
    while (j > 0 && comesBefore(hints[j], hints[j - 1])) {
      std::swap(hints[j], hints[j - 1]);
      --j;
    }
  }
}

void addUnlessNear(std::vector<Hint>& hints, const Hint& hint) {
  for (const Hint& h : hints) {
    if (h.text != hint.text) continue;
    const QPointF d = h.rect.center() - hint.rect.center();
    if (std::hypot(d.x(), d.y()) < 4) return;
  }
  hints.push_back(hint);
}

// Both extents must be positive: rectangles apart by 5 both ways would otherwise multiply to an
// area of 25. Touching edges count as 0.
double overlapArea(const QRectF& a, const QRectF& b) {
  const double w = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
  const double h = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
  return w > 0 && h > 0 ? w * h : 0;
}

Layout layoutOnce(const std::vector<Hint>& hints, QSizeF page, QMarginsF padding, const Measure& measure,
                  double calloutFactor, double listFactor) {
  const double W = page.width();
  const double H = page.height();
  const double maxW = std::min(W - 16, 260.0);
  const double minTop = padding.top() + 4;
  const double maxBottom = H - padding.bottom() - 64;

  Layout layout;
  layout.calloutFactor = calloutFactor;
  layout.listFactor = listFactor;
  std::vector<QSizeF> sizes;
  sizes.reserve(hints.size());
  for (const Hint& hint : hints) {
    sizes.push_back(measure.callout(hint.text, maxW, calloutFactor));
    layout.placed.push_back(Placed{std::nullopt, hint.rect, Side::Above});
  }
  std::vector<QRectF> callouts;

  for (std::size_t j = 0; j < hints.size(); ++j) {
    const QRectF T = hints[j].rect;
    const double w = sizes[j].width();
    const double h = sizes[j].height();
    const double d = T.center().x() - w / 2;
    const double s = w / 2 + 8;
    // Nearest first, stepping by half a width plus 8. A callout 100 wide is tried at shifts of 0,
    // 58, 116 and 174 to either side.
    const double xs[] = {d, d - s, d + s, d - 2 * s, d + 2 * s, d - 3 * s, d + 3 * s};
    // The inner max keeps the clamp's bounds in order when the callout is taller than the band;
    // the yMid + h tests below then reject it.
    const double yMid = std::clamp(T.center().y() - h / 2, minTop, std::max(minTop, maxBottom - h));

    double best = std::numeric_limits<double>::infinity();
    std::optional<QRectF> bestRect;
    Side bestSide = Side::Above;
    bool done = false;
    // Answers whether the search is over.
    auto consider = [&](const QRectF& candidate, Side side, double score) {
      for (const QRectF& placed : callouts) {
        if (overlapsPositively(candidate, placed)) return false;
      }
      if (overlapsPositively(candidate, T)) return false;
      for (std::size_t k = 0; k < hints.size(); ++k) {
        // Covering another hint's control is allowed but costly: 100 square pixels add 1, more
        // than moving one row away. Overlapping a callout or the own target is ruled out above.
        if (k != j) score += overlapArea(candidate, hints[k].rect) / 100;
      }
      if (score < best) {
        best = score;
        bestRect = candidate;
        bestSide = side;
      }
      // Only the nearest row above can score this low, since below adds 0.2, a side 0.4 and each
      // further row 0.6. Every other place wins only by comparison, where the first of equals
      // stays.
      return score < 0.05;
    };
    for (int k = 0; k < 4 && !done; ++k) {
      for (Side side : {Side::Above, Side::Below}) {
        if (done) break;
        const double y = side == Side::Above ? T.top() - 10 - h - k * (h + 4) : T.bottom() + 10 + k * (h + 4);
        if (y < minTop || y + h > maxBottom) continue;
        for (double x : xs) {
          const double left = std::clamp(x, 8.0, std::max(8.0, W - 8 - w));
          // The shift is charged from the unclamped x, so a callout pushed inward by the page edge
          // alone costs nothing extra.
          const double score = 0.6 * k + (side == Side::Below ? 0.2 : 0) + std::fabs(x - d) / 1000;
          if (consider(QRectF(left, y, w, h), side, score)) {
            done = true;
            break;
          }
        }
      }
      if (k == 0 && !done) {
        const double leftX = T.left() - 10 - w;
        if (leftX >= 8 && yMid + h <= maxBottom) done = consider(QRectF(leftX, yMid, w, h), Side::Left, 0.4);
        const double rightX = T.right() + 10;
        if (!done && rightX + w <= W - 8 && yMid + h <= maxBottom) {
          done = consider(QRectF(rightX, yMid, w, h), Side::Right, 0.4);
        }
      }
    }
    if (bestRect) {
      layout.placed[j].callout = bestRect;
      layout.placed[j].side = bestSide;
      callouts.push_back(*bestRect);
    }
  }

  const double L = measure.listLine(listFactor);
  const double boxWidth = std::min(W - 32, 420.0);
  const double boxLeft = (W - boxWidth) / 2;
  const double boxBottom = maxBottom - 8;
  // Dropping a callout adds a leftover, which can make the box taller and cover more callouts, so
  // the box is measured again until it covers none. Each further round has removed at least one
  // callout, so the loop ends. With 10 leftovers and a line height of 20, n is 9 and the box is
  // 196 high.
  while (true) {
    const int e = layout.leftovers();
    if (e == 0) {
      layout.listBox.reset();
      break;
    }
    const int n = std::min(e, 8) + (e > 8 ? 1 : 0);
    const double height = n * L + 16;
    const QRectF box(boxLeft, boxBottom - height, boxWidth, height);
    layout.listBox = box;
    bool removed = false;
    for (Placed& placed : layout.placed) {
      if (placed.callout && overlapsPositively(*placed.callout, box)) {
        placed.callout.reset();
        placed.side = Side::Above;
        removed = true;
      }
    }
    if (!removed) break;
  }
  return layout;
}

Layout layoutAll(const std::vector<Hint>& hints, QSizeF page, QMarginsF padding, const Measure& measure) {
  std::optional<Layout> chosen;
  for (double f : {1.0, 0.9, 0.8, 0.7}) {
    Layout attempt = layoutOnce(hints, page, padding, measure, f, std::max(f, 0.85));
    // The strict comparison keeps the larger text on a tie: leftovers of 3, 1, 1 and 2 choose 0.9.
    // The first attempt is always taken, so chosen holds a value at the return.
    if (!chosen || attempt.leftovers() < chosen->leftovers()) chosen = std::move(attempt);
    if (chosen->leftovers() == 0) break;
  }
  return std::move(*chosen);
}

QRectF badgeRect(const QRectF& target, QSizeF page) {
  // A target with its right edge at 100 and top at 50 gets its badge at (86, 44), sticking out 6
  // past the corner.
  const double left = std::clamp(target.right() - 14, 0.0, std::max(0.0, page.width() - 20));
  const double top = std::clamp(target.top() - 6, 0.0, std::max(0.0, page.height() - 20));
  return QRectF(left, top, 20, 20);
}

// The callout must be set, as it is dereferenced unchecked. For a callout spanning 100 to 200
// above a target spanning 190 to 230, the pointer starts at x 188, 12 inside the callout, and its
// tip lands at 198.
Pointer pointerOf(const Placed& placed) {
  const QRectF& T = placed.target;
  const QRectF& C = *placed.callout;
  // The pointer leaves the callout as near the target's centre as the
  // callout allows, and its tip lands on the target, 8 inside its ends
  // (its middle when it is smaller): a callout pushed aside along its row
  // points aslant, still at its own control.
  const auto onTarget = [](double at, double low, double high) {
    const double inset = std::min(8.0, (high - low) / 2);
    return std::clamp(at, low + inset, high - inset);
  };
  switch (placed.side) {
    case Side::Above:
    case Side::Below: {
      const double x = std::clamp(T.center().x(), C.left() + 12, std::max(C.left() + 12, C.right() - 12));
      const double tip = onTarget(x, T.left(), T.right());
      if (placed.side == Side::Above) return {QPointF(x, C.bottom() - 1), QPointF(tip, T.top() - 2)};
      return {QPointF(x, C.top() + 1), QPointF(tip, T.bottom() + 2)};
    }
    case Side::Left:
    case Side::Right: {
      const double y = std::clamp(T.center().y(), C.top() + 8, std::max(C.top() + 8, C.bottom() - 8));
      const double tip = onTarget(y, T.top(), T.bottom());
      if (placed.side == Side::Left) return {QPointF(C.right() - 1, y), QPointF(T.left() - 2, tip)};
      return {QPointF(C.left() + 1, y), QPointF(T.right() + 2, tip)};
    }
  }
  return {};
}

}  // namespace kelvo::hints
