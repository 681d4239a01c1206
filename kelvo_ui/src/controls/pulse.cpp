/*
 * Fades a wrapper and the child inside it through an opacity effect: showEvent starts an endless
 * animation, and its values pass through fadeAt on their way to the effect.
 */
#include "controls/pulse.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

namespace kelvo {

KelvoPulse::KelvoPulse(QWidget* child, int periodMilliseconds, QWidget* parent) : QWidget(parent), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child_ != nullptr) layout->addWidget(child_);
  effect_ = new QGraphicsOpacityEffect(this);
  effect_->setOpacity(1.0);
  setGraphicsEffect(effect_);
  // One beat is half the period; forward then back makes one whole pulse.
  beat_.setDuration(periodMilliseconds);
  // The value rises and falls within one duration, so the loop joins without a jump: at 1200 ms it
  // is 1 after 600 ms and 0 again at the end.
  beat_.setKeyValueAt(0, 0.0);
  beat_.setKeyValueAt(0.5, 1.0);
  beat_.setKeyValueAt(1, 0.0);
  beat_.setLoopCount(-1);
  connect(&beat_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { effect_->setOpacity(fadeAt(v.toDouble())); });
}

double KelvoPulse::fadeAt(double beat) {
  const double eased = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(beat);
  // Beat 0 gives 1.0, beat 0.5 eases to 0.5 and gives 0.675, beat 1 gives 0.35.
  return 1.0 + (0.35 - 1.0) * eased;
}

double KelvoPulse::opacity() const { return effect_->opacity(); }

void KelvoPulse::showEvent(QShowEvent* event) {
  if (beat_.state() != QAbstractAnimation::Running) beat_.start();
  QWidget::showEvent(event);
}

}  // namespace kelvo
