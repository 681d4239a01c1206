// The kit's look for Qt's own controls, drawn from the current theme:
// pill buttons (filled and outlined ones 52 high across the available
// width), fields with their state-dependent side, check boxes, always-shown
// scrollbars with their track, menus, and the tooltip delay. Installed by
// ThemeController::setThemes.
//
//   setButtonKind(save, ButtonKind::Filled);
//   setFieldError(nameField, true);
#pragma once

#include "theme_data.h"

#include <QProxyStyle>

class QAbstractButton;
class QPainter;

namespace kelvo {

enum class ButtonKind { Text, Filled, Outlined, Elevated, Tonal };

// Marks a push button's kind (an unmarked push button is a text button).
void setButtonKind(QAbstractButton* button, ButtonKind kind);
ButtonKind buttonKindOf(const QWidget* button);

// A button's text colour in place of its kind's (a text button on a banner);
// for a check box, the colour of its tick.
void setButtonForeground(QAbstractButton* button, const QColor& colour);
// A compact button: 36 high and as wide as its text, whatever its kind.
void setButtonCompact(QAbstractButton* button, bool compact);

// Marks an input field as holding an error (its side turns the error colour).
void setFieldError(QWidget* field, bool error);
bool fieldHasError(const QWidget* field);

// The side of a field in `states`, by the theme's field rules.
BorderSide fieldSideOf(const ThemeData& theme, const FieldStates& states);

// The ring a focused pill button draws 3 inside its edge in its text
// colour: it shows on any fill, and the fill stays as it is (a focused
// button does not look pressed).
void paintFocusRing(QPainter& painter, const QRectF& pill, const QColor& colour);

// The scrollbar's own sizes: the bar's thickness and the room kept for it
// beside the content (the bar lies at the far edge of that room).
struct ScrollbarMetrics {
  int thickness;
  int room;
  double radius;
};
ScrollbarMetrics scrollbarMetrics(Qt::Orientation orientation);

class KitStyle final : public QProxyStyle {
  Q_OBJECT
 public:
  KitStyle();

  void polish(QWidget* widget) override;
  void unpolish(QWidget* widget) override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;
  QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override;
  SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& point,
                                   const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override;

 private:
  void drawButton(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
  void drawField(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
  void drawScrollBar(const QStyleOptionComplex* option, QPainter* painter) const;
  void drawSlider(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;
};

}  // namespace kelvo
