#include "png_file.h"

#include <QImageReader>

namespace kelvo {

QImage readPngFile(const QString& path) {
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);  // no plug-in scan: only the built-in PNG reader
  return reader.read();
}

}  // namespace kelvo
