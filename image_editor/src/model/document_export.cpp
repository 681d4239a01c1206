/*
 * Renders a document at the full size of its frame, fits the result to the output size and encodes
 * it, adding the source's EXIF block for JPEG.
 */
#include "model/document_export.h"

#include "model/document_renderer.h"
#include "model/editor_error.h"
#include "model/exif_carry.h"

#include <QPainter>

namespace kelvo {

QImage renderFullSize(const EditorDocument& document, const StrokePathBuilders& builders) {
  const QSize size = document.framedSize();
  if (size.isEmpty()) throw ImageEditorError("There is no picture to save.");
  QImage canvas(size, document.picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  // QImage reports a failed allocation as a null image, not by throwing.
  if (canvas.isNull()) throw ImageEditorError("There is not enough memory to save the picture.");
  // A new QImage holds uninitialised pixels.
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  renderDocument(painter, document, QRectF(QPointF(0, 0), QSizeF(size)), builders);
  painter.end();
  return canvas;
}

QByteArray exportDocument(const EditorDocument& document, const StrokePathBuilders& builders,
                          const OutputSettings& settings, const QByteArray& sourceBytes) {
  QImage full = renderFullSize(document, builders);
  const QSize fitted = fitWithin(full.size(), settings.maxSize);
  if (fitted != full.size()) full = full.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QByteArray encoded = encodePicture(full, settings);
  if (settings.format != OutputFormat::jpeg) return encoded;
  // full.size() is read after the scaling, so carryExif gets the size of the picture as written.
  return carryExif(sourceBytes, encoded, full.size());
}

}  // namespace kelvo
