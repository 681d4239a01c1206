// Rendering a 60-second 720p clip with a text overlay and a song through
// renderVideo, next to FFmpeg run directly with the same arguments: the
// difference is what the job runner and the media service cost.
#include "engine_binding.h"
#include "ffmpeg_job_runner.h"
#include "services/ffmpeg_arguments.h"
#include "services/ffmpeg_media_io.h"
#include "services/tga.h"

#include "bench_support.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace kelvo {
namespace {

using bench::runFfmpeg;

using namespace std::chrono_literals;

constexpr int kSeconds = 60;
constexpr int kFrames = kSeconds * 25;

struct Inputs {
  QTemporaryDir folder;
  QString clip;
  QString song;
  QByteArray overlay;
  QString overlayPath;
};

// A text overlay as the simple video editor makes it: a transparent
// picture of the video's size with white text, as TGA.
QByteArray textOverlay(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  QFont font(QStringLiteral("Roboto"));
  font.setPixelSize(64);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 40, w, 120), Qt::AlignCenter, QStringLiteral("A day at the lake"));
  painter.end();
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  QByteArray bytes;
  for (int y = 0; y < rgba.height(); ++y) bytes.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), w * 4);
  return tgaFromRgba(bytes, w, h);
}

Inputs& inputs() {
  static Inputs made = [] {
    Inputs in;
    in.clip = in.folder.filePath(QStringLiteral("clip.mp4"));
    in.song = in.folder.filePath(QStringLiteral("song.m4a"));
    in.overlayPath = in.folder.filePath(QStringLiteral("overlay.tga"));
    const QString seconds = QString::number(kSeconds);
    runFfmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("testsrc2=size=1280x720:rate=25:duration=") + seconds, QStringLiteral("-f"),
               QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=") + seconds,
               QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("4"),
               QStringLiteral("-c:a"), QStringLiteral("aac"), in.clip});
    runFfmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("sine=frequency=660:duration=") + seconds, QStringLiteral("-c:a"), QStringLiteral("aac"),
               in.song});
    in.overlay = textOverlay(1280, 720);
    QFile file(in.overlayPath);
    if (file.open(QIODevice::WriteOnly)) file.write(in.overlay);
    return in;
  }();
  return made;
}

void BM_RenderVideo(benchmark::State& state) {
  Inputs& in = inputs();
  for (auto _ : state) {
    const QString out = QCoro::waitFor(renderVideo(in.clip, std::chrono::seconds(kSeconds), true, false, in.overlay,
                                                   in.song, 0.8, 0s));
    QFile::remove(out);
  }
  state.counters["fps"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

// The same encode, with the argument list renderVideo builds for it.
void BM_PlainFfmpeg(benchmark::State& state) {
  Inputs& in = inputs();
  RenderChoice choice;
  choice.picture = in.overlayPath;
  choice.song = in.song;
  choice.songVolume = 0.8;
  choice.mix = true;
  choice.encoder = ffmpeg_internal::videoEncoders().front();
  const QString out = in.folder.filePath(QStringLiteral("plain.mp4"));
  const QStringList arguments = renderArguments(in.clip, 0s, std::chrono::seconds(kSeconds), choice, out);
  bench::timePlainFfmpeg(state, arguments, out, kFrames);
}

// The machine is shared: single runs, repeated and interleaved, so that a
// busy moment does not fall on one side only.
BENCHMARK(BM_PlainFfmpeg)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(4)->ReportAggregatesOnly();
BENCHMARK(BM_RenderVideo)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(4)->ReportAggregatesOnly();

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  static kelvo::FfmpegJobRunner* runner = kelvo::makeFfmpegJobRunner().release();
  kelvo::EngineBinding::setServiceForTesting(kelvo::FfmpegJobRunner::kRegistrarName, runner);
  std::vector<char*> arguments(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  arguments.push_back(interleave);
  int count = int(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
