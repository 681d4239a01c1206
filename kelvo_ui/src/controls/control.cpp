/*
 * Turns mouse, keyboard and context-menu input into a tap or a long press, and gives widgets their
 * theme-following colours and press shapes. A press starts the hold timer; leaving the area or
 * releasing stops it, and if it runs out first, held_ makes the release swallow the tap. Both
 * callback setters go through react(), which keeps the enabled state and the cursor in step with
 * the callbacks present.
 */
#include "controls/control.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

#include "paint/painting.h"
#include "theme_controller.h"

#include "text_style.h"

#include <QLabel>
#include <QPainter>

namespace kelvo {

KitControl::KitControl(QWidget* parent) : QWidget(parent) {
  connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

TapArea::TapArea(QWidget* parent) : QAbstractButton(parent) {
  setEnabled(false);
  setFocusPolicy(Qt::TabFocus);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // onTap_ may be empty here, because a long-press callback alone also enables the area.
    if (onTap_) onTap_();
  });
  connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

void TapArea::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  react();
}

void TapArea::setOnLongPress(std::function<void()> onLongPress) {
  onLongPress_ = std::move(onLongPress);
  // One timer serves for the life of the area: later callbacks reuse it, and a cleared one leaves
  // it idle because mousePressEvent tests onLongPress_ too.
  if (onLongPress_ && !hold_) {
    hold_ = new QTimer(this);
    hold_->setSingleShot(true);
    hold_->setInterval(kLongPressMs);
    connect(hold_, &QTimer::timeout, this, [this] {
      held_ = true;
      setDown(false);
      if (onLongPress_) onLongPress_();
    });
  }
  react();
}

void TapArea::react() {
  const bool reacts = onTap_ || onLongPress_;
  setEnabled(reacts);
  setCursor(reacts ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TapArea::mousePressEvent(QMouseEvent* event) {
  held_ = false;
  QAbstractButton::mousePressEvent(event);
  if (hold_ && onLongPress_ && event->button() == Qt::LeftButton) hold_->start();
}

void TapArea::mouseMoveEvent(QMouseEvent* event) {
  // The base class goes first because it updates isDown() when the pointer leaves. Coming back in
  // does not restart the timer, so that press no longer becomes a long press.
  QAbstractButton::mouseMoveEvent(event);
  if (hold_ && !isDown()) hold_->stop();  // dragged off
}

void TapArea::mouseReleaseEvent(QMouseEvent* event) {
  if (hold_) hold_->stop();
  if (held_) {
    // A long press is not also a tap.
    held_ = false;
    // Moving the pointer after the hold can make the base class set the button down again, so it
    // is cleared here too.
    setDown(false);
    event->accept();
    return;
  }
  QAbstractButton::mouseReleaseEvent(event);
}

void TapArea::contextMenuEvent(QContextMenuEvent* event) {
  if (!onLongPress_) return QAbstractButton::contextMenuEvent(event);
  event->accept();
  onLongPress_();
}

void TapArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintInk(painter);
}

void TapArea::paintInk(QPainter& painter) const {
  if (!isEnabled() || !isDown()) return;
  const QRectF box = rect();
  const QPainterPath shape = inkShape_ ? inkShape_(box) : roundedShape(box, 0);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(shape, withAlpha(themeOf(this).scheme.onSurface, 0.10));
  painter.restore();
}

void colourText(QWidget* label, const ThemeColour& colour) {
  if (label == nullptr) return;
  // Inside a button a label would otherwise draw in the button-text role.
  label->setForegroundRole(QPalette::WindowText);
  followPalette(
      label, [colour](QPalette& palette, const ThemeData& theme) { palette.setColor(QPalette::WindowText, colour.of(theme)); },
      QStringLiteral("text"));
}

void fillBackground(QWidget* widget, const ThemeColour& colour) {
  if (widget == nullptr) return;
  // Qt fills a child widget with its Window colour only when this is on.
  widget->setAutoFillBackground(true);
  followPalette(
      widget, [colour](QPalette& palette, const ThemeData& theme) { palette.setColor(QPalette::Window, colour.of(theme)); },
      QStringLiteral("fill"));
}

void styleLabel(QWidget* label, const TextStyle& style, const ThemeColour& colour) {
  // label must not be null: the font is set before colourText makes its null check.
  label->setFont(style.font());
  colourText(label, colour);
}

void styleGlyph(QWidget* label, int size, const ThemeColour& colour) {
  label->setFont(iconFont(size));
  colourText(label, colour);
}

QPainterPath roundedShape(const QRectF& box, double radius) {
  QPainterPath path;
  path.addRoundedRect(box, radius, radius);
  return path;
}

QPainterPath pillShape(const QRectF& box) { return roundedShape(box, box.height() / 2); }

}  // namespace kelvo
