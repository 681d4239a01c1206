// The frame colour preview of the camera settings screen: a bar 48 high
// with corners rounded by 12, a checkerboard under the frame colour at the
// frame's opacity, and the centred bold text "Frame preview" in dark brown
// on a light colour and in white otherwise.
#pragma once

#include <QColor>
#include <QWidget>

namespace kelvo {

// White, with every 8 x 8 square whose column plus row (from 0 at the top
// left) is odd in the grey 0xFF9E9E9E.
void paintChecker(QPainter& painter, const QRect& area);

class FramePreview final : public QWidget {
  Q_OBJECT
 public:
  FramePreview(QColor colour, double opacity, QWidget* parent = nullptr);
  // The text's colour for the frame colour.
  static QColor textOn(const QColor& colour);
  QSize sizeHint() const override { return QSize(320, 48); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
  double opacity_;
};

}  // namespace kelvo
