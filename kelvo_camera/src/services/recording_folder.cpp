#include "services/recording_folder.h"

#include "services/recording_pieces.h"

#include "clock.h"
#include "debug_log.h"
#include "json_files.h"
#include "worker.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace kelvo {
namespace {

constexpr const char* kArea = "recording folder";

QString makeNow(const QDateTime& startedAt) {
  const QString root = RecordingSession::root();
  QString folder;
  for (int attempt = 0;; ++attempt) {
    folder = root + QStringLiteral("/recording_") + QString::number(Clock::nowMicros()) +
             (attempt > 0 ? QLatin1Char('_') + QString::number(attempt) : QString());
    if (!QFileInfo::exists(folder)) break;
  }
  if (!QDir().mkpath(folder)) throw std::runtime_error(("Cannot make the folder " + folder).toStdString());
  try {
    writeJsonFileAtomic(folder + QStringLiteral("/session.json"),
                        Json{{"startedAt", toJson(startedAt.toLocalTime().toString(Qt::ISODateWithMs))}});
  } catch (...) {
    QDir(folder).removeRecursively();
    throw;
  }
  return folder + QStringLiteral("/part_0001.mp4");
}

bool removeNow(const QString& piece) {
  const QString folder = QFileInfo(piece).absolutePath();
  const QString root = QFileInfo(RecordingSession::root()).absoluteFilePath();
  if (QFileInfo(folder).absolutePath() != root) return true;  // not a recording folder
  return QDir(folder).removeRecursively();
}

}  // namespace

QCoro::Task<QString> RecordingFolder::make(QDateTime startedAt) {
  auto making = onWorker([startedAt] { return makeNow(startedAt); });
  QString piece = co_await std::move(making);
  co_return piece;
}

QCoro::Task<void> RecordingFolder::remove(QString piece) {
  auto removing = onWorker([piece] { return removeNow(piece); });
  if (!co_await std::move(removing)) debugLog(kArea, QStringLiteral("Cannot delete the folder of ") + piece);
}

}  // namespace kelvo
