// A stereo recording of 7 h 6 min through the sound editor, offscreen:
// opened (its working WAV passes 4 GiB), made louder, and kept with Done.
// Reported: the recording's length, the length the editor shows and the
// length of what Done answers, in seconds, and the time the whole road
// takes. Its files (about 9 GB) live in the run's temporary home and go
// with it. Run by hand: it takes many minutes.
#include "audio_engine.h"
#include "bench_support.h"
#include "engine_binding.h"
#include "ffmpeg_job_runner.h"
#include "navigator.h"
#include "overlay_host.h"
#include "ui/audio_edit_page.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace kelvo {
namespace {

constexpr int kSeconds = 7 * 3600 + 6 * 60;  // a stereo working WAV of 4.5 GB
constexpr auto kLimit = std::chrono::hours(2);

double probedSeconds(const QString& path) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                          QStringLiteral("format=duration"), QStringLiteral("-of"),
                                          QStringLiteral("default=nw=1:nk=1"), path});
  probe.waitForFinished(-1);
  return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble();
}

// The recording, written once by FFmpeg: a slow sine, in stereo.
QString recording() {
  const QString path = QDir(bench::home()).filePath(QStringLiteral("Night.wav"));
  if (QFile::exists(path)) return path;
  bench::runFfmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=220:sample_rate=44100:duration=%1").arg(kSeconds),
                    QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
                    QStringLiteral("-rf64"), QStringLiteral("auto"), path});
  return path;
}

void doneOnSevenHours(benchmark::State& state) {
  static FfmpegJobRunner* runner = makeFfmpegJobRunner().release();
  EngineBinding::setServiceForTesting(FfmpegJobRunner::kRegistrarName, runner);
  bool ready = false;
  [](bool* done) -> QCoro::Task<void> {
    auto starting = AudioEngine::instance().initialize(AudioEngine::Output::silent);
    co_await std::move(starting);
    *done = true;
  }(&ready);
  bench::waitUntil([&] { return ready; });
  const QString source = recording();
  state.counters["recording_s"] = probedSeconds(source);

  for (auto _ : state) {
    QWidget root;
    root.resize(900, 900);
    OverlayHost::install(&root);
    auto* navigator = new Navigator(&root);
    navigator->resize(root.size());
    (void)navigator->push(std::make_unique<PageRoute>([] { return new QWidget; }));
    root.show();

    std::optional<std::optional<QString>> answer;
    [](QWidget* context, QString path, std::optional<std::optional<QString>>* out) -> QCoro::Task<void> {
      auto editing = editAudioRecording(context, path, {});
      out->emplace(co_await std::move(editing));
    }(navigator->current()->content(), source, &answer);
    auto* page = qobject_cast<AudioEditPage*>(navigator->current()->content());
    if (page == nullptr || !bench::waitUntil([&] { return page->sound() || page->errorText(); }, kLimit) ||
        !page->sound()) {
      state.SkipWithError(page && page->errorText() ? page->errorText()->toStdString().c_str() : "the sound did not open");
      return;
    }
    state.counters["shown_s"] = double(page->length()) / 1000.0;
    page->setVolume(1.5, true);
    page->done();
    if (!bench::waitUntil([&] { return answer.has_value(); }, kLimit) || !*answer) {
      state.SkipWithError("Done answered nothing");
      return;
    }
    state.counters["kept_s"] = probedSeconds(**answer);
    QFile::remove(**answer);
  }
}

BENCHMARK(doneOnSevenHours)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) { return kelvo::bench::runBenchmarks(argc, argv, kelvo::bench::Needs::widgets); }
