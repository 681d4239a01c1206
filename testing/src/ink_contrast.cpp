/*
 * Measures how readable drawn text is from rendered pixels. faintTexts() walks the labels, takes
 * each one's pixels from a grab of its window and lets inkOf() find the background and the ink.
 * Both are chosen by way of contrastRatio(), which rests on the luminance of the two colours.
 */
#include "ink_contrast.h"

#include <QHash>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kelvo::testing {

namespace {

double channel(int value) {
  const double c = value / 255.0;
  // Undoes the sRGB curve, so that the weighted sum works on linear light: 10 / 255 still takes
  // the straight part near black, 255 gives 1.
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double relativeLuminance(const QColor& colour) {
  return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a);
  const double lb = relativeLuminance(b);
  // The lighter colour goes on top, so argument order does not matter: white and black give 1.05 /
  // 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Ink inkOf(const QImage& area) {
  // Drops alpha, which would otherwise split one colour into several keys.
  const QImage image = area.convertToFormat(QImage::Format_RGB32);
  QHash<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  Ink ink;
  int most = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > most) {
      most = it.value();
      ink.background = QColor::fromRgb(it.key());
    }
  }
  // An area of a single colour keeps this ink and a contrast of 1.
  ink.ink = ink.background;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    const QColor colour = QColor::fromRgb(it.key());
    const double contrast = contrastRatio(colour, ink.background);
    if (contrast > ink.contrast) {
      ink.contrast = contrast;
      ink.ink = colour;
    }
  }
  return ink;
}

QImage seenOf(const QWidget* widget) {
  QWidget* window = widget->window();
  return window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
}

QStringList faintTexts(const QWidget* root, double least, int* read) {
  QStringList faint;
  int count = 0;
  for (const QLabel* label : root->findChildren<QLabel*>()) {
    if (label->text().trimmed().isEmpty() || !label->isVisible() || !label->isEnabled() || label->width() < 4 ||
        label->height() < 4)
      continue;
    if (label->visibleRegion().boundingRect() != label->rect()) continue;  // partly scrolled away or covered
    const Ink ink = inkOf(seenOf(label));
    // Counted after the skips, so a caller can tell "nothing faint" from "nothing read".
    ++count;
    if (ink.contrast < least)
      faint << QStringLiteral("%1: %2 (%3 on %4)")
                   .arg(label->text(), QString::number(ink.contrast, 'f', 2), ink.ink.name(), ink.background.name());
  }
  if (read != nullptr) *read = count;
  return faint;
}

}  // namespace kelvo::testing
