// Input names reach FFmpeg and FFprobe as files, whatever they hold.
#include "media_fixture.h"
#include "engine_binding.h"
#include "named_pipe.h"
#include "services/ffmpeg_inputs.h"
#include "services/ffmpeg_jobs.h"
#include "services/ffmpeg_media_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace kelvo {
namespace {

using testing::run;

TEST(FfmpegInputs, EveryFileInputTakesTheFileFormAndFilterSourcesStay) {
  struct Case {
    QStringList given;
    QStringList expected;
  };
  const std::vector<Case> cases = {
      {{"-y", "-i", "/a.mp4", "/out.mp4"}, {"-y", "-i", "file:/a.mp4", "/out.mp4"}},
      {{"-i", "-x.mp4", "-i", "concat:a|b", "o"}, {"-i", "file:-x.mp4", "-i", "file:concat:a|b", "o"}},
      {{"-f", "lavfi", "-i", "testsrc2", "-i", "/b.wav", "o"}, {"-f", "lavfi", "-i", "testsrc2", "-i", "file:/b.wav", "o"}},
      {{"-f", "concat", "-safe", "0", "-i", "/l.txt", "o"}, {"-f", "concat", "-safe", "0", "-i", "file:/l.txt", "o"}},
      {{"-i", "file:/c.mp4", "-vf", "scale=2:2", "o"}, {"-i", "file:/c.mp4", "-vf", "scale=2:2", "o"}},
      {{"-y", "-i"}, {"-y", "-i"}},
  };
  for (const Case& c : cases) EXPECT_EQ(withFileInputs(c.given), c.expected) << c.given.join(' ').toStdString();
}

class FfmpegInputNames : public testing::MediaTest {
 protected:
  void TearDown() override { QDir::setCurrent(previous_); }
  QString previous_ = QDir::currentPath();
};

TEST_F(FfmpegInputNames, NamesThatLookLikeOptionsOrProtocolsAreProbedAndRead) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1, .sound = false});
  ASSERT_TRUE(QDir::setCurrent(scratch.path()));
  for (const QString& name : {QStringLiteral("-clip.mp4"), QStringLiteral("concat:nothing.mp4"),
                             QStringLiteral("http:clip.mp4")}) {
    ASSERT_TRUE(QFile::copy(clip, name)) << name.toStdString();
    EXPECT_TRUE(run(videoLength(name)).has_value()) << name.toStdString();
    const QString sample = run(filterSample(name, true));
    EXPECT_GT(QFileInfo(sample).size(), 0) << name.toStdString();
  }
}

// A named pipe, a folder or a device in a file's place would hold FFmpeg or
// FFprobe for good: every routine refuses it at once, before any program
// starts, and the probes answer nothing.
TEST_F(FfmpegInputNames, WhatIsNotARegularFileIsRefusedBeforeAnyJobStarts) {
  testing::NamedPipe pipe(scratch.file(QStringLiteral("pipe.mp4")));
  ASSERT_TRUE(pipe.made());
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1});
  const QString sentence = QStringLiteral("\"%1\" is not a file: a folder, a pipe or a device is in its place.");
  testing::CountingRunner runner;
  // Also in the "file:" form every input takes on its way to FFmpeg.
  for (const QString& input : {pipe.path(), scratch.path(), QStringLiteral("/dev/zero"), ffmpegInputPath(pipe.path()),
                               ffmpegInputPath(scratch.path())}) {
    SCOPED_TRACE(input.toStdString());
    const QString refused = sentence.arg(QFileInfo(input).fileName());
    EXPECT_EQ(failureOf(filterSample(input, false)), refused);
    EXPECT_EQ(failureOf(filterPhoto(input, QStringLiteral("hflip"))), refused);
    EXPECT_EQ(failureOf(trimVideo(input, std::chrono::seconds(1), false, Duration(0))), refused);
    EXPECT_EQ(failureOf(audioPreviewWav(input)), refused);
    EXPECT_EQ(failureOf(runAudioGraph({clip, input}, QStringLiteral("[0:a][1:a]amix"), scratch.file("o.wav"))), refused);
    EXPECT_EQ(failureOf(joinAll({clip, input})), refused) << "a join list's files are inputs too";
    EXPECT_FALSE(run(videoLength(input)));
    const MediaInformation probed = run(probeInput(input));
    EXPECT_TRUE(probed.notMedia);
    EXPECT_FALSE(probed.json);
  }
  EXPECT_EQ(runner.jobs, 0) << "no FFmpeg was started";
  EXPECT_TRUE(testing::childPrograms().isEmpty()) << testing::childPrograms().join(' ').toStdString();
  EXPECT_FALSE(testing::waitsOnAPipe());
}

// A stop ends the job it runs (FFmpeg is killed) and lets none start after:
// each routine a page runs with its stop.
TEST_F(FfmpegInputNames, AStopEndsItsRunningJobAndStartsNoOther) {
  using namespace std::chrono_literals;
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1});
  struct Routine {
    const char* name;
    std::function<QCoro::Task<QString>(JobStops)> make;
  };
  const std::vector<Routine> routines = {
      {"filterPhoto", [&](JobStops stop) { return filterPhoto(clip, QStringLiteral("hflip"), stop); }},
      {"filterVideo", [&](JobStops stop) { return filterVideo(clip, QStringLiteral("hflip"), stop); }},
      {"audioPreviewWav", [&](JobStops stop) { return audioPreviewWav(clip, std::nullopt, stop); }},
      {"editAudio", [&](JobStops stop) { return editAudio(clip, 1s, 0s, {.volume = 0.5}, stop); }},
  };
  for (const Routine& routine : routines) {
    SCOPED_TRACE(routine.name);
    // Long enough that only a kill ends it within the wait below.
    testing::FakeFfmpeg slow("#!/bin/sh\nexec sleep 40\n");
    auto stop = std::make_shared<JobStop>();
    auto running = routine.make(stop);
    ASSERT_TRUE(testing::waitUntil([] { return testing::childPrograms().contains(QStringLiteral("sleep")); }));
    stop->stop();
    EXPECT_TRUE(testing::waitUntil([] { return testing::childPrograms().isEmpty(); }, 10s))
        << "FFmpeg runs on after the stop";
    EXPECT_NE(failureOf(std::move(running)), QStringLiteral("(no failure)"));
    testing::CountingRunner runner;
    EXPECT_EQ(failureOf(routine.make(stop)), QStringLiteral("Stopped."));
    EXPECT_EQ(runner.jobs, 0);
  }
}

// The runner while it lives: the one it replaced, with the stop pressed
// once FFprobe has answered for `output`, so the job is stopped while its
// result is being checked.
class StopWhileChecked final : public FfmpegJobRunner {
 public:
  StopWhileChecked(JobStops stop, QString output)
      : real_(ffmpegRunner()), stop_(std::move(stop)), output_(std::move(output)) {
    EngineBinding::setServiceForTesting(kRegistrarName, this);
  }
  ~StopWhileChecked() override { EngineBinding::setServiceForTesting(kRegistrarName, &real_); }

  QCoro::Task<FfmpegJobHandle> run(QStringList arguments) override { return real_.run(std::move(arguments)); }
  QCoro::Task<FfmpegJobHandle> runInBackground(QStringList arguments, CompletionCallback onComplete,
                                               StatisticsCallback onStatistics) override {
    return real_.runInBackground(std::move(arguments), std::move(onComplete), std::move(onStatistics));
  }
  QCoro::Task<std::optional<int>> returnCode(FfmpegJobHandle job) override { return real_.returnCode(std::move(job)); }
  QCoro::Task<std::optional<QString>> log(FfmpegJobHandle job) override { return real_.log(std::move(job)); }
  void cancel(FfmpegJobHandle job) override { real_.cancel(std::move(job)); }
  QCoro::Task<std::optional<QByteArray>> mediaInformation(QString path) override {
    return real_.mediaInformation(std::move(path));
  }
  QCoro::Task<MediaInformation> probeFile(QString path) override { return probeFile(std::move(path), {}); }
  QCoro::Task<MediaInformation> probeFile(QString path, std::function<void(FfmpegJobHandle)> onStarted) override {
    const bool theResult = path.endsWith(output_);
    auto probing = real_.probeFile(std::move(path), std::move(onStarted));
    MediaInformation answer = co_await std::move(probing);
    if (theResult) stop_->stop();
    co_return answer;
  }

 private:
  FfmpegJobRunner& real_;
  JobStops stop_;
  QString output_;
};

// A job stopped after FFmpeg ended well but before its result was judged
// has not succeeded: its owner has gone, and what it wrote goes too.
TEST_F(FfmpegInputNames, AJobStoppedWhileItsResultIsCheckedFailsAndLeavesNothing) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1});
  const QString out = scratch.file(QStringLiteral("cut.mp4"));
  auto stop = std::make_shared<JobStop>();
  StopWhileChecked runner(stop, out);
  const FinishedJob job =
      run(runToCompletion({QStringLiteral("-y"), QStringLiteral("-i"), clip, QStringLiteral("-c"), QStringLiteral("copy"), out},
                          stop));
  ASSERT_TRUE(stop->stopped()) << "the result was never probed";
  EXPECT_EQ(job.returnCode, 0);
  EXPECT_FALSE(job.succeeded());
  EXPECT_TRUE(job.log.contains(QStringLiteral("Stopped before its result was checked"))) << job.log.toStdString();
  EXPECT_FALSE(QFileInfo::exists(out)) << "the stopped job's result stayed";
}

}  // namespace
}  // namespace kelvo
