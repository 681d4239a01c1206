/*
 * Tries the runner against the real FFmpeg and FFprobe, and against small fake programs where a
 * crash, a failed start or a hang is wanted. Each FfmpegRunnerTest case has its own runner and
 * scratch folder, and the callbacks arrive only while the application's events are run. One case
 * kills a separate program to see that FFmpeg does not outlive the program that started it, and
 * ProgressReader is tested by itself on chunks of text.
 */
#include "ffmpeg_job_runner.h"
#include "progress_reader.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace kelvo {
namespace {

using testing::run;
using testing::ScratchFolder;
using testing::waitUntil;

// FFmpeg makes the picture itself, so no input file is needed. With seconds "1" at 25 frames a
// second the clip has 25 frames. -y overwrites an existing output without asking.
QStringList clipArguments(const QString& out, const QString& seconds, const QString& size = QStringLiteral("160x120")) {
  return {QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
          QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(size, seconds), QStringLiteral("-c:v"),
          QStringLiteral("mpeg4"), out};
}

// Puts a program named `name` ("ffmpeg", "ffprobe") with the given text
// first on the search path while it lives.
class FakeFfmpeg {
 public:
  explicit FakeFfmpeg(const QByteArray& text, const QString& name = QStringLiteral("ffmpeg")) : oldPath_(qgetenv("PATH")) {
    QFile file(folder_.file(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    // Closed before it is run: Linux refuses to execute a file that is still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The runner looks the program up anew for each job, so this reaches a runner made earlier.
    // The old path stays behind it, where the scripts still find tools such as sleep.
    qputenv("PATH", folder_.path().toUtf8() + ':' + oldPath_);
  }
  ~FakeFfmpeg() { qputenv("PATH", oldPath_); }

 private:
  ScratchFolder folder_;
  QByteArray oldPath_;
};

class FfmpegRunnerTest : public ::testing::Test {
 protected:
  std::unique_ptr<FfmpegJobRunner> runner = makeFfmpegJobRunner();
  ScratchFolder scratch;
};

TEST_F(FfmpegRunnerTest, RunsAJobToCompletionWithItsCodeAndLog) {
  const QString out = scratch.file(QStringLiteral("clip.mp4"));
  const FfmpegJobHandle job = run(runner->run(clipArguments(out, QStringLiteral("1"))));
  EXPECT_EQ(run(runner->returnCode(job)), std::optional<int>(0));
  EXPECT_GT(QFileInfo(out).size(), 0);
  EXPECT_TRUE(run(runner->log(job)).value().contains(QStringLiteral("Output #0")));

  // FFmpeg itself exits with an error here, so there is a code, unlike after a crash or a cancel.
  const FfmpegJobHandle bad = run(runner->run({QStringLiteral("-i"), scratch.file(QStringLiteral("missing.mp4")),
                                              scratch.file(QStringLiteral("x.mp4"))}));
  const auto code = run(runner->returnCode(bad));
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
  EXPECT_TRUE(run(runner->log(bad)).value().contains(QStringLiteral("No such file or directory")));
}

TEST_F(FfmpegRunnerTest, ReportsProcessedTimeAndCompletesOnTheApplicationThread) {
  std::vector<std::int64_t> times;
  int completions = 0;
  bool allOnAppThread = true;
  FfmpegJobHandle finished;
  const QString out = scratch.file(QStringLiteral("clip.mp4"));
  const FfmpegJobHandle job = run(runner->runInBackground(
      clipArguments(out, QStringLiteral("3"), QStringLiteral("640x360")),
      [&](FfmpegJobHandle done) {
        allOnAppThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
        ++completions;
        finished = done;
      },
      [&](FfmpegStatistics statistics) {
        allOnAppThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
        times.push_back(statistics.timeMs);
      }));
  ASSERT_TRUE(waitUntil([&] { return completions > 0; }, std::chrono::seconds(30)));
  // A second completion waiting in the queue would be delivered here, before the count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(finished, job);
  EXPECT_TRUE(allOnAppThread);
  EXPECT_EQ(run(runner->returnCode(job)), std::optional<int>(0));
  ASSERT_FALSE(times.empty());
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
  // The clip lasts 3000 ms and a frame 40 ms, so the last report may be off by two frames.
  EXPECT_GE(times.back(), 2900);
  EXPECT_LE(times.back(), 3100);
}

TEST_F(FfmpegRunnerTest, CancellingKillsTheProcessAndLeavesNoReturnCode) {
  bool completed = false;
  bool sawTime = false;
  const QString out = scratch.file(QStringLiteral("long.mp4"));
  // -re reads the input at its own speed, so 600 seconds of picture would take ten minutes and the
  // job cannot end by itself within the waits below.
  const FfmpegJobHandle job = run(runner->runInBackground(
      {QStringLiteral("-y"), QStringLiteral("-re"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("testsrc2=size=160x120:rate=25:duration=600"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"), out},
      [&](FfmpegJobHandle) { completed = true; }, [&](FfmpegStatistics) { sawTime = true; }));
  // Progress shows that the process is running, so the cancel has something to kill.
  ASSERT_TRUE(waitUntil([&] { return sawTime; }, std::chrono::seconds(20)));
  runner->cancel(job);
  ASSERT_TRUE(waitUntil([&] { return completed; }, std::chrono::seconds(10)));
  EXPECT_EQ(run(runner->returnCode(job)), std::nullopt);
  // An unfinished job has no return code either; the log, which only a finished job has, shows
  // that this one ended.
  EXPECT_TRUE(run(runner->log(job)).has_value());
}

TEST_F(FfmpegRunnerTest, ACrashedProcessHasNoReturnCodeEvenWithItsOutputWritten) {
  const QString out = scratch.file(QStringLiteral("crashed.mp4"));
  // The empty loop leaves the last argument in "last", which is the output path because the
  // caller's arguments follow the runner's own. The script writes to it and then kills its own
  // shell with SIGSEGV, so the output exists although the run crashed.
  FakeFfmpeg fake("#!/bin/sh\nfor last; do :; done\necho partial > \"$last\"\necho 'about to crash' >&2\nkill -SEGV $$\n");
  const FfmpegJobHandle job = run(runner->run({QStringLiteral("-y"), out}));
  EXPECT_EQ(run(runner->returnCode(job)), std::nullopt);
  EXPECT_TRUE(QFileInfo::exists(out));
  EXPECT_TRUE(run(runner->log(job)).value().contains(QStringLiteral("about to crash")));
}

TEST_F(FfmpegRunnerTest, AProgramThatCannotStartHasNoReturnCode) {
  // The string is in two pieces because E is a hex digit and would be read as part of \x7f. The
  // file has the ELF mark but no valid header, so the system refuses to run it.
  FakeFfmpeg fake(QByteArray("\x7f" "ELF not really a program", 24));
  const FfmpegJobHandle job = run(runner->run({QStringLiteral("-version")}));
  EXPECT_EQ(run(runner->returnCode(job)), std::nullopt);
  EXPECT_TRUE(run(runner->log(job)).value().contains(QStringLiteral("could not start")));
}

TEST_F(FfmpegRunnerTest, MediaInformationIsFfprobeJsonOrNothing) {
  const QString clip = scratch.file(QStringLiteral("clip.mp4"));
  ASSERT_EQ(run(runner->returnCode(run(runner->run(clipArguments(clip, QStringLiteral("1")))))), std::optional<int>(0));
  const auto info = run(runner->mediaInformation(clip));
  ASSERT_TRUE(info.has_value());
  const QJsonObject object = QJsonDocument::fromJson(*info).object();
  EXPECT_EQ(object.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString(),
            QStringLiteral("1.000000"));
  EXPECT_EQ(object.value(QStringLiteral("streams")).toArray().size(), 1);

  EXPECT_EQ(run(runner->mediaInformation(scratch.file(QStringLiteral("missing.mp4")))), std::nullopt);
  QFile text(scratch.file(QStringLiteral("notes.mp4")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a video at all");
  text.close();
  EXPECT_EQ(run(runner->mediaInformation(text.fileName())), std::nullopt);
}

// The processes whose parent is `parent`, from /proc.
QList<qint64> childrenOf(qint64 parent) {
  QList<qint64> children;
  for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 pid = name.toLongLong(&number);
    if (!number) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // "pid (name) state ppid ...": the name may hold spaces and brackets.
    const QByteArray line = stat.readAll();
    // For "12 (a b) S 34 ..." the text after the last bracket is "S 34 ...", so after[0] is the
    // state and after[1] the parent, 34.
    const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (after.size() > 1 && after[1].toLongLong() == parent) children << pid;
  }
  return children;
}

// Whether the process runs (a zombie, waiting for a parent to reap it, has
// ended).
bool running(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

// A probe asked for with a handle is ended by cancel(): its FFprobe goes,
// and the probe answers that it was stopped.
TEST_F(FfmpegRunnerTest, CancellingAProbeEndsItsFfprobe) {
  // exec puts sleep in the shell's place, so the kill hits the one process there is. Without it
  // the shell could die and sleep live on.
  FakeFfmpeg fake("#!/bin/sh\nexec sleep 600\n", QStringLiteral("ffprobe"));
  FfmpegJobHandle probe;
  auto probing = runner->probeFile(scratch.file(QStringLiteral("any.mp4")), [&probe](FfmpegJobHandle started) { probe = started; });
  ASSERT_TRUE(probe) << "the handle comes at once";
  // Counts living children only, as a killed one stays listed in /proc until it is reaped.
  const auto probes = [] {
    QList<qint64> living;
    for (const qint64 child : childrenOf(QCoreApplication::applicationPid()))
      if (running(child)) living << child;
    return living;
  };
  ASSERT_TRUE(waitUntil([&] { return !probes().isEmpty(); }));
  runner->cancel(probe);
  const MediaInformation answer = run(std::move(probing));
  EXPECT_FALSE(answer.json);
  EXPECT_FALSE(answer.notMedia);
  EXPECT_EQ(answer.failure, QStringLiteral("FFprobe was stopped"));
  EXPECT_TRUE(waitUntil([&] { return probes().isEmpty(); }));
}

TEST(FfmpegChildren, FfmpegEndsWhenTheProgramThatStartedItIsKilled) {
  QProcess holder;
  holder.start(QStringLiteral(KELVO_FFMPEG_CHILD_HOLDER));
  ASSERT_TRUE(holder.waitForStarted());
  ASSERT_TRUE(holder.waitForReadyRead(30000)) << holder.readAllStandardError().toStdString();
  const QList<qint64> children = childrenOf(holder.processId());
  ASSERT_EQ(children.size(), 1);
  // Kept by its pid, since an orphan gets another parent and is no longer found through the
  // holder. SIGKILL lets no destructor run, so the holder's runner cannot end FFmpeg itself.
  const qint64 ffmpeg = children.first();
  ASSERT_TRUE(running(ffmpeg));
  ::kill(pid_t(holder.processId()), SIGKILL);
  ASSERT_TRUE(holder.waitForFinished(10000));
  const bool ended = waitUntil([&] { return !running(ffmpeg); }, std::chrono::seconds(20));
  if (!ended) ::kill(pid_t(ffmpeg), SIGKILL);  // leave nothing behind either way
  EXPECT_TRUE(ended);
}

TEST(ProgressReader, ReadsOutTimeInWholeMillisecondsAcrossChunks) {
  ProgressReader reader;
  // The cut-off "out_ti" waits in the reader and is completed by the next chunk to 1234567
  // microseconds, which is 1234 whole milliseconds.
  EXPECT_EQ(reader.feed("frame=1\nout_time_us=N/A\nout_ti"), std::nullopt);
  EXPECT_EQ(reader.feed("me_us=1234567\nprogress=continue\n"), std::optional<std::int64_t>(1234));
  EXPECT_EQ(reader.feed("out_time_us=1234999\n"), std::nullopt);  // the same millisecond
  EXPECT_EQ(reader.feed("out_time_us=2000000\nout_time_us=2500000\nprogress=end\n"), std::optional<std::int64_t>(2500));
}

}  // namespace
}  // namespace kelvo
