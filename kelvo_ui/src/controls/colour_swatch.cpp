/*
 * Paints a selectable colour disc and leaves its selection to the owner. A tap flips the button's
 * checked state, the toggled handler puts it back, and the tap callback then runs; the look
 * changes once the owner calls setSelected. That updates params_.selected and the checked state
 * together, then animates selectedLevel_, which paintEvent uses as the check mark's opacity.
 */
#include "controls/colour_swatch.h"

#include "paint/painting.h"
#include "theme_controller.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kelvo {

KelvoColourSwatch::KelvoColourSwatch(Params params, QWidget* parent)
    : TapArea(parent), params_(std::move(params)), selectedLevel_(params_.selected ? 1 : 0) {
  setInkShape([](const QRectF& box) { return roundedShape(box, 16); });
  setAccessibleName(params_.label);
  setCheckable(true);
  setChecked(params_.selected);
  // The owner decides the selection: a tap only reports.
  connect(this, &QAbstractButton::toggled, this, [this] {
    // Without the blocker, setChecked would emit toggled again and re-enter this handler. The
    // blocker ends with the handler, so clicked still goes out and the tap is reported.
    const QSignalBlocker block(this);
    setChecked(params_.selected);
  });
  setOnTap(params_.onTap);
  animation_.setDuration(150);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    selectedLevel_ = v.toDouble();
    update();
  });
  setFixedSize(sizeHint());
}

void KelvoColourSwatch::setSelected(bool selected) {
  if (selected == params_.selected) return;
  params_.selected = selected;
  {
    const QSignalBlocker block(this);
    setChecked(selected);
  }
  animation_.stop();
  // Starts from the present level, so a change in mid-fade goes on from there instead of jumping.
  animation_.setStartValue(selectedLevel_);
  animation_.setEndValue(selected ? 1.0 : 0.0);
  animation_.start();
}

QColor KelvoColourSwatch::checkOn(const QColor& colour) {
  // Relative luminance of the sRGB colour.
  auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const double luminance =
      0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
  // Black is chosen once the luminance exceeds about 0.337, as 0.387 squared is 0.15. Pure green
  // (0.7152) gives 0.585 and a black mark; pure red (0.2126) gives 0.069 and a white one.
  return (luminance + 0.05) * (luminance + 0.05) > 0.15 ? QColor(Qt::black) : QColor(Qt::white);
}

KelvoColourSwatch::Ring KelvoColourSwatch::ring() const {
  const ColorScheme& s = themeOf(this).scheme;
  if (params_.selected) return {3, s.onSurface};
  const QColor outline = s.outlineVariant.isValid() ? s.outlineVariant : s.onBackground;
  return {1.5, params_.colour.has_value() ? withAlpha(outline, 0.5) : outline};
}

QSize KelvoColourSwatch::sizeHint() const {
  const TextStyle style = themeOf(this).text.labelSmall;
  // For the default size 44, outer is 53, which fits the width of 60; a size above 51 would not.
  const double outer = params_.size + 9;
  return QSize(60, static_cast<int>(std::ceil(4 + outer + 4 + style.lineHeight + 4)));
}

void KelvoColourSwatch::paintEvent(QPaintEvent*) {
  const ThemeData& theme = themeOf(this);
  const ColorScheme& s = theme.scheme;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double outer = params_.size + 9;
  const QRectF outerCircle((width() - outer) / 2, 4, outer, outer);
  const QRectF disc = outerCircle.adjusted(4.5, 4.5, -4.5, -4.5);
  const QColor fill = params_.colour.value_or(s.surfaceContainerHighest.isValid() ? s.surfaceContainerHighest : s.surface);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawEllipse(disc);
  const Ring r = ring();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(r.colour, r.width));
  // A pen straddles its path, so the inset of half its width keeps the stroke inside the disc: a
  // ring 3 wide is drawn 1.5 in.
  p.drawEllipse(disc.adjusted(r.width / 2, r.width / 2, -r.width / 2, -r.width / 2));
  if (params_.selected) {
    const QColor check = params_.colour.has_value() ? checkOn(*params_.colour) : s.onSurface;
    drawGlyph(p, disc, QStringLiteral("check"), 24, withAlpha(check, selectedLevel_));
  } else if (!params_.colour.has_value()) {
    drawGlyph(p, disc, params_.icon, 18, s.onSurfaceVariant.isValid() ? s.onSurfaceVariant : s.onSurface);
  }
  const TextStyle style = params_.selected ? theme.text.labelSmall.withWeight(700) : theme.text.labelSmall;
  p.setFont(style.font());
  p.setPen(s.onSurface);
  const QRectF labelBox(0, outerCircle.bottom() + 4, width(), style.lineHeight);
  p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop,
             QFontMetricsF(style.font()).elidedText(params_.label, Qt::ElideRight, width()));
  paintInk(p);
}

}  // namespace kelvo
