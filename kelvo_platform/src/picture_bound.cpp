/*
 * Sets Qt's process-wide decoding limit once, even when several threads ask together.
 */
#include "picture_bound.h"

#include <QImageReader>

#include <mutex>

namespace kelvo {

void boundPictureDecoding() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Rounded up to whole megabytes: 800,000,000 bytes are about 762.9, so 763.
    constexpr qint64 megabytes = (kPicturePixelsLimit * kPictureBytesPerPixel + (1 << 20) - 1) >> 20;
    QImageReader::setAllocationLimit(int(megabytes));
  });
}

}  // namespace kelvo
