/*
 * Finds or makes the camera folder, picks unused dated file names in a folder and lists the media
 * files there as items. The folder lookup exists as a blocking function and as a coroutine that
 * runs it on a worker; naming and listing touch the disk on the calling thread. The only state
 * shared between calls is the set of unreadable names already logged, which a mutex guards.
 */
#include "services/camera_folder.h"

#include "services/media_library.h"

#include "app_folders.h"
#include "debug_log.h"
#include "worker.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStringDecoder>

#if defined(Q_OS_UNIX)
#include <dirent.h>
#endif

#include <algorithm>
#include <stdexcept>

namespace kelvo {
namespace {

constexpr char kArea[] = "camera folder";

// The second check asks the disk whether a folder really is at the path.
bool makeFolder(const QString& path) { return QDir().mkpath(path) && QFileInfo(path).isDir(); }

// Qt's listing leaves out a file whose name is not valid UTF-8 (no text
// could name it again): such files are said once a run, not taken.
void sayNamesThatAreNotText(const QString& folder) {
#if defined(Q_OS_UNIX)
  // Reads the names as raw bytes, since Qt's own listing would not show the ones looked for here.
  DIR* listing = ::opendir(QFile::encodeName(folder).constData());
  if (listing == nullptr) return;
  // Listings may run on several worker threads at once, and all of them share this set.
  static QMutex lock;
  static QSet<QByteArray> told;
  while (const dirent* entry = ::readdir(listing)) {
    const QByteArray name(entry->d_name);
    // A new decoder for each name, so an error in one name does not mark the next.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(name);
    if (!utf8.hasError()) continue;
    // Keyed by the raw bytes, because two different invalid names can decode to the same text.
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    QMutexLocker guard(&lock);
    if (told.contains(path)) continue;
    told.insert(path);
    debugLog(kArea, QStringLiteral("skipped %1/%2: its name is not valid UTF-8").arg(folder, text));
  }
  ::closedir(listing);
#else
  (void)folder;
#endif
}

}  // namespace

QString CameraFolder::defaultSoundFolder() { return AppFolders::documents() + QStringLiteral("/camera_roll"); }

QString CameraFolder::windowsNow(bool create) {
  const QString folder = AppFolders::join(AppFolders::pictures(), kFolderName);
  // Without `create` the Pictures path is returned whether or not it exists, and Documents is
  // never considered.
  if (!create || QFileInfo(folder).isDir()) return folder;
  if (makeFolder(folder)) return folder;
  debugLog(kArea, QStringLiteral("cannot make %1").arg(folder));
  const QString fallback = AppFolders::join(AppFolders::documents(), kFolderName);
  if (makeFolder(fallback)) return fallback;
  throw std::runtime_error(QStringLiteral("Could not make the folder %1").arg(fallback).toStdString());
}

QCoro::Task<QString> CameraFolder::windows(bool create) {
  // The disk work is done on a worker, so the caller's thread is not held up by it.
  auto task = onWorker([create] { return windowsNow(create); });
  co_return co_await std::move(task);
}

QString CameraFolder::datedName(const QDateTime& time, const QString& extension) {
  const QDate date = time.date();
  const QTime clock = time.time();
  const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
  // Dots part the time because Windows allows no colon in file names. Giving arg() all values at
  // once keeps a percent sign in one value from being taken for a placeholder.
  return QStringLiteral("Kelvo %1-%2-%3 %4.%5.%6.%7")
      .arg(QString::number(date.year()), two(date.month()), two(date.day()), two(clock.hour()), two(clock.minute()),
           two(clock.second()), extension);
}

QString CameraFolder::freeName(const QString& folder, const QString& extension, const QDateTime& time) {
  const QString name = datedName(time, extension);
  QString path = AppFolders::join(folder, name);
  if (!occupied(path)) return path;
  // Cuts the extension and its dot, so the number goes before them: "Kelvo 2024-05-01 10.20.30
  // (2).jpg".
  const QString base = name.left(name.size() - extension.size() - 1);
  for (int number = 2;; ++number) {
    path = AppFolders::join(folder, QStringLiteral("%1 (%2).%3").arg(base).arg(number).arg(extension));
    if (!occupied(path)) return path;
  }
}

std::vector<CameraItem> CameraFolder::list(const QString& folder) {
  std::vector<CameraItem> items;
  const QFileInfo info(folder);
  if (!info.isDir() || !info.isReadable()) {
    debugLog(kArea, QStringLiteral("cannot read the folder %1").arg(folder));
    return items;
  }
  QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (entries.hasNext()) {
    entries.next();
    const QFileInfo file = entries.fileInfo();
    // QDir::Files also lets through links that point to files, so they are dropped here.
    if (file.isSymLink() || !file.isFile()) continue;
    const QString path = file.filePath();
    const auto type = mediaKindOf(path);
    if (!type) continue;
    // Items count in microseconds and the file time is read in milliseconds, hence the factor of
    // 1000.
    items.emplace_back(path, lastComponent(path), type->mime, type->kind,
                       file.lastModified().toMSecsSinceEpoch() * 1000);
  }
  sayNamesThatAreNotText(folder);
  sortNewestFirst(items);
  return items;
}

bool CameraFolder::occupied(const QString& path) {
  const QFileInfo info(path);
  // exists() follows links and is false for a dangling one, so the link itself is asked for as
  // well.
  return info.exists() || info.isSymLink();
}

QString CameraFolder::pathKey(const QString& path) {
#if defined(Q_OS_WIN)
  return path.toLower();
#else
  return path;
#endif
}

QString CameraFolder::folderOf(const QString& path) {
  // Either separator counts, whichever comes last. For "/a" the cut is at 0, which gives "" just
  // as a path without a separator does.
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return cut < 0 ? QString() : path.left(cut);
}

}  // namespace kelvo
