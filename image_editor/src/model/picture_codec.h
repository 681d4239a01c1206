// Reading the opened picture and writing the edited one.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace kelvo {

enum class OutputFormat { jpeg, png };

struct OutputSettings {
  OutputFormat format = OutputFormat::jpeg;
  int quality = 90;
  QSize maxSize{2000, 2000};
};

// The picture in encoded bytes (any format Qt reads), its EXIF orientation
// applied; throws ImageEditorError when it cannot be read.
QImage decodePicture(const QByteArray& bytes);

// `size` made to fit within `bounds` with its shape kept; never enlarged.
QSize fitWithin(QSize size, QSize bounds);

// The image encoded in the output format; throws ImageEditorError.
QByteArray encodePicture(const QImage& image, const OutputSettings& settings);

}  // namespace kelvo
