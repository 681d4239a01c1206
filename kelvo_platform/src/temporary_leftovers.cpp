#include "temporary_leftovers.h"

#include "debug_log.h"
#include "json_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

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

// Every text a stored draft holds, at any depth.
void collectTexts(const Json& value, QStringList& texts) {
  if (value.is_string()) texts << QString::fromStdString(value.get<std::string>());
  if (value.is_array() || value.is_object())
    for (const Json& inner : value) collectTexts(inner, texts);
}

// Whether a draft's text names `folder` or a file in it.
bool named(const QStringList& texts, const QString& folder) {
  const QString inside = folder + QLatin1Char('/');
  return std::any_of(texts.cbegin(), texts.cend(),
                     [&](const QString& text) { return text == folder || text.startsWith(inside); });
}

}  // namespace

int removeOldWorkFolders(const QString& workRoot, const QString& drafts, const QDateTime& now,
                         std::chrono::seconds age) {
  if (workRoot.isEmpty() || !QFileInfo(workRoot).isDir()) return 0;
  QStringList texts;
  for (const QFileInfo& draft : QDir(drafts).entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
    const JsonRead read = readJsonFile(draft.absoluteFilePath());
    // A draft that cannot be read might name any folder: none goes.
    if (read.status != JsonReadStatus::ok) return 0;
    collectTexts(read.value, texts);
  }
  const QDateTime before = now.addSecs(-age.count());
  int removed = 0;
  for (const QFileInfo& entry : QDir(workRoot).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
    if (entry.isSymLink() || !isOwn(entry)) continue;
    const QString folder = entry.absoluteFilePath();
    if (named(texts, folder) || lastChange(entry) >= before) continue;
    if (QDir(folder).removeRecursively()) {
      ++removed;
    } else {
      debugLog(kArea, QStringLiteral("could not remove %1").arg(folder));
    }
  }
  return removed;
}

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
