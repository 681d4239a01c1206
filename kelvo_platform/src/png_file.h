// Reading the application's own PNG assets at start-up. Qt's general image
// reader first asks every installed image-format plug-in whether it reads
// the format, loading each of them; a file known to be PNG goes straight
// to Qt's built-in PNG reader instead.
#pragma once

#include <QImage>
#include <QString>

namespace kelvo {

// The picture in the PNG file at `path`; a null image when the file is
// missing or is not a PNG picture.
QImage readPngFile(const QString& path);

}  // namespace kelvo
