// Exporting a 60-second 720p media editor project (a main clip with its own
// sound, a second clip's sound, a photo overlay and a song) through
// exportProject, next to FFmpeg run directly with the same argument list:
// the difference is what the job runner and the export cost.
#include "bench_support.h"
#include "engine_binding.h"
#include "ffmpeg_job_runner.h"
#include "services/ffmpeg_arguments.h"
#include "services/media_edit_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <vector>

namespace kelvo {
namespace {

using bench::runFfmpeg;

constexpr int kSeconds = 60;
constexpr int kFrames = kSeconds * 25;

QStringList lavfi(const QString& source) { return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source}; }

TrackRef trackOf(TrackKind kind, const QString& path, double length, bool still = false) {
  auto made = std::make_shared<EditTrack>();
  made->kind = kind;
  made->path = path;
  made->name = QFileInfo(path).baseName();
  made->length = length;
  made->isStill = still;
  return made;
}

struct Inputs {
  QTemporaryDir folder;
  EditProject project;
};

Inputs& inputs() {
  static Inputs made = [] {
    // The runner is made once the application object exists.
    static FfmpegJobRunner* runner = makeFfmpegJobRunner().release();
    EngineBinding::setServiceForTesting(FfmpegJobRunner::kRegistrarName, runner);
    Inputs in;
    const QString seconds = QString::number(kSeconds);
    const QString clip = in.folder.filePath(QStringLiteral("clip.mp4"));
    const QString other = in.folder.filePath(QStringLiteral("other.mp4"));
    const QString photo = in.folder.filePath(QStringLiteral("photo.png"));
    const QString song = in.folder.filePath(QStringLiteral("song.m4a"));
    const QStringList encode{QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"),
                             QStringLiteral("4"), QStringLiteral("-c:a"), QStringLiteral("aac")};
    runFfmpeg(QStringList{QStringLiteral("-y")} + lavfi(QStringLiteral("testsrc2=size=1280x720:rate=25:duration=") + seconds) +
              lavfi(QStringLiteral("sine=frequency=440:duration=") + seconds) + encode + QStringList{clip});
    runFfmpeg(QStringList{QStringLiteral("-y")} + lavfi(QStringLiteral("testsrc=size=1280x720:rate=25:duration=") + seconds) +
              lavfi(QStringLiteral("sine=frequency=550:duration=") + seconds) + encode + QStringList{other});
    runFfmpeg(QStringList{QStringLiteral("-y")} + lavfi(QStringLiteral("color=c=red:s=640x360")) +
              QStringList{QStringLiteral("-frames:v"), QStringLiteral("1"), photo});
    runFfmpeg(QStringList{QStringLiteral("-y")} + lavfi(QStringLiteral("sine=frequency=660:duration=") + seconds) +
              QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), song});
    EditProject& project = in.project;
    project.video = trackOf(TrackKind::video, clip, kSeconds);
    project.video->id = project.nextId();
    project.addVideoSound(*project.video);
    project.audio.push_back(trackOf(TrackKind::audio, other, kSeconds));
    project.audio.back()->volume = 0.5;
    project.audio.push_back(trackOf(TrackKind::audio, song, kSeconds));
    project.audio.back()->volume = 0.8;
    project.overlays.push_back(trackOf(TrackKind::video, photo, 10, true));
    project.overlays.back()->layer = 1;
    project.overlays.back()->start = 20;
    return in;
  }();
  return made;
}

void BM_ExportProject(benchmark::State& state) {
  Inputs& in = inputs();
  for (auto _ : state) {
    auto exporting = exportProject(in.project, std::make_shared<MediaExport>(), false, QStringLiteral("bench"));
    const QString out = QCoro::waitFor(std::move(exporting));
    QFile::remove(out);
    QDir().rmdir(QFileInfo(out).path());
  }
  state.counters["fps"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

// The same encode, with the argument list the export builds for it.
void BM_PlainFfmpeg(benchmark::State& state) {
  Inputs& in = inputs();
  const QString out = in.folder.filePath(QStringLiteral("plain.mp4"));
  const QStringList arguments = in.project.ffmpegArgs(out, false, ffmpeg_internal::videoEncoders().front());
  bench::timePlainFfmpeg(state, arguments, out, kFrames);
}

// The machine is shared: single runs, repeated and interleaved, so that a
// busy moment does not fall on one side only.
BENCHMARK(BM_PlainFfmpeg)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(4)->ReportAggregatesOnly();
BENCHMARK(BM_ExportProject)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(4)->ReportAggregatesOnly();

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) {
  std::vector<char*> arguments(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  arguments.push_back(interleave);
  return kelvo::bench::runBenchmarks(int(arguments.size()), arguments.data(), kelvo::bench::Needs::core);
}
