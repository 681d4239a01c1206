/*
 * Picks a free dated name beside a damaged file and renames the file to it.
 */
#include "kept_aside.h"

#include "clock.h"

#include <QFile>
#include <QFileInfo>

namespace kelvo {

QString keptAsideName(const QString& path) {
  const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString aside = QStringLiteral("%1.unreadable-%2").arg(path, stamp);
  // exists() follows links and is false for a dangling one, so the link itself is tested too.
  for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
    aside = QStringLiteral("%1.unreadable-%2-%3").arg(path, stamp).arg(n);
  return aside;
}

std::optional<QString> moveAside(const QString& path) {
  const QString aside = keptAsideName(path);
  // QFile::rename refuses an existing target instead of replacing it.
  if (!QFile::rename(path, aside)) return std::nullopt;
  return aside;
}

}  // namespace kelvo
