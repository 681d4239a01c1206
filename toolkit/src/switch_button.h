// The kit's switch: a pill track 52 x 32 with a round thumb; while on, the
// track is primary and the thumb shows a check-mark glyph (the theme's size,
// 16); while off, the track is outlined and the thumb small, with no glyph.
#pragma once

#include <QAbstractButton>

namespace kelvo {

class Switch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit Switch(QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(52, 32); }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace kelvo
