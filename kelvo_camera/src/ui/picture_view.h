// One picture file of a burst shown whole and centred on black, decoded on
// a worker; it zooms (1 to 8 times) and pans like the media viewer's
// pictures, and a drag of the unzoomed picture is a swipe, reported as the
// page step it asks for (+1 for a drag to the left, -1 to the right).
#pragma once

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

namespace kelvo {

class ZoomPicture;

class PictureView final : public QWidget {
  Q_OBJECT
 public:
  PictureView(QString file, std::function<void(int direction)> onSwipe, QWidget* parent = nullptr);
  const QString& file() const { return file_; }
  ZoomPicture* zoomPicture() const { return zoom_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString file_;
  std::function<void(int)> onSwipe_;
  ZoomPicture* zoom_;
  std::optional<QPointF> pressedAt_;
};

}  // namespace kelvo
