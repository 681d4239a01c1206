// A pulsing wrapper: the child's opacity swings from 1.0 to 0.35 and back,
// half the period each way, eased in and out, for as long as it is shown.
// The child stays fully usable.
#pragma once

#include <QVariantAnimation>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace kelvo {

class KelvoPulse final : public QWidget {
  Q_OBJECT
 public:
  KelvoPulse(QWidget* child, int periodMilliseconds = 1200, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  double opacity() const;
  // The opacity at a beat value (0..1 of one half-period, before easing).
  static double fadeAt(double beat);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* child_;
  QGraphicsOpacityEffect* effect_;
  QVariantAnimation beat_;
};

}  // namespace kelvo
