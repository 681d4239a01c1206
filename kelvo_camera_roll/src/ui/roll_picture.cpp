#include "ui/roll_picture.h"

#include "background.h"
#include "paint/painting.h"
#include "picture_file.h"
#include "services/ffmpeg_media_io.h"
#include "theme_controller.h"
#include "worker.h"

#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <tuple>
#include <utility>

namespace kelvo {
namespace {

// Decoded pictures by file (path, time, size) and decode limit, about 64 MB
// of them.
QCache<QString, QImage>& decoded() {
  static QCache<QString, QImage> cache(64 * 1024);
  return cache;
}

// `path` read smaller by the factor `scaleOf` gives for its size as shown
// (after the EXIF turn); never larger than it is.
QImage decodeScaled(const QString& path, const std::function<double(QSize shown)>& scaleOf) {
  PictureFile file(path);
  QImageReader& reader = file.reader();
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (size.isValid() && !size.isEmpty()) {
    // The reader's size is before the EXIF turn: a turned picture's height is its width.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const double scale = scaleOf(turned ? size.transposed() : size);
    if (scale < 1)
      reader.setScaledSize(QSize(std::max(1, int(size.width() * scale + 0.5)), std::max(1, int(size.height() * scale + 0.5))));
  }
  return reader.read();
}

// Where a picture of `picture` size is drawn in `box`: the whole box, or the
// fitted picture's part.
QRectF shownIn(const QRectF& box, QSize picture, RollPicture::Fit fit) {
  if (picture.isEmpty() || fit != RollPicture::Fit::contain) return box;
  const QSizeF shown = QSizeF(picture).scaled(box.size(), Qt::KeepAspectRatio);
  return QRectF(box.center().x() - shown.width() / 2, box.center().y() - shown.height() / 2, shown.width(),
                shown.height());
}

// The picture, scaled and rounded, into `box` of `render`.
void drawPicture(QPainter& render, const QRectF& box, const QImage& image, RollPicture::Fit fit, double radius) {
  render.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF shown = shownIn(box, image.size(), fit);
  QPainterPath clip;
  clip.addRoundedRect(shown, radius, radius);
  render.setClipPath(clip);
  if (fit == RollPicture::Fit::contain) {
    render.drawImage(shown, image);
    return;
  }
  const QSizeF source = QSizeF(shown.size()).scaled(image.size(), Qt::KeepAspectRatio);
  const QRectF from((image.width() - source.width()) / 2, (image.height() - source.height()) / 2, source.width(),
                    source.height());
  render.drawImage(shown, image, from);
}

// The picture as a widget of `size` at `ratio` draws it (what the paint
// keeps and copies), made off the application thread; null when empty.
QImage renderedAt(const QImage& image, QSize size, qreal ratio, RollPicture::Fit fit, double radius) {
  const QSize pixels = (QSizeF(size) * ratio).toSize();
  if (image.isNull() || pixels.isEmpty()) return {};
  QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(ratio);
  canvas.fill(Qt::transparent);
  QPainter render(&canvas);
  render.setRenderHint(QPainter::Antialiasing);
  drawPicture(render, QRectF(QPointF(0, 0), QSizeF(size)), image, fit, radius);
  render.end();
  return canvas;
}

}  // namespace

QImage decodeAtHeight(const QString& path, int height) {
  return decodeScaled(path, [height](QSize shown) { return height > 0 ? double(height) / shown.height() : 1.0; });
}

QImage decodeAtWidth(const QString& path, int width) {
  return decodeScaled(path, [width](QSize shown) { return width > 0 ? double(width) / shown.width() : 1.0; });
}

RollPicture::RollPicture(QString path, CameraKind kind, QSize box, Fit fit, double radius, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), kind_(kind), box_(box), fit_(fit), radius_(radius),
      pending_(kind_ != CameraKind::audio) {
  setObjectName(QStringLiteral("RollPicture"));
  setFixedHeight(box_.height());
  setSizePolicy(fit_ == Fit::contain ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (fit_ == Fit::cover) setFixedWidth(box_.width());
  connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

RollPicture::RollPicture(QString path, CameraKind kind, int decodeWidth, double radius, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), kind_(kind), decodeWidth_(std::max(1, decodeWidth)), fit_(Fit::cover),
      radius_(radius), pending_(kind_ != CameraKind::audio) {
  setObjectName(QStringLiteral("RollPicture"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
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

void RollPicture::setSource(QString path, CameraKind kind, bool keepShown) {
  path_ = std::move(path);
  kind_ = kind;
  started_ = false;
  ++generation_;  // an answer still coming for the old item is dropped
  pending_ = kind_ != CameraKind::audio;
  if (!keepShown && !image_.isNull()) {
    image_ = QImage();
    rendered_ = QPixmap();
    update();
  }
  if (isVisible()) start();
}

int RollPicture::decodeLimit() const {
  return decodeWidth_ > 0 ? decodeWidth_ : int(box_.height() * devicePixelRatioF() + 0.5);
}

// A file written anew under the same name (by another program, say) is
// another picture: its time and size are part of the key.
QString RollPicture::cacheKey(int limit) const {
  const QFileInfo file(path_);
  return path_ + (decodeWidth_ > 0 ? QStringLiteral("@w") : QStringLiteral("@")) + QString::number(limit) +
         QLatin1Char('#') + QString::number(file.lastModified().toMSecsSinceEpoch()) + QLatin1Char(':') +
         QString::number(file.size());
}

void RollPicture::start() {
  if (started_) return;
  started_ = true;
  if (kind_ == CameraKind::audio) {
    image_ = QImage();
    rendered_ = QPixmap();
    pending_ = false;
    update();
    return;
  }
  const int limit = decodeLimit();
  const QString key = cacheKey(limit);
  if (QImage* known = decoded().object(key)) {
    image_ = *known;
    rendered_ = QPixmap();
    pending_ = false;
    update();
    updateGeometry();
    emit loaded();
    return;
  }
  pending_ = true;
  startLogged(load(QPointer<RollPicture>(this), generation_, path_, kind_, key, limit, decodeWidth_ > 0,
                   {size(), devicePixelRatioF(), fit_, radius_}),
              "camera picture");
}

QCoro::Task<void> RollPicture::load(QPointer<RollPicture> self, int generation, QString path, CameraKind kind,
                                    QString key, int limit, bool byWidth, Look look) {
  const auto wanted = [&self, generation] { return self && self->generation_ == generation; };
  QString file = path;
  if (kind == CameraKind::video) {
    auto asking = videoLastFrame(path);
    const std::optional<QString> frame = co_await std::move(asking);
    if (!wanted()) co_return;
    file = frame.value_or(QString());
  }
  QImage image;
  QImage rendered;
  if (!file.isEmpty()) {
    // Drawn as shown there too, so that the paint only copies it.
    auto decoding = onWorker([file, limit, byWidth, look] {
      QImage decoded = byWidth ? decodeAtWidth(file, limit) : decodeAtHeight(file, limit);
      QImage drawn = renderedAt(decoded, look.size, look.ratio, look.fit, look.radius);
      return std::pair(std::move(decoded), std::move(drawn));
    });
    std::tie(image, rendered) = co_await std::move(decoding);
    if (!image.isNull()) decoded().insert(key, new QImage(image), std::max(1, int(image.sizeInBytes() / 1024)));
  }
  if (!wanted()) co_return;
  // No picture: the symbol shows, also in place of an earlier item's picture.
  self->image_ = image;
  const bool sameLook = self->size() == look.size && self->devicePixelRatioF() == look.ratio;
  self->rendered_ = sameLook && !rendered.isNull() ? QPixmap::fromImage(std::move(rendered)) : QPixmap();
  self->pending_ = false;
  self->update();
  self->updateGeometry();
  if (!image.isNull()) emit self->loaded();
}

QRectF RollPicture::shownRect() const { return shownIn(rect(), image_.isNull() ? QSize() : image_.size(), fit_); }

void RollPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (image_.isNull()) {
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = themeOf(this).scheme;
    const QRectF box = shownRect();
    QPainterPath clip;
    clip.addRoundedRect(box, radius_, radius_);
    painter.setClipPath(clip);
    painter.fillRect(box, scheme.surfaceContainerHighest);
    drawGlyph(painter, box, glyphOf(kind_), std::min(48.0, box.height() / 3), scheme.onSurfaceVariant);
    return;
  }
  // The scaled, rounded picture is drawn once per size; a repaint (each
  // frame of a scroll) only copies it.
  drawCached(painter, this, rendered_,
             [this](QPainter& render) { drawPicture(render, QRectF(rect()), image_, fit_, radius_); });
}

}  // namespace kelvo
