// The filter page on a 4000 x 3000 JPEG, offscreen: the time from the push
// to the sample shown and to the first preset's tile (goal: within 1 s),
// beside the same two FFmpeg commands (the sample, then the first still)
// run directly in the same iteration; the ratio is what the page, the job
// runner and the media service cost over FFmpeg's own time.
#include "bench_support.h"

#include "engine_binding.h"
#include "ffmpeg_job_runner.h"
#include "services/ffmpeg_arguments.h"
#include "services/media_filters.h"
#include "ui/filter_page.h"

#include "navigator.h"
#include "overlay_host.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace kelvo {
namespace {

using bench::runFfmpeg;

QTemporaryDir& folder() {
  static QTemporaryDir dir;
  return dir;
}

const QString& bigPhoto() {
  static const QString path = [] {
    const QImage image = bench::gradientPhoto(QSize(4000, 3000));
    const QString out = folder().filePath(QStringLiteral("big.jpg"));
    QImageWriter writer(out, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return out;
  }();
  return path;
}

void serveRunner() {
  static FfmpegJobRunner* runner = [] {
    FfmpegJobRunner* made = makeFfmpegJobRunner().release();  // lives for the whole run
    EngineBinding::setServiceForTesting(FfmpegJobRunner::kRegistrarName, made);
    return made;
  }();
  (void)runner;
}

struct Times {
  double sampleMs = 0;
  double tileMs = 0;
};

// The page from its push to the sample shown and to the first preset's tile.
Times pageTimes(const QString& photo) {
  const QString first = mediaFilters()[1].id;
  QWidget root;
  root.resize(1280, 800);
  OverlayHost::install(&root);
  auto* navigator = new Navigator(&root);
  navigator->resize(root.size());
  (void)navigator->push(std::make_unique<PageRoute>([] { return new QWidget; }));
  root.show();
  QCoreApplication::processEvents();
  Times times;
  QElapsedTimer timer;
  timer.start();
  auto picking = pickFilter(navigator->current()->content(), photo, false);
  FilterPage* page = nullptr;
  bench::waitUntil([&] {
    page = root.findChild<FilterPage*>();
    return page && page->sample().has_value();
  });
  times.sampleMs = timer.nsecsElapsed() / 1e6;
  bench::waitUntil([&] { return page->looks().contains(first); });
  times.tileMs = timer.nsecsElapsed() / 1e6;
  navigator->pop();
  QCoreApplication::processEvents();
  return times;
}

// The same two FFmpeg commands run directly.
Times plainTimes(const QString& photo) {
  const QString sample = folder().filePath(QStringLiteral("sample.jpg"));
  const QString still = folder().filePath(QStringLiteral("still.jpg"));
  Times times;
  QElapsedTimer timer;
  timer.start();
  runFfmpeg(filterSampleArguments(photo, true, false, sample));
  times.sampleMs = timer.nsecsElapsed() / 1e6;
  runFfmpeg(filterPictureArguments(sample, mediaFilters()[1].filterText, QStringLiteral("3"), still));
  times.tileMs = timer.nsecsElapsed() / 1e6;
  return times;
}

// Each iteration runs the page and then plain FFmpeg, so that both meet the
// same load on a busy machine; the time is the page's.
void BM_FilterPageFirstTileBesidePlainFfmpeg(benchmark::State& state) {
  serveRunner();
  const QString photo = bigPhoto();
  Times page;
  Times plain;
  for (auto _ : state) {
    page = pageTimes(photo);
    plain = plainTimes(photo);
    state.SetIterationTime(page.tileMs / 1000);
  }
  state.counters["sample_ms"] = page.sampleMs;
  state.counters["first_tile_ms"] = page.tileMs;
  state.counters["plain_sample_ms"] = plain.sampleMs;
  state.counters["plain_first_tile_ms"] = plain.tileMs;
  state.counters["ratio"] = page.tileMs / plain.tileMs;
}

BENCHMARK(BM_FilterPageFirstTileBesidePlainFfmpeg)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) { return kelvo::bench::runBenchmarks(argc, argv, kelvo::bench::Needs::widgets); }
