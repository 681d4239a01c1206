// The source photo's EXIF block carried over to an edited JPEG: any source
// gives the edited JPEG, with or without an EXIF block, and never a broken one.
#include "fuzz_support.h"

#include "model/exif_carry.h"

#include <QBuffer>
#include <QImage>

#include <cstdlib>

namespace {

QByteArray editedJpeg() {
  QImage picture(8, 6, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "JPEG")) std::abort();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const QByteArray jpeg = editedJpeg();
  const QByteArray carried = kelvo::carryExif(kelvo::fuzz::bytesOf(data, size), jpeg, QSize(8, 6));
  if (carried == jpeg) return 0;
  if (carried.size() <= jpeg.size() || !carried.startsWith(jpeg.left(2)) || QImage::fromData(carried, "JPEG").size() != QSize(8, 6))
    std::abort();
  return 0;
}
