// The editor's buttons on its black bars: an icon-font glyph above a small
// label, white, with a light mark when chosen; and a text button for the
// top bar.
#pragma once

#include <QAbstractButton>

namespace kelvo {

class EditorToolButton : public QAbstractButton {
  Q_OBJECT
 public:
  EditorToolButton(const QString& glyph, const QString& label, const QString& key, QWidget* parent = nullptr);
  // A swatch in place of the glyph (the paint colours).
  void setSwatch(const QColor& colour);
  // A picture in place of the glyph (the filter samples).
  void setPicture(const QImage& picture);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString glyph_;
  QColor swatch_;
  QImage picture_;
};

// A white text or glyph button of the top bar, 48 high.
class EditorBarButton : public QAbstractButton {
  Q_OBJECT
 public:
  EditorBarButton(const QString& glyph, const QString& text, const QString& key, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString glyph_;
};

}  // namespace kelvo
