#include "camera_media_io.h"

#include "services/camera_media.h"

#include "app_folders.h"
#include "clock.h"
#include "disk_room.h"
#include "kelvo/engine/disk_full.h"
#include "worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kelvo {
namespace {

// The "camera" folder of the temporary folder, made when missing.
QString cameraFolder() {
  const QString folder = AppFolders::temporary() + QStringLiteral("/camera");
  if (!QDir().mkpath(folder)) {
    throw std::runtime_error(QStringLiteral("cannot make the folder %1").arg(folder).toStdString());
  }
  return folder;
}

// Writes `bytes` to a new file named by the time in milliseconds. A name
// that is already taken (another photo kept in the same millisecond) is
// never replaced: the next millisecond's name is tried instead. A write
// that fails takes back what it wrote; on a disk without room it says so.
QString writeNew(const QString& folder, std::int64_t millis, const QByteArray& bytes) {
  for (;; ++millis) {
    const QString path = folder + QLatin1Char('/') + QString::number(millis) + QStringLiteral(".jpg");
    QFile file(path);
    bool made = false;
    auto fail = [&](const QString& why) {
      if (made) {
        file.close();
        QFile::remove(path);
      }
      // A write that stopped short tells no reason: the room left does.
      const bool full = diskNearlyFull(path);
      const QString detail = QStringLiteral("cannot write %1: %2")
                                 .arg(path, full ? QStringLiteral("No space left on device") : why);
      if (full) throw CameraMediaException(QString::fromLatin1(kDiskFullSentence), detail.toStdString());
      throw std::runtime_error(detail.toStdString());
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      if (QFileInfo::exists(path)) continue;
      fail(file.errorString());
    }
    made = true;
    if (file.write(bytes) != bytes.size() || !file.flush()) fail(file.errorString());
#if defined(Q_OS_WIN)
    if (_commit(file.handle()) != 0) fail(QStringLiteral("cannot flush to disk"));
#else
    if (::fsync(file.handle()) != 0) fail(QString::fromLocal8Bit(std::strerror(errno)));
#endif
    file.close();
    if (file.error() != QFileDevice::NoError) fail(file.errorString());
    return path;
  }
}

}  // namespace

QCoro::Task<QString> keepPhoto(QByteArray bytes) {
  const std::int64_t millis = Clock::nowMicros() / 1000;
  auto work = [bytes = std::move(bytes), millis] {
    return QFileInfo(writeNew(cameraFolder(), millis, bytes)).absoluteFilePath();
  };
  auto keeping = onWorker(std::move(work));
  QString path = co_await std::move(keeping);
  co_return path;
}

}  // namespace kelvo
