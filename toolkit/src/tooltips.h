// The kit's tooltips: shown in the window's overlay host when the pointer
// has rested on a control for the theme's wait (300 ms), above the control
// unless only below fits, in the inverse-surface look; gone when the pointer
// leaves, presses, scrolls or types. A control's tooltip (QWidget::toolTip)
// is also its hint: the hints page collects the tooltips of what is visible.
//
//   Tooltips::install();              // once, by the application
//   button->setToolTip("Take a photo");
#pragma once

#include "theme_data.h"

#include <QRect>
#include <QString>

class QWidget;

namespace kelvo {

class Tooltips {
 public:
  // Takes over every tooltip of the application (idempotent).
  static void install();
  // Shows the tooltip of `control` now (as the pointer's rest would).
  static bool showFor(QWidget* control);
  // Hides the tooltip showing, if any.
  static void hide();
  // The control whose tooltip shows, or null.
  static QWidget* showingFor();

  // A control's hint: its tooltip as plain text, trimmed; empty for none.
  static QString textOf(const QWidget* control);

  // Where a bubble of `size` goes for a control at `target` in an area of
  // `area` size (all in the host's coordinates).
  static QRect placement(const QRect& target, const QSize& size, const QSize& area, const TooltipTheme& theme);
};

}  // namespace kelvo
