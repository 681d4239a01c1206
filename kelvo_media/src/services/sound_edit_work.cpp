/*
 * Finds a sound's working folder by hashing its path, so a renamed sound gets another folder and
 * its unfinished edit has to follow. Each file the draft names is checked against the old folder
 * and placed in the new one, and the draft returned points there, while keys that are skipped keep
 * their old value.
 */
#include "services/sound_edit_work.h"

#include "app_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace kelvo {

QString soundEditFingerprint(const QString& path) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char byte : path.toUtf8()) {
    // Through uint8_t because char may be signed: the byte 0xC3 would otherwise widen to
    // 0xFFFFFFFFFFFFFFC3 and disturb the upper bits of the hash.
    hash ^= std::uint8_t(byte);
    hash *= 0x100000001b3ULL;
  }
  return QString::number(hash, 16);
}

QString soundEditFolderOf(const QString& path) {
  return AppFolders::join(AppFolders::join(AppFolders::applicationSupport(), QStringLiteral("audio_edit")),
                          soundEditFingerprint(path));
}

Json carrySoundEditWork(const Json& draft, const QString& from, const QString& to) {
  const QString oldFolder = QFileInfo(soundEditFolderOf(from)).canonicalFilePath();
  const QString newFolder = soundEditFolderOf(to);
  Json moved = draft;
  if (oldFolder.isEmpty()) return moved;  // no working files to carry
  for (const char* key : {"work", "clip"}) {
    const std::optional<QString> named = jsonString(draft, key);
    if (!named) continue;
    // Only the old folder's own files: a draft never takes anything else.
    const QFileInfo file(*named);
    // Both sides are canonical, so a symbolic link along the folder's path does not spoil the
    // comparison; a file in a subfolder fails it.
    if (!file.isFile() || file.isSymLink() || QFileInfo(file.absolutePath()).canonicalFilePath() != oldFolder) continue;
    if (!QDir().mkpath(newFolder)) throw std::runtime_error("cannot make the working folder of the renamed sound");
    const QString target = AppFolders::join(newFolder, file.fileName());
    QFile::remove(target);  // a leftover of that name is no one's
    std::error_code failed;
    // The overload with an error code does not throw when linking is refused, as across file
    // systems, so the copy below gets its turn.
    std::filesystem::create_hard_link(std::filesystem::path(file.absoluteFilePath().toStdU16String()),
                                      std::filesystem::path(target.toStdU16String()), failed);
    if (failed && !QFile::copy(file.absoluteFilePath(), target)) {
      QFile::remove(target);
      throw std::runtime_error(QStringLiteral("cannot carry %1 to the renamed sound's working folder")
                                   .arg(file.fileName())
                                   .toStdString());
    }
    moved[key] = toJson(target);
  }
  return moved;
}

}  // namespace kelvo
