// What the media service's tests share: a real job runner published as the
// service, clips made with lavfi at test time, and the debug log caught.
#pragma once

#include "qt_printers.h"
#include "test_support.h"

#include "kelvo/ffmpeg_runner/ffmpeg_runner_service.h"
#include "services/camera_media.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <chrono>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

namespace kelvo::testing {

struct ClipRecipe {
  double seconds = 1;
  QString size = QStringLiteral("160x120");
  int rate = 25;
  bool sound = true;
  int toneHz = 440;
  int sampleRate = 44100;
  QStringList output;  // extra output arguments
};

class MediaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();

  // A clip of testsrc2 (and a sine) in the scratch folder.
  QString makeClip(const QString& name, const ClipRecipe& recipe = {});
  // A sound file of a sine.
  QString makeTone(const QString& name, double seconds, int hz, int sampleRate = 44100);
  // A WebM of testsrc2 and a sine written live, to a pipe, as a browser
  // records one: it states no length of its own.
  QString makeLiveWebm(const QString& name, double seconds);
  // The message of the CameraMediaException (or other error) the task
  // throws, or "(no failure)".
  template <class T>
  static QString failureOf(QCoro::Task<T> task) {
    try {
      run(std::move(task));
    } catch (const CameraMediaException& error) {
      return error.message();
    } catch (const std::exception& error) {
      return QString::fromUtf8(error.what());
    }
    return QStringLiteral("(no failure)");
  }
  // Runs ffmpeg directly and answers whether it succeeded.
  static bool ffmpeg(const QStringList& arguments);

  ScratchFolder scratch;
};

// Counts the jobs it passes on to the real runner; serves as the runner
// while it lives. After `hold()`, background jobs that finish are answered
// only at `release()`.
class CountingRunner final : public FfmpegJobRunner {
 public:
  CountingRunner();
  ~CountingRunner() override;
  int jobs = 0;
  void hold() { held_->holding = true; }
  // Finished background jobs waiting for `release()`.
  std::size_t held() const { return held_->answers.size(); }
  // Answers the held jobs and holds no more.
  void release();
  // Every probe answers nothing, as for a file FFprobe cannot read.
  bool probesAnswerNothing = false;
  // Every probe states this as the file's duration (FFprobe's text).
  std::optional<QString> statedDuration;
  QCoro::Task<FfmpegJobHandle> run(QStringList arguments) override;
  QCoro::Task<FfmpegJobHandle> runInBackground(QStringList arguments, CompletionCallback onComplete,
                                               StatisticsCallback onStatistics) override;
  QCoro::Task<std::optional<int>> returnCode(FfmpegJobHandle job) override;
  QCoro::Task<std::optional<QString>> log(FfmpegJobHandle job) override;
  void cancel(FfmpegJobHandle job) override;
  QCoro::Task<std::optional<QByteArray>> mediaInformation(QString path) override;
  QCoro::Task<MediaInformation> probeFile(QString path) override;

 private:
  struct Held {
    bool holding = false;
    std::vector<std::function<void()>> answers;
  };
  FfmpegJobRunner& real_;
  std::shared_ptr<Held> held_ = std::make_shared<Held>();  // also with jobs that end after the runner
};

// Facts of a file, read with ffprobe directly.
QString probeEntry(const QString& path, const QString& entries, const QString& streams = QString());
bool hasAudio(const QString& path);
// The format's duration in seconds.
double secondsOf(const QString& path);
// Whether every picture and sound of a video decodes, read with FFmpeg
// directly (it stops at the first that does not).
bool decodesToItsEnd(const QString& path);
// The dominant frequency of a sound's first second past `skip`, measured
// by counting zero crossings of its mono 16-bit samples.
double measuredFrequency(const QString& path, double skip = 0.1);

// A program named `name` ("ffmpeg", "ffprobe") with the given text, first
// on the search path while it lives.
class FakeFfmpeg {
 public:
  explicit FakeFfmpeg(const QByteArray& text, const QString& name = QStringLiteral("ffmpeg"));
  ~FakeFfmpeg();

 private:
  ScratchFolder folder_;
  QByteArray oldPath_;
};

// A real runner whose probes end after `probeTimeout`, serving while it
// lives.
class QuickProbeRunner {
 public:
  explicit QuickProbeRunner(std::chrono::milliseconds probeTimeout);
  ~QuickProbeRunner();

 private:
  std::unique_ptr<FfmpegJobRunner> runner_;
};

// Everything written to standard error while it lives.
class CapturedLog {
 public:
  CapturedLog();
  ~CapturedLog();
  QString text();

 private:
  int saved_ = -1;
  std::FILE* file_ = nullptr;
};

}  // namespace kelvo::testing
