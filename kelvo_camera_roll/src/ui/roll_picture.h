// The picture of one camera roll item at the size it is shown: a photo's
// file decoded on a worker thread to the box's height in device pixels
// (kept in a small process-wide cache, so a rebuilt card shows it at once),
// a video's last frame through the media service, or the kind's symbol on
// the highest surface-container colour while nothing else is there. The
// picture covers its box, cropped to it, with rounded corners.
#pragma once

#include "services/camera_media.h"

#include <QImage>
#include <QString>
#include <QWidget>

namespace kelvo {

class RollPicture final : public QWidget {
  Q_OBJECT
 public:
  enum class Fit { cover, contain };
  RollPicture(QString path, CameraKind kind, QSize box, Fit fit, double radius, QWidget* parent = nullptr);

  const QImage& image() const { return image_; }
  // Where the picture is drawn: the whole box, or the fitted picture's part.
  QRectF shownRect() const;
  QSize sizeHint() const override { return box_; }

  // The symbol shown for a kind without a picture.
  static QString glyphOf(CameraKind kind);

 signals:
  void loaded();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void start();
  QString path_;
  CameraKind kind_;
  QSize box_;
  Fit fit_;
  double radius_;
  QImage image_;
  bool started_ = false;
};

// `path` decoded so that it is at most `height` pixels high (never scaled
// up), turned by its EXIF orientation; a null image when it does not decode.
QImage decodeAtHeight(const QString& path, int height);

}  // namespace kelvo
