/*
 * Builds a dialog as one column of icon, title, scrolling content and action buttons over a
 * rounded background. Push buttons are painted by event filters rather than by a subclass: the
 * action area filters its own, and a single shared painter handles coloured ones placed elsewhere.
 * Both paths draw through paintPill and read the colours that setDialogButtonColours stores on the
 * button as properties.
 */
#include "dialogs/dialog_frame.h"

#include "controls/control.h"
#include "look/fitted_scroll_area.h"
#include "navigation/routes.h"
#include "paint/neon_icon.h"
#include "text/plain_label.h"
#include "theme_controller.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

#include <algorithm>

namespace kelvo {

namespace {

// The colours travel with the button as dynamic properties, so they can be set before or after it
// joins an action area.
const char* const kDialogBackground = "kelvoDialogButtonBackground";
const char* const kDialogForeground = "kelvoDialogButtonForeground";

// Scales the colour's own alpha instead of replacing it: a colour at 0.5 scaled by 0.12 ends at
// 0.06.
QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(c.alphaF() * alpha));
  return c;
}

QColor orFallback(const QColor& colour, const QColor& fallback) { return colour.isValid() ? colour : fallback; }

// The pill of a dialog's push button in its colours, with the state layer
// of hover and press over it and the focus ring.
void paintPill(QPainter& painter, QPushButton* button, const QColor& background, const QColor& foreground,
               const QColor& side) {
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the 1 wide outline inside the widget. A button 48 high gives a
  // shape 47 high with a radius of 23.5.
  const QRectF r = QRectF(button->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = r.height() / 2;
  painter.setPen(side.isValid() ? QPen(side, 1) : Qt::NoPen);
  painter.setBrush(background.isValid() ? QBrush(background) : Qt::NoBrush);
  painter.drawRoundedRect(r, radius, radius);
  // A disabled button gets neither a state layer nor a focus ring, even with the pointer over it.
  if (!button->isEnabled()) return;
  double layer = 0;
  // Press wins over hover, since a pressed button is normally under the pointer as well.
  if (button->isDown()) layer = 0.12;
  else if (button->underMouse()) layer = 0.08;
  if (layer > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(foreground, layer));
    painter.drawRoundedRect(r, radius, radius);
  }
  if (button->hasFocus()) paintFocusRing(painter, r, foreground);
}

// A disabled button's colours: the surface's dimmed ones.
void dimUnlessEnabled(const QWidget* button, const ColorScheme& s, QColor& background, QColor& foreground) {
  if (button->isEnabled()) return;
  if (background.isValid()) background = withAlpha(s.onSurface, 0.12);
  foreground = withAlpha(s.onSurface, 0.38);
}

// Draws a push button of the action area: its pill, its state layer and
// its text.
void paintActionButton(QPushButton* button) {
  const ThemeData& theme = themeOf(button);
  const ColorScheme& s = theme.scheme;
  const ButtonKind kind = buttonKindOf(button);
  QColor background;
  QColor foreground;
  QColor side;
  int weight = 600;
  switch (kind) {
    case ButtonKind::Text:
      background = orFallback(s.surfaceContainerHighest, s.surface);
      foreground = s.onSurface;
      break;
    case ButtonKind::Filled:
      background = s.primary;
      foreground = s.onPrimary;
      weight = 700;
      break;
    case ButtonKind::Tonal:
      background = s.secondaryContainer;
      foreground = s.onSecondaryContainer;
      weight = 700;
      break;
    case ButtonKind::Outlined:
      // Background stays invalid here, which paintPill draws as no fill; this is also the one kind
      // that sets an outline.
      foreground = s.primary;
      side = s.outlineVariant;
      break;
    case ButtonKind::Elevated:
      background = s.surfaceContainerLow;
      foreground = s.primary;
      break;
  }
  // Each of the two colours replaces the kind's only when valid, so a button may override just one
  // of them.
  if (const QColor own = button->property(kDialogBackground).value<QColor>(); own.isValid()) background = own;
  if (const QColor own = button->property(kDialogForeground).value<QColor>(); own.isValid()) foreground = own;
  dimUnlessEnabled(button, s, background, foreground);
  // The outline is dimmed here because dimUnlessEnabled handles just the fill and the text.
  if (!button->isEnabled() && side.isValid()) side = withAlpha(s.onSurface, 0.12);
  QPainter painter(button);
  paintPill(painter, button, background, foreground, side);
  TextStyle style = theme.text.labelLarge;
  style.weight = weight;
  painter.setFont(style.font());
  painter.setPen(foreground);
  // Padding of 16 at each side leaves 168 for the text of a button 200 wide; longer text ends in
  // an ellipsis.
  painter.drawText(button->rect().adjusted(16, 0, -16, 0), Qt::AlignCenter | Qt::TextShowMnemonic,
                   painter.fontMetrics().elidedText(button->text(), Qt::ElideRight, button->width() - 32));
}

// Draws a push button with its own dialog colours wherever in a dialog it
// sits (the content too): the pill, then its icon and text in its own font,
// centred together.
void paintColouredButton(QPushButton* button) {
  QColor background = button->property(kDialogBackground).value<QColor>();
  QColor foreground = button->property(kDialogForeground).value<QColor>();
  dimUnlessEnabled(button, themeOf(button).scheme, background, foreground);
  QPainter painter(button);
  paintPill(painter, button, background, foreground, QColor());
  painter.setFont(button->font());
  painter.setPen(foreground);
  const QRect room = button->rect().adjusted(16, 0, -16, 0);
  const QSize iconSize = button->icon().isNull() ? QSize() : button->iconSize();
  // The gap exists only between an icon and a text; a button with one of them is centred without
  // it.
  const int gap = iconSize.isEmpty() || button->text().isEmpty() ? 0 : 8;
  const QString text = painter.fontMetrics().elidedText(button->text(), Qt::ElideRight,
                                                        std::max(0, room.width() - iconSize.width() - gap));
  // Icon, gap and text are centred as one block: 18 + 8 + 60 makes 86, so the block starts 43 left
  // of the centre and the text 26 after that. The text is elided first, so its width here is the
  // one drawn.
  const int total = iconSize.width() + gap + painter.fontMetrics().horizontalAdvance(text);
  const int left = room.center().x() - total / 2;
  if (!iconSize.isEmpty()) {
    const QRect iconRect(left, room.center().y() - iconSize.height() / 2, iconSize.width(), iconSize.height());
    button->icon().paint(&painter, iconRect, Qt::AlignCenter, button->isEnabled() ? QIcon::Normal : QIcon::Disabled);
  }
  painter.drawText(QRect(left + iconSize.width() + gap, room.top(), room.right() - left, room.height()),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, text);
}

// Paints the push buttons that carry dialog colours; one for the process.
class ColouredButtonPainter final : public QObject {
 public:
  // Created on first use and never deleted, so it outlives the buttons that it filters.
  static ColouredButtonPainter& instance() {
    static auto* const painter = new ColouredButtonPainter;
    return *painter;
  }

 protected:
  // Returning true swallows the paint event, so the button's own painting doesn't run over the
  // pill; false leaves the event to the button.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    // Looked up at each paint, so setting an invalid background later hands the button back to its
    // normal style, even if a foreground is still set.
    if (button == nullptr || !button->property(kDialogBackground).value<QColor>().isValid()) return false;
    // A button in an action area can carry both filters; stepping aside here makes the result the
    // same whichever was installed last.
    if (qobject_cast<KelvoDialogActions*>(button->parentWidget()) != nullptr) return false;  // the area paints it
    paintColouredButton(button);
    return true;
  }
};

void styleLabel(QLabel* label, const TextStyle& style, const ThemeColour& colour, bool centred) {
  label->setFont(style.font());
  colourText(label, colour);
  label->setWordWrap(true);
  label->setAlignment(centred ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
}

}  // namespace

// Plain format shows any markup in the text literally. It is also what the frame checks before it
// applies its body line height.
QLabel* dialogText(const QString& text) {
  auto* label = plainLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

QPushButton* closingButton(const QString& label, ButtonKind kind, std::any value) {
  auto* button = new QPushButton(label);
  setButtonKind(button, kind);
  // The value is captured by copy, so it remains available after the caller returns, and the
  // connection ends with the button.
  QObject::connect(button, &QPushButton::clicked, button, [button, value] { closeRouteOf(button, value); });
  return button;
}

void setDialogButtonColours(QAbstractButton* button, const QColor& background, const QColor& foreground) {
  if (button == nullptr) return;
  button->setProperty(kDialogBackground, background);
  button->setProperty(kDialogForeground, foreground);
  // Outside an action area (in the content) the button is painted here.
  if (qobject_cast<QPushButton*>(button) != nullptr) {
    // Hover tracking repaints the button when the pointer enters or leaves, which the hover layer
    // depends on.
    button->setAttribute(Qt::WA_Hover);
    // Repeated calls leave a single filter on the button.
    button->removeEventFilter(&ColouredButtonPainter::instance());
    button->installEventFilter(&ColouredButtonPainter::instance());
  }
  // Changing a dynamic property doesn't schedule a repaint by itself.
  button->update();
}

// Takes over the buttons as children, and actions_ keeps plain pointers to them in the given
// order. Entries must not be null, as they are used unchecked.
KelvoDialogActions::KelvoDialogActions(std::vector<QAbstractButton*> actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
  const bool column = actions_.size() > 2;
  auto* layout = new QBoxLayout(column ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(column ? 8 : 12);
  for (QAbstractButton* button : actions_) {
    button->setParent(this);
    button->setMinimumSize(0, 48);
    // Ignoring the width hint, together with the equal stretch in a row, makes two buttons equally
    // wide whatever their labels: 412 less the gap of 12 gives 200 each.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    if (qobject_cast<QPushButton*>(button) != nullptr) {
      // Push buttons are exactly 48 high; other kinds of button keep 48 as a minimum and draw
      // themselves.
      button->setFixedHeight(48);
      button->setAttribute(Qt::WA_Hover);
      button->installEventFilter(this);
    }
    layout->addWidget(button, column ? 0 : 1);
  }
}

// The area, not the button, does the drawing; true stops the button's own paint, and other events
// go on unchanged.
bool KelvoDialogActions::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint) {
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
      paintActionButton(button);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Places the parts from top to bottom and takes ownership of their widgets through the layouts.
// Gaps are added along with the parts, so an absent icon or title leaves no empty space.
KelvoDialogFrame::KelvoDialogFrame(Parts parts, QWidget* parent) : QWidget(parent) {
  const ThemeData& theme = themeOf(this);
  const ColorScheme& s = theme.scheme;
  // With an icon on top, title and body labels are centred beneath it; otherwise they are
  // left-aligned.
  const bool centred = parts.icon.has_value();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 16);
  column->setSpacing(0);
  bool placed = false;
  if (parts.icon) {
    if (parts.icon->control != nullptr && parts.icon->glyph.isEmpty()) {
      icon_ = parts.icon->control;
    } else {
      icon_ = new KelvoIconCircle(parts.icon->glyph, orFallback(parts.icon->colour, s.primary), 56);
      // A glyph wins over a control when both are given. The unused control has no place in the
      // layout, so it is deleted here; deleting null does nothing.
      delete parts.icon->control;
    }
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    placed = true;
  }
  if (parts.title != nullptr) {
    title_ = parts.title;
    // Styling applies to labels; another widget given as the title keeps its own look.
    if (auto* label = qobject_cast<QLabel*>(title_)) styleLabel(label, theme.text.titleLarge.withWeight(700), &ColorScheme::onSurface, centred);
    column->addWidget(title_);
    placed = true;
  }
  if (parts.content != nullptr) {
    if (placed) column->addSpacing(12);
    content_ = parts.content;
    if (auto* label = qobject_cast<QLabel*>(content_)) {
      styleLabel(label, theme.text.bodyMedium, ThemeColour([](const ThemeData& t) {
        return orFallback(t.scheme.onSurfaceVariant, t.scheme.onSurface);
      }), centred);
      // Body text at line height 1.4.
      if (label->textFormat() == Qt::PlainText && !label->text().isEmpty()) {
        // After the switch to rich text, text() returns markup, so the original wording is kept in
        // this property.
        label->setProperty("plainText", label->text());
        label->setTextFormat(Qt::RichText);
        // Escaping must come before newlines become line breaks; in the other order the inserted
        // break tags would be escaped and shown as text.
        label->setText(QStringLiteral("<div style=\"line-height:140%\">") +
                       label->text().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                       QStringLiteral("</div>"));
      }
    }
    scroll_ = new FittedScrollArea(content_);
    // The stretch gives spare height to the content, and when height is short the content scrolls
    // while the buttons stay in view.
    column->addWidget(scroll_, 1);
  }
  if (!parts.actions.empty()) {
    column->addSpacing(24);
    actions_ = new KelvoDialogActions(std::move(parts.actions));
    column->addWidget(actions_);
  }
  setMaximumWidth(460);
  setAttribute(Qt::WA_StyledBackground, false);
}

QSize KelvoDialogFrame::sizeHint() const {
  const int width = 460;
  // Wrapped labels grow taller as they get narrower, so the height is asked for at the same 460
  // that caps the width.
  return QSize(width, heightForWidth(width));
}

void KelvoDialogFrame::paintEvent(QPaintEvent*) {
  const ThemeData& theme = themeOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(orFallback(theme.scheme.surfaceContainerHigh, theme.scheme.surface));
  // The corners outside the rounded shape are left unpainted.
  painter.drawRoundedRect(QRectF(rect()), 24, 24);
}

}  // namespace kelvo
