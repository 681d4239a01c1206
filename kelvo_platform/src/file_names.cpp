/*
 * Measures file names and shortens them to a given room, cutting only the parts that may be lost.
 */
#include "file_names.h"

#include <QFile>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace kelvo {

qsizetype fileNameLength(const QString& name) { return std::max(name.size(), qsizetype(QFile::encodeName(name).size())); }

QString cutToFit(const QString& text, qsizetype room) {
  if (fileNameLength(text) <= room) return text;
  QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
  qsizetype fits = 0;
  // toNextBoundary() answers -1 past the end, which ends the loop.
  for (qsizetype at = boundaries.toNextBoundary(); at > 0; at = boundaries.toNextBoundary()) {
    if (fileNameLength(text.left(at)) > room) break;
    fits = at;
  }
  return text.left(fits);
}

QString fittedName(const QString& stem, const QString& marker, const QString& extension, qsizetype room) {
  const QString whole = stem + marker + extension;
  if (fileNameLength(whole) <= room) return whole;
  // With room 20, a marker of 2 and an extension of 9 double to 22, so stem and extension share
  // the remaining 18.
  if (fileNameLength(marker + extension) * 2 > room) return cutToFit(stem + extension, room - fileNameLength(marker)) + marker;
  // With room 255, "-2" and ".jpg" leave the stem 249.
  return cutToFit(stem, room - fileNameLength(marker) - fileNameLength(extension)) + marker + extension;
}

}  // namespace kelvo
