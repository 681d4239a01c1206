/*
 * Turns the application's tooltip events into one bubble laid over the window. An application-wide
 * event filter looks for the nearest control with text and calls showFor(), which wraps control
 * and text in a Bubble and inserts it in the window's OverlayHost; the same filter calls hide() on
 * the events that end a tooltip. Both sides share the guarded pointer behind current(), and
 * showFor() hides the old bubble before it stores a new one. Size, painting and placement all
 * count the shadow's blur as part of the bubble's rectangle, so a change to that margin must be
 * made in all three.
 */
#include "tooltips.h"

#include "overlay_host.h"
#include "theme_controller.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

// The bubble: text in the tooltip style on the inverse surface, with one
// soft shadow. Transparent to the pointer.
class Bubble final : public OverlayEntry {
 public:
  Bubble(QWidget* control, QString text) : control_(control), text_(std::move(text)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleDescription(text_);
  }

  QWidget* control() const { return control_; }

  QRect placement(const QRect& area) const override {
    // The guarded pointer turns null when the control is destroyed; the bubble then asks for no
    // room.
    if (!control_) return {};
    const TooltipTheme& theme = themeOf(control_).tooltip;
    const QSize size = bubbleSize(area.width() - 2 * static_cast<int>(theme.horizontalMargin), theme);
    // mapTo() needs the bubble's parent to be an ancestor of the control.
    const QRect target(control_->mapTo(parentWidget(), QPoint(0, 0)), control_->size());
    return Tooltips::placement(target, size, area.size(), theme);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const TooltipTheme& theme = themeOf(control_).tooltip;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double blur = theme.shadowBlur;
    const QRectF box = QRectF(rect()).adjusted(blur, blur, -blur, -blur);
    // The shadow: layers fading outwards over the blur radius.
    const int steps = std::max(1, static_cast<int>(blur));
    // Drawn from the widest layer inwards, so the overlaps darken towards the box. The layers'
    // alphas add up to the shadow colour's own: with a blur of 4 they are 0.1, 0.2, 0.3 and 0.4 of
    // it.
    for (int i = steps; i >= 1; --i) {
      QColor c = theme.shadowColor;
      c.setAlphaF(static_cast<float>(theme.shadowColor.alphaF() * (1.0 - static_cast<double>(i) / (steps + 1)) * 2.0 / steps));
      painter.setPen(Qt::NoPen);
      painter.setBrush(c);
      const double grow = i * blur / steps;
      painter.drawRoundedRect(box.adjusted(-grow, -grow, grow, grow), theme.radius + grow, theme.radius + grow);
    }
    painter.setBrush(theme.background);
    painter.drawRoundedRect(box, theme.radius, theme.radius);
    painter.setPen(theme.text.color);
    painter.setFont(theme.text.font());
    painter.drawText(box.marginsRemoved(theme.padding), Qt::AlignCenter | Qt::TextWordWrap, text_);
  }

 private:
  QSize bubbleSize(int maxWidth, const TooltipTheme& theme) const {
    const QFontMetrics fm(theme.text.font());
    const int pad = static_cast<int>(theme.padding.left() + theme.padding.right());
    // At least 1, so that a very narrow area still gives a valid width to wrap in. The height of
    // 10000 below merely leaves the wrapped text room to grow.
    const int textMax = std::max(1, maxWidth - pad);
    const QRect text = fm.boundingRect(QRect(0, 0, textMax, 10000), Qt::TextWordWrap | Qt::AlignCenter, text_);
    const int blur = static_cast<int>(std::ceil(theme.shadowBlur));
    // The bubble's box keeps the shadow's room on every side.
    return QSize(text.width() + pad + 2 * blur,
                 text.height() + static_cast<int>(theme.padding.top() + theme.padding.bottom()) + 2 * blur);
  }

  QPointer<QWidget> control_;
  QString text_;
};

class TooltipFilter final : public QObject {
 public:
  // Sees the events of every object in the application's main thread, not just widgets. Only a
  // tooltip event that found its text is consumed, which keeps Qt's own tip from showing as well.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ToolTip: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) return false;
        // The nearest control with a tooltip under the pointer.
        for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
          if (!Tooltips::textOf(w).isEmpty()) {
            Tooltips::showFor(w);
            return true;
          }
          // A dialog's parent can be a widget of another window, whose tooltip does not belong
          // here.
          if (w->isWindow()) break;
        }
        Tooltips::hide();
        return false;  // item views keep their own item tips
      }
      case QEvent::Leave:
        if (watched == Tooltips::showingFor()) Tooltips::hide();
        break;
      case QEvent::MouseButtonPress:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::WindowDeactivate:
        if (Tooltips::showingFor() != nullptr) Tooltips::hide();
        break;
      case QEvent::Hide:
        if (watched == Tooltips::showingFor()) Tooltips::hide();
        break;
      default:
        break;
    }
    return false;
  }
};

QPointer<Bubble>& current() {
  static QPointer<Bubble> bubble;
  return bubble;
}

}  // namespace

void Tooltips::install() {
  static TooltipFilter* filter = nullptr;
  // A call before the application object exists leaves the filter null, so a later call can still
  // install it.
  if (filter != nullptr || QCoreApplication::instance() == nullptr) return;
  filter = new TooltipFilter;
  QCoreApplication::instance()->installEventFilter(filter);
}

QString Tooltips::textOf(const QWidget* control) {
  if (control == nullptr) return {};
  QString text = control->toolTip();
  // The bubble draws plain text, so markup is reduced to its words first.
  if (Qt::mightBeRichText(text)) {
    QTextDocument doc;
    doc.setHtml(text);
    text = doc.toPlainText();
  }
  return text.trimmed();
}

bool Tooltips::showFor(QWidget* control) {
  const QString text = textOf(control);
  if (text.isEmpty()) {
    hide();
    return false;
  }
  // The bubble in place stays as it is, so a tooltip text changed meanwhile appears after the next
  // hide.
  if (current() && current()->control() == control) return true;
  hide();
  OverlayHost* host = OverlayHost::of(control);
  if (host == nullptr) host = OverlayHost::install(control->window());
  auto* bubble = new Bubble(control, text);
  // With the bubble as context, the connection ends when the bubble is deleted.
  QObject::connect(control, &QObject::destroyed, bubble, [] { Tooltips::hide(); });
  current() = bubble;
  host->insert(bubble, OverlayHost::Layer::Tooltips);
  return true;
}

void Tooltips::hide() {
  if (current()) current()->remove();
  current() = nullptr;
}

QWidget* Tooltips::showingFor() { return current() ? current()->control() : nullptr; }

QRect Tooltips::placement(const QRect& target, const QSize& size, const QSize& area, const TooltipTheme& theme) {
  // The bubble's box includes the shadow's room; the offsets are the visible box's.
  const int blur = static_cast<int>(std::ceil(theme.shadowBlur));
  const QPointF centre = QRectF(target).center();
  const double offset = theme.verticalOffset;
  const double visibleHeight = size.height() - 2 * blur;
  const bool fitsBelow = centre.y() + offset + visibleHeight <= area.height();
  const bool fitsAbove = centre.y() - offset - visibleHeight >= 0;
  // The preferred side wins unless just the other one fits, also when neither does. With a centre
  // at y 20, offset 24, visible height 32 and area height 300, above would start at -36, so the
  // bubble goes below at 44.
  const bool below = theme.preferBelow ? (fitsBelow || !fitsAbove) : !(fitsAbove || !fitsBelow);
  const double top = below ? centre.y() + offset : centre.y() - offset - visibleHeight;
  const double margin = theme.horizontalMargin;
  const double visibleWidth = size.width() - 2 * blur;
  double left;
  // Too wide for both margins: centred instead, since std::clamp must not get a lower bound above
  // its upper one.
  if (area.width() - 2 * margin < visibleWidth) {
    left = (area.width() - visibleWidth) / 2.0;
  } else {
    left = std::clamp(centre.x() - visibleWidth / 2.0, margin, area.width() - margin - visibleWidth);
  }
  return QRect(static_cast<int>(std::lround(left)) - blur, static_cast<int>(std::lround(top)) - blur, size.width(),
               size.height());
}

}  // namespace kelvo
