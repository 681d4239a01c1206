#include "services/ffmpeg_jobs.h"

#include "services/ffmpeg_inputs.h"

#include "app_folders.h"
#include "clock.h"
#include "engine_binding.h"
#include "json_files.h"
#include "worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace kelvo {

FfmpegJobRunner& ffmpegRunner() {
  FfmpegJobRunner* runner = service<FfmpegJobRunner>();
  if (runner == nullptr) throw std::runtime_error("the FFmpeg job runner service is not registered");
  return *runner;
}

// The runner is looked up again after every wait: the service published
// when a job started may have been replaced or removed while it ran, and a
// reference held across the wait would then point at nothing.
QCoro::Task<FinishedJob> runToCompletion(QStringList arguments) {
  FinishedJob job;
  auto starting = ffmpegRunner().run(withFileInputs(std::move(arguments)));
  job.handle = co_await std::move(starting);
  auto asking = ffmpegRunner().returnCode(job.handle);
  job.returnCode = co_await std::move(asking);
  co_return job;
}

QCoro::Task<QString> logOf(FinishedJob job) {
  auto reading = ffmpegRunner().log(job.handle);
  const std::optional<QString> log = co_await std::move(reading);
  co_return log.value_or(QString());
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
                            std::function<void(FfmpegJobHandle)> onStarted) {
  auto completer = std::make_shared<QPromise<FfmpegJobHandle>>();
  completer->start();
  QFuture<FfmpegJobHandle> finished = completer->future();
  FfmpegJobRunner::StatisticsCallback onStatistics;
  if (onTime) onStatistics = [onTime](FfmpegStatistics statistics) { onTime(statistics.timeMs); };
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
  const FfmpegJobHandle job = co_await finished;
  auto asking = ffmpegRunner().returnCode(job);
  if (co_await std::move(asking) == 0) co_return true;
  if (log != nullptr) {
    auto reading = ffmpegRunner().log(job);
    const std::optional<QString> text = co_await std::move(reading);
    *log += text.value_or(QString());
  }
  co_return false;
}

}  // namespace ffmpeg_internal

QCoro::Task<void> writeWholeFile(QString path, QByteArray bytes) {
  auto written = onWorker([path, bytes] { writeFileAtomic(path, bytes); });
  co_await std::move(written);
}

void removeQuietly(const QString& path) { QFile::remove(path); }

bool isNonEmptyFile(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.size() > 0;
}

}  // namespace kelvo
