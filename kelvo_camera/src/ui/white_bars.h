// The lit area of the selfie light: the picture area filled with the
// light's colour except for a clear ellipse round the preview. It lets
// every pointer event through.
#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

namespace kelvo {

class WhiteBars final : public QWidget {
  Q_OBJECT
 public:
  explicit WhiteBars(QWidget* parent = nullptr);
  // The fitted preview's size, the level and the colour.
  void setInputs(QSizeF preview, double level, QColor colour);
  QRectF hole() const;
  QColor colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  QSizeF preview_;
  double level_ = 0;
  QColor colour_ = Qt::white;
  QRectF hole_;
};

}  // namespace kelvo
