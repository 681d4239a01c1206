#include "temporary_leftovers.h"

#include "debug_log.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace kelvo {
namespace {

constexpr char kArea[] = "temporary leftovers";

bool matchesAny(const QString& name, std::initializer_list<const char*> patterns) {
  for (const char* pattern : patterns) {
    const QRegularExpression whole(QRegularExpression::anchoredPattern(QLatin1String(pattern)));
    if (whole.match(name).hasMatch()) return true;
  }
  return false;
}

bool isOwn(const QFileInfo& info) {
#if defined(Q_OS_UNIX)
  return info.ownerId() == ::geteuid();
#else
  (void)info;
  return true;
#endif
}

// The newest change of a folder and of everything in it.
QDateTime lastChange(const QFileInfo& info) {
  QDateTime newest = info.lastModified();
  if (!info.isDir()) return newest;
  QDirIterator inside(info.absoluteFilePath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
  while (inside.hasNext()) {
    inside.next();
    newest = std::max(newest, inside.fileInfo().lastModified());
  }
  return newest;
}

int removeIn(const QString& folder, bool inCamera, const QDateTime& before) {
  int removed = 0;
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    if (entry.isSymLink()) continue;  // never followed, never ours
    if (!isOwnLeftoverName(entry.fileName(), entry.isDir(), inCamera) || !isOwn(entry)) continue;
    if (lastChange(entry) >= before) continue;
    const bool gone = entry.isDir() ? QDir(entry.absoluteFilePath()).removeRecursively()
                                    : QFile::remove(entry.absoluteFilePath());
    if (gone) {
      ++removed;
    } else {
      debugLog(kArea, QStringLiteral("could not remove %1").arg(entry.absoluteFilePath()));
    }
  }
  return removed;
}

}  // namespace

bool isOwnLeftoverName(const QString& name, bool isFolder, bool inCamera) {
  if (inCamera) {
    // Kept photos, trims, sound edits and conversions: "<ms>.jpg", "<ms>-<n>.<ext>".
    return !isFolder && matchesAny(name, {R"(\d+\.jpg)", R"(\d+-\d+\.[A-Za-z0-9]{1,5})"});
  }
  if (isFolder) {
    // Exports, bursts being packed, files handed to another program.
    return matchesAny(name, {R"(edit_\d+)", R"(burst_\d+_[A-Za-z0-9]{6})", R"(kelvo_shared_[A-Za-z0-9]{6})"});
  }
  return matchesAny(name, {R"(edit_\d+\.[A-Za-z0-9]{1,5})", R"(piece_\d+_\d+\.wav)", R"(video_\d+\.mp4)",
                           R"(whisper_\d+_\d+\.wav)", R"(whisper_test_\d+\.wav)", R"(layer_\d+\.[A-Za-z0-9]{1,5})",
                           R"(kelvo_camera_\d+_\d+\.[A-Za-z0-9]{1,5})"});
}

int removeOldLeftovers(const QString& folder, const QDateTime& now, std::chrono::seconds age) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return 0;
  const QDateTime before = now.addSecs(-age.count());
  int removed = removeIn(folder, false, before);
  const QFileInfo camera(folder + QStringLiteral("/camera"));
  if (camera.isDir() && !camera.isSymLink()) removed += removeIn(camera.absoluteFilePath(), true, before);
  if (removed > 0) debugLog(kArea, QStringLiteral("removed %1 old working files from %2").arg(removed).arg(folder));
  return removed;
}

}  // namespace kelvo
