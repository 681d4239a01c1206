// The picture of one camera roll item at the size it is shown: a photo's
// file decoded on a worker thread (to the box's height in device pixels, or
// to a width given in pixels) and kept in a small process-wide cache, so a
// rebuilt card shows it at once; a video's last frame through the media
// service; or the kind's symbol in the on-surface-variant colour on the
// highest surface-container colour while nothing else is there. The picture
// covers its box, cropped to it, or is fitted whole, with rounded corners.
#pragma once

#include "services/camera_media.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace kelvo {

class RollPicture final : public QWidget {
  Q_OBJECT
 public:
  enum class Fit { cover, contain };
  RollPicture(QString path, CameraKind kind, QSize box, Fit fit, double radius, QWidget* parent = nullptr);
  // A picture that covers whatever size it is given, decoded `decodeWidth`
  // pixels wide (never scaled up).
  RollPicture(QString path, CameraKind kind, int decodeWidth, double radius, QWidget* parent = nullptr);

  // Shows another item; the picture shown stays until the new one is there
  // (or is known not to come). Without `keepShown` the kind's symbol shows
  // meanwhile, as in a new picture.
  void setSource(QString path, CameraKind kind, bool keepShown = true);

  const QImage& image() const { return image_; }
  // True while a picture is asked for and has not come yet.
  bool pending() const { return pending_; }
  // Where the picture is drawn: the whole box, or the fitted picture's part.
  QRectF shownRect() const;
  QSize sizeHint() const override { return box_.isValid() ? box_ : QSize(decodeWidth_, decodeWidth_); }

  // The symbol shown for a kind without a picture.
  static QString glyphOf(CameraKind kind);

 signals:
  // A picture came.
  void loaded();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void start();
  // How the picture is drawn, as asked for.
  struct Look {
    QSize size;
    qreal ratio = 1;
    Fit fit = Fit::cover;
    double radius = 0;
  };
  static QCoro::Task<void> load(QPointer<RollPicture> self, int generation, QString path, CameraKind kind,
                                QString key, int limit, bool byWidth, Look look);
  // The decode limit and its cache key: a height in device pixels, or the
  // width given.
  QString cacheKey(int limit) const;
  int decodeLimit() const;

  QString path_;
  CameraKind kind_;
  QSize box_;  // invalid: any size, decoded at decodeWidth_
  int decodeWidth_ = 0;
  Fit fit_;
  double radius_;
  QImage image_;
  QPixmap rendered_;  // image_ as drawn at the widget's size, made on the first paint
  bool started_ = false;
  bool pending_ = false;
  int generation_ = 0;  // which source a load that comes back was for
};

// `path` decoded so that it is at most `height` pixels high (never scaled
// up), turned by its EXIF orientation; a null image when it does not decode.
QImage decodeAtHeight(const QString& path, int height);
// The same with the width at most `width` pixels.
QImage decodeAtWidth(const QString& path, int width);

}  // namespace kelvo
