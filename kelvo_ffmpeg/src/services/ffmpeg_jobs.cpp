#include "services/ffmpeg_jobs.h"

#include "services/camera_media.h"
#include "services/ffmpeg_inputs.h"
#include "services/ffmpeg_text.h"
#include "services/job_output_check.h"
#include "services/job_paths.h"
#include "services/media_info.h"

#include "app_folders.h"
#include "clock.h"
#include "debug_log.h"
#include "disk_room.h"
#include "engine_binding.h"
#include "json_files.h"
#include "kelvo/ffmpeg_runner/ffmpeg_log.h"
#include "regular_file.h"
#include "worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kelvo {

FfmpegJobRunner& ffmpegRunner() {
  FfmpegJobRunner* runner = service<FfmpegJobRunner>();
  if (runner == nullptr) throw std::runtime_error("the FFmpeg job runner service is not registered");
  return *runner;
}

QCoro::Task<void> refuseUnlessFiles(QStringList paths) {
  auto looking = onWorker([paths] {
    for (const QString& path : paths)
      if (openRegularFile(pathOfInput(path)).status == JsonReadStatus::unreadable) return std::optional<QString>(path);
    return std::optional<QString>();
  });
  const std::optional<QString> refused = co_await std::move(looking);
  if (refused)
    throw CameraMediaException(QStringLiteral("\"%1\" is not a file: a folder, a pipe or a device is in its place.")
                                   .arg(QFileInfo(*refused).fileName()));
}

namespace {

// The time of a file's last packet, read without decoding: FFmpeg copies
// every sound and picture packet to nothing and reports how far it got.
// Nothing when the read fails or reaches no time.
QCoro::Task<std::optional<double>> lastPacketSeconds(QString path, JobStops stop) {
  auto lastMs = std::make_shared<std::int64_t>(0);
  auto reading = runToCompletion({QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:v?"),
                                  QStringLiteral("-map"), QStringLiteral("0:a?"), QStringLiteral("-c"),
                                  QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                                 std::move(stop), [lastMs](std::int64_t ms) { *lastMs = std::max(*lastMs, ms); });
  const FinishedJob job = co_await std::move(reading);
  if (job.succeeded() && *lastMs > 0) co_return double(*lastMs) / 1000.0;
  debugLog("probe length", job.log);
  co_return std::nullopt;
}

// A file whose probe states no length (a recording written live, such as
// a browser's WebM) is measured: by the longest length its streams state,
// else by a read of its packets. The length found is written into the
// answer as FFprobe would state it; without one the answer stays as it was.
QCoro::Task<MediaInformation> withMeasuredLength(QString path, MediaInformation information, JobStops stop) {
  std::optional<Json> info = information.json ? parseJson(information.json->toStdString()) : std::nullopt;
  if (!info || !statesNoLength(*info)) co_return information;
  std::optional<double> seconds = streamsLengthSeconds(*info);
  if (!seconds) {
    try {
      auto reading = lastPacketSeconds(path, std::move(stop));
      seconds = co_await std::move(reading);
    } catch (const std::exception& error) {
      debugLog("probe length", error);
    }
  }
  if (!seconds) co_return information;
  putStatedLength(*info, *seconds);
  information.json = QByteArray::fromStdString(info->dump());
  co_return information;
}

}  // namespace

QCoro::Task<MediaInformation> probeStoppably(QString path, JobStops stop) {
  if (stop && stop->stopped()) {
    MediaInformation stopped;
    stopped.failure = QStringLiteral("FFprobe was stopped");
    co_return stopped;
  }
  std::function<void(FfmpegJobHandle)> onStarted;
  if (stop) onStarted = [stop](FfmpegJobHandle probe) { stop->started(probe); };
  auto probing = ffmpegRunner().probeFile(std::move(path), std::move(onStarted));
  co_return co_await std::move(probing);
}

QCoro::Task<MediaInformation> probeInput(QString path, JobStops stop) {
  try {
    auto checking = refuseUnlessFiles({path});
    co_await std::move(checking);
  } catch (const CameraMediaException&) {
    MediaInformation refused;
    refused.notMedia = true;
    co_return refused;
  }
  // As every FFmpeg input: a name with a colon is not taken for a protocol.
  auto probing = probeStoppably(ffmpegInputPath(path), stop);
  MediaInformation information = co_await std::move(probing);
  if (stop && stop->stopped()) co_return information;
  auto measuring = withMeasuredLength(path, std::move(information), std::move(stop));
  co_return co_await std::move(measuring);
}

void JobStop::stop() {
  stopped_ = true;
  const std::vector<std::weak_ptr<FfmpegJob>> running = std::exchange(running_, {});
  FfmpegJobRunner* runner = service<FfmpegJobRunner>();
  if (runner == nullptr) return;
  for (const std::weak_ptr<FfmpegJob>& held : running)
    if (const FfmpegJobHandle job = held.lock()) runner->cancel(job);
}

void JobStop::refuseIfStopped() const {
  if (stopped_) throw CameraMediaException(QStringLiteral("Stopped."));
}

void JobStop::started(const FfmpegJobHandle& job) {
  std::erase_if(running_, [](const std::weak_ptr<FfmpegJob>& held) { return held.expired(); });
  if (stopped_) {
    ffmpegRunner().cancel(job);
    return;
  }
  running_.push_back(job);
}

namespace {

// Starts a job in the background and answers it once it has finished;
// `onStarted` is given its handle as soon as the runner hands it out.
QCoro::Task<FfmpegJobHandle> runInBackgroundToEnd(QStringList arguments, FfmpegJobRunner::StatisticsCallback onStatistics,
                                                  std::function<void(FfmpegJobHandle)> onStarted) {
  auto completer = std::make_shared<QPromise<FfmpegJobHandle>>();
  completer->start();
  QFuture<FfmpegJobHandle> finished = completer->future();
  // Callbacks and tasks are named locals: g++ 12 destroys temporaries inside
  // a co_await expression twice.
  FfmpegJobRunner::CompletionCallback onComplete = [completer](FfmpegJobHandle job) {
    completer->addResult(std::move(job));
    completer->finish();
  };
  auto started =
      ffmpegRunner().runInBackground(withFileInputs(std::move(arguments)), std::move(onComplete), std::move(onStatistics));
  const FfmpegJobHandle running = co_await std::move(started);
  if (onStarted) onStarted(running);
  co_return co_await finished;
}

// Checks a job's inputs, and its stop, before it starts; answers the paths
// the job hands FFmpeg, to be taken out of its log.
QCoro::Task<QStringList> mayStart(QStringList arguments, JobStops stop) {
  if (stop) stop->refuseIfStopped();
  auto checking = refuseUnlessFiles(fileInputsOf(arguments));
  co_await std::move(checking);
  auto naming = onWorker([arguments] { return pathsHandedTo(arguments); });
  QStringList paths = co_await std::move(naming);
  if (stop) stop->refuseIfStopped();
  co_return paths;
}

}  // namespace

// The runner is looked up again after every wait: the service published
// when a job started may have been replaced or removed while it ran, and a
// reference held across the wait would then point at nothing.
QCoro::Task<FinishedJob> runToCompletion(QStringList arguments, JobStops stop, std::function<void(std::int64_t)> onTime,
                                         std::function<void(FfmpegJobHandle)> onStarted) {
  auto checking = mayStart(arguments, stop);
  const QStringList handed = co_await std::move(checking);
  // The last output time FFmpeg reported: the length it says it wrote.
  auto writtenMs = std::make_shared<std::optional<std::int64_t>>();
  FfmpegJobRunner::StatisticsCallback onStatistics = [onTime, writtenMs](FfmpegStatistics statistics) {
    *writtenMs = statistics.timeMs;
    if (onTime) onTime(statistics.timeMs);
  };
  FinishedJob job;
  auto running = runInBackgroundToEnd(arguments, std::move(onStatistics), [onStarted, stop](FfmpegJobHandle started) {
    if (stop) stop->started(started);
    if (onStarted) onStarted(started);
  });
  job.handle = co_await std::move(running);
  auto asking = ffmpegRunner().returnCode(job.handle);
  job.returnCode = co_await std::move(asking);
  auto reading = ffmpegRunner().log(job.handle);
  // Every reader of the log, here and in the routines, reads it without
  // the names of the job's files: no name is ever read as FFmpeg's words.
  job.log = withoutPaths((co_await std::move(reading)).value_or(QString()), handed);
  if (job.returnCode == 0) {
    auto judging = outputNotWhole(arguments, job.log, *writtenMs, stop);
    job.notWhole = co_await std::move(judging);
    // Stopped while its output was checked: the check did not end.
    if (!job.notWhole && stop && stop->stopped()) job.notWhole = QStringLiteral("Stopped before its result was checked");
  }
  if (job.notWhole) {
    if (!job.log.isEmpty() && !job.log.endsWith(QLatin1Char('\n'))) job.log += QLatin1Char('\n');
    job.log += asFfmpegErrorLine(*job.notWhole) + QLatin1Char('\n');
  }
  // A file cut off by a failed write is nobody's, and on a full disk it only
  // takes room; so is what a stopped job was writing, for an owner that has
  // gone. What another failure left stays where it is.
  const bool stopped = stop && stop->stopped();
  if (job.notWhole || (!job.succeeded() && (stopped || logSaysWriteFailed(job.log))))
    if (const std::optional<QString> output = jobOutputFile(arguments)) removeQuietly(*output);
  co_return job;
}

QCoro::Task<QString> logOf(FinishedJob job) { co_return job.log; }

CameraMediaException jobFailure(const QString& log, const QString& message) {
  return CameraMediaException(logSaysDiskFull(log) ? QString::fromLatin1(kDiskFullSentence) : message);
}

namespace ffmpeg_internal {

QString fresh(const QString& extension) {
  static std::int64_t counter = 0;
  const QString folder = AppFolders::temporary() + QStringLiteral("/camera");
  QDir().mkpath(folder);
  const std::int64_t ms = Clock::nowMicros() / 1000;
  return QStringLiteral("%1/%2-%3.%4").arg(folder).arg(ms).arg(counter++).arg(extension);
}

QCoro::Task<bool> runFFmpeg(QStringList arguments, QString* log, std::function<void(std::int64_t)> onTime,
                            std::function<void(FfmpegJobHandle)> onStarted, JobStops stop) {
  auto running = runToCompletion(std::move(arguments), std::move(stop), std::move(onTime), std::move(onStarted));
  const FinishedJob job = co_await std::move(running);
  if (job.succeeded()) co_return true;
  if (log != nullptr) *log += job.log;
  co_return false;
}

}  // namespace ffmpeg_internal

QCoro::Task<void> writeWholeFile(QString path, QByteArray bytes) {
  auto written = onWorker([path, bytes] {
    try {
      writeFileAtomic(path, bytes);
    } catch (const WriteFailure& failure) {
      // A write that stopped short tells no reason: the room left does.
      if (failure.diskFull() || diskNearlyFull(path)) throw CameraMediaException(QString::fromLatin1(kDiskFullSentence));
      throw;
    }
  });
  co_await std::move(written);
}

void removeQuietly(const QString& path) { QFile::remove(path); }

bool isNonEmptyFile(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.size() > 0;
}

}  // namespace kelvo
