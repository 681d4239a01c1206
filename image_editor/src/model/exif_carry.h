// The source photo's EXIF block carried over to the edited JPEG: the
// orientation set to 1 (the pixels are upright), the size tags set to the
// new size and the thumbnail removed; everything else (the GPS position,
// the camera, the taken time) stays.
#pragma once

#include <QByteArray>
#include <QSize>

namespace kelvo {

// `jpeg` with the EXIF block of `source`; `jpeg` unchanged when the source
// has none or it cannot be carried.
QByteArray carryExif(const QByteArray& source, const QByteArray& jpeg, QSize size);

}  // namespace kelvo
