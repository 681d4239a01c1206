// Ten minutes of espeak-ng speech through the chunked transcriber (30-second
// pieces cut by FFmpeg, a journal written after each), next to whisper.cpp's
// own whisper-cli on the same pieces with the same settings (6 threads,
// greedy, the temperature fallback on, non-speech tokens suppressed, the
// language detected), loading the model once for all of them. The model
// has the base model's dimensions, q5_1, with random weights, so only the
// ratio of the two says much; both real-time factors are reported.
//
//   KELVO_BENCH_SECONDS=120 build/bench/transcriber_bench   (600 unless set)
//
// On a busy machine the two sides' times swing with the load; alternate
// them and compare the best of each:
//   build/bench/transcriber_bench --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
#include "chunked_transcriber.h"
#include "engine_binding.h"
#include "ffmpeg_job_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>

namespace kelvo {
namespace {

double seconds() {
  const QByteArray wanted = qgetenv("KELVO_BENCH_SECONDS");
  return wanted.isEmpty() ? 600.0 : wanted.toDouble();
}

bool run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start(program, arguments);
  if (!process.waitForFinished(-1)) return false;
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

struct Inputs {
  QTemporaryDir home;
  QString recording;
  QStringList pieces;
};

Inputs& inputs() {
  // Made once; its temporary folder goes when the program ends.
  static Inputs made;
  static const bool ready = [] {
    Inputs* in = &made;
    qputenv("XDG_DATA_HOME", in->home.path().toUtf8());
    const QString spoken = in->home.filePath("spoken.wav");
    run("espeak-ng", {"-w", spoken,
                      "Every photo you take stays on this computer. The transcriber writes down what was said in "
                      "your videos and recordings, piece by piece, and nothing leaves the device."});
    in->recording = in->home.filePath("talk.m4a");
    run("ffmpeg", {"-v", "error", "-y", "-stream_loop", "-1", "-i", spoken, "-t", QString::number(seconds()), "-c:a",
                   "aac", in->recording});
    const QString model = QDir(in->home.path()).filePath("Kelvo Norra/Kelvo Norra Camera/ggml-base.bin");
    QDir().mkpath(QFileInfo(model).absolutePath());
    QFile::copy(KELVO_BENCH_MODEL, model);
    for (const auto& [start, length] : ChunkedWhisperTranscriber::piecesOf(
             std::chrono::milliseconds(qint64(seconds() * 1000)), std::chrono::seconds(30))) {
      const QString piece = in->home.filePath(QStringLiteral("piece_%1.wav").arg(start.count()));
      run("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(double(start.count()) / 1e6, 'f', 3), "-t",
                     QString::number(double(length.count()) / 1e6, 'f', 3), "-i", in->recording, "-vn", "-ac", "1",
                     "-ar", "16000", piece});
      in->pieces << piece;
    }
    static FfmpegJobRunner* runner = makeFfmpegJobRunner().release();
    EngineBinding::setServiceForTesting(FfmpegJobRunner::kRegistrarName, runner);
    return true;
  }();
  (void)ready;
  return made;
}

QCoro::Task<void> transcribeAll(QString recording, QEventLoop* loop) {
  ChunkedWhisperTranscriber chunked;
  try {
    auto words = chunked.transcribeTimed(recording, [](int) {});
    (void)co_await std::move(words);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "transcriber: %s\n", error.what());
  }
  loop->quit();
}

void OursChunked(benchmark::State& state) {
  Inputs& in = inputs();
  double elapsed = 0;
  for (auto _ : state) {
    QDir(QDir(in.home.path()).filePath("Kelvo Norra/Kelvo Norra Camera/transcripts")).removeRecursively();
    // The event loop sleeps between events: a spinning one would take a core from the recogniser.
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, &loop, [&in, &loop] { (void)transcribeAll(in.recording, &loop); });
    loop.exec();
    elapsed = double(clock.nsecsElapsed()) / 1e9;
    state.SetIterationTime(elapsed);
  }
  state.counters["real_time_factor"] = elapsed / seconds();
}

void WhisperCli(benchmark::State& state) {
  Inputs& in = inputs();
  QStringList arguments = {"-m", KELVO_BENCH_MODEL, "-t", "6", "-p", "1", "-l", "auto", "-bs", "1", "-sns", "-np"};
  for (const QString& piece : in.pieces) arguments << "-f" << piece;
  double elapsed = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    if (!run(KELVO_WHISPER_CLI, arguments)) state.SkipWithError("whisper-cli failed");
    elapsed = double(clock.nsecsElapsed()) / 1e9;
    state.SetIterationTime(elapsed);
  }
  state.counters["real_time_factor"] = elapsed / seconds();
}

}  // namespace
}  // namespace kelvo

BENCHMARK(kelvo::OursChunked)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(kelvo::WhisperCli)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setOrganizationName("Kelvo Norra");
  QCoreApplication::setApplicationName("Kelvo Norra Camera");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
