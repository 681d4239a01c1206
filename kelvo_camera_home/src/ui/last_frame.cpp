/*
 * Fetches a video's last frame in the background and scales it on request. The first poster() call
 * starts fetch() and returns a box at once; changed() then tells the owner to ask for the poster
 * again. A later setPath() starts another fetch, and answers for an earlier path are dropped.
 */
#include "ui/last_frame.h"

#include "services/ffmpeg_media_io.h"
#include "ui/roll_picture.h"

#include "background.h"
#include "still_shown.h"
#include "worker.h"


#include <algorithm>

namespace kelvo {
namespace {

constexpr double kWideAspect = 16.0 / 9.0;
// Decoded no wider than this; posters are smaller.
constexpr int kWidest = 1920;

}  // namespace

LastFrame::LastFrame(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

void LastFrame::setPath(const QString& path) {
  if (path == path_) return;
  path_ = path;
  answered_ = false;
  // Before the first poster() call nothing is fetched; that call will use the new path.
  if (asked_) ask();  // the old picture stays until the new one is there
}

void LastFrame::ask() {
  asked_ = true;
  startLogged(fetch(this, path_), "last frame");
}

// `path` is a copy that stays fixed across the waits, while path_ may move on. Comparing the two
// after each wait drops an answer that comes too late, and `shown` is tested first because `self`
// may be gone.
QCoro::Task<void> LastFrame::fetch(LastFrame* self, QString path) {
  auto shown = stillShown(self);
  auto asking = videoLastFrame(path);
  const std::optional<QString> file = co_await std::move(asking);
  if (!shown || self->path_ != path) co_return;
  QImage picture;
  if (file) {
    const QString frame = *file;
    auto decoding = onWorker([frame] { return decodeAtWidth(frame, kWidest); });
    picture = co_await std::move(decoding);
    if (!shown || self->path_ != path) co_return;
  }
  // Without a file the picture is null here and replaces the old one, so poster() goes back to the
  // box.
  self->picture_ = picture;
  self->answered_ = true;
  emit self->changed();
}

QPixmap LastFrame::poster(int width, int height) {
  if (!asked_) ask();
  width = std::max(1, width);
  const QSize room(width, std::clamp(height, 120, 4000));
  if (picture_.isNull()) {
    // In the same room as a picture: where a 16:9 video's picture goes.
    QSize boxSize(width, std::max(1, int(width / kWideAspect)));
    // Too tall a box is sized from the height instead. With width 1000 and height 400 the first
    // size is 1000 by 562, so the box becomes 711 by 400.
    if (boxSize.height() > room.height()) boxSize = QSize(std::max(1, int(room.height() * kWideAspect)), room.height());
    QPixmap box(boxSize);
    QColor black(Qt::black);
    black.setAlphaF(float(kBoxOpacity));
    box.fill(black);
    return box;
  }
  // The fit also enlarges a picture smaller than the room. A very long, thin one could round to a
  // side of 0, which the minimum of 1 by 1 below prevents.
  const QSize fitted = picture_.size().scaled(room, Qt::KeepAspectRatio);
  return QPixmap::fromImage(
      picture_.scaled(fitted.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

}  // namespace kelvo
