/*
 * Makes small clips with the ffmpeg program, reads facts back from files, and swaps the job runner
 * registered with EngineBinding. One real runner is the default service; CountingRunner and
 * QuickProbeRunner replace it when constructed and put it back when destroyed. Their lives should
 * not overlap, since the first to end restores the default while the other still exists.
 * FakeFfmpeg and CapturedLog follow the same scoped pattern on the process-wide PATH and standard
 * error.
 */
#include "media_fixture.h"

#include "engine_binding.h"
#include "ffmpeg_job_runner.h"

#include <QFile>
#include <QProcess>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelvo::testing {

namespace {
FfmpegJobRunner& realRunner() {
  // Built on the first call and shared by later ones. Releasing the unique_ptr means no static
  // destructor ends the runner at exit.
  static FfmpegJobRunner* runner = makeFfmpegJobRunner().release();  // lives for the whole program
  return *runner;
}
// Callers pass `this` or an object they own, so each must register another runner before its own
// goes away.
void serve(FfmpegJobRunner* runner) { EngineBinding::setServiceForTesting(FfmpegJobRunner::kRegistrarName, runner); }
}  // namespace

void MediaTest::SetUpTestSuite() { serve(&realRunner()); }

namespace {
QCoro::Task<std::optional<QByteArray>> nothingProbed() { co_return std::nullopt; }
}  // namespace

CountingRunner::CountingRunner() : real_(realRunner()) { serve(this); }
// The default runner is registered before the held answers run, so an answer that looks up the
// service does not find the object being destroyed.
CountingRunner::~CountingRunner() {
  serve(&real_);
  release();  // nothing is left waiting
}

QCoro::Task<FfmpegJobHandle> CountingRunner::run(QStringList arguments) {
  ++jobs;
  return real_.run(std::move(arguments));
}
QCoro::Task<FfmpegJobHandle> CountingRunner::runInBackground(QStringList arguments, CompletionCallback onComplete,
                                                             StatisticsCallback onStatistics) {
  ++jobs;
  // Captures the shared Held state rather than `this`, so a job that finishes after the
  // CountingRunner is gone still has valid state to read. Holding is checked when the job
  // finishes, not when it starts: a job begun before hold() can still be held.
  CompletionCallback answer = [held = held_, onComplete = std::move(onComplete)](FfmpegJobHandle job) {
    if (!held->holding) {
      onComplete(std::move(job));
      return;
    }
    held->answers.push_back([onComplete, job] { onComplete(job); });
  };
  return real_.runInBackground(std::move(arguments), std::move(answer), std::move(onStatistics));
}
// Holding is turned off first, so jobs that finish from here on answer directly. The answers are
// swapped into a local vector before being called, so held() is already 0 and an answer that leads
// to another push_back cannot disturb the loop.
void CountingRunner::release() {
  held_->holding = false;
  std::vector<std::function<void()>> answers;
  answers.swap(held_->answers);
  for (const std::function<void()>& answer : answers) answer();
}
QCoro::Task<std::optional<int>> CountingRunner::returnCode(FfmpegJobHandle job) { return real_.returnCode(std::move(job)); }
QCoro::Task<std::optional<QString>> CountingRunner::log(FfmpegJobHandle job) { return real_.log(std::move(job)); }
void CountingRunner::cancel(FfmpegJobHandle job) { real_.cancel(std::move(job)); }
QCoro::Task<std::optional<QByteArray>> CountingRunner::mediaInformation(QString path) {
  if (probesAnswerNothing) return nothingProbed();
  return real_.mediaInformation(std::move(path));
}

namespace {
// `information` with its format's duration stated as `duration`.
QCoro::Task<MediaInformation> statingDuration(QCoro::Task<MediaInformation> probing, QString duration) {
  MediaInformation information = co_await std::move(probing);
  if (!information.json) co_return information;
  // With exceptions off, bad JSON parses to a discarded value, which is not an object, so the
  // probe's result goes back unchanged.
  nlohmann::json info = nlohmann::json::parse(information.json->toStdString(), nullptr, false);
  if (!info.is_object()) co_return information;
  info["format"]["duration"] = duration.toStdString();
  information.json = QByteArray::fromStdString(info.dump());
  co_return information;
}
}  // namespace

// probesAnswerNothing wins over statedDuration. It takes the base class's probeFile on this
// object, not the real runner's.
QCoro::Task<MediaInformation> CountingRunner::probeFile(QString path) {
  if (probesAnswerNothing) return FfmpegJobRunner::probeFile(std::move(path));
  if (statedDuration) return statingDuration(real_.probeFile(std::move(path)), *statedDuration);
  return real_.probeFile(std::move(path));
}

QuickProbeRunner::QuickProbeRunner(std::chrono::milliseconds probeTimeout) : runner_(makeFfmpegJobRunner(probeTimeout)) {
  serve(runner_.get());
}
// The body runs before runner_ is destroyed, so the service never points at a dead runner.
QuickProbeRunner::~QuickProbeRunner() { serve(&realRunner()); }

bool MediaTest::ffmpeg(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                                                      QStringLiteral("-nostdin"), QStringLiteral("-y")} +
                                              arguments);
  process.waitForFinished(60'000);
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    ADD_FAILURE() << process.readAllStandardError().toStdString();
    return false;
  }
  return true;
}

// The default recipe gives the source testsrc2=size=160x120:rate=25:duration=1. Inputs come first
// because ffmpeg applies options to the next file named; recipe.output stands after the codec
// defaults and just before the output path, so it can override them. A failed run is recorded as a
// test failure, but the path is still returned.
QString MediaTest::makeClip(const QString& name, const ClipRecipe& recipe) {
  const QString out = scratch.file(name);
  const QString seconds = QString::number(recipe.seconds);
  QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(recipe.size).arg(recipe.rate).arg(seconds)};
  if (recipe.sound)
    arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
              << QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(recipe.toneHz).arg(recipe.sampleRate).arg(seconds);
  arguments << QStringLiteral("-c:v") << QStringLiteral("mpeg4") << QStringLiteral("-q:v") << QStringLiteral("5");
  if (recipe.sound) arguments << QStringLiteral("-c:a") << QStringLiteral("aac");
  arguments << recipe.output << out;
  EXPECT_TRUE(ffmpeg(arguments));
  return out;
}

QString MediaTest::makeTone(const QString& name, double seconds, int hz, int sampleRate) {
  const QString out = scratch.file(name);
  EXPECT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(hz).arg(sampleRate).arg(seconds),
                      out}));
  return out;
}

// Mapping 0 takes in all streams instead of one per type, and passthrough keeps frames from being
// duplicated or dropped to fit a rate. Any error text counts as failure, even with exit code 0.
bool decodesToItsEnd(const QString& path) {
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                          QStringLiteral("-xerror"), QStringLiteral("-i"), path, QStringLiteral("-map"),
                                          QStringLiteral("0"), QStringLiteral("-fps_mode"), QStringLiteral("passthrough"),
                                          QStringLiteral("-enc_time_base"), QStringLiteral("-1"), QStringLiteral("-f"),
                                          QStringLiteral("null"), QStringLiteral("-")});
  return ffmpeg.waitForFinished(120'000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0 &&
         ffmpeg.readAllStandardError().trimmed().isEmpty();
}

// The muxer writes to pipe:1, which it cannot seek, so it cannot go back and fill in the duration.
// The probe at the end checks that this held.
QString MediaTest::makeLiveWebm(const QString& name, double seconds) {
  const QString out = scratch.file(name);
  const QString length = QString::number(seconds);
  QProcess process;
  process.setStandardOutputFile(out);
  process.start(QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                 QStringLiteral("-i"), QStringLiteral("testsrc2=size=160x120:rate=25:duration=") + length,
                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=440:duration=") + length, QStringLiteral("-c:v"), QStringLiteral("libvpx"),
                 QStringLiteral("-b:v"), QStringLiteral("200k"), QStringLiteral("-c:a"), QStringLiteral("libopus"),
                 QStringLiteral("-f"), QStringLiteral("webm"), QStringLiteral("pipe:1")});
  EXPECT_TRUE(process.waitForFinished(60'000) && process.exitCode() == 0);
  EXPECT_EQ(probeEntry(out, QStringLiteral("format=duration")), QStringLiteral("N/A")) << "it states a length";
  return out;
}

// Keys and section wrappers are switched off, so only bare values remain, one per line when
// several match. The answer is empty when ffprobe prints nothing.
QString probeEntry(const QString& path, const QString& entries, const QString& streams) {
  QStringList arguments{QStringLiteral("-v"), QStringLiteral("error")};
  if (!streams.isEmpty()) arguments << QStringLiteral("-select_streams") << streams;
  arguments << QStringLiteral("-show_entries") << entries << QStringLiteral("-of")
            << QStringLiteral("default=noprint_wrappers=1:nokey=1") << path;
  QProcess process;
  process.start(QStringLiteral("ffprobe"), arguments);
  process.waitForFinished(30'000);
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool hasAudio(const QString& path) {
  return !probeEntry(path, QStringLiteral("stream=codec_type"), QStringLiteral("a")).isEmpty();
}

// Text that is not a number, such as the "N/A" of a live WebM, becomes 0.
double secondsOf(const QString& path) { return probeEntry(path, QStringLiteral("format=duration")).toDouble(); }

double measuredFrequency(const QString& path, double skip) {
  QProcess process;
  process.start(QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-ss"),
                 QString::number(skip), QStringLiteral("-t"), QStringLiteral("1"), QStringLiteral("-i"), path,
                 QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("44100"),
                 QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")});
  process.waitForFinished(30'000);
  const QByteArray bytes = process.readAllStandardOutput();
  std::vector<std::int16_t> samples(size_t(bytes.size() / 2));
  std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
  // Less than 0.1 s of sound (4410 samples at 44100 Hz) is too little to measure.
  if (samples.size() < 4410) return 0;
  // Between the first and the last crossing, so silence around the tone
  // does not count.
  std::vector<size_t> crossings;
  for (size_t i = 1; i < samples.size(); ++i)
    if ((samples[i - 1] < 0) != (samples[i] < 0)) crossings.push_back(i);
  // Three crossings span one full cycle, the least that is measured.
  if (crossings.size() < 3) return 0;
  // Each cycle crosses zero twice, and n crossings enclose n - 1 half cycles: 881 crossings over
  // 44100 samples give 880 / 2 / 1 s = 440 Hz.
  return (double(crossings.size()) - 1) / 2.0 / (double(crossings.back() - crossings.front()) / 44100.0);
}

FakeFfmpeg::FakeFfmpeg(const QByteArray& text, const QString& name) : oldPath_(qgetenv("PATH")) {
  QFile file(folder_.file(name));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Going first makes this program win the lookup, while other programs are still found in the old
  // path.
  qputenv("PATH", folder_.path().toUtf8() + ':' + oldPath_);
}

FakeFfmpeg::~FakeFfmpeg() { qputenv("PATH", oldPath_); }

// Flushing first sends text already buffered to the old destination, not into the capture. The
// duplicate in saved_ keeps that destination open for the destructor.
CapturedLog::CapturedLog() {
  std::fflush(stderr);
  saved_ = dup(fileno(stderr));
  file_ = std::tmpfile();
  dup2(fileno(file_), fileno(stderr));
}

CapturedLog::~CapturedLog() {
  // Pending text must reach the temporary file before standard error is switched back.
  std::fflush(stderr);
  dup2(saved_, fileno(stderr));
  close(saved_);
  std::fclose(file_);
}

QString CapturedLog::text() {
  std::fflush(stderr);
  QFile file;
  // AutoCloseHandle closes only the duplicate, so file_ stays open. Duplicated descriptors share
  // one file position: reading to the end leaves it where later writes to standard error continue.
  if (!file.open(dup(fileno(file_)), QIODevice::ReadOnly, QFile::AutoCloseHandle)) return {};
  file.seek(0);
  return QString::fromUtf8(file.readAll());
}

}  // namespace kelvo::testing
