/*
 * Paints two kinds of pill chip and a progress bar. Both chips measure themselves in sizeHint()
 * with the same paddings their paintEvent() uses, so the two must change together. The toggle chip
 * only reports a tap; its look changes when the owner calls setValue(), which fades on_ between 0
 * and 1. The filter chip switches its look at once, and the bar limits its value when drawing.
 */
#include "controls/chips.h"

#include "look/tokens.h"
#include "paint/neon_icon.h"
#include "paint/painting.h"
#include "theme_controller.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

constexpr QRgb kAccent = 0xFFD67FE6;

QColor outlineVariant(const ColorScheme& s) { return s.outlineVariant.isValid() ? s.outlineVariant : s.onBackground; }

QColor mix(const QColor& a, const QColor& b, double t) {
  auto m = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
  return QColor::fromRgbF(m(a.redF(), b.redF()), m(a.greenF(), b.greenF()), m(a.blueF(), b.blueF()),
                          m(a.alphaF(), b.alphaF()));
}

// A pill with its border and optional soft fill, and the glyph and label.
void paintPill(QPainter& p, const QRectF& box, const QColor& border, double fillAlpha) {
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in, the 1-wide border falls on whole pixels and is not cut at the widget's edge.
  const QRectF pill = box.adjusted(0.5, 0.5, -0.5, -0.5);
  if (fillAlpha > 0) p.fillPath(pillShape(pill), KelvoColors::soft(fillAlpha));
  p.setPen(QPen(border, 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(pillShape(pill));
}

}  // namespace

// --- KelvoToggleChip -----------------------------------------------------

KelvoToggleChip::KelvoToggleChip(QString icon, QString label, bool value, std::function<void(bool)> onChanged,
                                 QWidget* parent)
    : TapArea(parent), icon_(std::move(icon)), label_(std::move(label)), value_(value), on_(value ? 1 : 0) {
  // A toggle for assistive technology, on while the owner says so.
  setCheckable(true);
  setChecked(value_);
  // A click makes QAbstractButton flip its own checked state. This puts value_ back, with signals
  // blocked so the correction does not re-enter the handler; the state moves only through
  // setValue().
  connect(this, &QAbstractButton::toggled, this, [this] {
    const QSignalBlocker block(this);
    setChecked(value_);
  });
  setInkShape(pillShape);
  setAccessibleName(label_);
  setToolTip(tooltipFor(label_, value_));
  if (onChanged) {
    // value_ is read at the moment of the tap, so a tap asks for the opposite of the current
    // state. Without a callback no tap handler is set.
    setOnTap([this, onChanged = std::move(onChanged)] { onChanged(!value_); });
  }
  animation_.setDuration(180);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    on_ = v.toDouble();
    update();
  });
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString KelvoToggleChip::tooltipFor(const QString& label, bool value) {
  return (value ? QStringLiteral("Hide ") : QStringLiteral("Show ")) + label.toLower();
}

void KelvoToggleChip::setValue(bool value) {
  if (value == value_) return;
  value_ = value;
  {
    const QSignalBlocker block(this);
    setChecked(value_);
  }
  setToolTip(tooltipFor(label_, value_));
  animation_.stop();
  // Starts from the current blend: reversing at on_ 0.4 fades back from 0.4 instead of jumping to
  // an end first.
  animation_.setStartValue(on_);
  animation_.setEndValue(value ? 1.0 : 0.0);
  animation_.start();
}

QSize KelvoToggleChip::sizeHint() const {
  const TextStyle style = themeOf(this).text.labelLarge.withWeight(600);
  const QFontMetricsF metrics(style.font());
  // Padding, glyph, gap, label, padding: a label 50 wide gives 112. The height is at least 38, as
  // the glyph's 22 is the floor for the line.
  const double width = 16 + 22 + 8 + metrics.horizontalAdvance(label_) + 16;
  const double height = 8 + std::max(22.0, style.lineHeight) + 8;
  return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void KelvoToggleChip::paintEvent(QPaintEvent*) {
  const ThemeData& theme = themeOf(this);
  const ColorScheme& s = theme.scheme;
  QPainter p(this);
  // Border and fill follow on_ and fade, the fill's alpha being 0.07 at on_ 0.5. Glyph, strike-out
  // and text colour follow value_ and do not blend.
  const QColor border = mix(outlineVariant(s), withAlpha(QColor::fromRgba(kAccent), 0.55), on_);
  paintPill(p, rect(), border, 0.14 * on_);
  const QRectF glyph(16, (height() - 22) / 2.0, 22, 22);
  const QColor dim = withAlpha(s.onSurface, 0.38);
  if (value_) {
    p.drawImage(glyph.topLeft(), NeonIcon::render(icon_, 22, devicePixelRatioF()));
  } else {
    drawGlyph(p, glyph, icon_, 22, dim);
  }
  QFont font = theme.text.labelLarge.withWeight(600).font();
  font.setStrikeOut(!value_);
  p.setFont(font);
  p.setPen(value_ ? s.onSurface : dim);
  p.drawText(QRectF(16 + 22 + 8, 0, width() - 16 - 22 - 8 - 16, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
  paintInk(p);
}

// --- KelvoFilterChip -----------------------------------------------------

KelvoFilterChip::KelvoFilterChip(QString icon, QString label, std::function<void()> onTap, bool selected,
                                 std::optional<QString> tooltip, QWidget* parent)
    : TapArea(parent), icon_(std::move(icon)), label_(std::move(label)), selected_(selected) {
  setInkShape(pillShape);
  setAccessibleName(label_);
  if (tooltip.has_value()) setToolTip(*tooltip);
  setOnTap(std::move(onTap));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KelvoFilterChip::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  updateGeometry();
  update();
}

QSize KelvoFilterChip::sizeHint() const {
  const TextStyle style = themeOf(this).text.bodySmall;
  // Measured at weight 700 even when unselected, so turning the label bold on selection does not
  // change the chip's width.
  const QFontMetricsF metrics(style.withWeight(700).font());
  // Without an icon the chip keeps no slot for one.
  const double icon = icon_.isEmpty() ? 0 : 18 + 4;
  const double width = 12 + icon + metrics.horizontalAdvance(label_) + 12;
  const double height = 8 + std::max(18.0, style.lineHeight) + 8;
  return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void KelvoFilterChip::paintEvent(QPaintEvent*) {
  const ThemeData& theme = themeOf(this);
  const ColorScheme& s = theme.scheme;
  QPainter p(this);
  paintPill(p, rect(), selected_ ? withAlpha(QColor::fromRgba(kAccent), 0.55) : outlineVariant(s), selected_ ? 0.14 : 0);
  const double icon = icon_.isEmpty() ? 0 : 18 + 4;
  if (!icon_.isEmpty()) p.drawImage(QPointF(12, (height() - 18) / 2.0), NeonIcon::render(icon_, 18, devicePixelRatioF()));
  const TextStyle style = selected_ ? theme.text.bodySmall.withWeight(700) : theme.text.bodySmall;
  p.setFont(style.font());
  p.setPen(s.onSurface);
  // The slot is sized for bold text, so a lighter label leaves spare room; without an icon,
  // centring shares it between both sides.
  p.drawText(QRectF(12 + icon, 0, width() - 12 - icon - 12, height()),
             Qt::AlignVCenter | (icon_.isEmpty() ? Qt::AlignHCenter : Qt::AlignLeft), label_);
  paintInk(p);
}

// --- KelvoProgressBar ----------------------------------------------------

KelvoProgressBar::KelvoProgressBar(double value, double height, QWidget* parent)
    : KitControl(parent), value_(value), height_(height) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Rounds up to whole pixels: a height of 6.5 takes 7, though the bar is painted 6.5 high.
  setFixedHeight(static_cast<int>(std::ceil(height_)));
}

void KelvoProgressBar::setValue(double value) {
  value_ = value;
  update();
}

double KelvoProgressBar::fillWidth(double value, double width) {
  // NaN would pass through std::clamp, as its comparisons are false. Other values are limited: in
  // a width of 200, 0.25 gives 50 and 1.3 gives 200.
  if (std::isnan(value)) return 0;
  return std::clamp(value, 0.0, 1.0) * width;
}

QSize KelvoProgressBar::sizeHint() const { return QSize(100, static_cast<int>(std::ceil(height_))); }

void KelvoProgressBar::paintEvent(QPaintEvent*) {
  const ColorScheme& s = themeOf(this).scheme;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track(0, 0, width(), height_);
  p.fillPath(roundedShape(track, 4), withAlpha(s.onSurface, 0.08));
  const double fill = fillWidth(value_, width());
  if (fill > 0) p.fillPath(roundedShape(QRectF(0, 0, fill, height_), 4), KelvoColors::soft(0.85));
}

}  // namespace kelvo
