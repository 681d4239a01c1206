#include "ui/roll_picture.h"

#include "services/ffmpeg_media_io.h"
#include "kit_paint.h"
#include "theme_controller.h"
#include "background.h"
#include "worker.h"

#include <QCache>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace kelvo {
namespace {

// Decoded pictures by path and height, about 64 MB of them.
QCache<QString, QImage>& decoded() {
  static QCache<QString, QImage> cache(64 * 1024);
  return cache;
}

QString keyOf(const QString& path, int height) { return path + QLatin1Char('@') + QString::number(height); }

QCoro::Task<void> loadPicture(QPointer<RollPicture> picture, QString path, CameraKind kind, int height,
                              std::function<void(QImage)> done) {
  QString file = path;
  if (kind == CameraKind::video) {
    auto asking = videoLastFrame(path);
    std::optional<QString> frame = co_await std::move(asking);
    if (!frame || !picture) co_return;
    file = *frame;
  }
  auto decoding = onWorker([file, height] { return decodeAtHeight(file, height); });
  QImage image = co_await std::move(decoding);
  if (!picture || image.isNull()) co_return;
  decoded().insert(keyOf(path, height), new QImage(image), static_cast<int>(image.sizeInBytes() / 1024));
  done(std::move(image));
}

}  // namespace

QImage decodeAtHeight(const QString& path, int height) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QSize size = reader.size();
  if (size.isValid() && height > 0) {
    // The reader's size is before the EXIF turn: a turned picture's height is its width.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const int shownHeight = turned ? size.width() : size.height();
    if (shownHeight > height) {
      const double scale = double(height) / shownHeight;
      reader.setScaledSize(QSize(std::max(1, int(size.width() * scale + 0.5)), std::max(1, int(size.height() * scale + 0.5))));
    }
  }
  return reader.read();
}

RollPicture::RollPicture(QString path, CameraKind kind, QSize box, Fit fit, double radius, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), kind_(kind), box_(box), fit_(fit), radius_(radius) {
  setObjectName(QStringLiteral("RollPicture"));
  setFixedHeight(box_.height());
  setSizePolicy(fit_ == Fit::contain ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (fit_ == Fit::cover) setFixedWidth(box_.width());
  connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

QString RollPicture::glyphOf(CameraKind kind) {
  switch (kind) {
    case CameraKind::photo: return QStringLiteral("photo");
    case CameraKind::video: return QStringLiteral("videocam");
    case CameraKind::audio: return QStringLiteral("graphic_eq");
  }
  return QStringLiteral("photo");
}

void RollPicture::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  start();
}

void RollPicture::start() {
  if (started_ || kind_ == CameraKind::audio) return;
  started_ = true;
  const int height = int(box_.height() * devicePixelRatioF() + 0.5);
  if (QImage* known = decoded().object(keyOf(path_, height))) {
    image_ = *known;
    emit loaded();
    return;
  }
  QPointer<RollPicture> self(this);
  startLogged(loadPicture(self, path_, kind_, height,
                          [self](QImage image) {
                            if (!self) return;
                            self->image_ = std::move(image);
                            self->update();
                            self->updateGeometry();
                            emit self->loaded();
                          }),
              "camera picture");
}

QRectF RollPicture::shownRect() const {
  QRectF box = rect();
  if (image_.isNull() || fit_ != Fit::contain) return box;
  const QSizeF shown = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatio);
  return QRectF(box.center().x() - shown.width() / 2, box.center().y() - shown.height() / 2, shown.width(),
                shown.height());
}

void RollPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const auto& scheme = themeOf(this).scheme;
  const QRectF box = shownRect();
  QPainterPath clip;
  clip.addRoundedRect(box, radius_, radius_);
  painter.setClipPath(clip);
  if (image_.isNull()) {
    painter.fillRect(box, scheme.surfaceContainerHighest);
    drawGlyph(painter, box, glyphOf(kind_), std::min(48.0, box.height() / 3), scheme.onSurfaceVariant);
    return;
  }
  if (fit_ == Fit::contain) {
    painter.drawImage(box, image_);
    return;
  }
  QSizeF source = QSizeF(box.size()).scaled(image_.size(), Qt::KeepAspectRatio);
  QRectF from((image_.width() - source.width()) / 2, (image_.height() - source.height()) / 2, source.width(), source.height());
  painter.drawImage(box, image_, from);
}

}  // namespace kelvo
