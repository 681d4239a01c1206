// One picture file shown whole and centred on black, loaded on a worker.
// The wheel zooms it (1 to 8 times) round the pointer and a drag moves it
// while zoomed; a drag of the unzoomed picture is a swipe, reported as the
// page step it asks for (+1 for a drag to the left, -1 to the right).
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kelvo {

class PictureView final : public QWidget {
  Q_OBJECT
 public:
  PictureView(QString file, std::function<void(int direction)> onSwipe, QWidget* parent = nullptr);
  const QString& file() const { return file_; }
  bool loaded() const { return loaded_; }
  bool hasPicture() const { return !image_.isNull(); }
  double zoom() const { return zoom_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  static QCoro::Task<void> load(QPointer<PictureView> view, QString file);
  QRectF fitted() const;
  void clampOffset();

  QString file_;
  std::function<void(int)> onSwipe_;
  QImage image_;
  bool loaded_ = false;
  double zoom_ = 1;
  QPointF offset_;
  std::optional<QPointF> pressedAt_;
  QPointF offsetAtPress_;
};

}  // namespace kelvo
