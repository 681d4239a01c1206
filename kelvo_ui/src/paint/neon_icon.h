// Glyph controls: NeonIcon, a glyph filled with the soft gradient, and
// KelvoIconCircle, a glyph on a tinted disc with a rim.
#pragma once

#include "controls/control.h"

#include <QColor>
#include <QImage>
#include <QVariantAnimation>

namespace kelvo {

class NeonIcon final : public KitControl {
  Q_OBJECT
 public:
  NeonIcon(QString icon, double size, QWidget* parent = nullptr);
  const QString& icon() const { return icon_; }
  double glyphSize() const { return size_; }

  // The glyph at `size` in white, masked by the soft gradient at full alpha
  // spanning the glyph's box; `ratio` is the device pixel ratio.
  static QImage render(const QString& icon, double size, double ratio);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  double size_;
  QImage cache_;
};

class KelvoIconCircle final : public KitControl {
  Q_OBJECT
 public:
  KelvoIconCircle(QString icon, QColor colour, double size, QWidget* parent = nullptr);
  const QString& icon() const { return icon_; }
  // A new colour animates over 200 ms.
  void setColour(const QColor& colour);
  QColor colour() const { return target_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  QColor shown_;
  QColor target_;
  double size_;
  QVariantAnimation animation_;
};

}  // namespace kelvo
