/*
 * Wraps a stepped slider whose value belongs to the owner. A drag turns the step into a value and
 * hands it to the callback, then sync puts the thumb, label and description back to the value last
 * given through setValue. An owner that doesn't call setValue therefore sees the thumb return.
 */
#include "controls/value_slider.h"

#include "paint/painting.h"
#include "theme_controller.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {
// Used both as the layout's top margin and as the label box's height, so the text stays above the
// slider.
constexpr int kBand = 22;
constexpr int kSide = 24;
}  // namespace

KelvoValueSlider::KelvoValueSlider(Params params, QWidget* parent) : KitControl(parent), params_(std::move(params)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kSide, kBand, kSide, 0);
  layout->setSpacing(0);
  slider_ = new QSlider(Qt::Horizontal);
  slider_->setRange(0, std::max(1, params_.divisions));
  slider_->setPageStep(1);
  layout->addWidget(slider_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(slider_, &QSlider::valueChanged, this, [this](int step) {
    // Multiplies as a double before dividing, so no fraction is lost: max 10, 5 divisions and step
    // 3 give 6.
    const double value = params_.max * step / std::max(1, params_.divisions);
    if (params_.onChanged) params_.onChanged(value);
    // The owner decides the value: show its answer, not the drag.
    sync();
  });
  sync();
}

double KelvoValueSlider::fraction(double value, double max) {
  // Written as a negation so that a NaN max also gives 0.
  if (!(max > 0)) return 0;
  return std::clamp(value / max, 0.0, 1.0);
}

// The thumb's travel is the width less 24 at each side, and 60 is half the label's box: fraction
// 0.5 over 300 gives 90, so the box is centred on 150.
double KelvoValueSlider::labelLeft(double fraction, double width) { return fraction * (width - 48) + 24 - 60; }

void KelvoValueSlider::setValue(double value) {
  params_.value = value;
  sync();
}

QString KelvoValueSlider::labelText() const { return params_.text ? params_.text(shown_) : QString(); }

void KelvoValueSlider::sync() {
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
  shown_ = std::clamp(params_.value, 0.0, std::max(0.0, params_.max));
  slider_->setEnabled(active());
  // Rounds to the nearest step: with max 10 and 5 divisions, 5 lands on step 3, while shown_ and
  // the label stay at 5.
  const int step = params_.max > 0 ? static_cast<int>(std::lround(shown_ / params_.max * std::max(1, params_.divisions))) : 0;
  {
    // Without the blocker, moving the thumb here would call the owner's callback as if the user
    // had dragged it.
    const QSignalBlocker block(slider_);
    slider_->setValue(step);
  }
  slider_->setAccessibleDescription(params_.semanticFormatter ? params_.semanticFormatter(shown_) : labelText());
  update();
}

void KelvoValueSlider::paintEvent(QPaintEvent*) {
  const ThemeData& theme = themeOf(this);
  QPainter p(this);
  TextStyle style = theme.text.bodyMedium;
  style.size = 14;
  style.weight = 700;
  p.setFont(style.font());
  p.setPen(active() ? theme.scheme.onSurface : withAlpha(theme.scheme.onSurface, 0.5));
  const double left = labelLeft(fraction(shown_, params_.max), width());
  p.drawText(QRectF(left, 0, 120, kBand), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip, labelText());
}

}  // namespace kelvo
