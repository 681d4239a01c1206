// Takes a widget out of its screen at once and deletes it later, so a
// widget may be rebuilt away from inside its own click.
#pragma once

#include <QWidget>

namespace kelvo {

inline void discardWidget(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

}  // namespace kelvo
