// Reading back the EXIF block of a JPEG a test made or got: the parsed
// block and one number tag of it. Header-only, for tests that link libexif.
#pragma once

#include <QByteArray>

#include <libexif/exif-data.h>

#include <memory>

namespace kelvo::testing {

struct ExifFree {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};
using Exif = std::unique_ptr<ExifData, ExifFree>;

inline Exif exifOf(const QByteArray& jpeg) {
  return Exif(exif_data_new_from_data(reinterpret_cast<const unsigned char*>(jpeg.constData()), unsigned(jpeg.size())));
}

// The tag's value as a short or a long, -1 when the block lacks it.
inline long numberTag(ExifData* data, ExifIfd ifd, ExifTag tag) {
  ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
  if (!entry) return -1;
  const ExifByteOrder order = exif_data_get_byte_order(data);
  return entry->format == EXIF_FORMAT_SHORT ? long(exif_get_short(entry->data, order))
                                            : long(exif_get_long(entry->data, order));
}

}  // namespace kelvo::testing
