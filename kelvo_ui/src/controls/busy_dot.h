// A small endlessly turning progress ring with a stroke 2 wide.
#pragma once

#include "controls/control.h"
#include "theme_controller.h"

#include <QColor>
#include <QVariantAnimation>

namespace kelvo {

class KelvoBusyDot final : public KitControl {
  Q_OBJECT
 public:
  // A colour of the theme is read whenever the ring is drawn.
  KelvoBusyDot(double size, ThemeColour colour, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QColor colour() const { return colour_.now(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  double size_;
  ThemeColour colour_;
  double phase_ = 0;
  QVariantAnimation turn_;
};

}  // namespace kelvo
