/*
 * Lays a thumb, section tags and a text bubble over a scroll view and turns presses and drags into
 * scroll positions. The scroll bar holds the position: dragTo only sets its value, and the bar's
 * valueChanged signal leads through scrolled() to relayout(), which places the bubble and repaints
 * the rest. The bar's range, dragging_ and shown_ decide what is visible. Decor paints without
 * taking input, while the strip and the bubble pass presses and drags to the scroller through
 * DragTarget.
 */
#include "controls/fast_scroller.h"

#include "look/always_scrollbar.h"
#include "paint/painting.h"
#include "scroll_behavior.h"
#include "theme_controller.h"
#include "ticker.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kelvo {

// --- geometry ----------------------------------------------------------------

double FastScrollerGeometry::fraction(double offset, double maxExtent) {
  // Written as a negation so that NaN also ends here, as does the 0 maximum of a list that fits.
  if (!(maxExtent > 0)) return 0;
  return std::clamp(offset / maxExtent, 0.0, 1.0);
}

QRectF FastScrollerGeometry::thumb(double fraction, const QSizeF& size, bool dragging) {
  const double w = thumbWidth(dragging);
  // The 4 is the gap to the right edge. In a 300 by 656 scroller the track is 600, so fraction 0.5
  // while idle gives x 284, y 300 and a width of 12.
  return QRectF(size.width() - 4 - w, fraction * track(size.height()), w, kThumbHeight);
}

double FastScrollerGeometry::jumpTo(double y, double track, double maxExtent) {
  // Taking off half the thumb's height centres the thumb on the pointer. With a track of 600 and
  // an extent of 4000, y 328 gives 300 / 600 and so 2000. The track must be above 0; dragTo checks
  // that.
  return std::clamp((y - kThumbHeight / 2) / track, 0.0, 1.0) * maxExtent;
}

std::vector<std::pair<std::size_t, double>> FastScrollerGeometry::tagTops(const std::vector<double>& fractions,
                                                                          double track) {
  std::vector<std::pair<std::size_t, double>> tops;
  for (std::size_t i = 0; i < fractions.size(); ++i) {
    const double top = std::clamp(fractions[i], 0.0, 1.0) * track + 28 - 8;
    // Drops a tag that would start less than 22 below the last one kept. On a track of 600,
    // fractions 0, 0.03 and 0.05 give tops 20, 38 and 50: the second is dropped, the third kept.
    // Fractions are expected in ascending order, since a tag above the last one kept is dropped as
    // well.
    if (!tops.empty() && top < tops.back().second + kTagGap) continue;
    tops.emplace_back(i, top);
  }
  return tops;
}

namespace {

using G = FastScrollerGeometry;

TextStyle tagStyle() {
  TextStyle style = themeOf().text.labelSmall;
  style.size = 10;
  style.weight = 600;
  return style;
}

TextStyle bubbleStyle() { return themeOf().text.bodyMedium.withWeight(700); }

// The bubble's pill for `text` in its box; `rightInset` from the right edge.
QSizeF bubblePill(const QString& text, bool dragging) {
  const QFontMetricsF metrics(bubbleStyle().font());
  const QRectF bounds = metrics.boundingRect(QRectF(0, 0, 1000, 1000), Qt::AlignCenter, text);
  // The half thumb width allows for the overlap with the thumb, and Bubble::paintEvent takes off
  // the same amounts. A text of 80 by 40 while idle makes a pill of 118 by 56.
  return QSizeF(16 + bounds.width() + G::thumbWidth(dragging) / 2 + 16, 8 + bounds.height() + 8);
}

// Takes touches and vertical drags and hands them to the scroller.
class DragTarget final : public QWidget {
 public:
  DragTarget(KelvoFastScroller* scroller, QWidget* parent) : QWidget(parent), scroller_(scroller) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressAt_ = event->position();
    dragging_ = false;
    // A press jumps at once but is not yet a drag, so the thumb keeps its narrow width until the
    // pointer has moved far enough.
    scroller_->dragTo(local(event));
    event->accept();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton)) return;
    if (!dragging_ && std::abs(event->position().y() - pressAt_.y()) >= QApplication::startDragDistance()) {
      dragging_ = true;
      scroller_->startDrag(local(event));
    } else if (dragging_) {
      scroller_->dragTo(local(event));
    }
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (dragging_) {
      dragging_ = false;
      scroller_->endDrag();
    }
    event->accept();
  }
  // Everything but touches and drags goes on to the list underneath.
  void wheelEvent(QWheelEvent* event) override {
    if (QWidget* list = scroller_->list(); list != nullptr) {
      QApplication::sendEvent(list, event);
    } else {
      event->ignore();
    }
  }

 private:
  // The pointer's vertical position in the scroller's own coordinates.
  double local(QMouseEvent* event) const { return scroller_->mapFromGlobal(event->globalPosition()).y(); }

  KelvoFastScroller* scroller_;
  QPointF pressAt_;
  bool dragging_ = false;
};

// Draws the tags, the bubble and the thumb; takes no pointer input.
class Decor final : public QWidget {
 public:
  explicit Decor(KelvoFastScroller* scroller) : QWidget(scroller), scroller_(scroller) {
    // It covers the whole scroller, so without this it would keep the mouse from the list.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const std::optional<QRectF> thumb = scroller_->thumbRect();
    if (!thumb.has_value()) return;
    const ColorScheme& s = themeOf(this).scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (scroller_->dragging() || scroller_->shown()) {
      const TextStyle tag = tagStyle();
      const QFontMetricsF metrics(tag.font());
      p.setFont(tag.font());
      for (const auto& [text, top] : scroller_->visibleTags()) {
        const double w = metrics.horizontalAdvance(text) + 8;
        const QRectF box(width() - G::kStrip - w, top, w, metrics.height() + 2);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(s.surface, 0.85));
        p.drawRoundedRect(box, 8, 8);
        p.setPen(s.onSurfaceVariant.isValid() ? s.onSurfaceVariant : s.onSurface);
        p.drawText(box, Qt::AlignCenter, text);
      }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(s.primary);
    p.drawRoundedRect(*thumb, thumb->width() / 2, thumb->width() / 2);
  }

 private:
  KelvoFastScroller* scroller_;
};

// The bubble: the text on a primary pill with elevation 4; takes drags.
class Bubble final : public QWidget {
 public:
  Bubble(KelvoFastScroller* scroller) : QWidget(scroller), scroller_(scroller) {
    auto* target = new DragTarget(scroller, this);
    target_ = target;
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);
  }
  void setText(const QString& text) {
    text_ = text;
    // A hidden widget gets its resize event only when shown, so the target is fitted here as well.
    target_->setGeometry(rect());
    update();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { target_->setGeometry(rect()); }
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& s = themeOf(this).scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(s.primary);
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    p.setFont(bubbleStyle().font());
    p.setPen(s.onPrimary);
    const double right = G::thumbWidth(scroller_->dragging()) / 2 + 16;
    p.drawText(QRectF(16, 8, width() - 16 - right, height() - 16), Qt::AlignCenter, text_);
  }

 private:
  KelvoFastScroller* scroller_;
  QWidget* target_;
  QString text_;
};

}  // namespace

// --- KelvoFastScroller -------------------------------------------------------

KelvoFastScroller::KelvoFastScroller(QAbstractScrollArea* child, Label label, Marks marks, QWidget* parent)
    : QWidget(parent), child_(child), label_(std::move(label)), marks_(std::move(marks)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child_ != nullptr) {
    layout->addWidget(child_);
    // The application's always-visible bar would show under the thumb.
    ScrollBehavior::setFor(child_, std::make_unique<NoScrollbarBehavior>());
    child_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  hideTimer_ = Ticker::create(this);
  connect(hideTimer_, &Ticker::tick, this, [this] {
    hideTimer_->stop();
    shown_ = false;
    relayout();
  });
  decor_ = new Decor(this);
  bubble_ = new Bubble(this);
  strip_ = new DragTarget(this, this);
  // Must come last: setController calls relayout, which uses decor_, strip_ and bubble_.
  setController(child_ != nullptr ? child_->verticalScrollBar() : nullptr);
}

KelvoFastScroller::~KelvoFastScroller() {
  // The child goes later, with the QWidget base, when the members here are already gone; its bar
  // must not call in by then.
  disconnect(listening_);
  disconnect(ranging_);
  hideTimer_->stop();
}

void KelvoFastScroller::setController(QScrollBar* controller) {
  // Null is let through even when nothing changes, so the constructor's call without a child still
  // lays out the overlays.
  if (controller == controller_ && controller != nullptr) return;
  disconnect(listening_);
  disconnect(ranging_);
  controller_ = controller;
  if (controller_) {
    listening_ = connect(controller_, &QScrollBar::valueChanged, this, &KelvoFastScroller::scrolled);
    ranging_ = connect(controller_, &QScrollBar::rangeChanged, this, &KelvoFastScroller::relayout);
  }
  relayout();
}

void KelvoFastScroller::setLabel(Label label) {
  label_ = std::move(label);
  relayout();
}

void KelvoFastScroller::setMarks(Marks marks) {
  marks_ = std::move(marks);
  relayout();
}

QWidget* KelvoFastScroller::list() const { return child_ != nullptr ? child_->viewport() : nullptr; }

bool KelvoFastScroller::canScroll() const { return controller_ && controller_->maximum() > 0; }

double KelvoFastScroller::fraction() const {
  if (!controller_) return 0;
  return G::fraction(controller_->value(), controller_->maximum());
}

std::optional<QRectF> KelvoFastScroller::thumbRect() const {
  if (!canScroll()) return std::nullopt;
  return G::thumb(fraction(), size(), dragging_);
}

std::optional<QString> KelvoFastScroller::bubbleText() const {
  if (!canScroll() || !(dragging_ || shown_) || !label_) return std::nullopt;
  return label_(fraction());
}

std::vector<std::pair<QString, double>> KelvoFastScroller::visibleTags() const {
  std::vector<std::pair<QString, double>> tags;
  if (!canScroll() || !(dragging_ || shown_)) return tags;
  std::vector<double> fractions;
  for (const auto& mark : marks_) fractions.push_back(mark.first);
  for (const auto& [index, top] : G::tagTops(fractions, G::track(height()))) tags.emplace_back(marks_[index].second, top);
  return tags;
}

void KelvoFastScroller::startDrag(double y) {
  dragging_ = true;
  // Shows the dragging look even if dragTo leaves the value as it is, since an unchanged value
  // emits no signal.
  relayout();
  dragTo(y);
}

void KelvoFastScroller::dragTo(double y) {
  const double T = G::track(height());
  if (!controller_ || !(T > 0)) return;
  controller_->setValue(static_cast<int>(std::lround(G::jumpTo(y, T, controller_->maximum()))));
}

void KelvoFastScroller::endDrag() {
  dragging_ = false;
  // scrolled() does nothing while the scroller is not visible, so the layout is updated here
  // first. With dragging_ already false, scrolled() then starts the hide countdown.
  relayout();
  scrolled();
}

void KelvoFastScroller::scrolled() {
  if (!isVisible()) return;
  shown_ = true;
  // Each change starts the 900 ms anew: scrolls at 0 and 600 ms hide the bubble at 1500. During a
  // drag no countdown runs, so the bubble stays while the pointer rests.
  hideTimer_->stop();
  if (!dragging_) hideTimer_->start(G::kHideMilliseconds);
  relayout();
}

void KelvoFastScroller::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void KelvoFastScroller::relayout() {
  decor_->setGeometry(rect());
  const bool scrollable = canScroll();
  strip_->setGeometry(static_cast<int>(width() - G::kStrip), 0, static_cast<int>(G::kStrip), height());
  strip_->setVisible(scrollable);
  const std::optional<QString> text = bubbleText();
  if (text.has_value()) {
    const QSizeF pill = bubblePill(*text, dragging_);
    const double boxTop = G::bubbleTop(fraction(), G::track(height()));
    const double right = width() - G::bubbleRightInset(dragging_);
    // The bubble is centred on the thumb's height and ends at its middle line. In a 300 by 656
    // scroller, idle at fraction 0.5, boxTop is 276 and the box centre 276 + 52 = 328, as is the
    // thumb's 300 + 28; right is 290, the middle of 284 to 296.
    const QRectF geometry(right - pill.width(), boxTop + (G::kBubbleBox - pill.height()) / 2, pill.width(),
                          pill.height());
    bubble_->setGeometry(geometry.toAlignedRect());
    static_cast<Bubble*>(bubble_)->setText(*text);
    bubble_->show();
  } else {
    bubble_->hide();
  }
  // The order decides who gets the pointer: the bubble ends up over the strip, so a press where
  // they overlap goes to the bubble's target.
  decor_->raise();
  strip_->raise();
  bubble_->raise();
  decor_->update();
}

}  // namespace kelvo
