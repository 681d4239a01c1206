// What every routine of the media service shares: fresh output names, the
// two ways of running a job through the FFmpeg job runner service, and the
// small file steps around them.
#pragma once

#include "kelvo/ffmpeg_runner/ffmpeg_runner_service.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace kelvo {

// The runner the engine published (or a test's). Throws std::runtime_error
// when there is none.
FfmpegJobRunner& ffmpegRunner();

// A finished job: it succeeded when it has a return code and that is 0.
struct FinishedJob {
  FfmpegJobHandle handle;
  std::optional<int> returnCode;
  bool succeeded() const { return returnCode == 0; }
};

// Runs a job to completion and reads its return code.
QCoro::Task<FinishedJob> runToCompletion(QStringList arguments);

// The job's whole log; the empty text when there is none.
QCoro::Task<QString> logOf(FinishedJob job);

namespace ffmpeg_internal {

// The temporary folder + "/camera/" + now in milliseconds + "-" + a
// process-wide counter + "." + extension. Makes the folder; not the file.
QString fresh(const QString& extension);

// Runs a job in the background and waits for it; true on success. On
// failure the job's log is appended to `log` when given. `onTime` is given
// the processed time in milliseconds while the job runs; `onStarted` the
// job's handle as soon as the runner hands it out (so it can be stopped).
QCoro::Task<bool> runFFmpeg(QStringList arguments, QString* log = nullptr,
                            std::function<void(std::int64_t)> onTime = {},
                            std::function<void(FfmpegJobHandle)> onStarted = {});

}  // namespace ffmpeg_internal

// Writes bytes whole (a temporary name, then a rename), off the
// application thread. Throws std::runtime_error on failure.
QCoro::Task<void> writeWholeFile(QString path, QByteArray bytes);

// Removes a file, ignoring errors.
void removeQuietly(const QString& path);

// Whether the path is a file longer than 0 bytes.
bool isNonEmptyFile(const QString& path);

}  // namespace kelvo
