// What every routine of the media service shares: fresh output names, the
// two ways of running a job through the FFmpeg job runner service, and the
// small file steps around them.
#pragma once

#include "kelvo/ffmpeg_runner/ffmpeg_runner_service.h"
#include "services/camera_media.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

// The runner the engine published (or a test's). Throws std::runtime_error
// when there is none.
FfmpegJobRunner& ffmpegRunner();

// A finished job: it succeeded when it has a return code, that is 0 and its
// output is whole (job_output_check.h). FFmpeg 5.1 exits 0 when the disk
// fills while it ends a file, so the code alone is never believed.
struct FinishedJob {
  FfmpegJobHandle handle;
  std::optional<int> returnCode;
  // Why an output is not whole although FFmpeg exited with 0; nothing when
  // it is whole or the job failed by its code.
  std::optional<QString> notWhole;
  // The job's whole log with the paths it handed FFmpeg taken out
  // (withoutPaths), and the line of `notWhole` at its end, logged as an
  // error.
  QString log;
  bool succeeded() const { return returnCode == 0 && !notWhole; }
};

// Ends the jobs of one owner: a page that closes stops the jobs it runs,
// so that no FFmpeg works on for a page that is gone. A job run with a
// stop is killed by stop(), and so is every FFprobe asked for it (the
// check of a job's output, a probe of an input); a job asked for after it
// never starts (its routine fails with "Stopped."), and what a stopped job
// was writing is removed. Application thread only.
class JobStop {
 public:
  void stop();
  bool stopped() const { return stopped_; }

  // The job layer's: throws "Stopped." once stopped; else remembers a job
  // or probe that has started, to end it at stop().
  void refuseIfStopped() const;
  void started(const FfmpegJobHandle& job);

 private:
  bool stopped_ = false;
  std::vector<std::weak_ptr<FfmpegJob>> running_;
};
using JobStops = std::shared_ptr<JobStop>;

// Runs a job to completion, reads its return code and log and checks its
// output; an output that is not whole, or that a failed write cut off, is
// removed. Every job of the media service is judged here, by its log with
// the paths of its files taken out. Refuses a job
// that would read something other than a regular file, as
// refuseUnlessFiles; `stop`, when given, can end the job while it runs.
// `onTime` is given the processed time in milliseconds while the job runs;
// `onStarted` the job's handle as soon as the runner hands it out.
QCoro::Task<FinishedJob> runToCompletion(QStringList arguments, JobStops stop = {},
                                         std::function<void(std::int64_t)> onTime = {},
                                         std::function<void(FfmpegJobHandle)> onStarted = {});

// Every job and probe of the media service passes its inputs through this
// first: FFmpeg and FFprobe wait for good on a named pipe or a device in a
// file's place (and hold on a folder), so a path that the one reader of
// outside files does not find to be a regular file is refused at once with
// CameraMediaException, whether or not it is given in the "file:" form. A
// missing file is left to FFmpeg to tell. Reads the disk on a worker.
QCoro::Task<void> refuseUnlessFiles(QStringList paths);

// What FFprobe answers of a file that refuseUnlessFiles lets through; a
// path it refuses answers as no media, without FFprobe. A file whose
// answer states no length of its own is measured (its streams' lengths,
// else a read of its packets) and the answer carries that length. `stop`,
// when given, ends the probe and the read: the answer is then that the
// file could not be probed.
QCoro::Task<MediaInformation> probeInput(QString path, JobStops stop = {});

// FFprobe's answer on a file as the runner gives it, ended by `stop` when
// one is given.
QCoro::Task<MediaInformation> probeStoppably(QString path, JobStops stop);

// The job's whole log; the empty text when there is none.
QCoro::Task<QString> logOf(FinishedJob job);

// A failed job as the user is told of it: the disk-full sentence when its
// log says the disk is full, else `message`.
CameraMediaException jobFailure(const QString& log, const QString& message);

namespace ffmpeg_internal {

// The temporary folder + "/camera/" + now in milliseconds + "-" + a
// process-wide counter + "." + extension. Makes the folder; not the file.
QString fresh(const QString& extension);

// Runs a job in the background and waits for it; true on success (as
// FinishedJob::succeeded). On failure the job's log is appended to `log`
// when given. `onTime` is given
// the processed time in milliseconds while the job runs; `onStarted` the
// job's handle as soon as the runner hands it out (so it can be stopped).
// Refuses its inputs as runToCompletion does.
QCoro::Task<bool> runFFmpeg(QStringList arguments, QString* log = nullptr,
                            std::function<void(std::int64_t)> onTime = {},
                            std::function<void(FfmpegJobHandle)> onStarted = {}, JobStops stop = {});

}  // namespace ffmpeg_internal

// Writes bytes whole (a temporary name, then a rename), off the
// application thread. Throws CameraMediaException with the disk-full
// sentence when the disk is full, std::runtime_error on other failures.
QCoro::Task<void> writeWholeFile(QString path, QByteArray bytes);

// Removes a file, ignoring errors.
void removeQuietly(const QString& path);

// Whether the path is a file longer than 0 bytes.
bool isNonEmptyFile(const QString& path);

}  // namespace kelvo
