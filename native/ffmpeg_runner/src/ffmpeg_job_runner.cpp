/*
 * Runs FFmpeg jobs and FFprobe probes as child processes and brings their results back to
 * coroutines and callbacks. A job is queued to the jobs thread, where start() launches FFmpeg,
 * readProgress() turns its output into times and end() closes it and posts the result to the
 * answering object, which marks the job finished and calls the completion callback. A probe goes
 * to a thread of its own and answers through a QPromise. The shared FfmpegJob has no lock; queued
 * calls pass it from one thread to the other.
 */
#include "ffmpeg_job_runner.h"

#include "kelvo/ffmpeg_runner/child_process.h"
#include "kelvo/ffmpeg_runner/ffmpeg_log.h"
#include "kelvo/ffmpeg_runner/ffmpeg_programs.h"
#include "progress_reader.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QObject>
#include <QProcess>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include <qcoro/qcorofuture.h>


namespace kelvo {

// One job, or one probe. The process side is touched only on the jobs
// thread (a probe's on the probes thread), the finished side only on the
// answering thread.
class FfmpegJob {
 public:
  FfmpegJob(QStringList arguments, FfmpegJobRunner::CompletionCallback onComplete,
            FfmpegJobRunner::StatisticsCallback onStatistics)
      : arguments(std::move(arguments)),
        onComplete(std::move(onComplete)),
        onStatistics(std::move(onStatistics)) {}

  const QStringList arguments;
  // A probe's handle: cancel() ends its FFprobe. Set before it is handed out.
  bool probe = false;
  // Called at most once: end() moves it out before the call. That also breaks the loop of
  // references made by run(), whose callback holds a promise that comes to hold this job.
  FfmpegJobRunner::CompletionCallback onComplete;
  FfmpegJobRunner::StatisticsCallback onStatistics;

  // Jobs thread.
  QProcess* process = nullptr;
  ProgressReader progress;
  // Raw bytes until end() decodes them in one go, so a UTF-8 character split between two reads
  // still comes out whole.
  QByteArray log;
  // Set on the thread that owns the process. A job that ends after this is set has no return code,
  // even when FFmpeg exited normally.
  bool cancelled = false;
  bool ended = false;

  // Answering thread, once finished.
  bool finished = false;
  std::optional<int> returnCode;
  QString logText;
};

namespace {

// FFmpeg's own options before the caller's: no keyboard, no banner, no
// statistics line in the log, each log line tagged with its level
// (ffmpeg_log.h), progress blocks on standard output.
const QStringList kRunnerOptions = QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                                               QStringLiteral("-nostats")} +
                                   ffmpegLogLevelOptions(QStringLiteral("info")) +
                                   QStringList{QStringLiteral("-progress"), QStringLiteral("pipe:1")};

// FFprobe's JSON for any real file is far below this.
constexpr qsizetype kProbeOutputLimit = 32 * 1024 * 1024;
// The end of FFprobe's error text that is kept to tell why it failed.
constexpr qsizetype kProbeErrorsKept = 16 * 1024;

// What FFprobe's failure says of the file, from its error text with the
// file's path taken out. It reports a file whose contents no demuxer takes
// as "<name>: Invalid data found when processing input" (its words are
// never translated); any other failure (a file it could not open, a read
// error, a program in its place that ends with an error) leaves the file's
// kind unknown.
MediaInformation probeFailure(int code, const QString& errors) {
  MediaInformation information;
  const QStringList errorLines = ffmpegErrorLines(errors);
  if (std::any_of(errorLines.begin(), errorLines.end(), [](const QString& line) {
        return line.endsWith(QLatin1String("Invalid data found when processing input"));
      })) {
    information.notMedia = true;
    return information;
  }
  // Splitting an empty text gives one empty line, so with no error text the answer falls back to
  // the code: empty text and code 1 give "FFprobe ended with the code 1".
  const QStringList lines = errors.trimmed().split(QLatin1Char('\n'));
  const QString last = lines.isEmpty() ? QString() : readFfmpegLogLine(lines.back().trimmed()).text.trimmed();
  information.failure = last.isEmpty() ? QStringLiteral("FFprobe ended with the code %1").arg(code)
                                       : QStringLiteral("FFprobe could not read it (%1)").arg(last);
  return information;
}

// Keeps FFprobe's error text to about its last kProbeErrorsKept bytes.
// The path is taken out before the text is cut, so that no cut leaves a
// piece of it to be read as words of FFprobe's; a character whose bytes
// have not all come yet stays as bytes until they do.
void keepLastErrors(QByteArray& errors, const QString& path) {
  // Up to the limit nothing is cut and the path may still be in the text; the finished handler in
  // probe() takes it out before the text is read.
  if (errors.size() <= kProbeErrorsKept) return;
  qsizetype whole = errors.size();
  // Walks back over continuation bytes to the lead byte of the last character. Three steps are
  // enough, as a four-byte character whose lead byte is fourth from the end is complete. A text
  // ending in E2 82 finds E2 at back = 2 with length 3, so both bytes are held back for the third.
  for (qsizetype back = 1; back <= 3 && back <= errors.size(); ++back) {
    const auto byte = static_cast<unsigned char>(errors.at(errors.size() - back));
    if ((byte & 0xC0) == 0x80) continue;
    const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (length > back) whole = errors.size() - back;
    break;
  }
  // Only whole characters are decoded; a half one would turn into a replacement character, and its
  // remaining bytes in the next read would no longer join up with it.
  QByteArray kept = withoutPaths(QString::fromUtf8(errors.left(whole)), {path}).toUtf8() + errors.mid(whole);
  if (kept.size() > kProbeErrorsKept) kept.remove(0, kept.size() - kProbeErrorsKept);
  errors = std::move(kept);
}

// Destroy it from a thread other than its own two: the destructor waits for a call queued to each
// of them, and such a wait from the same thread never ends.
class Implementation final : public FfmpegJobRunner {
 public:
  // Without a QCoreApplication the answering object stays on the constructing thread, whose event
  // loop then has to deliver the answers.
  explicit Implementation(std::chrono::milliseconds probeTimeout)
      : probeTimeout_(probeTimeout), answering_(new QObject), jobsContext_(new QObject), probesContext_(new QObject) {
    // Answers go to the application thread.
    if (QCoreApplication::instance() != nullptr) answering_->moveToThread(QCoreApplication::instance()->thread());
    jobsThread_.setObjectName(QStringLiteral("ffmpeg jobs"));
    probesThread_.setObjectName(QStringLiteral("ffmpeg probes"));
    jobsContext_->moveToThread(&jobsThread_);
    probesContext_->moveToThread(&probesThread_);
    jobsThread_.start();
    probesThread_.start();
  }

  ~Implementation() override {
    // Kill whatever still runs, in the threads that own the processes.
    for (auto [thread, context] : {std::pair{&jobsThread_, jobsContext_}, std::pair{&probesThread_, probesContext_}}) {
      QMetaObject::invokeMethod(
          context,
          [context] {
            for (QProcess* process : context->findChildren<QProcess*>()) {
              // Disconnected first, so that the kill does not run the finished handlers, which
              // would start answering in the middle of the teardown.
              process->disconnect();
              process->kill();
              process->waitForFinished(2000);
              delete process;
            }
          },
          Qt::BlockingQueuedConnection);
      thread->quit();
      thread->wait();
      delete context;
    }
    delete answering_;
  }

  // Turns the completion callback into a future: the coroutine resumes once end() has marked the
  // job finished, so returnCode() and log() have their answers by then.
  QCoro::Task<FfmpegJobHandle> run(QStringList arguments) override {
    auto promise = std::make_shared<QPromise<FfmpegJobHandle>>();
    promise->start();
    QFuture<FfmpegJobHandle> future = promise->future();
    // The callback is a named local: g++ 12 destroys temporaries inside a
    // co_await expression twice.
    CompletionCallback onComplete = [promise](FfmpegJobHandle job) {
      promise->addResult(std::move(job));
      promise->finish();
    };
    auto started = runInBackground(std::move(arguments), std::move(onComplete), {});
    co_await std::move(started);
    co_return co_await future;
  }

  // QCoro tasks start at once, so the job is queued by the time the caller has the task, awaited
  // or not. The handle comes back without waiting for FFmpeg to start.
  QCoro::Task<FfmpegJobHandle> runInBackground(QStringList arguments, CompletionCallback onComplete,
                                               StatisticsCallback onStatistics) override {
    auto job = std::make_shared<FfmpegJob>(std::move(arguments), std::move(onComplete), std::move(onStatistics));
    QMetaObject::invokeMethod(jobsContext_, [this, job] { start(job); }, Qt::QueuedConnection);
    co_return job;
  }

  // No value has two meanings: the job is not finished, or it ended without a code. log() tells
  // them apart, as it has a value for every finished job.
  QCoro::Task<std::optional<int>> returnCode(FfmpegJobHandle job) override {
    if (!job || !job->finished) co_return std::nullopt;
    co_return job->returnCode;
  }

  QCoro::Task<std::optional<QString>> log(FfmpegJobHandle job) override {
    if (!job || !job->finished) co_return std::nullopt;
    co_return job->logText;
  }

  // Only asks for the end: a running job still finishes through the process's finished signal, and
  // its callback still runs. For a job that has already ended, process is null and the stored code
  // stays as it is.
  void cancel(FfmpegJobHandle job) override {
    if (!job) return;
    QMetaObject::invokeMethod(
        job->probe ? probesContext_ : jobsContext_,
        [job] {
          job->cancelled = true;
          if (job->process != nullptr) job->process->kill();
        },
        Qt::QueuedConnection);
  }

  QCoro::Task<std::optional<QByteArray>> mediaInformation(QString path) override {
    auto probing = probeFile(std::move(path));
    MediaInformation information = co_await std::move(probing);
    co_return std::move(information.json);
  }

  QCoro::Task<MediaInformation> probeFile(QString path) override {
    auto probing = probeFile(std::move(path), {});
    co_return co_await std::move(probing);
  }

  QCoro::Task<MediaInformation> probeFile(QString path, std::function<void(FfmpegJobHandle)> onStarted) override {
    auto job = std::make_shared<FfmpegJob>(QStringList{path}, CompletionCallback(), StatisticsCallback());
    job->probe = true;
    auto promise = std::make_shared<QPromise<MediaInformation>>();
    promise->start();
    QFuture<MediaInformation> future = promise->future();
    // The probe is queued before the handle is handed out, so a cancel() made from onStarted lands
    // behind it in the same thread's queue. onStarted runs on the caller's thread, before this
    // coroutine first waits.
    QMetaObject::invokeMethod(probesContext_, [this, path, promise, job] { probe(path, promise, job); },
                              Qt::QueuedConnection);
    if (onStarted) onStarted(job);
    co_return co_await future;
  }

 private:
  // Jobs thread.
  void start(const FfmpegJobHandle& job) {
    if (job->cancelled) return end(job, std::nullopt, QByteArray("The job was cancelled before it started.\n"));
    const QString program = findFfmpegProgram(QStringLiteral("ffmpeg"));
    if (program.isEmpty())
      return end(job, std::nullopt, QByteArray("ffmpeg was not found next to the program or on the search path.\n"));

    auto* process = new QProcess(jobsContext_);
    job->process = process;
    process->setProgram(program);
    process->setArguments(kRunnerOptions + job->arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    endWithThisProgram(*process);
    // The handlers are connected and the process stored in the job before start(), as a failure to
    // start can be reported from inside that call.
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [this, job] { readProgress(job); });
    QObject::connect(process, &QProcess::readyReadStandardError, process,
                     [job] { job->log.append(job->process->readAllStandardError()); });
    QObject::connect(process, &QProcess::finished, process, [this, job](int code, QProcess::ExitStatus status) {
      readProgress(job);
      job->log.append(job->process->readAllStandardError());
      // A kill does not count as a normal exit. The cancelled flag is checked as well because
      // FFmpeg may exit by itself just before the kill reaches it.
      const bool normal = status == QProcess::NormalExit && !job->cancelled;
      end(job, normal ? std::optional<int>(code) : std::nullopt, {});
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [this, job](QProcess::ProcessError error) {
      if (error != QProcess::FailedToStart) return;  // the others end in finished
      end(job, std::nullopt, QByteArray("ffmpeg could not start: ") + job->process->errorString().toUtf8() + '\n');
    });
    process->start();
  }

  void readProgress(const FfmpegJobHandle& job) {
    // feed() answers only when the time has moved to another millisecond. The reports are posted
    // to the same object as the completion in end(), so they are delivered before it.
    const auto ms = job->progress.feed(job->process->readAllStandardOutput());
    if (!ms || !job->onStatistics) return;
    QMetaObject::invokeMethod(
        answering_, [job, time = *ms] { if (job->onStatistics && !job->finished) job->onStatistics({time}); },
        Qt::QueuedConnection);
  }

  // The common way out of a job, whether FFmpeg was not found, did not start, crashed or finished.
  // The process is let go with deleteLater() because this can run inside one of its own signals.
  void end(const FfmpegJobHandle& job, std::optional<int> code, const QByteArray& note) {
    if (job->ended) return;
    job->ended = true;
    job->log.append(note);
    if (job->process != nullptr) {
      job->process->disconnect();
      job->process->deleteLater();
      job->process = nullptr;
    }
    QMetaObject::invokeMethod(
        answering_,
        [job, code, text = QString::fromUtf8(job->log)] {
          job->returnCode = code;
          job->logText = text;
          job->finished = true;
          auto onComplete = std::move(job->onComplete);
          job->onComplete = nullptr;
          job->onStatistics = nullptr;
          if (onComplete) onComplete(job);
        },
        Qt::QueuedConnection);
    job->log.clear();
  }

  // Probes thread.
  void probe(const QString& path, const std::shared_ptr<QPromise<MediaInformation>>& promise, const FfmpegJobHandle& job) {
    auto answer = [promise](MediaInformation value) {
      promise->addResult(std::move(value));
      promise->finish();
    };
    auto failed = [](const QString& why) {
      MediaInformation information;
      information.failure = why;
      return information;
    };
    if (job->cancelled) return answer(failed(QStringLiteral("FFprobe was stopped")));
    const QString program = findFfmpegProgram(QStringLiteral("ffprobe"));
    if (program.isEmpty()) return answer(failed(QStringLiteral("FFprobe was not found")));

    auto* process = new QProcess(probesContext_);
    job->process = process;
    auto* timer = new QTimer(process);
    auto output = std::make_shared<QByteArray>();
    auto errors = std::make_shared<QByteArray>();
    // Shared by the handlers below, so that of the timeout, the size limit, the error and the
    // normal end just the first one answers.
    auto answered = std::make_shared<bool>(false);
    // Stops the process whatever state it is in. disconnect() comes before kill(), or the kill
    // would come back as another finished signal; the timer is a child of the process and goes
    // with it.
    auto finish = [process, answer, answered, job](MediaInformation value) {
      if (*answered) return;
      *answered = true;
      job->process = nullptr;
      process->disconnect();
      process->kill();
      process->deleteLater();
      answer(std::move(value));
    };
    process->setProgram(program);
    process->setArguments(ffmpegLogLevelOptions(QStringLiteral("error")) +
                          QStringList{QStringLiteral("-print_format"), QStringLiteral("json"),
                                      QStringLiteral("-show_format"), QStringLiteral("-show_streams"), path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    endWithThisProgram(*process);
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process, output, finish, failed] {
      output->append(process->readAllStandardOutput());
      if (output->size() > kProbeOutputLimit) finish(failed(QStringLiteral("FFprobe answered too much")));
    });
    QObject::connect(process, &QProcess::readyReadStandardError, process, [process, path, errors] {
      errors->append(process->readAllStandardError());
      keepLastErrors(*errors, path);
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, path, output, errors, finish, failed, job](int code, QProcess::ExitStatus status) {
                       output->append(process->readAllStandardOutput());
                       errors->append(process->readAllStandardError());
                       // Asked before the exit status, since a cancelled probe was killed and
                       // would otherwise be reported as having stopped by itself.
                       if (job->cancelled) return finish(failed(QStringLiteral("FFprobe was stopped")));
                       if (status != QProcess::NormalExit) return finish(failed(QStringLiteral("FFprobe stopped")));
                       if (code != 0) return finish(probeFailure(code, withoutPaths(QString::fromUtf8(*errors), {path})));
                       const QJsonDocument document = QJsonDocument::fromJson(*output);
                       if (!document.isObject()) return finish(failed(QStringLiteral("FFprobe's answer could not be read")));
                       MediaInformation information;
                       information.json = *output;
                       finish(std::move(information));
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, finish, failed](QProcess::ProcessError error) {
      if (error == QProcess::FailedToStart)
        finish(failed(QStringLiteral("FFprobe could not start: ") + process->errorString()));
    });
    QObject::connect(timer, &QTimer::timeout, process, [finish, failed, limit = probeTimeout_] {
      // Whole seconds, but never shown as 0: a limit of 60000 ms reads 60, one of 500 ms reads 1.
      finish(failed(QStringLiteral("FFprobe did not answer within %1 seconds").arg(std::max<qint64>(1, limit.count() / 1000))));
    });
    timer->setSingleShot(true);
    timer->start(probeTimeout_);
    process->start();
  }

  const std::chrono::milliseconds probeTimeout_;
  QObject* answering_;
  QObject* jobsContext_;
  QObject* probesContext_;
  QThread jobsThread_;
  QThread probesThread_;
};

}  // namespace

// Both threads have been started when this returns. The caller owns the runner, and destroying it
// kills the jobs and probes still running.
std::unique_ptr<FfmpegJobRunner> makeFfmpegJobRunner(std::chrono::milliseconds probeTimeout) {
  return std::make_unique<Implementation>(probeTimeout);
}

}  // namespace kelvo
