/*
 * Gathers the tooltips of the widgets in view and shows them together on a page over the window,
 * which a click outside the callouts closes. KelvoHints::find walks the widget tree and collects a
 * text and a rectangle for each hint, and show shifts the rectangles to the overlay's coordinates
 * and pushes a HintsRoute. Its HintsView computes a layout on resize and only paints from it
 * afterwards. Lines broken while measuring are kept for painting, so that text and boxes agree. A
 * hint without a callout gets a numbered badge and, if there is a list box, shares its number with
 * a line there.
 */
#include "hints/hints.h"

#include "desktop_settings.h"
#include "messages/notification_bar.h"
#include "navigation/routes.h"
#include "navigator.h"
#include "overlay_host.h"
#include "text_style.h"
#include "theme_controller.h"
#include "tooltips.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>
#include <limits>
#include <map>

namespace kelvo {

namespace {

using hints::Hint;
using hints::Layout;
using hints::Placed;
using hints::Side;

// As a maximum width, this makes measureText skip line breaking.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// isVisible() already accounts for hidden parents, but a widget under an opacity effect of 0 still
// counts as visible to Qt. So the effects are checked on the box and its parents, up to and
// including the window.
bool invisible(const QWidget* box) {
  if (!box->isVisible()) return true;
  for (const QWidget* w = box; w != nullptr; w = w->parentWidget()) {
    if (auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(w->graphicsEffect());
        effect != nullptr && effect->isEnabled() && effect->opacity() == 0) {
      return true;
    }
    if (w->isWindow()) break;
  }
  return false;
}

// More than 5 of 9 points of R reach the box (or one of its ancestors).
bool onTop(const QWidget* box, QWidget* view, const QRectF& r) {
  int hits = 0;
  int tested = 0;
  // The points are the centres of nine equal cells: across a box 60 wide they lie at 10, 30 and
  // 50.
  for (double fy : {1.0 / 6, 0.5, 5.0 / 6}) {
    for (double fx : {1.0 / 6, 0.5, 5.0 / 6}) {
      const QPoint point(static_cast<int>(std::floor(r.left() + fx * r.width())),
                         static_cast<int>(std::floor(r.top() + fy * r.height())));
      QWidget* target = view->childAt(point);
      // childAt() returns null where no child lies, and the point then belongs to the view itself.
      if (target == nullptr) target = view;
      // A widget inside the box or one that contains it counts as reaching it. A sibling or other
      // unrelated widget on top counts as covering it.
      if (target == box || box->isAncestorOf(target) || target->isAncestorOf(box)) ++hits;
      ++tested;
      if (hits >= 6) return true;
      // Stops once six hits are out of reach: after the fourth miss at most five are possible.
      if (hits + (9 - tested) < 6) return false;
    }
  }
  return false;
}

// Turns one widget into a hint, or nothing if it has no text or cannot really be seen. The simple
// checks come first, and the nine lookups of onTop run only for what is left.
std::optional<Hint> hintOf(const QWidget* box, QWidget* view, const QRectF& screen) {
  const QString text = Tooltips::textOf(box);
  if (text.isEmpty()) return std::nullopt;
  if (box->size().isEmpty() || invisible(box)) return std::nullopt;
  // The rectangle is in the window's coordinates and cut to its bounds, so a half scrolled-out
  // widget is represented by the part inside.
  const QRectF r = QRectF(QRect(box->mapTo(view, QPoint(0, 0)), box->size())).intersected(screen);
  // Also drops slivers less than 2 wide or high, which would leave nothing useful to point at.
  if (!(r.left() < r.right() && r.top() < r.bottom() && r.width() >= 2 && r.height() >= 2)) return std::nullopt;
  if (!onTop(box, view, r)) return std::nullopt;
  return Hint{text, r};
}

// Goes depth first and offers a parent's hint before those of its children, so addUnlessNear sees
// the outer widget first.
void visit(const QWidget* node, QWidget* view, const QRectF& screen, std::vector<Hint>& out) {
  if (std::optional<Hint> hint = hintOf(node, view, screen)) hints::addUnlessNear(out, *hint);
  for (QObject* child : node->children()) {
    // Child windows are left out with all they contain. They have coordinates of their own, while
    // mapTo in hintOf needs the view to be a parent within the same window.
    if (auto* widget = qobject_cast<QWidget*>(child); widget != nullptr && !widget->isWindow()) {
      visit(widget, view, screen, out);
    }
  }
}

struct Styles {
  QColor fill;
  QColor ink;
  TextStyle callout;
  TextStyle list;
};

Styles stylesOf(const ThemeData& theme) {
  Styles s;
  // The theme's tooltip fill and text apply where they are set, otherwise the inverse surface and
  // the general text styles step in. Ink colour and weight are fixed here in either case.
  s.fill = theme.tooltip.background.isValid() ? theme.tooltip.background : theme.scheme.inverseSurface;
  s.ink = theme.scheme.onInverseSurface;
  s.callout = theme.tooltip.text.size > 0 ? theme.tooltip.text : theme.text.titleMedium;
  s.callout.color = s.ink;
  s.callout.weight = 700;
  s.list = theme.text.bodyMedium;
  s.list.color = s.ink;
  s.list.weight = 600;
  return s;
}

// The style is taken by value, so setting its size leaves the caller's copy alone.
QFont scaled(TextStyle style, double base, double factor) {
  style.size = base * factor;
  return style.font();
}

// A callout's size for `text` at `maxWidth`, padding included, and the
// lines that size was measured with (the painter draws exactly these).
QSizeF measureText(const QString& text, const QFont& font, double maxWidth, QStringList* lines = nullptr) {
  const QFontMetricsF metrics(font);
  const double natural = hintTextWidth(text, font);
  // The 24 and 12 are the padding of both sides together, 12 left and right and 6 above and below.
  // The painter insets by the same amounts, so these must change together. `lines` stays untouched
  // on this path.
  if (std::isinf(maxWidth)) return QSizeF(std::ceil(natural) + 24, std::ceil(metrics.height()) + 12);
  const double layoutWidth = std::max(1.0, maxWidth - 24);
  const QStringList laid = hintCalloutLines(text, font, layoutWidth);
  if (lines != nullptr) *lines = laid;
  const double height = metrics.height() * double(laid.size());
  // A short text gets a box that hugs it: a natural width of 100.4 with a maximum of 240 gives 101
  // + 24 = 125. One of 500 is held to 216 per line and fills the 240.
  const double width = std::min(maxWidth, std::ceil(std::min(natural, layoutWidth)) + 24);
  return QSizeF(width, std::ceil(height) + 12);
}

void drawShadowedBox(QPainter& painter, const QRectF& box, double radius, const QColor& fill) {
  painter.setPen(Qt::NoPen);
  // Three see-through layers, the widest first, imitate a soft shadow. They reach 4.5, 3 and 1.5
  // beyond the box with alphas of 12, 16 and 21, and where they overlap, next to the box, it is
  // darkest.
  for (int i = 3; i >= 1; --i) {
    painter.setBrush(QColor(0, 0, 0, 0x40 / (i + 2)));
    painter.drawRoundedRect(box.adjusted(-i * 1.5, -i * 1.5, i * 1.5, i * 1.5), radius + i * 1.5, radius + i * 1.5);
  }
  painter.setBrush(fill);
  painter.drawRoundedRect(box, radius, radius);
}

// The page: the dimming, outlines and pointers, the callouts, the badges,
// the list box and the pill, laid out afresh for its size.
class HintsView final : public QWidget {
 public:
  explicit HintsView(std::vector<Hint> hints) : hints_(std::move(hints)) {
    setObjectName(QStringLiteral("HintsView"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Tap anywhere to close hints"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
  }

  const Layout& layout() const { return layout_; }
  std::optional<int> front() const { return front_; }

 protected:
  // The first size the page gets also produces its first layout; until then layout_ is empty and
  // no hints are painted.
  void resizeEvent(QResizeEvent*) override { relayout(); }

  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    const QPointF at = event->position();
    // The front callout is painted over the others, so it is asked first. A click on it changes
    // nothing and keeps the page open.
    if (front_ && layout_.placed[*front_].callout && layout_.placed[*front_].callout->contains(at)) return;
    // Runs backwards because later callouts are painted over earlier ones, so where two overlap
    // the click goes to the one on top.
    for (int i = static_cast<int>(layout_.placed.size()) - 1; i >= 0; --i) {
      const Placed& placed = layout_.placed[static_cast<std::size_t>(i)];
      if (placed.callout && placed.callout->contains(at)) {
        front_ = i;
        setProperty("frontHint", i);
        update();
        return;
      }
    }
    closeRouteOf(this);
  }
  // Keeps the press from travelling on to the parent. Raising a callout or closing waits for the
  // release.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }

  void paintEvent(QPaintEvent*) override {
    const Styles styles = stylesOf(themeOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(std::lround(0.35 * 255))));
    const QColor outline(255, 255, 255, static_cast<int>(std::lround(0.9 * 255)));
    // Outlines and pointers are painted for the whole page before the first callout, so that no
    // callout's text is crossed by another one's pointer.
    for (const Placed& placed : layout_.placed) {
      painter.setPen(QPen(outline, 1.5));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(placed.target.adjusted(-2, -2, 2, 2), 8, 8);
      if (placed.callout) drawPointer(painter, hints::pointerOf(placed), styles.fill);
    }
    // Built from the same style, base size and factor as in relayout(). A different font here
    // would no longer fit the measured lines and boxes.
    const QFont calloutFont = scaled(styles.callout, base(styles.callout, 16), layout_.calloutFactor);
    QVariantList painted;  // what each callout shows, for checking
    auto drawCallout = [&](std::size_t i) {
      const Placed& placed = layout_.placed[i];
      if (!placed.callout) return;
      drawShadowedBox(painter, *placed.callout, 12, styles.fill);
      if (front_ && static_cast<std::size_t>(*front_) == i) {
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(*placed.callout, 12, 12);
      }
      painter.setPen(styles.ink);
      painter.setFont(calloutFont);
      // Takes off the padding that measureText added, leaving the area the lines were measured
      // for.
      const QRectF inner = placed.callout->adjusted(12, 6, -12, -6);
      const double lineHeight = QFontMetricsF(calloutFont).height();
      // The key compares the factor as an exact double. If no measured entry matches, the lines
      // are broken again for the box's inner width.
      const auto measured = measuredLines_.find({layout_.calloutFactor, hints_[i].text});
      const QStringList lines = measured != measuredLines_.end()
                                    ? measured->second
                                    : hintCalloutLines(hints_[i].text, calloutFont, inner.width());
      QRectF inked;
      for (int n = 0; n < lines.size(); ++n) {
        QRectF drawn;
        painter.drawText(QRectF(inner.left(), inner.top() + n * lineHeight, inner.width(), lineHeight),
                         Qt::AlignHCenter | Qt::AlignTop, lines.at(n), &drawn);
        inked = inked.united(drawn);
      }
      painted.append(QVariantMap{{QStringLiteral("box"), *placed.callout},
                                 {QStringLiteral("lines"), lines},
                                 {QStringLiteral("inked"), inked}});
    };
    for (std::size_t i = 0; i < layout_.placed.size(); ++i) {
      // The raised callout is left out here and painted after the loop, with a white border, so it
      // covers its neighbours.
      if (!front_ || static_cast<std::size_t>(*front_) != i) drawCallout(i);
    }
    if (front_) drawCallout(static_cast<std::size_t>(*front_));
    setProperty("paintedCallouts", painted);

    // Badges and the list of the hints without callout.
    std::vector<std::size_t> numbered;
    // Collects indexes rather than hints, because placed[i] and hints_[i] have to describe the
    // same hint. Painting relies on the two lists running in step.
    for (std::size_t i = 0; i < layout_.placed.size(); ++i) {
      if (!layout_.placed[i].callout) numbered.push_back(i);
    }
    QFont badgeFont = TextStyle{}.font();
    badgeFont.setPixelSize(11);
    badgeFont.setWeight(QFont::Bold);
    for (std::size_t n = 0; n < numbered.size(); ++n) {
      const QRectF badge = hints::badgeRect(layout_.placed[numbered[n]].target, QSizeF(size()));
      painter.setPen(QPen(Qt::white, 1.5));
      painter.setBrush(styles.fill);
      // Half the pen's 1.5 is taken off each side, so the ring stays inside the badge's rectangle.
      painter.drawEllipse(badge.adjusted(0.75, 0.75, -0.75, -0.75));
      painter.setPen(styles.ink);
      painter.setFont(badgeFont);
      // The number is the position within `numbered` plus one, the same sum as in the list below,
      // which ties a badge to its line.
      painter.drawText(badge, Qt::AlignCenter, QString::number(n + 1));
    }
    if (layout_.listBox) {
      drawShadowedBox(painter, *layout_.listBox, 12, styles.fill);
      const QFont listFont = scaled(styles.list, base(styles.list, 14), layout_.listFactor);
      painter.setFont(listFont);
      painter.setPen(styles.ink);
      const QRectF inner = layout_.listBox->adjusted(12, 8, -12, -8);
      // Shares the height inside the padding of 8 above and below among the rows. With 11 numbered
      // hints there are 8 lines and one for the remainder, so a box 196 high gives 180 / 9 = 20
      // each.
      const double line = (layout_.listBox->height() - 16) /
                          (std::min<std::size_t>(numbered.size(), 8) + (numbered.size() > 8 ? 1 : 0));
      const QFontMetricsF metrics(listFont);
      for (std::size_t n = 0; n < std::min<std::size_t>(numbered.size(), 8); ++n) {
        const QString text = QString::number(n + 1) + QStringLiteral(" \u00B7 ") + hints_[numbered[n]].text;
        painter.drawText(QRectF(inner.left(), inner.top() + n * line, inner.width(), line),
                         Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, inner.width()));
      }
      if (numbered.size() > 8) {
        // Sits in the ninth row: 11 numbered hints end with "and 3 more". Their badges are still
        // painted with numbers 9 to 11.
        const QString more = QStringLiteral("and ") + QString::number(numbered.size() - 8) + QStringLiteral(" more");
        painter.drawText(QRectF(inner.left(), inner.top() + 8 * line, inner.width(), line),
                         Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(more, Qt::ElideRight, inner.width()));
      }
    }
    // Painted last, so the closing hint lies over any callout or list that reaches it.
    drawPill(painter, styles);
  }

 private:
  // A theme may leave a size unset, and scaling 0 would give no usable font.
  static double base(const TextStyle& style, double fallback) { return style.size > 0 ? style.size : fallback; }

  // Measures with the current theme and size and replaces the whole layout. Painting uses what is
  // stored here, so a change that affects the boxes needs another call.
  void relayout() {
    const Styles styles = stylesOf(themeOf(this));
    const double calloutBase = base(styles.callout, 16);
    const double listBase = base(styles.list, 14);
    hints::Measure measure;
    // Old entries belong to the previous size or theme and could otherwise be found under the same
    // factor and text.
    measuredLines_.clear();
    measure.callout = [&](const QString& text, double maxWidth, double factor) {
      QStringList lines;
      const QSizeF size = measureText(text, scaled(styles.callout, calloutBase, factor), maxWidth, &lines);
      // The layout may try several factors, so each result is stored under its own. paintEvent
      // later looks up the one in layout_.calloutFactor.
      measuredLines_[{factor, text}] = lines;
      return size;
    };
    measure.listLine = [&](double factor) {
      // Only the height is used. It comes from the font rather than the letters and includes the
      // 12 of padding.
      return measureText(QStringLiteral("Hg"), scaled(styles.list, listBase, factor), kInfinity).height();
    };
    layout_ = hints::layoutAll(hints_, QSizeF(size()), QMarginsF(), measure);
    update();
  }

  static void drawPointer(QPainter& painter, const hints::Pointer& pointer, const QColor& fill) {
    const QPointF along = pointer.end - pointer.start;
    const double gap = std::hypot(along.x(), along.y());
    // A pointer without length has no direction, and dividing by its length below would fail.
    if (gap <= 0) return;
    const QPointF unit = along / gap;
    // The direction turned by a right angle, along which the head's base spreads 6 to either side.
    const QPointF across(-unit.y(), unit.x());
    // The head is 7 long at most and shorter if the gap is: a gap of 20 gives a head of 7 and a
    // line of 13, a gap of 5 only a head of 5.
    const QPointF tip = pointer.start + unit * std::min(gap, 7.0);
    if (gap > 8) {
      painter.setPen(QPen(fill, 2));
      painter.drawLine(tip, pointer.end);
    }
    QPainterPath head;
    head.moveTo(pointer.start + across * 6);
    head.lineTo(pointer.start - across * 6);
    head.lineTo(tip);
    head.closeSubpath();
    painter.fillPath(head, fill);
  }

  void drawPill(QPainter& painter, const Styles& styles) {
    QFont text = themeOf(this).text.bodyMedium.withWeight(600).font();
    const QString label = QStringLiteral("Tap anywhere to close hints");
    const QFontMetricsF metrics(text);
    // From left to right: padding 16, icon 18, gap 8, the label, padding 16. The label therefore
    // starts at 42, and the 58 taken off its width below is that 42 plus the right padding.
    const double width = 16 + 18 + 8 + metrics.horizontalAdvance(label) + 16;
    const double height = std::max(18.0, metrics.height()) + 16;
    const QRectF pill((this->width() - width) / 2, this->height() - 16 - height, width, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(styles.fill);
    painter.drawRoundedRect(pill, height / 2, height / 2);
    painter.setPen(styles.ink);
    painter.setFont(iconFont(18));
    // The text is the icon's name, drawn in the icon font within a square's width of 18.
    painter.drawText(QRectF(pill.left() + 16, pill.top(), 18, pill.height()), Qt::AlignCenter,
                     QStringLiteral("touch_app"));
    painter.setFont(text);
    painter.drawText(QRectF(pill.left() + 42, pill.top(), pill.width() - 58, pill.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, label);
  }

  std::vector<Hint> hints_;
  Layout layout_;
  // The lines each text was measured with, by text size and text.
  std::map<std::pair<double, QString>, QStringList> measuredLines_;
  // Index of the callout raised by a click, none at first. A resize keeps it, although that hint
  // may then have no callout, so its use is checked each time.
  std::optional<int> front_;
};

// The hints page's route: no scrim of its own (the page paints it), the
// page across the whole window, faded in and out unless animations are off.
class HintsRoute final : public PopupRoute {
 public:
  HintsRoute(std::vector<Hint> hints, bool reduceMotion)
      : PopupRoute([hints] { return new HintsView(hints); },
                   Options{.kind = Kind::Popup, .barrierColor = QColor(), .barrierDismissible = true,
                           .barrierLabel = QStringLiteral("Close hints")}),
        reduceMotion_(reduceMotion) {}

  QRect contentPlacement(const QRect& area, const QWidget&) const override { return area; }

 protected:
  void install(Navigator& navigator) override {
    PopupRoute::install(navigator);
    // Comes after the base class has installed the route, and gives the page the keyboard focus.
    if (content() != nullptr) content()->setFocus(Qt::PopupFocusReason);
    if (reduceMotion_ || content() == nullptr) return;
    fade(content(), 0, 1, false);
  }

  void uninstall() override {
    if (!reduceMotion_ && content() != nullptr && content()->isVisible()) {
      // The page goes at once; a picture of it fades out in its place.
      if (OverlayHost* host = OverlayHost::of(content())) {
        // The picture has to be taken before the base class uninstalls the route, while the page
        // is still there to be rendered.
        auto* picture = new FadingPicture(content()->grab());
        host->insert(picture, OverlayHost::Layer::Routes);
        fade(picture, 1, 0, true);
      }
    }
    PopupRoute::uninstall();
  }

 private:
  class FadingPicture final : public OverlayEntry {
   public:
    explicit FadingPicture(QPixmap picture) : picture_(std::move(picture)) {
      // Clicks pass through the fading picture, so the screen below can be used again straight
      // away.
      setAttribute(Qt::WA_TransparentForMouseEvents);
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter painter(this);
      painter.drawPixmap(0, 0, picture_);
    }

   private:
    QPixmap picture_;
  };

  // Runs the opacity of a widget from one value to another. The effect and the animation both
  // belong to the widget, so they go with it if it is destroyed midway.
  static void fade(QWidget* widget, double from, double to, bool removeAfter) {
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(from);
    widget->setGraphicsEffect(effect);
    auto* animation = new QVariantAnimation(widget);
    animation->setDuration(KelvoHints::kFadeMilliseconds);
    animation->setStartValue(from);
    animation->setEndValue(to);
    // With the effect as the connection's context, Qt drops the connection when the effect is
    // deleted, and the captured pointer is not used after that.
    QObject::connect(animation, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant& value) { effect->setOpacity(value.toDouble()); });
    QObject::connect(animation, &QVariantAnimation::finished, widget, [widget, removeAfter] {
      if (removeAfter) {
        if (auto* entry = qobject_cast<OverlayEntry*>(widget)) entry->remove();
      } else {
        // Deletes the effect once the page is fully shown, so later paints no longer take the
        // detour through it.
        widget->setGraphicsEffect(nullptr);
      }
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
  }

  bool reduceMotion_;
};

}  // namespace

std::vector<Hint> KelvoHints::find(const QWidget* context) {
  if (context == nullptr) return {};
  QWidget* view = context->window();
  const QRectF screen(QPointF(0, 0), QSizeF(view->size()));
  const QWidget* root = nullptr;
  // On a route, the search covers only that route's content, so widgets of a page beneath a dialog
  // are not collected. Positions are still taken relative to the whole window.
  if (Route* route = Route::of(context); route != nullptr && route->content() != nullptr) root = route->content();
  if (root == nullptr) root = view;
  std::vector<Hint> found;
  visit(root, view, screen, found);
  hints::sortHints(found);
  return found;
}

QCoro::Task<void> KelvoHints::show(const QWidget* context) {
  // The function works through a raw pointer while other code runs, so the guard tells whether the
  // widget is still alive.
  QPointer<const QWidget> guard(context);
  if (guard == nullptr) co_return;
  // An open tooltip is put away before the search begins.
  Tooltips::hide();
  std::vector<Hint> found = find(context);
  // Asked again after the search, before the context is used for the notification and the
  // navigator.
  if (guard == nullptr) co_return;
  if (found.empty()) {
    NotificationBar::show(context, QStringLiteral("No hints on this screen."));
    co_return;
  }
  Navigator* navigator = Navigator::of(context, true);
  if (navigator == nullptr) co_return;
  QPointF origin(0, 0);
  if (OverlayHost* host = OverlayHost::of(navigator); host != nullptr && host->window() != nullptr) {
    origin = QPointF(host->window()->mapTo(context->window(), QPoint(0, 0)));
    if (host->window()->isWindow()) origin = QPointF(0, 0);
  }
  // The search gave window coordinates, while the page counts from the overlay's corner. With the
  // origin at (0, 30), a rectangle at y 100 moves to 70.
  for (Hint& hint : found) hint.rect.translate(-origin);
  const bool reduceMotion = animationsDisabled();
  auto pushed = navigator->push(std::make_unique<HintsRoute>(std::move(found), reduceMotion));
  co_await std::move(pushed);
}

// Width of the text on one unbroken line. It goes through QTextLayout, as hintCalloutLines does,
// so that a width compared there comes from the same kind of measurement.
double hintTextWidth(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  double width = 0;
  if (line.isValid()) {
    // A line needs some width before it can be measured, and this one is too large to limit any
    // text.
    line.setLineWidth(std::numeric_limits<double>::max() / 4);
    width = line.naturalTextWidth();
  }
  layout.endLayout();
  return width;
}

// Breaks a text at word boundaries into at most three centred lines, none wider than `width` apart
// from the floor of 1.
QStringList hintCalloutLines(const QString& text, const QFont& font, double width) {
  constexpr int kMostLines = 3;
  const double room = std::max(1.0, width);
  const QFontMetricsF metrics(font);
  QTextLayout layout(text, font);
  QTextOption option(Qt::AlignHCenter);
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QStringList lines;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(room);
    // Two lines are already stored, so this is the last. A text that would need five lines keeps
    // its first two, and everything from the third on is joined and cut to fit.
    if (lines.size() == kMostLines - 1) {
      // The last line holds the rest, cut with an ellipsis when it is longer.
      const QString rest = text.mid(line.textStart()).trimmed();
      lines << (hintTextWidth(rest, font) <= room ? rest : metrics.elidedText(rest, Qt::ElideRight, room));
      break;
    }
    const QString words = text.mid(line.textStart(), line.textLength()).trimmed();
    // A single word wider than the line is cut with an ellipsis, never broken.
    lines << (line.naturalTextWidth() <= room ? words : metrics.elidedText(words, Qt::ElideRight, room));
  }
  layout.endLayout();
  return lines;
}

}  // namespace kelvo
