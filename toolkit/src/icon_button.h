// A round icon button drawing a glyph of the icon font by name
// ("arrow_back"), 40 x 40 unless sized otherwise: the glyph in the
// foreground colour (on-surface-variant unless set), a hover and press layer
// in the same colour, faded while disabled. Its tooltip is also its hint.
#pragma once

#include <QAbstractButton>
#include <QColor>

namespace kelvo {

class IconButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit IconButton(const QString& glyph, const QString& tooltip = {}, QWidget* parent = nullptr);

  void setGlyph(const QString& glyph);
  const QString& glyph() const { return glyph_; }
  // The glyph's colour; an invalid colour follows the theme.
  void setForeground(const QColor& colour);
  void setGlyphSize(int pixels);
  void setButtonSize(int pixels);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString glyph_;
  QColor foreground_;
  int glyphSize_ = 24;
  int buttonSize_ = 40;
  bool hovered_ = false;
};

}  // namespace kelvo
