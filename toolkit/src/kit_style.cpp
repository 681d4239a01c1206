/*
 * Draws Qt's standard controls from the current theme, with Fusion as the base for what is not
 * handled here. Per-widget choices (button kind, own colour, compactness, field error) are dynamic
 * properties on the widget, written by the free setters and read back while measuring and
 * painting, so the style keeps no state of its own. polish applies what must sit on the widget
 * itself, such as font and size policy, which is why the setters that change these polish again.
 * Scrollbar geometry comes from subControlRect, which painting and hit testing share.
 */
#include "kit_style.h"

#include "theme_controller.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

// Dynamic property names. A widget without the property yields an invalid QVariant, which reads as
// false, as an invalid colour or, for the kind, as a text button.
const char* const kButtonKind = "kelvoButtonKind";
const char* const kFieldError = "kelvoFieldError";
const char* const kForeground = "kelvoButtonForeground";
const char* const kCompact = "kelvoButtonCompact";

bool isCompact(const QWidget* button) { return button != nullptr && button->property(kCompact).toBool(); }

// An invalid result means the button has no colour of its own, so callers test isValid() before
// using it.
QColor foregroundOverride(const QWidget* button) {
  return button != nullptr ? button->property(kForeground).value<QColor>() : QColor();
}

// Scales the alpha the colour already has instead of replacing it: 0.5 with a factor of 0.38 gives
// 0.19.
QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(c.alphaF() * alpha));
  return c;
}

// Callers take the font, least height and width rule from this entry, while buttonColors picks the
// colours. Tonal shares the filled entry, so the two differ in colour alone. The reference points
// into t and must not outlive it.
const ButtonTheme& buttonTheme(const ThemeData& t, ButtonKind kind) {
  switch (kind) {
    case ButtonKind::Filled:
    case ButtonKind::Tonal: return t.filledButton;
    case ButtonKind::Outlined: return t.outlinedButton;
    case ButtonKind::Elevated: return t.elevatedButton;
    // Text leaves the switch so that a value outside the enum, possible because the kind is cast
    // from a stored int, also ends at the text theme.
    case ButtonKind::Text: break;
  }
  return t.textButton;
}

struct ButtonColors {
  QColor background;  // invalid: none
  QColor foreground;
  QColor side;        // invalid: none
};

// The kinds with a fill share one disabled look, onSurface at 0.38 on onSurface at 0.12. Outlined
// and text buttons have no fill in either state; a disabled outlined one fades its side instead.
ButtonColors buttonColors(const ThemeData& t, ButtonKind kind, bool enabled) {
  const ColorScheme& s = t.scheme;
  const QColor disabledFg = withAlpha(s.onSurface, 0.38);
  const QColor disabledBg = withAlpha(s.onSurface, 0.12);
  switch (kind) {
    case ButtonKind::Filled:
      return enabled ? ButtonColors{s.primary, s.onPrimary, {}} : ButtonColors{disabledBg, disabledFg, {}};
    case ButtonKind::Tonal:
      return enabled ? ButtonColors{s.secondaryContainer, s.onSecondaryContainer, {}}
                     : ButtonColors{disabledBg, disabledFg, {}};
    case ButtonKind::Outlined:
      return {{}, enabled ? s.primary : disabledFg,
              enabled ? t.outlinedButton.side : withAlpha(s.onSurface, 0.12)};
    case ButtonKind::Elevated:
      return enabled ? ButtonColors{s.surfaceContainerLow, s.primary, {}} : ButtonColors{disabledBg, disabledFg, {}};
    case ButtonKind::Text: break;
  }
  return {{}, enabled ? s.primary : disabledFg, {}};
}

// A checked checkable button (one part of a choice) is drawn selected: on
// the secondary container colour.
ButtonColors shownColors(const ThemeData& t, ButtonKind kind, const QStyleOption* option) {
  const bool enabled = option->state & QStyle::State_Enabled;
  ButtonColors colors = buttonColors(t, kind, enabled);
  // A checked button that is disabled keeps the plain disabled colours. The side is not touched,
  // so an outlined button keeps its border when selected.
  if (enabled && (option->state & QStyle::State_On)) {
    colors.background = t.scheme.secondaryContainer;
    colors.foreground = t.scheme.onSecondaryContainer;
  }
  return colors;
}

// A button with a colour of its own (white on a black page) draws in it
// while it is enabled and not selected, and fades that colour, not the
// theme's text colour, while it is disabled: the theme's faded text is dark
// in the light theme and would vanish on a black page.
ButtonColors ownColors(const ThemeData& t, ButtonKind kind, const QStyleOption* option, const QWidget* widget) {
  ButtonColors colors = shownColors(t, kind, option);
  const QColor own = foregroundOverride(widget);
  if (!own.isValid()) return colors;
  if (!(option->state & QStyle::State_Enabled)) {
    colors.foreground = withAlpha(own, 0.38);
    // Fades only what the kind already draws, so a disabled text button gains neither a fill nor a
    // border.
    if (colors.background.isValid()) colors.background = withAlpha(own, 0.12);
    if (colors.side.isValid()) colors.side = withAlpha(own, 0.12);
  } else if (!(option->state & QStyle::State_On)) {
    colors.foreground = own;
  }
  return colors;
}

bool isField(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QTextEdit*>(widget) != nullptr ||
         qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
}

// The drawn bar inside a scrollbar's rectangle: at the far edge of its room,
// inset along its length by the main-axis margin.
QRectF barTrack(const QRect& r, Qt::Orientation orientation, const ScrollbarTheme& theme) {
  // QRect::right() and bottom() name the last pixel, one short of the true edge, hence the + 1
  // below. A vertical bar at x 0 and 10 wide, with thickness 8 and no cross margin, starts at 9 +
  // 1 - 8 = 2.
  const ScrollbarMetrics m = scrollbarMetrics(orientation);
  const double margin = theme.mainAxisMargin;
  if (orientation == Qt::Vertical) {
    return QRectF(r.right() + 1 - m.thickness - theme.crossAxisMargin, r.top() + margin, m.thickness,
                  r.height() - 2 * margin);
  }
  return QRectF(r.left() + margin, r.bottom() + 1 - m.thickness - theme.crossAxisMargin, r.width() - 2 * margin,
                m.thickness);
}

}  // namespace

void setButtonKind(QAbstractButton* button, ButtonKind kind) {
  if (button == nullptr) return;
  // The property has to be stored before polishing, because polish reads the kind back to choose
  // the font and size policy. updateGeometry then makes the layout ask for the new size.
  button->setProperty(kButtonKind, static_cast<int>(kind));
  button->style()->unpolish(button);
  button->style()->polish(button);
  button->updateGeometry();
  button->update();
}

// The colour matters to painting only, so a repaint is enough here. Passing an invalid colour goes
// back to the kind's own.
void setButtonForeground(QAbstractButton* button, const QColor& colour) {
  if (button == nullptr) return;
  button->setProperty(kForeground, colour);
  button->update();
}

void setButtonCompact(QAbstractButton* button, bool compact) {
  if (button == nullptr) return;
  button->setProperty(kCompact, compact);
  // Compactness decides the size policy set in polish as well as the height from sizeFromContents,
  // so both the polish and the layout have to run again.
  button->style()->unpolish(button);
  button->style()->polish(button);
  button->updateGeometry();
}

// Null and unmarked widgets both count as text buttons, so the measuring and drawing code can pass
// its widget on without a check.
ButtonKind buttonKindOf(const QWidget* button) {
  if (button == nullptr) return ButtonKind::Text;
  const QVariant v = button->property(kButtonKind);
  return v.isValid() ? static_cast<ButtonKind>(v.toInt()) : ButtonKind::Text;
}

void setFieldError(QWidget* field, bool error) {
  if (field == nullptr) return;
  field->setProperty(kFieldError, error);
  field->update();
}

bool fieldHasError(const QWidget* field) { return field != nullptr && field->property(kFieldError).toBool(); }

BorderSide fieldSideOf(const ThemeData& theme, const FieldStates& states) {
  // The theme's side rule is optional. Without it each state, error and focus included, gets the
  // same outline 1 wide.
  if (theme.field.side) return theme.field.side(states);
  return {theme.scheme.outlineVariant, 1};
}

ScrollbarMetrics scrollbarMetrics(Qt::Orientation orientation) {
  // Either way the room is 2 more than the thickness, and the radius is half the thickness, which
  // makes the bar's ends round.
  return orientation == Qt::Horizontal ? ScrollbarMetrics{4, 6, 2} : ScrollbarMetrics{8, 10, 4};
}

// QProxyStyle takes ownership of the Fusion style it wraps, so nothing here has to delete it.
KitStyle::KitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
  setObjectName(QStringLiteral("kelvo"));
}

void KitStyle::polish(QWidget* widget) {
  // The base style polishes first so that the settings below have the last word.
  QProxyStyle::polish(widget);
  const ThemeData& theme = themeOf(widget);
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    const ButtonKind kind = buttonKindOf(button);
    const ButtonTheme& bt = buttonTheme(theme, kind);
    // Makes Qt repaint the button when the pointer enters or leaves, which the State_MouseOver
    // layer in drawButton depends on.
    button->setAttribute(Qt::WA_Hover);
    button->setFont(bt.text.font());
    // Both policies treat the size hint as the least width, but MinimumExpanding also claims spare
    // room. Compact overrules the theme's full width rule.
    button->setSizePolicy(bt.fullWidth && !isCompact(button) ? QSizePolicy::MinimumExpanding : QSizePolicy::Minimum, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
  } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
    // The menu panel is painted with rounded corners; without a translucent, frameless window the
    // area outside the curves would show as a rectangle.
    menu->setAttribute(Qt::WA_TranslucentBackground);
    menu->setWindowFlag(Qt::FramelessWindowHint);
  } else if (auto* area = qobject_cast<QAbstractScrollArea*>(widget); area != nullptr && isField(widget)) {
    // Text areas draw their fill with the rounded side; the viewport stays
    // clear and the text keeps the field's inset.
    area->viewport()->setAutoFillBackground(false);
    // A document margin is a single number for all four sides, so the top inset stands for the
    // rest.
    const qreal inset = themeOf(widget).field.contentInsets.top();
    if (auto* text = qobject_cast<QTextEdit*>(widget)) text->document()->setDocumentMargin(inset);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) plain->document()->setDocumentMargin(inset);
  }
  if (qobject_cast<QScrollBar*>(widget) != nullptr) widget->setAttribute(Qt::WA_Hover);
}

// Leaves the font, size policy and cursor that polish gave a button in place; when the setters
// polish again, those values are overwritten.
void KitStyle::unpolish(QWidget* widget) { QProxyStyle::unpolish(widget); }

int KitStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_ScrollBarExtent: {
      // The widget's orientation is preferred, then the option's. With neither to go by, the bar
      // counts as vertical and gets a room of 10.
      Qt::Orientation orientation = Qt::Vertical;
      if (auto* bar = qobject_cast<const QScrollBar*>(widget)) orientation = bar->orientation();
      else if (auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) orientation = slider->orientation;
      return scrollbarMetrics(orientation).room;
    }
    // The least thumb length along the bar, which subControlRect applies.
    case PM_ScrollBarSliderMin: return 24;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight: return 18;
    case PM_DefaultFrameWidth:
      // Leaves room at the edge for the side that drawField strokes.
      if (isField(widget)) return 2;
      break;
    case PM_MenuPanelWidth: return 0;
    default: break;
  }
  return QProxyStyle::pixelMetric(metric, option, widget);
}

int KitStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const {
  switch (hint) {
    case SH_ToolTip_WakeUpDelay: return themeOf(widget).tooltip.waitMilliseconds;
    // Transient bars would fade out and lie over the content; zero keeps them shown in room of
    // their own.
    case SH_ScrollBar_Transient: return 0;
    case SH_ScrollBar_ContextMenu: return 0;
    case SH_ScrollBar_MiddleClickAbsolutePosition: return 1;
    case SH_DialogButtonBox_ButtonsHaveIcons: return 0;
    default: break;
  }
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QSize KitStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                 const QWidget* widget) const {
  const ThemeData& theme = themeOf(widget);
  switch (type) {
    case CT_PushButton: {
      const ButtonTheme& bt = buttonTheme(theme, buttonKindOf(widget));
      const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
      const QFontMetrics fm(bt.text.font());
      // Measures the text in the theme's font, the one the label is drawn with, and uses the size
      // passed in only when there is no button option.
      int width = button ? fm.horizontalAdvance(button->text) : size.width();
      if (button && !button->icon.isNull()) width += button->iconSize.width() + 8;
      const bool textKind = buttonKindOf(widget) == ButtonKind::Text;
      // Padding for both ends together. A filled button with a text 60 wide and an icon 18 wide
      // comes to 60 + 18 + 8 + 48 = 134. A text button with a label 20 wide comes to 44 and is
      // raised to the least width of 48.
      width += textKind ? 24 : 48;
      const int height = isCompact(widget) ? 36 : static_cast<int>(std::ceil(bt.minHeight));
      return QSize(std::max(width, 48), height);
    }
    case CT_LineEdit: {
      const QMarginsF in = theme.field.contentInsets;
      const QFontMetrics fm(widget ? widget->font() : theme.text.bodyLarge.font());
      // The width adds to the size passed in, but the height is rebuilt from one line of the font
      // plus the insets. Insets are summed before the cast, so 12.5 and 12.5 add 25 and not 24.
      return QSize(size.width() + static_cast<int>(in.left() + in.right()),
                   fm.height() + static_cast<int>(in.top() + in.bottom()));
    }
    default: break;
  }
  return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect KitStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
  if (element == SE_LineEditContents) {
    const QMarginsF in = themeOf(widget).field.contentInsets;
    // Only the side insets are cut off here. The full height stays, and the line edit centres its
    // text in it.
    return option->rect.adjusted(static_cast<int>(in.left()), 0, -static_cast<int>(in.right()), 0);
  }
  return QProxyStyle::subElementRect(element, option, widget);
}

QRect KitStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                               const QWidget* widget) const {
  if (control != CC_ScrollBar) return QProxyStyle::subControlRect(control, option, sub, widget);
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (bar == nullptr) return QProxyStyle::subControlRect(control, option, sub, widget);
  const bool vertical = bar->orientation == Qt::Vertical;
  const int margin = static_cast<int>(themeOf(widget).scrollbar.mainAxisMargin);
  const QRect r = bar->rect;
  // The groove is the whole bar less the margins at both ends (no arrows).
  const QRect groove = vertical ? r.adjusted(0, margin, 0, -margin) : r.adjusted(margin, 0, -margin, 0);
  const int length = vertical ? groove.height() : groove.width();
  const int range = bar->maximum - bar->minimum;
  // With nothing to scroll the thumb fills the groove, and drawScrollBar then leaves it out.
  int sliderLength = length;
  if (range > 0) {
    // The thumb takes the visible share of the content: a range of 300 with a page of 100 gives
    // 100 / 400, so a groove 200 long holds a thumb 50 long. A range of 9900 would give only 2,
    // which the least length raises to 24 so that it can still be grabbed.
    const double share = static_cast<double>(bar->pageStep) / (range + bar->pageStep);
    sliderLength = std::clamp(static_cast<int>(length * share), pixelMetric(PM_ScrollBarSliderMin, option, widget), length);
  }
  // Maps the position onto the free travel, the groove less the thumb, so the thumb ends exactly
  // at the groove's end at the maximum. With 150 of travel, position 150 in a range of 0 to 300
  // starts at 75.
  const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - sliderLength,
                                            bar->upsideDown);
  const QRect slider = vertical ? QRect(groove.left(), groove.top() + start, groove.width(), sliderLength)
                                : QRect(groove.left() + start, groove.top(), sliderLength, groove.height());
  switch (sub) {
    case SC_ScrollBarGroove: return groove;
    case SC_ScrollBarSlider: return slider;
    case SC_ScrollBarSubPage:
      // At the minimum of a bar that is not upside down this has no height, and an empty rectangle
      // contains no point, so it cannot take a click.
      return vertical ? QRect(groove.left(), groove.top(), groove.width(), slider.top() - groove.top())
                      : QRect(groove.left(), groove.top(), slider.left() - groove.left(), groove.height());
    case SC_ScrollBarAddPage:
      // bottom() is the thumb's last row, so the page area starts one below it. With a groove over
      // rows 0 to 199 and a thumb over 0 to 49, it starts at 50 and is 199 - 49 = 150 high.
      return vertical ? QRect(groove.left(), slider.bottom() + 1, groove.width(), groove.bottom() - slider.bottom())
                      : QRect(slider.right() + 1, groove.top(), groove.right() - slider.right(), groove.height());
    // Line steps and the other parts have no place on this bar and get an empty rectangle.
    default: return QRect();
  }
}

QStyle::SubControl KitStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                   const QPoint& point, const QWidget* widget) const {
  if (control == CC_ScrollBar) {
    // These three parts tile the groove without overlapping, so their order does not affect the
    // result. They span the full room, so a click beside the thinner painted bar still counts,
    // while one in the end margins gives SC_None.
    for (SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
      if (subControlRect(control, option, sub, widget).contains(point)) return sub;
    }
    return SC_None;
  }
  return QProxyStyle::hitTestComplexControl(control, option, point, widget);
}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  const ThemeData& theme = themeOf(widget);
  const ColorScheme& s = theme.scheme;
  switch (element) {
    case PE_PanelLineEdit:
      // The line edit inside a spin box is left to the base style, as a themed field here would
      // put a second rounded box within the spin box. inherits goes by class name and also matches
      // derived classes such as QDateTimeEdit.
      if (qobject_cast<const QLineEdit*>(widget) != nullptr && widget->parentWidget() != nullptr &&
          widget->parentWidget()->inherits("QAbstractSpinBox")) {
        break;
      }
      drawField(option, painter, widget);
      return;
    case PE_FrameLineEdit: return;  // drawn with the panel
    case PE_Frame:
      if (isField(widget)) {
        drawField(option, painter, widget);
        return;
      }
      break;
    case PE_IndicatorCheckBox: {
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      const bool enabled = option->state & State_Enabled;
      // A partly checked box is filled like a checked one; only the mark inside differs.
      const bool on = option->state & (State_On | State_NoChange);
      QRectF box(0, 0, 18, 18);
      // The option's rectangle may be larger than the 18 x 18 box, so the box is centred in it.
      box.moveCenter(QRectF(option->rect).center());
      const double radius = theme.checkboxRadius;
      if (on) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(enabled ? s.primary : withAlpha(s.onSurface, 0.38));
        painter->drawRoundedRect(box, radius, radius);
        const QColor tick = foregroundOverride(widget);
        // A colour set with setButtonForeground applies only while the box is enabled; a disabled
        // mark is drawn in the surface colour on the faded fill.
        QPen pen(enabled ? (tick.isValid() ? tick : s.onPrimary) : s.surface, 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter->setPen(pen);
        if (option->state & State_NoChange) {
          // The dash for the partly checked state is 18 - 8 = 10 long, and its round caps add 1 at
          // each end.
          painter->drawLine(QPointF(box.left() + 4, box.center().y()), QPointF(box.right() - 4, box.center().y()));
        } else {
          QPainterPath tick;
          // The corners are shares of the box. At 18 wide they fall at about (4, 9.4), (7.6, 13)
          // and (14, 5.8) from its top left.
          tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
          tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
          tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.32);
          painter->drawPath(tick);
        }
      } else {
        painter->setPen(QPen(enabled ? s.onSurfaceVariant : withAlpha(s.onSurface, 0.38), 2));
        painter->setBrush(Qt::NoBrush);
        // A pen 2 wide is centred on its path, so moving the path in by 1 keeps the outline inside
        // the same 18 square that the filled box covers.
        painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
      }
      painter->restore();
      return;
    }
    case PE_PanelMenu:
    case PE_FrameMenu: {
      // The panel already paints the whole background, so a frame has nothing to add.
      if (element == PE_FrameMenu) return;
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(Qt::NoPen);
      painter->setBrush(theme.popupMenu.color);
      painter->drawRoundedRect(QRectF(option->rect), theme.popupMenu.radius, theme.popupMenu.radius);
      painter->restore();
      return;
    }
    case PE_FrameFocusRect: return;  // the kit shows focus by colour, not dotted frames
    default: break;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void KitStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
  switch (element) {
    case CE_PushButtonBevel: drawButton(option, painter, widget); return;
    case CE_PushButtonLabel: {
      const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
      if (button == nullptr) break;
      const ThemeData& theme = themeOf(widget);
      const ButtonKind kind = buttonKindOf(widget);
      // Resolved by the same call as in drawButton, so the label and the fill beneath it agree on
      // the state.
      const QColor foreground = ownColors(theme, kind, option, widget).foreground;
      painter->save();
      painter->setPen(foreground);
      painter->setFont(buttonTheme(theme, kind).text.font());
      QRect r = button->rect;
      if (!button->icon.isNull()) {
        const QSize iconSize = button->iconSize;
        const int textWidth = painter->fontMetrics().horizontalAdvance(button->text);
        // Icon and text are centred as one group. An icon 18 wide with a text 60 wide totals 18 +
        // 8 + 60 = 86 and starts 43 left of the centre. An icon alone gets no gap.
        const int total = iconSize.width() + (button->text.isEmpty() ? 0 : 8 + textWidth);
        const int left = r.center().x() - total / 2;
        const QRect iconRect(left, r.center().y() - iconSize.height() / 2, iconSize.width(), iconSize.height());
        button->icon.paint(painter, iconRect, Qt::AlignCenter,
                           (button->state & State_Enabled) ? QIcon::Normal : QIcon::Disabled);
        r.setLeft(iconRect.right() + 8);
        painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, button->text);
      } else {
        painter->drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, button->text);
      }
      painter->restore();
      return;
    }
    case CE_PushButton:
      // The bevel goes first, since its fill would otherwise cover the label.
      drawControl(CE_PushButtonBevel, option, painter, widget);
      drawControl(CE_PushButtonLabel, option, painter, widget);
      return;
    default: break;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

void KitStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                  const QWidget* widget) const {
  if (control == CC_ScrollBar) {
    drawScrollBar(option, painter);
    return;
  }
  if (control == CC_Slider) {
    drawSlider(option, painter, widget);
    return;
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void KitStyle::drawButton(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
  const ThemeData& theme = themeOf(widget);
  const ButtonKind kind = buttonKindOf(widget);
  const bool enabled = option->state & State_Enabled;
  const ButtonColors colors = ownColors(theme, kind, option, widget);
  // Moving in by half a pixel puts the pen of the 1 wide side on the middle of the outer pixels,
  // so the line stays crisp and is not cut off at the edge.
  const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = r.height() / 2;  // pill
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (colors.background.isValid()) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors.background);
    painter->drawRoundedRect(r, radius, radius);
  }
  // Hover and press layers in the foreground colour; focus is a ring.
  double layer = 0;
  // Press wins over hover, and a disabled button shows neither.
  if (enabled && (option->state & State_Sunken)) layer = 0.10;
  else if (enabled && (option->state & State_MouseOver)) layer = 0.08;
  if (layer > 0) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(withAlpha(colors.foreground, layer));
    painter->drawRoundedRect(r, radius, radius);
  }
  // Stroked after the layers so that they do not tint the side.
  if (colors.side.isValid()) {
    painter->setPen(QPen(colors.side, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(r, radius, radius);
  }
  if (enabled && (option->state & State_HasFocus)) paintFocusRing(*painter, r, colors.foreground);
  painter->restore();
}

// A slider from its palette, so it reads on the theme's surfaces and on
// the dark bars of the editors alike: the active track and the thumb in the
// highlight colour, the rest of the track in the text colour faded.
void KitStyle::drawSlider(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const {
  const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (slider == nullptr) return;
  const bool enabled = option->state & State_Enabled;
  const QPalette& palette = option->palette;
  // The active group is read in every state: a slider in an inactive window looks the same, and
  // the disabled look comes from the fading below, not from the palette's disabled colours.
  const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
  const QColor active = enabled ? palette.color(QPalette::Active, QPalette::Highlight) : withAlpha(text, 0.38);
  const QColor rest = withAlpha(text, enabled ? 0.24 : 0.12);
  const bool horizontal = slider->orientation == Qt::Horizontal;
  // The base style supplies this geometry, as the subControlRect override handles scrollbars only.
  const QRect groove = subControlRect(CC_Slider, option, SC_SliderGroove, widget);
  const QRect handle = subControlRect(CC_Slider, option, SC_SliderHandle, widget);
  // QRect::center() rounds to whole pixels; going through QRectF keeps the half pixel, so thumb
  // and track line up.
  const QPointF centre = QRectF(handle).center();
  constexpr double kTrack = 4;
  QRectF track = horizontal ? QRectF(groove.left(), QRectF(groove).center().y() - kTrack / 2, groove.width(), kTrack)
                            : QRectF(QRectF(groove).center().x() - kTrack / 2, groove.top(), kTrack, groove.height());
  // The filled part runs from the minimum's end to the thumb (the style
  // option's upsideDown already counts the direction and the inversion).
  const bool fromEnd = slider->upsideDown;
  // On a groove from 0 to 200 with the thumb at 50, the filled part covers 0 to 50, or 50 to 200
  // when the slider is upside down.
  QRectF filled = track;
  if (horizontal) {
    if (fromEnd) filled.setLeft(centre.x());
    else filled.setRight(centre.x());
  } else {
    if (fromEnd) filled.setTop(centre.y());
    else filled.setBottom(centre.y());
  }
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(rest);
  painter->drawRoundedRect(track, kTrack / 2, kTrack / 2);
  painter->setBrush(active);
  painter->drawRoundedRect(filled, kTrack / 2, kTrack / 2);
  // Half the handle's shorter side and at most 10, so the thumb does not leave its handle
  // rectangle: a 16 x 24 handle gives 8. The focus halo reaches 4 further.
  const double radius = std::min(10.0, std::min(handle.width(), handle.height()) / 2.0);
  if (enabled && (option->state & State_HasFocus)) {
    painter->setBrush(withAlpha(active, 0.24));
    painter->drawEllipse(centre, radius + 4, radius + 4);
  }
  // The halo may have changed the brush, so it is set again. The thumb comes last to cover the
  // halo's middle and the end of the filled track.
  painter->setBrush(active);
  painter->drawEllipse(centre, radius, radius);
  painter->restore();
}

void paintFocusRing(QPainter& painter, const QRectF& pill, const QColor& colour) {
  // The pen is 2 wide, so the ring covers the band from 2 to 4 inside the edge. A pill 51 high
  // gives a ring 45 high with radius 22.5, which keeps it parallel to the outer curve of 25.5. A
  // pill 6 or less in width or height gets no ring.
  const QRectF ring = pill.adjusted(3, 3, -3, -3);
  if (ring.isEmpty()) return;
  const double radius = std::min(ring.width(), ring.height()) / 2;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colour, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(ring, radius, radius);
  painter.restore();
}

void KitStyle::drawField(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
  const ThemeData& theme = themeOf(widget);
  FieldStates states;
  states.disabled = !(option->state & State_Enabled);
  states.focused = option->state & State_HasFocus;
  // Focus counts when either the option or the widget itself reports it.
  if (widget != nullptr) states.focused = states.focused || widget->hasFocus();
  states.error = fieldHasError(widget);
  const BorderSide side = fieldSideOf(theme, states);
  const double radius = theme.field.radius;
  // The inset is half the side's width, so the stroke stays inside the option's rectangle whatever
  // width the state calls for: a side 2 wide moves in by 1.
  const QRectF r = QRectF(option->rect).adjusted(side.width / 2, side.width / 2, -side.width / 2, -side.width / 2);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setBrush(theme.field.fill);
  painter->setPen(QPen(side.color, side.width));
  painter->drawRoundedRect(r, radius, radius);
  painter->restore();
}

void KitStyle::drawScrollBar(const QStyleOptionComplex* option, QPainter* painter) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (bar == nullptr) return;
  const ThemeData& theme = themeOf(nullptr);
  const ScrollbarTheme& st = theme.scrollbar;
  const ScrollbarMetrics m = scrollbarMetrics(bar->orientation);
  const QRectF track = barTrack(bar->rect, bar->orientation, st);
  // The place and length along the bar come from the slider part, the thickness and the offset
  // across it from barTrack.
  const QRect sliderArea = subControlRect(CC_ScrollBar, option, SC_ScrollBarSlider, nullptr);
  QRectF thumb = track;
  if (bar->orientation == Qt::Vertical) {
    // setTop keeps the bottom edge and so changes the height; the thumb's own height has to be set
    // after it. setLeft and setWidth below follow the same order.
    thumb.setTop(sliderArea.top());
    thumb.setHeight(sliderArea.height());
  } else {
    thumb.setLeft(sliderArea.left());
    thumb.setWidth(sliderArea.width());
  }
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  if (st.trackVisible) {
    painter->setBrush(st.track);
    painter->drawRoundedRect(track, m.radius, m.radius);
  }
  // With nothing to scroll the track may still show, but without a thumb.
  if (st.thumbVisible && bar->maximum > bar->minimum) {
    painter->setBrush(st.thumb);
    painter->drawRoundedRect(thumb, m.radius, m.radius);
  }
  painter->restore();
}

}  // namespace kelvo
