// The simple video editor's "Done" on a 60-second 720p clip (trimmed,
// turned and captioned) next to the very FFmpeg steps it runs, run by hand
// one after the other: the difference is what the editor, the media
// service and the job runner cost. And the page's first picture next to a
// bare player's first picture of the same file.
#include "bench_support.h"
#include "ffmpeg_job_runner.h"
#include "services/video_edit_saving.h"
#include "ui/video_edit_page.h"

#include "kelvo/video_player/video_player_service.h"

#include "app_folders.h"
#include "engine_binding.h"
#include "navigator.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace kelvo {
// Answers a bare pointer that the caller owns; both first-picture benchmarks put it in a
// unique_ptr.
VideoPlaybackService* makeVideoPlaybackServiceForTesting();

namespace {

using bench::runFfmpeg;

using namespace std::chrono_literals;
// The clip's length. The trim and the caption times in inputs() are fixed numbers chosen to lie
// within it, so a shorter clip needs them changed too.
constexpr int kSeconds = 60;

FfmpegJobRunner& realRunner() {
  // The runner is released from its owner and never destroyed, so the binding can hold its bare
  // address through every benchmark.
  static FfmpegJobRunner* runner = makeFfmpegJobRunner().release();
  return *runner;
}

// Passes every job on and writes down its arguments and the files of the
// work folder as they were when it started, so the same steps can be run
// again by hand.
class RecordingRunner final : public FfmpegJobRunner {
 public:
  std::vector<QStringList> jobs;
  std::map<QString, QByteArray> files;

  // A plain function, not a coroutine: the note is taken at the call itself, before the arguments
  // are moved on and the real runner can start the job.
  QCoro::Task<FfmpegJobHandle> run(QStringList arguments) override {
    note(arguments);
    return realRunner().run(std::move(arguments));
  }
  QCoro::Task<FfmpegJobHandle> runInBackground(QStringList arguments, CompletionCallback onComplete,
                                               StatisticsCallback onStatistics) override {
    note(arguments);
    return realRunner().runInBackground(std::move(arguments), std::move(onComplete), std::move(onStatistics));
  }
  // Job handles come from the real runner, so whatever is asked about a job goes back to it.
  QCoro::Task<std::optional<int>> returnCode(FfmpegJobHandle job) override { return realRunner().returnCode(job); }
  QCoro::Task<std::optional<QString>> log(FfmpegJobHandle job) override { return realRunner().log(job); }
  void cancel(FfmpegJobHandle job) override { realRunner().cancel(job); }
  // Passed on without a note, so probing a file is not among the steps run again by hand.
  QCoro::Task<std::optional<QByteArray>> mediaInformation(QString path) override {
    return realRunner().mediaInformation(std::move(path));
  }

 private:
  // Walks the work folder anew for each job. A path seen again overwrites its earlier bytes, so
  // `files` ends with the contents last seen. The reading costs time, but the recorded save is
  // over before the timed loop begins.
  void note(const QStringList& arguments) {
    jobs.push_back(arguments);
    QDirIterator walk(AppFolders::temporary() + QStringLiteral("/camera"), QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
      const QString path = walk.next();
      if (path.endsWith(QStringLiteral(".mp4"))) continue;  // made by the jobs themselves
      QFile file(path);
      if (file.open(QIODevice::ReadOnly)) files[path] = file.readAll();
    }
  }
};

struct Inputs {
  QString clip;
  VideoEdit edit;
};

// Made at the first call and shared by the benchmarks, which fetch it ahead of their timed loops,
// so encoding the clip is not counted.
Inputs& inputs() {
  static Inputs made = [] {
    Inputs in;
    in.clip = bench::home() + QStringLiteral("/clip.mp4");
    const QString seconds = QString::number(kSeconds);
    runFfmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("testsrc2=size=1280x720:rate=25:duration=") + seconds, QStringLiteral("-f"),
               QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=") + seconds,
               QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("4"),
               QStringLiteral("-c:a"), QStringLiteral("aac"), in.clip});
    // In milliseconds: five seconds go from each end, and 50 of the 60 remain.
    in.edit.trim = TrimRange{5000, 55000};
    in.edit.turns = 1;
    std::vector<TimedWords> words;
    // `s` runs 6, 9, … 51: sixteen captions of 2.5 s with half a second between them, the last
    // ending at 53.5 s, inside the trim.
    for (int s = 6; s < 54; s += 3)
      words.emplace_back(std::chrono::seconds(s), std::chrono::seconds(s) + 2500ms,
                         QStringLiteral("Words said at second %1").arg(s));
    in.edit.spoken = std::move(words);
    return in;
  }();
  return made;
}

// Runs an event loop until the saving task is done, so a caller can time it as one blocking call.
// The file it answers is the caller's to remove.
QString save(const Inputs& in) {
  auto making = makeEditedVideo(in.clip, in.edit, kSeconds * 1000, std::nullopt);
  return QCoro::waitFor(std::move(making));
}

void BM_EditorSave(benchmark::State& state) {
  Inputs& in = inputs();
  // Bound here as well, since a filter may run this benchmark alone.
  EngineBinding::setServiceForTesting(FfmpegJobRunner::kRegistrarName, &realRunner());
  for (auto _ : state) QFile::remove(save(in));
}

void BM_SameStepsByHand(benchmark::State& state) {
  Inputs& in = inputs();
  RecordingRunner recording;
  EngineBinding::setServiceForTesting(FfmpegJobRunner::kRegistrarName, &recording);
  // One untimed save through the recorder, only to learn the steps; its result is not needed.
  QFile::remove(save(in));
  // The recorder lives on this function's stack, so the binding must let go of it before the
  // function returns.
  EngineBinding::setServiceForTesting(FfmpegJobRunner::kRegistrarName, &realRunner());
  for (auto _ : state) {
    // With the clock stopped, the noted files are put back, folders included, in case the save
    // cleared them away. The videos between steps are left out, as the jobs write them again.
    state.PauseTiming();
    for (const auto& [path, bytes] : recording.files) {
      QDir().mkpath(QFileInfo(path).path());
      QFile file(path);
      if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }
    state.ResumeTiming();
    // Kept in the recorded order, since a later step may read what an earlier one wrote.
    for (const QStringList& job : recording.jobs)
      if (!runFfmpeg(job)) state.SkipWithError("ffmpeg failed");
  }
  state.counters["steps"] = double(recording.jobs.size());
}

// From the page's making to its first picture, and the same for a bare
// player of the file.
void BM_PageFirstPicture(benchmark::State& state) {
  Inputs& in = inputs();
  std::unique_ptr<VideoPlaybackService> videos(makeVideoPlaybackServiceForTesting());
  EngineBinding::setServiceForTesting(VideoPlaybackService::kRegistrarName, videos.get());
  for (auto _ : state) {
    QWidget root;
    root.resize(900, 1000);
    // A child of `root`, so it is deleted with it at the end of each iteration.
    auto* navigator = new Navigator(&root);
    navigator->resize(root.size());
    root.show();
    const QString path = in.clip;
    (void)navigator->push(std::make_unique<PageRoute>([path] { return new VideoEditPage(path); }));
    auto* page = qobject_cast<VideoEditPage*>(navigator->current()->content());
    // Ends at the first picture or once the page calls itself settled; the loop after it waits on
    // for the picture if settling came first. processEvents returns at once when nothing is
    // pending, so the picture is noticed without a sleep's delay.
    while (!(page->player() && !page->player()->currentFrame().isNull()) && !page->settled())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (page->player()->currentFrame().isNull()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  // The binding holds a bare pointer, so it is cleared before `videos` destroys the service.
  EngineBinding::setServiceForTesting(VideoPlaybackService::kRegistrarName, nullptr);
}

// Opens the player straight from the service, with no binding, page or navigator, so the gap to
// BM_PageFirstPicture is what those add.
void BM_BarePlayerFirstPicture(benchmark::State& state) {
  Inputs& in = inputs();
  std::unique_ptr<VideoPlaybackService> videos(makeVideoPlaybackServiceForTesting());
  for (auto _ : state) {
    std::unique_ptr<VideoPlayer> player = videos->open(VideoSourceKind::file, in.clip);
    QCoro::waitFor(player->initialize());
    while (player->currentFrame().isNull()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

// Real time is used because the work is done in ffmpeg's own processes, whose processor time the
// library would not count for this thread.
BENCHMARK(BM_SameStepsByHand)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_EditorSave)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_BarePlayerFirstPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_PageFirstPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace
}  // namespace kelvo

// The page benchmark builds real widgets, which need a QApplication.
int main(int argc, char** argv) { return kelvo::bench::runBenchmarks(argc, argv, kelvo::bench::Needs::widgets); }
