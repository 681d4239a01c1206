/*
 * Draws a pill button with a gradient and a shadow that rises when it can be tapped. PopButton
 * builds its content in the constructor from its parameters and hands it to a PopSurface, which
 * takes the taps, paints the pill and animates the shadow. An inactive button passes an empty
 * callback, and that disables the surface, flattens its shadow and turns its fill grey.
 */
#include "pop_button.h"

#include "controls/busy_dot.h"
#include "paint/painting.h"
#include "text/plain_label.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace kelvo {

PopSurface::PopSurface(QWidget* child, std::function<void()> onTap, double elevation, QWidget* parent)
    : TapArea(parent), child_(child), elevation_(elevation) {
  setInkShape(pillShape);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child_ != nullptr) {
    // Lets clicks on the content fall through to the surface, which is the actual button.
    child_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(child_);
  }
  auto* effect = new QGraphicsDropShadowEffect(this);
  effect->setOffset(0, 0);
  setGraphicsEffect(effect);
  shadow_.setDuration(200);
  connect(&shadow_, &QVariantAnimation::valueChanged, this, [effect](const QVariant& v) {
    effect->setBlurRadius(v.toDouble() * 2);
    effect->setOffset(0, v.toDouble() / 2);
  });
  connect(&ThemeController::instance(), &ThemeController::changed, this, &PopSurface::updateShadow);
  // Comes after setGraphicsEffect, because updateShadow reads the effect back from the widget.
  setTap(std::move(onTap));
}

void PopSurface::setTap(std::function<void()> onTap) {
  // Has to run first: it settles the enabled state that updateShadow reads.
  setOnTap(std::move(onTap));
  updateShadow();
  update();
}

void PopSurface::updateShadow() {
  auto* effect = static_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
  const ColorScheme& s = themeOf(this).scheme;
  effect->setColor(withAlpha(s.shadow.isValid() ? s.shadow : QColor(Qt::black), 0.35));
  const double target = isEnabled() ? elevation_ : 0.0;
  shadow_.stop();
  // Blur is twice the elevation, so half of it is the elevation now showing, and a change midway
  // goes on from there. Elevation 6 ends at blur 12 and offset 3.
  shadow_.setStartValue(effect->blurRadius() / 2);
  shadow_.setEndValue(target);
  shadow_.start();
}

std::pair<QColor, QColor> PopSurface::colours(const ColorScheme& scheme, bool enabled) {
  if (!enabled) {
    const QColor grey = withAlpha(scheme.onSurface, 0.12);
    // Equal ends make the gradient a flat fill.
    return {grey, grey};
  }
  return {scheme.primary, scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary};
}

void PopSurface::paintEvent(QPaintEvent*) {
  const auto [from, to] = colours(themeOf(this).scheme, isEnabled());
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(0, 0, width(), 0);
  fill.setColorAt(0, from);
  fill.setColorAt(1, to);
  p.fillPath(pillShape(rect()), fill);
  paintInk(p);
}

QMargins PopButton::paddingFor(bool compact, bool leading) {
  // With a glyph or spinner in front, the left side is tighter: 12 rather than 16 here, 16 rather
  // than 24 in the full size.
  if (compact) return QMargins(leading ? 12 : 16, 12, 16, 12);
  return QMargins(leading ? 16 : 24, 16, 24, 16);
}

PopButton::PopButton(Params params, QWidget* parent) : KitControl(parent), params_(std::move(params)) {
  const ThemeData& theme = themeOf(this);
  const bool enabled = isActive();
  // The enabled state is copied in at construction, while the scheme comes from the theme passed
  // to each call, so the colour can follow a theme switch.
  const ThemeColour foreground([enabled](const ThemeData& t) {
    return enabled ? t.scheme.onPrimary : withAlpha(t.scheme.onSurface, 0.38);
  });
  const int glyphSize = params_.compact ? 18 : 24;

  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  const bool leading = params_.busy || params_.icon.has_value();
  row->setContentsMargins(paddingFor(params_.compact, leading));
  row->setSpacing(params_.compact ? 8 : 10);
  if (!params_.expand) row->setSizeConstraint(QLayout::SetFixedSize);
  row->addStretch(params_.expand ? 1 : 0);
  // Busy wins over an icon: the spinner takes the glyph's place and is 2 smaller, 22 instead of
  // 24.
  if (params_.busy) {
    spinner_ = new KelvoBusyDot(glyphSize - 2, foreground);
    row->addWidget(spinner_);
  } else if (params_.icon.has_value()) {
    glyph_ = plainLabel(*params_.icon);
    styleGlyph(glyph_, glyphSize, foreground);
    row->addWidget(glyph_);
  }
  label_ = plainLabel(params_.label);
  styleLabel(label_, (params_.compact ? theme.text.labelLarge : theme.text.titleMedium).withWeight(700), foreground);
  label_->setAlignment(Qt::AlignCenter);
  label_->setMinimumWidth(0);
  row->addWidget(label_, 0);
  row->addStretch(params_.expand ? 1 : 0);

  surface_ = new PopSurface(content, enabled ? params_.onPressed : std::function<void()>{}, params_.compact ? 3 : 6,
                            this);
  // The label is a child widget and the surface has no text of its own, so its accessible name is
  // given here.
  surface_->setAccessibleName(params_.label);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  if (params_.expand) {
    outer->addWidget(surface_);
  } else {
    outer->addWidget(surface_, 0, Qt::AlignCenter);  // just as wide as its content
  }
  setSizePolicy(params_.expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}  // namespace kelvo
