/*
 * Paints a rounded background behind one child and fades it when the theme changes. shown_ is the
 * colour on screen: the constructor sets it straight from target(), paintEvent() only reads it,
 * and afterwards the animation moves it towards a new target.
 */
#include "section_card.h"

#include "theme_controller.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kelvo {

SectionCard::SectionCard(QWidget* child, QMargins padding, QWidget* parent) : KitControl(parent), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(padding);
  if (child_ != nullptr) layout->addWidget(child_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  shown_ = target();
  animation_.setDuration(200);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shown_ = v.value<QColor>();
    update();
  });
  connect(&ThemeController::instance(), &ThemeController::changed, this, [this] {
    const QColor next = target();
    // A repeated signal for the colour already being faded to must not restart the fade. Any other
    // target restarts it from shown_, so a change in mid-fade goes on from the colour on screen.
    if (next == animation_.endValue().value<QColor>() && animation_.state() == QAbstractAnimation::Running) return;
    animation_.stop();
    animation_.setStartValue(shown_);
    animation_.setEndValue(next);
    animation_.start();
  });
}

QColor SectionCard::target() const {
  const ColorScheme& s = themeOf(this).scheme;
  return s.surfaceContainerLow.isValid() ? s.surfaceContainerLow : s.surface;
}

void SectionCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(shown_);
  p.drawRoundedRect(rect(), 16, 16);
}

}  // namespace kelvo
