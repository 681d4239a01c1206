/*
 * Moves a file into the capture folder: takeIn runs moveNow on a worker, so the file work, which
 * may be a full copy, does not block the awaiting thread.
 */
#include "services/camera_take_in.h"

#include "app_folders.h"
#include "clock.h"
#include "debug_log.h"
#include "worker.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace kelvo {
namespace {

QString moveNow(const QString& path, const QString& extension) {
  const QString folder = captureFolder();
  if (!QDir().mkpath(folder)) throw std::runtime_error(("Cannot make the folder " + folder).toStdString());
  const QString target =
      AppFolders::join(folder, QString::number(Clock::nowMicros()) + QLatin1Char('.') + extension);
  // Neither rename nor copy overwrites an existing file, so a name already taken ends in the throw
  // below.
  if (QFile::rename(path, target)) return target;
  QFile source(path);
  if (!source.copy(target)) {
    throw std::runtime_error(("Cannot copy " + path + ": " + source.errorString()).toStdString());
  }
  // The copy is complete by now, so a source that cannot be deleted does not fail the move.
  if (!QFile::remove(path)) debugLog("windows camera", QStringLiteral("Cannot delete ") + path);
  return target;
}

}  // namespace

QString captureFolder() { return AppFolders::join(AppFolders::temporary(), QStringLiteral("camera")); }

QCoro::Task<QString> takeIn(QString path, QString extension) {
  auto work = onWorker([path, extension] { return moveNow(path, extension); });
  QString moved = co_await std::move(work);
  co_return moved;
}

}  // namespace kelvo
