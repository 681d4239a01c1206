// The pictures the media editor's preview draws (a still main track and the
// photo overlays), decoded off the application thread at up to 1600 x 1600
// and kept by path, the least recently drawn going first once they take
// more than a few dozen megabytes. A picture that cannot be decoded is kept
// as a null image.
#pragma once

#include <QCache>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kelvo {

class PreviewPictures {
 public:
  static constexpr qsizetype kKilobytes = 64 * 1024;

  static PreviewPictures& instance();

  // The picture, or nothing while it is being read (`ready` is updated once it is).
  std::optional<QImage> get(const QString& path, QPointer<QWidget> ready);
  // Whether the picture is kept now, for tests.
  bool holds(const QString& path) const { return pictures_.contains(path); }

 private:
  QCoro::Task<void> load(QString path, QPointer<QWidget> ready);

  QCache<QString, QImage> pictures_{kKilobytes};
  QSet<QString> loading_;
};

}  // namespace kelvo
