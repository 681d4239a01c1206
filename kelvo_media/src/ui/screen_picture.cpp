/*
 * Decodes a picture file on a worker and paints it fitted and centred. Setting a path clears the
 * old picture and starts a decode, whose result is stored back in the widget before it repaints
 * and signals the change. Painting uses a cached pixmap, or the decoded picture itself when the
 * widget needs more pixels than that has.
 */
#include "ui/screen_picture.h"

#include "background.h"
#include "picture_file.h"
#include "text_style.h"
#include "worker.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace kelvo {

QImage decodeWithin(const QString& path, QSize bound) {
  PictureFile file(path);
  QImageReader& reader = file.reader();
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  if (stored.isValid() && bound.isValid()) {
    // The scaling is applied before the turn: a turned photo is fitted
    // into the bound turned the same way.
    const bool across = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    // A photo stored as 4000x3000 with a quarter turn, bound to 1920x1080, gets a room of
    // 1080x1920; it is read at 1080x810 and stands 810x1080 once turned.
    const QSize room = across ? bound.transposed() : bound;
    if (stored.width() > room.width() || stored.height() > room.height()) {
      // A 10000x2 strip fitted into 1920x1080 comes out 0 high in whole pixels, so each side is
      // held to at least 1.
      reader.setScaledSize(stored.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
  }
  return reader.read();
}

QSize screenPixels(const QWidget* widget) {
  const QScreen* screen = widget != nullptr ? widget->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return QSize(1920, 1080);
  return (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
}

ScreenPicture::ScreenPicture(const QString& path, QColor fill, QWidget* parent) : QWidget(parent), fill_(fill) {
  setObjectName(QStringLiteral("picture"));
  setPath(path);
}

void ScreenPicture::setPath(const QString& path) {
  // The flag lets the constructor's first call through even for an empty path, which equals the
  // initial path_ and must still mark the picture broken.
  if (started_ && path == path_) return;
  started_ = true;
  path_ = path;
  picture_ = QImage();
  scaled_ = QPixmap();
  decoded_ = false;
  broken_ = path.isEmpty();
  update();
  if (!broken_) startLogged(decode(QPointer<ScreenPicture>(this), path, screenPixels(this)), "picture");
}

// Static, with a guarded pointer and its own copy of the path, because the widget can be destroyed
// while the worker reads; nothing of it is touched until the check after the await.
QCoro::Task<void> ScreenPicture::decode(QPointer<ScreenPicture> self, QString path, QSize bound) {
  auto reading = onWorker([path, bound] { return decodeWithin(path, bound); });
  const QImage picture = co_await std::move(reading);
  if (!self || self->path_ != path) co_return;  // gone, or another file by now
  self->picture_ = picture;
  self->decoded_ = !picture.isNull();
  self->broken_ = picture.isNull();
  self->scaled_ = QPixmap();
  self->scalings_ = 0;
  self->update();
  emit self->pictureChanged();
}

void ScreenPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (fill_.isValid()) painter.fillRect(rect(), fill_);
  if (broken_) {
    painter.setFont(iconFont(48));
    painter.setPen(QColor(255, 255, 255, 140));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("broken_image"));
    return;
  }
  if (picture_.isNull()) return;
  const qreal ratio = devicePixelRatioF();
  QSize size = picture_.size();
  size.scale(this->size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  // A fitted width of 1000 at a ratio of 2 needs 2000 device pixels, so a picture 1920 wide is
  // drawn directly below.
  const QSize pixels = (QSizeF(size) * ratio).toSize();
  if (pixels.width() > picture_.width() || pixels.height() > picture_.height()) {
    // Zoomed past the decoded size: drawn from the picture, only where it shows.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture_);
    return;
  }
  if (scaled_.size() != pixels) {
    // The target already has the fitted proportions; fitting again could round to another size,
    // and the size test would then rescale on every paint.
    scaled_ = QPixmap::fromImage(picture_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    scaled_.setDevicePixelRatio(ratio);
    ++scalings_;
  }
  painter.drawPixmap(target.topLeft(), scaled_);
}

}  // namespace kelvo
