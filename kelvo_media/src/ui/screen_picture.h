// A photo fitted whole into its widget, centred, with its proportions kept;
// a broken-picture symbol when it does not decode. The file is decoded
// once, off the application thread, at no more than the screen's size, and
// the picture scaled to the widget is kept until the widget's size changes,
// so a paint only copies pixels.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace kelvo {

// Decodes `path` turned upright by its orientation tag, scaled down to fit
// within `bound` when it is larger (a null image when it does not decode).
// Safe to call on a worker.
QImage decodeWithin(const QString& path, QSize bound);

// The size in device pixels of the screen `widget` is on (else the
// primary screen).
QSize screenPixels(const QWidget* widget);

class ScreenPicture final : public QWidget {
  Q_OBJECT
 public:
  // `fill` paints the room around the picture; an invalid colour leaves it.
  explicit ScreenPicture(const QString& path, QColor fill = QColor(), QWidget* parent = nullptr);

  // Shows another file; the same path keeps the picture it has.
  void setPath(const QString& path);
  const QString& path() const { return path_; }
  bool decoded() const { return decoded_; }
  bool broken() const { return broken_; }
  // The decoded picture (at most the screen's size).
  const QImage& picture() const { return picture_; }
  // How often the picture was scaled to the widget since it was decoded.
  int scalings() const { return scalings_; }

 signals:
  void pictureChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static QCoro::Task<void> decode(QPointer<ScreenPicture> self, QString path, QSize bound);

  QString path_;
  QColor fill_;
  QImage picture_;
  QPixmap scaled_;  // the picture at the widget's current fitted size
  bool started_ = false;
  bool decoded_ = false;
  bool broken_ = false;
  int scalings_ = 0;
};

}  // namespace kelvo
