/*
 * Serves pictures from a cache at once, or loads them on a worker and repaints the waiting widget.
 */
#include "ui/preview_pictures.h"

#include "picture_file.h"
#include "worker.h"

#include <QImageReader>

#include <algorithm>

namespace kelvo {

PreviewPictures& PreviewPictures::instance() {
  static PreviewPictures pictures;
  return pictures;
}

std::optional<QImage> PreviewPictures::get(const QString& path, QPointer<QWidget> ready) {
  if (const QImage* found = pictures_.object(path)) return *found;
  if (!loading_.contains(path)) {
    // Marked before loading starts, so repeated paints do not start a second load.
    loading_.insert(path);
    (void)load(path, ready);
  }
  return std::nullopt;
}

QCoro::Task<void> PreviewPictures::load(QString path, QPointer<QWidget> ready) {
  auto reading = onWorker([path] {
    PictureFile file(path);
    QImageReader& reader = file.reader();
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // 4000 x 3000 is decoded at 1600 x 1200; an unknown size is decoded in full.
    if (size.isValid() && std::max(size.width(), size.height()) > 1600)
      reader.setScaledSize(size.scaled(1600, 1600, Qt::KeepAspectRatio));
    return reader.read();
  });
  const QImage picture = co_await std::move(reading);
  // The cost is in KiB, at least 1.
  pictures_.insert(path, new QImage(picture), std::max<qsizetype>(1, picture.sizeInBytes() / 1024));
  loading_.remove(path);
  if (ready) ready->update();
}

}  // namespace kelvo
