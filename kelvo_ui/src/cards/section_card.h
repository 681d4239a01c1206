// A plain full-width card: the child with padding on the surface-container-
// low colour, corners rounded at 16; a change of theme colour animates
// over 200 ms.
#pragma once

#include "controls/control.h"

#include <QColor>
#include <QMargins>
#include <QVariantAnimation>

namespace kelvo {

class SectionCard final : public KitControl {
  Q_OBJECT
 public:
  SectionCard(QWidget* child, QMargins padding, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  QColor colour() const { return shown_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor target() const;
  QWidget* child_;
  QColor shown_;
  QVariantAnimation animation_;
};

}  // namespace kelvo
