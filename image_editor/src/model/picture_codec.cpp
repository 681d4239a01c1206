/*
 * Decodes picture bytes to upright pixels, computes reduced sizes and encodes the result as JPEG
 * or PNG; failed reads and writes throw ImageEditorError.
 */
#include "model/picture_codec.h"

#include "model/editor_error.h"

#include "picture_bound.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>

namespace kelvo {

QImage decodePicture(const QByteArray& bytes) {
  boundPictureDecoding();
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Must be set before read(), which then applies the stored orientation.
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) throw ImageEditorError("Could not read this picture.");
  return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                 : image.convertToFormat(QImage::Format_RGB32);
}

QSize fitWithin(QSize size, QSize bounds) {
  if (size.isEmpty() || bounds.isEmpty()) return size;
  if (size.width() <= bounds.width() && size.height() <= bounds.height()) return size;
  // The smaller ratio keeps both sides inside: 4000 x 3000 within 1000 x 1000 uses 0.25 and gives
  // 1000 x 750. A very thin picture could round to 0, hence the minimum of 1.
  const double factor = std::min(double(bounds.width()) / size.width(), double(bounds.height()) / size.height());
  return QSize(std::max(1, int(std::lround(size.width() * factor))), std::max(1, int(std::lround(size.height() * factor))));
}

QByteArray encodePicture(const QImage& image, const OutputSettings& settings) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, settings.format == OutputFormat::jpeg ? "jpeg" : "png");
  if (settings.format == OutputFormat::jpeg) writer.setQuality(settings.quality);
  // JPEG has no alpha channel, so the image is made opaque first; PNG keeps its format.
  const QImage flat = settings.format == OutputFormat::jpeg ? image.convertToFormat(QImage::Format_RGB32) : image;
  if (!writer.write(flat)) throw ImageEditorError("Could not save the edited picture.");
  return bytes;
}

}  // namespace kelvo
