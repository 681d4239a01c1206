// Playing a project of three tracks for five seconds with the timeline and
// the transport redrawn on every tick: how far the 40 ms ticks drift from
// the stopwatch's 40 ms steps (the worst and the mean lateness, in ms). No
// players are registered, so this is the page's own cost per tick.
#include "bench_support.h"
#include "ui/media_edit_playback_driver.h"
#include "ui/media_edit_preview.h"
#include "ui/media_edit_timeline.h"

#include "clock.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

TrackRef track(TrackKind kind, double start, double length, int id) {
  auto made = std::make_shared<EditTrack>();
  made->id = id;
  made->kind = kind;
  made->name = QStringLiteral("track %1").arg(id);
  made->start = start;
  made->length = length;
  return made;
}

void BM_PlaybackTickDrift(benchmark::State& state) {
  EditProject project;
  project.video = track(TrackKind::video, 0, 600, 1);
  project.audio.push_back(track(TrackKind::audio, 0, 600, 2));
  project.audio.push_back(track(TrackKind::audio, 5, 300, 3));
  project.cuts = {{2, 2.5}};
  EditSelection selection;
  TimelineView view;
  MediaEditTimeline timeline(&project, &selection, &view, {});
  timeline.resize(1280, 300);
  timeline.show();
  std::unique_ptr<MediaEditTransport> transport;
  std::vector<std::int64_t> ticks;
  MediaEditPlayback playback(&project, &view, [&] {
    ticks.push_back(Clock::nowMicros());
    timeline.refresh();
    timeline.canvas()->repaint();
    if (transport) transport->refresh();
  });
  transport = std::make_unique<MediaEditTransport>(&project, &view, &playback);
  transport->show();
  double worst = 0;
  double total = 0;
  int count = 0;
  for (auto _ : state) {
    ticks.clear();
    view.playhead = 0;
    playback.play();
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    playback.stop();
    for (std::size_t i = 2; i + 1 < ticks.size(); ++i) {
      const double late = std::abs(double(ticks[i] - ticks[i - 1]) / 1000 - MediaEditPlayback::kTickMs);
      worst = std::max(worst, late);
      total += late;
      ++count;
    }
  }
  state.counters["worst_drift_ms"] = worst;
  state.counters["mean_drift_ms"] = count > 0 ? total / count : 0;
}

BENCHMARK(BM_PlaybackTickDrift)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) { return kelvo::bench::runBenchmarks(argc, argv, kelvo::bench::Needs::widgets); }
