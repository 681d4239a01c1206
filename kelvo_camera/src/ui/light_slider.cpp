/*
 * Maps a light level from 0 to 1 and a tone from -1 (warm) to 1 (cool) onto two integer sliders.
 * The caller owns the values: a drag is reported through the callbacks in params_, and setParams
 * brings the values back in, where sync() writes them to the sliders. The syncing_ flag separates
 * the two directions, so that a value set by code is not reported as a drag.
 */
#include "ui/light_slider.h"

#include "services/selfie_light.h"
#include "text/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

// QSlider holds whole numbers, so a level of 0.25 is position 250 and one step is 0.001.
constexpr int kSteps = 1000;
constexpr double kRadius = 24;

QLabel* icon(const QString& glyph, QColor colour, QWidget* parent) {
  auto* label = plainLabel(glyph, parent);
  QFont font(QStringLiteral("Material Icons"));
  font.setPixelSize(22);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: %1").arg(colour.name(QColor::HexArgb)));
  return label;
}

QSlider* slider(int from, int to, QWidget* parent) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setRange(from, to);
  return s;
}

int percent(double value) { return int(std::lround(value * 100)); }

}  // namespace

// The bound itself is not snapped: position 30 gives 0.03 and becomes 0, while position 50 gives
// 0.05 and stays. toneText uses the same bound, so what it calls white is what gets snapped.
double LightSlider::snapTone(double tone) { return std::abs(tone) < 0.05 ? 0.0 : tone; }

QString LightSlider::levelText(double level) {
  if (level <= 0) return QStringLiteral("Selfie light off");
  return QStringLiteral("Selfie light %1%").arg(percent(level));
}

QString LightSlider::toneText(double tone) {
  if (std::abs(tone) < 0.05) return QStringLiteral("Light tone white");
  if (tone > 0) return QStringLiteral("Light tone cool %1%").arg(percent(tone));
  return QStringLiteral("Light tone warm %1%").arg(percent(std::abs(tone)));
}

LightSlider::LightSlider(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 4, 16, 4);
  toneRow_ = new QWidget(this);
  toneRow_->setFixedHeight(40);
  auto* toneLayout = new QHBoxLayout(toneRow_);
  toneLayout->setContentsMargins(0, 0, 0, 0);
  toneLayout->addWidget(icon(QStringLiteral("wb_incandescent"), QColor::fromRgba(SelfieLight::kWarm), toneRow_));
  tone_ = slider(-kSteps, kSteps, toneRow_);
  tone_->setAccessibleName(QStringLiteral("Light tone"));
  toneLayout->addWidget(tone_, 1);
  toneLayout->addWidget(icon(QStringLiteral("ac_unit"), QColor::fromRgba(SelfieLight::kCool), toneRow_));
  column->addWidget(toneRow_);

  auto* levelLayout = new QHBoxLayout;
  levelLayout->addWidget(icon(QStringLiteral("flashlight_off"), Qt::white, this));
  level_ = slider(0, kSteps, this);
  level_->setAccessibleName(QStringLiteral("Selfie light"));
  levelLayout->addWidget(level_, 1);
  levelLayout->addWidget(icon(QStringLiteral("flashlight_on"), QColor::fromRgba(0xFFFFC107), this));
  column->addLayout(levelLayout);

  // The callbacks are looked up in params_ at each change, so setParams can replace them without
  // connecting again.
  connect(level_, &QSlider::valueChanged, this, [this](int value) {
    if (!syncing_ && params_.onLevel) params_.onLevel(double(value) / kSteps);
  });
  connect(tone_, &QSlider::valueChanged, this, [this](int value) {
    if (!syncing_ && params_.onTone) params_.onTone(snapTone(double(value) / kSteps));
  });
  sync();
}

void LightSlider::setParams(Params params) {
  params_ = std::move(params);
  sync();
}

void LightSlider::sync() {
  // setValue emits valueChanged before it returns, so the flag must be up before the first
  // setValue and come down after the last.
  syncing_ = true;
  const double level = std::clamp(params_.level, 0.0, 1.0);
  const double tone = std::clamp(params_.tone, -1.0, 1.0);
  level_->setValue(int(std::lround(level * kSteps)));
  level_->setAccessibleDescription(levelText(level));
  level_->setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal { background: #FFC107; }"));
  tone_->setValue(int(std::lround(tone * kSteps)));
  tone_->setAccessibleDescription(toneText(tone));
  // The tone row goes away at level 0, where there is no light to tint.
  toneRow_->setVisible(static_cast<bool>(params_.onTone) && params_.level > 0);
  syncing_ = false;
  update();
}

void LightSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath pill;
  // Half the height caps the radius: a panel 40 high is rounded by 20, not 24.
  const double radius = std::min(kRadius, height() / 2.0);
  pill.addRoundedRect(QRectF(rect()), radius, radius);
  painter.fillPath(pill, QColor::fromRgba(params_.level > 0 ? 0x59303030 : 0xB3303030));
}

}  // namespace kelvo
