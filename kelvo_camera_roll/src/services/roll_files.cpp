#include "services/roll_files.h"

#include "services/camera_folder.h"
#include "services/camera_media.h"
#include "services/camera_roll.h"
#include "services/file_steps.h"

#include "app_folders.h"
#include "debug_log.h"
#include "disk_flush.h"
#include "disk_room.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <memory>
#include <stdexcept>

namespace kelvo {
namespace {

// The roll's own sentence, shown as it is (a full disk says so).
[[noreturn]] void fail(const QString& message) { throw CameraRollError(message); }

// The mark of a ".part" file still being written: an exclusive lock of it
// (where an open file can be deleted; elsewhere the open file itself keeps
// it), held from its making until it carries its name.
class PartLock {
 public:
  explicit PartLock(const QString& part) {
#if !defined(Q_OS_WIN)
    handle_ = ::open(QFile::encodeName(part).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (handle_ >= 0 && ::flock(handle_, LOCK_EX | LOCK_NB) != 0) {
      ::close(handle_);
      handle_ = -1;
    }
#else
    (void)part;
#endif
  }
  ~PartLock() {
#if !defined(Q_OS_WIN)
    if (handle_ >= 0) ::close(handle_);
#endif
  }
  PartLock(const PartLock&) = delete;
  PartLock& operator=(const PartLock&) = delete;
  bool held() const { return handle_ >= 0; }

 private:
  int handle_ = -1;
};
// A write that failed: on a disk with less than a buffer's room left the
// disk is full, and the sentence says so.
[[noreturn]] void failWriting(const QString& message, const QString& part) {
  if (diskNearlyFull(part)) fail(QString::fromLatin1(kDiskFullSentence));
  fail(message);
}

QString partNameFor(const QString& target) {
  QString part = target + QStringLiteral(".part");
  for (int n = 2; CameraFolder::occupied(part); ++n) part = QStringLiteral("%1.%2.part").arg(target).arg(n);
  return part;
}

void copyWhole(const QString& from, const QString& part, std::unique_ptr<PartLock>& lock) {
  QFile source(from);
  if (!source.open(QIODevice::ReadOnly)) fail(QStringLiteral("Could not read %1: %2").arg(from, source.errorString()));
  QFile copy(part);
  if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    fail(QStringLiteral("Could not write %1: %2").arg(part, copy.errorString()));
  lock = std::make_unique<PartLock>(part);
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 read = source.read(buffer.data(), buffer.size());
    if (read < 0) fail(QStringLiteral("Could not read %1: %2").arg(from, source.errorString()));
    if (read == 0) break;
    // A short write is followed by the next one, whose failure says why
    // (a full disk, a file too large).
    for (qint64 written = 0; written < read;) {
      const qint64 wrote = copy.write(buffer.constData() + written, read - written);
      if (wrote <= 0) failWriting(QStringLiteral("Could not write %1: %2").arg(part, copy.errorString()), part);
      written += wrote;
    }
    FileSteps::reached("copy: part written");
  }
  if (!copy.flush() || !flushHandle(copy.handle())) failWriting(QStringLiteral("Could not write %1 to the disk").arg(part), part);
  copy.close();
  if (QFileInfo(part).size() != QFileInfo(from).size()) fail(QStringLiteral("The copy of %1 is incomplete").arg(from));
}

}  // namespace

RollFiles::Presence RollFiles::presence(const QString& path) {
  const QFileInfo info(path);
  if (info.exists()) return Presence::present;
  const QString folder = CameraFolder::folderOf(path);
  return !folder.isEmpty() && !QFileInfo(folder).isDir() ? Presence::unreachable : Presence::gone;
}

QString RollFiles::copyIn(const QString& from, const std::function<QString()>& target) {
  if (!QFileInfo(from).isFile()) fail(QStringLiteral("There is no file at %1").arg(from));
  QString name = target();
  const QString part = partNameFor(name);
  std::unique_ptr<PartLock> lock;
  try {
    copyWhole(from, part, lock);
    // A rename never replaces a file here; should the name have been taken
    // since it was chosen, choose again.
    for (int attempt = 0; !QFile::rename(part, name); ++attempt) {
      if (attempt >= 16 || !CameraFolder::occupied(name)) fail(QStringLiteral("Could not name the copy %1").arg(name));
      name = target();
    }
  } catch (...) {
    QFile::remove(part);
    throw;
  }
  lock.reset();
  FileSteps::reached("copy: named");
  return name;
}

int RollFiles::removeLeftoverParts(const QString& folder) {
  // "Kelvo 2024-05-01 10.20.30.jpg.part", numbered " (2)" and ".2.part" too.
  static const QRegularExpression dated(
      QStringLiteral(R"(^Kelvo \d{4,}-\d\d-\d\d \d\d\.\d\d\.\d\d( \(\d+\))?\.[^./\\]+(\.\d+)?\.part$)"));
  int removed = 0;
  const QStringList names = QDir(folder).entryList({QStringLiteral("Kelvo *.part")}, QDir::Files | QDir::Hidden);
  for (const QString& name : names) {
    if (!dated.match(name).hasMatch()) continue;
    const QString path = AppFolders::join(folder, name);
    // One still being written (by another copy of the program) is left.
    const PartLock lock(path);
    if (!lock.held()) continue;
    if (QFile::remove(path))
      ++removed;
    else
      debugLog("camera roll", QStringLiteral("could not delete ") + path);
  }
  return removed;
}

void RollFiles::renameFile(const QString& from, const QString& to) {
  if (CameraFolder::occupied(to)) fail(QStringLiteral("%1 is already there").arg(to));
  QFile file(from);
  if (!file.rename(to)) fail(file.errorString());
}

}  // namespace kelvo
