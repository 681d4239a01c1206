/*
 * Goes once through the entries directly in one folder, skips each that fails a check of kind,
 * name, owner or age, and deletes the rest, so a file that cannot be removed is logged and left
 * out of the count without ending the pass.
 */
#include "write_leftovers.h"

#include "debug_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace kelvo {

int removeWriteLeftovers(const QString& folder, const QDateTime& now) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return 0;
  // The pattern must cover the whole name: "a.json.Ab12Cd" matches, "a.json" and "a.json.Ab12Cd7"
  // do not.
  static const QRegularExpression twin(QRegularExpression::anchoredPattern(QStringLiteral(R"(.+\.json\.[A-Za-z0-9]{6})")));
  int removed = 0;
  for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (entry.isSymLink() || !entry.isFile() || !twin.match(entry.fileName()).hasMatch()) continue;
#if defined(Q_OS_UNIX)
    if (entry.ownerId() != ::geteuid()) continue;
#endif
    // A file changed at `now` or later may belong to a write of this run.
    if (entry.lastModified() >= now) continue;
    if (QFile::remove(entry.absoluteFilePath())) {
      ++removed;
    } else {
      debugLog("stored files", QStringLiteral("could not remove %1").arg(entry.absoluteFilePath()));
    }
  }
  if (removed > 0) debugLog("stored files", QStringLiteral("removed %1 cut-off writes from %2").arg(removed).arg(folder));
  return removed;
}

}  // namespace kelvo
