#include "camera_media_io.h"

#include "app_folders.h"
#include "clock.h"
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

// The "camera" folder of the temporary folder, made when missing, and in it
// a name from the current time in milliseconds.
QString fresh(std::int64_t millis) {
  const QString folder = AppFolders::temporary() + QStringLiteral("/camera");
  if (!QDir().mkpath(folder)) {
    throw std::runtime_error(QStringLiteral("cannot make the folder %1").arg(folder).toStdString());
  }
  return folder + QLatin1Char('/') + QString::number(millis) + QStringLiteral(".jpg");
}

void writeSynced(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  auto fail = [&](const QString& why) {
    throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, why).toStdString());
  };
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(file.errorString());
  if (file.write(bytes) != bytes.size() || !file.flush()) fail(file.errorString());
#if defined(Q_OS_WIN)
  if (_commit(file.handle()) != 0) fail(QStringLiteral("cannot flush to disk"));
#else
  if (::fsync(file.handle()) != 0) fail(QString::fromLocal8Bit(std::strerror(errno)));
#endif
}

}  // namespace

QCoro::Task<QString> keepPhoto(QByteArray bytes) {
  const std::int64_t millis = Clock::nowMicros() / 1000;
  auto work = [bytes = std::move(bytes), millis] {
    const QString path = fresh(millis);
    writeSynced(path, bytes);
    return QFileInfo(path).absoluteFilePath();
  };
  auto keeping = onWorker(std::move(work));
  QString path = co_await std::move(keeping);
  co_return path;
}

}  // namespace kelvo
