/*
 * Paints one burst's cover with its badge and passes taps and holds to the callbacks it was given.
 * The constructor starts the decoding on a worker, so a grid of large covers does not hold up the
 * window. The finished image is stored in cover_ and a repaint asked for; until then, or when
 * decoding gives nothing, paintEvent() fills the tile with grey.
 */
#include "ui/burst_tile.h"

#include "ui/burst_archives_page.h"

#include "background.h"
#include "picture_bound.h"
#include "worker.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace kelvo {
namespace {

// The cover decoded 400 pixels wide, or nothing.
QImage decodeCover(const QString& path) {
  // A missing file gives a null image, which the tile paints as its placeholder.
  if (!QFileInfo(path).isFile()) return {};
  boundPictureDecoding();
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (size.width() > 400 && size.height() > 0) {
    // Scaling while reading saves memory: 4000 x 3000 becomes 400 x 300. The lower bound of 1
    // matters for very flat pictures, as 4000 x 5 would round down to a height of 0.
    reader.setScaledSize(QSize(400, std::max(1, size.height() * 400 / size.width())));
  }
  return reader.read();
}

}  // namespace

BurstTile::BurstTile(BurstArchiveEntry entry, std::function<void()> onOpen, std::function<void()> onHold,
                     QWidget* parent)
    : TapArea(parent), entry_(std::move(entry)) {
  setAccessibleName(badge());
  setOnTap(std::move(onOpen));
  setOnLongPress(std::move(onHold));
  startLogged(loadCover(QPointer<BurstTile>(this), entry_.cover()), "bursts");
}

QCoro::Task<void> BurstTile::loadCover(QPointer<BurstTile> tile, QString path) {
  // The worker gets its own copy of the path and no pointer to the tile, which may be deleted
  // meanwhile.
  auto decoding = onWorker([path] { return decodeCover(path); });
  QImage cover = co_await std::move(decoding);
  if (!tile) co_return;
  tile->cover_ = std::move(cover);
  tile->update();
}

QString BurstTile::badge() const { return burstBadgeText(entry_.count()); }

void BurstTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 12, 12);
  painter.setClipPath(clip);
  if (cover_.isNull()) {
    painter.fillRect(rect(), QColor(0x61, 0x61, 0x61, 0x80));
  } else {
    // Cropped to fill the square.
    const QSizeF image = cover_.size();
    // The larger ratio fills both sides. For a 200 x 200 tile and a 400 x 300 cover it is 0.667,
    // so 300 x 300 of the cover is shown, starting at x = 50.
    const double scale = std::max(width() / image.width(), height() / image.height());
    const QSizeF shown(width() / scale, height() / scale);
    const QRectF source(QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown);
    painter.drawImage(QRectF(rect()), cover_, source);
  }
  // Painted after the cover and before the badge, so a press lightens the picture and leaves the
  // badge as it is.
  if (isDown()) painter.fillRect(rect(), QColor(255, 255, 255, 40));

  QFont font = this->font();
  font.setBold(true);
  painter.setFont(font);
  const QString text = badge();
  const QFontMetrics metrics(font);
  // Sits 6 from the left and bottom edges, with 6 beside the text and 2 above and below it.
  const QRectF box(6, height() - 6 - (metrics.height() + 4), metrics.horizontalAdvance(text) + 12,
                   metrics.height() + 4);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 0x8A));
  painter.drawRoundedRect(box, 8, 8);
  painter.setPen(Qt::white);
  painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace kelvo
