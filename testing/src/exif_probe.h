// EXIF blocks in tests: a photo tagged with exiftool, and the block of a
// JPEG read back (parsed, one number tag of it). Header-only, for tests
// that link libexif.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <libexif/exif-data.h>

#include <memory>
#include <optional>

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

// Runs exiftool on the photo file with `tags` (its "-Name=value"
// arguments) and answers the file's bytes after it; nothing when exiftool
// failed, with its words in `error`.
inline std::optional<QByteArray> taggedWithExiftool(const QString& photo, const QStringList& tags, QString& error) {
  QProcess exiftool;
  exiftool.start(QStringLiteral("exiftool"),
                 QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-n")} + tags +
                     QStringList{photo});
  if (!exiftool.waitForFinished(30000) || exiftool.exitStatus() != QProcess::NormalExit || exiftool.exitCode() != 0) {
    error = QString::fromUtf8(exiftool.readAllStandardError()) + exiftool.errorString();
    return std::nullopt;
  }
  QFile in(photo);
  if (!in.open(QIODevice::ReadOnly)) {
    error = in.errorString();
    return std::nullopt;
  }
  return in.readAll();
}

}  // namespace kelvo::testing
