// What the application sees of the FFmpeg job runner service.
//
// The service runs the "ffmpeg" and "ffprobe" programs found next to the
// program or on the search path, each job as an argument list (never
// through a shell), on the service's own threads. Every answer and every
// callback arrives on the application thread.
#pragma once

#include "kelvo_ffmpeg_runner_plugin.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

// One job of the runner. Its handle stays valid as long as the caller keeps
// it; the runner forgets a job once it has finished and nobody holds it.
class FfmpegJob;
using FfmpegJobHandle = std::shared_ptr<FfmpegJob>;

// What FFprobe made of a file. Exactly one holds: `json` when it read the
// file, `notMedia` when it read the file and found no media in it, else
// `failure` says why the file could not be probed at all (no FFprobe, a
// time-out, a file it could not open): the file may well be media.
struct MediaInformation {
  std::optional<QByteArray> json;  // FFprobe's JSON text: an object with "format" and "streams"
  bool notMedia = false;
  QString failure;  // in words for the user, without a full stop
};

// What a running job reports while it runs.
struct FfmpegStatistics {
  // The processed output time, in whole milliseconds.
  std::int64_t timeMs = 0;
};

class FfmpegJobRunner {
 public:
  static constexpr const char* kRegistrarName = KELVO_FFMPEG_RUNNER_REGISTRAR_NAME;
  virtual ~FfmpegJobRunner() = default;

  using CompletionCallback = std::function<void(FfmpegJobHandle)>;
  using StatisticsCallback = std::function<void(FfmpegStatistics)>;

  // Runs FFmpeg with `arguments` (without the program name) and answers the
  // job once it has finished.
  virtual QCoro::Task<FfmpegJobHandle> run(QStringList arguments) = 0;

  // Starts FFmpeg with `arguments` and answers the job at once. `onComplete`
  // is called once with the finished job; `onStatistics`, when given, with
  // the processed time while the job runs.
  virtual QCoro::Task<FfmpegJobHandle> runInBackground(QStringList arguments, CompletionCallback onComplete,
                                                       StatisticsCallback onStatistics = {}) = 0;

  // A finished job's exit code; nothing when the process crashed, was
  // cancelled, could not start, or the job has not finished.
  virtual QCoro::Task<std::optional<int>> returnCode(FfmpegJobHandle job) = 0;

  // The whole text FFmpeg logged for a finished job; nothing before it ends.
  virtual QCoro::Task<std::optional<QString>> log(FfmpegJobHandle job) = 0;

  // Stops a job: its process is killed (or never started); it then finishes
  // without a return code. A probe's handle (below) ends its FFprobe: the
  // probe then answers as one that could not be probed.
  virtual void cancel(FfmpegJobHandle job) = 0;

  // The media information of a file as FFprobe's JSON text (an object with
  // "format" and "streams"); nothing when the file cannot be read.
  virtual QCoro::Task<std::optional<QByteArray>> mediaInformation(QString path) = 0;

  // The media information of a file, telling a file that is not media from
  // one that could not be probed. A runner that tells no reasons answers
  // every unread file as one that could not be probed.
  virtual QCoro::Task<MediaInformation> probeFile(QString path) {
    auto asking = mediaInformation(std::move(path));
    std::optional<QByteArray> json = co_await std::move(asking);
    MediaInformation information;
    if (json) information.json = std::move(json);
    else information.failure = QStringLiteral("FFprobe could not read it");
    co_return information;
  }

  // As probeFile, and `onStarted` is given the probe's handle at once, so
  // that its owner can end it with cancel() before FFprobe answers. A
  // runner whose probes cannot be ended gives no handle.
  virtual QCoro::Task<MediaInformation> probeFile(QString path, std::function<void(FfmpegJobHandle)> onStarted) {
    (void)onStarted;
    return probeFile(std::move(path));
  }
};

}  // namespace kelvo
