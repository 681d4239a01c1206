#include "services/recording_folder.h"

#include "services/camera_roll.h"
#include "services/file_steps.h"
#include "services/recording_lock.h"
#include "services/recording_pieces.h"

#include "clock.h"
#include "debug_log.h"
#include "disk_room.h"
#include "json_files.h"
#include "worker.h"

#include "kelvo/engine/disk_full.h"
#include "kelvo/engine/sentence_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <memory>
#include <stdexcept>

namespace kelvo {
namespace {

constexpr const char* kArea = "recording folder";

// The locks this program holds, by folder; used on the application thread.
std::map<QString, std::shared_ptr<RecordingLock>>& held() {
  static auto* locks = new std::map<QString, std::shared_ptr<RecordingLock>>;
  return *locks;
}

// The copies of what plays of cut recordings (playable), each with the
// piece it stands for; used on the application thread.
std::map<QString, QString>& standIns() {
  static auto* copies = new std::map<QString, QString>;
  return *copies;
}

// The piece `path` stands for: the piece of a copy, else `path` itself.
QString pieceOf(const QString& path) {
  const auto found = standIns().find(path);
  return found == standIns().end() ? path : found->second;
}

// A copy that stood for a piece is let go of and deleted: the piece is
// filed, or waits for the next start, which judges it again.
void dropStandIn(const QString& path) {
  if (standIns().erase(path) == 0) return;
  if (!QFile::remove(path) && QFileInfo::exists(path)) debugLog(kArea, QStringLiteral("Cannot delete ") + path);
}

QString folderOf(const QString& piece) { return QFileInfo(pieceOf(piece)).absolutePath(); }

struct Made {
  QString piece;
  std::shared_ptr<RecordingLock> lock;
};

Made makeNow(const QDateTime& startedAt) {
  const QString root = RecordingSession::root();
  if (!QDir().mkpath(root)) throw std::runtime_error(("Cannot make the folder " + root).toStdString());
  // A recording is written a fragment at a time: on a disk without a
  // buffer's room it would stop at its first, so it does not start.
  if (diskNearlyFull(root))
    throw SentenceError(QString::fromLatin1(kDiskFullSentence), ("No room for a recording in " + root).toStdString());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString folder = root + QStringLiteral("/recording_") + QString::number(Clock::nowMicros()) +
                           (attempt > 0 ? QLatin1Char('_') + QString::number(attempt) : QString());
    // A name that is taken, or a folder a recovery took before its lock
    // was ours, is passed over for the next name.
    if (QFileInfo::exists(folder) || !QDir().mkdir(folder)) continue;
    std::shared_ptr<RecordingLock> lock = RecordingLock::take(folder);
    if (!lock) continue;
    try {
      writeJsonFileAtomic(folder + QStringLiteral("/session.json"),
                          Json{{"startedAt", toJson(startedAt.toLocalTime().toString(Qt::ISODateWithMs))}});
    } catch (...) {
      QDir(folder).removeRecursively();
      throw;
    }
    return {folder + QStringLiteral("/part_0001.mp4"), std::move(lock)};
  }
  throw std::runtime_error(("Cannot make a recording folder in " + root).toStdString());
}

}  // namespace

bool RecordingFolder::holds(const QString& path) {
  const QString root = QFileInfo(RecordingSession::root()).absoluteFilePath();
  return QFileInfo(folderOf(path)).absolutePath() == root;
}

QCoro::Task<QString> RecordingFolder::make(QDateTime startedAt) {
  auto making = onWorker([startedAt] { return makeNow(startedAt); });
  Made made = co_await std::move(making);
  held()[folderOf(made.piece)] = std::move(made.lock);
  co_return made.piece;
}

QCoro::Task<void> RecordingFolder::remove(QString piece) {
  if (!holds(piece)) co_return;
  const QString folder = folderOf(piece);
  dropStandIn(piece);
  std::shared_ptr<RecordingLock> lock;
  if (auto found = held().find(folder); found != held().end()) {
    lock = std::move(found->second);
    held().erase(found);
  }
  auto removing = onWorker([folder, lock = std::move(lock)]() mutable { return RecordingLock::removeFolder(folder, std::move(lock)); });
  if (!co_await std::move(removing)) debugLog(kArea, QStringLiteral("Cannot delete the folder of ") + piece);
}

void RecordingFolder::release(const QString& piece) {
  held().erase(folderOf(piece));
  dropStandIn(piece);
}

QCoro::Task<std::optional<QString>> RecordingFolder::playable(QString piece) {
  auto judging = RecordingSession::playableOf(piece);
  const std::optional<RecordingSession::Playable> playing = co_await std::move(judging);
  if (!playing) co_return std::nullopt;
  if (playing->copied()) standIns()[playing->video] = piece;
  co_return playing->video;
}

QCoro::Task<CameraItem> RecordingFolder::fileIn(CameraRoll& roll, QString piece, QString mime) {
  if (!holds(piece)) {
    auto adding = roll.add(std::move(piece), CameraKind::video, std::move(mime));
    co_return co_await std::move(adding);
  }
  auto reading = onWorker([folder = folderOf(piece)] { return startOf(folder); });
  const std::optional<std::int64_t> startedAt = co_await std::move(reading);
  std::optional<CameraItem> item;
  try {
    auto adding = roll.addOnce(piece, CameraKind::video, mime, startedAt.value_or(Clock::nowMicros()));
    item = co_await std::move(adding);
  } catch (...) {
    // The recording stays in its folder for the next start's recovery.
    release(piece);
    throw;
  }
  FileSteps::reached("recording: filed");
  // The roll holds its copy: the recording's folder can go.
  auto removing = remove(piece);
  co_await std::move(removing);
  co_return *item;
}

}  // namespace kelvo
