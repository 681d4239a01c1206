// A video's poster: the picture of its last frame, asked of the media
// service at first use and decoded off the application thread. Until it is
// there, when there is none, and when it cannot be decoded, the poster is a
// black 16:9 box at 87% opacity. Another path asks again, keeping the old
// picture until the new one is there.
#pragma once

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <qcoro/qcorotask.h>

namespace kelvo {

class LastFrame final : public QObject {
  Q_OBJECT
 public:
  static constexpr double kBoxOpacity = 0.87;

  explicit LastFrame(QString path, QObject* parent = nullptr);

  const QString& path() const { return path_; }
  void setPath(const QString& path);
  // The poster for a video `width` wide: the picture itself, fitted
  // within `width` and `height` (taken within 120 and 4000); while there
  // is no picture, the black 16:9 box fitted there too. Asks for the
  // picture on first use.
  QPixmap poster(int width, int height);
  // The decoded picture, or a null image.
  const QImage& picture() const { return picture_; }
  // True once the answer for the current path is in (a picture or none).
  bool answered() const { return answered_; }

 signals:
  // The answer for the current path is in.
  void changed();

 private:
  void ask();
  static QCoro::Task<void> fetch(LastFrame* self, QString path);

  QString path_;
  QImage picture_;
  bool asked_ = false;
  bool answered_ = false;
};

}  // namespace kelvo
