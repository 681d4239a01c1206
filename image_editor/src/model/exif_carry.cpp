/*
 * Parses the source's EXIF block, corrects it for the edited pixels and splices it into the new
 * JPEG as a segment of its own. The tags and the thumbnail are changed in the parsed data first,
 * since saving turns that data into the bytes to insert. A failed check along the way returns the
 * given JPEG unchanged, so a picture without its metadata is still a usable result.
 */
#include "model/exif_carry.h"

#include <libexif/exif-data.h>

#include <cstdlib>
#include <memory>

namespace kelvo {
namespace {

struct ExifDataUnref {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};

// Overwrites a tag in place, in the block's own byte order. A tag the source lacks is not added,
// and one of another format or count is left alone. A short holds at most 65535, so 70000 is
// stored as 65535.
void setNumber(ExifData* data, ExifIfd ifd, ExifTag tag, quint32 value) {
  ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
  if (!entry || entry->components != 1 || !entry->data) return;
  const ExifByteOrder order = exif_data_get_byte_order(data);
  if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2) {
    exif_set_short(entry->data, order, ExifShort(std::min<quint32>(value, 0xFFFF)));
  } else if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4) {
    exif_set_long(entry->data, order, ExifLong(value));
  }
}

// Where the new block goes: after the start marker and a JFIF segment.
qsizetype insertionPoint(const QByteArray& jpeg) {
  if (jpeg.size() < 4 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8) return -1;
  qsizetype at = 2;
  if (jpeg.size() >= at + 4 && uchar(jpeg[at]) == 0xFF && uchar(jpeg[at + 1]) == 0xE0) {
    // The big-endian length counts its own two bytes but not the marker: a length of 16 moves `at`
    // from 2 to 20.
    const int length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
    if (at + 2 + length > jpeg.size()) return -1;
    at += 2 + length;
  }
  return at;
}

}  // namespace

QByteArray carryExif(const QByteArray& source, const QByteArray& jpeg, QSize size) {
  if (source.size() < 4 || uchar(source[0]) != 0xFF || uchar(source[1]) != 0xD8) return jpeg;
  const qsizetype at = insertionPoint(jpeg);
  if (at < 0) return jpeg;
  std::unique_ptr<ExifData, ExifDataUnref> data(
      exif_data_new_from_data(reinterpret_cast<const unsigned char*>(source.constData()), unsigned(source.size())));
  if (!data) return jpeg;
  bool any = false;
  // libexif can return a data object with no tags in it, so a non-null pointer does not prove
  // there is EXIF to carry.
  for (int i = 0; i < EXIF_IFD_COUNT; ++i) any = any || (data->ifd[i] && data->ifd[i]->count > 0);
  if (!any) return jpeg;

  setNumber(data.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION, 1);
  setNumber(data.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_WIDTH, quint32(size.width()));
  setNumber(data.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_LENGTH, quint32(size.height()));
  setNumber(data.get(), EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, quint32(size.width()));
  setNumber(data.get(), EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, quint32(size.height()));
  // No thumbnail: it would show the unedited photo.
  if (data->data) {
    std::free(data->data);  // libexif's default allocator
    // Cleared so that neither the save nor the final unref touches the freed thumbnail.
    data->data = nullptr;
    data->size = 0;
  }
  if (ExifContent* first = data->ifd[EXIF_IFD_1]) {
    while (first->count > 0) exif_content_remove_entry(first, first->entries[0]);
  }

  unsigned char* block = nullptr;
  unsigned int length = 0;
  exif_data_save_data(data.get(), &block, &length);
  std::unique_ptr<unsigned char, decltype(&std::free)> owned(block, &std::free);
  // The segment's two-byte length includes itself, so the block may have at most 65533 bytes.
  if (!block || length == 0 || length + 2 > 0xFFFF) return jpeg;

  QByteArray segment;
  segment.reserve(qsizetype(length) + 4);
  segment.append(char(0xFF)).append(char(0xE1));
  // High byte first: a block of 1000 bytes gives 1002, written as 03 EA.
  segment.append(char(((length + 2) >> 8) & 0xFF)).append(char((length + 2) & 0xFF));
  segment.append(reinterpret_cast<const char*>(block), qsizetype(length));
  QByteArray out = jpeg;
  out.insert(at, segment);
  return out;
}

}  // namespace kelvo
