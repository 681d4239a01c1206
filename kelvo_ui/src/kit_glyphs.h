// Small glyph looks the kit's dialogs, sheets and menus draw: a glyph of the
// icon font in a tinted circle, and a glyph filled with the soft gradient.
// (Stand-ins until the look controls' own circle and gradient icon exist.)
#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

namespace kelvo {

// The glyph drawn as an icon of `size` in `colour` (for buttons).
QIcon glyphIcon(const QString& glyph, const QColor& colour, int size);

// A circle `size` across filled with the fill tint of `colour`, rimmed
// 1.5 wide in its ink tint at alpha 0.7, the glyph centred at 0.52 of the
// size in the ink tint; no glyph draws only the circle.
class GlyphCircle final : public QWidget {
  Q_OBJECT
 public:
  GlyphCircle(QString glyph, QColor colour, int size, QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(size_, size_); }
  QSize minimumSizeHint() const override { return sizeHint(); }
  const QString& glyph() const { return glyph_; }
  const QColor& colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString glyph_;
  QColor colour_;
  int size_;
};

// The glyph at `size` showing the soft gradient through its shape.
class GradientGlyph final : public QWidget {
  Q_OBJECT
 public:
  GradientGlyph(QString glyph, int size, QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(size_, size_); }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString glyph_;
  int size_;
};

}  // namespace kelvo
