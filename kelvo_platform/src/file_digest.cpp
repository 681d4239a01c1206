/*
 * Hashes an opened file block by block into 64 hex digits.
 */
#include "file_digest.h"

#include "regular_file.h"

#include <QCryptographicHash>

namespace kelvo {

QString digestOf(const QString& path) {
  OpenedFile opened = openRegularFile(path);
  if (opened.status != JsonReadStatus::ok) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // Both are checked, so a read broken off midway never yields the digest of a part.
  if (!hash.addData(opened.file.get()) || opened.file->error() != QFileDevice::NoError) return {};
  return QString::fromLatin1(hash.result().toHex());
}

}  // namespace kelvo
