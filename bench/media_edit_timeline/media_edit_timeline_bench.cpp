// One frame of the media editor's timeline while a bar is dragged, on a
// 30-minute project (a main video, three sounds, 60 photos on five layers
// and 20 trim sections): the drag step and the redraw of a 1280 x 400
// viewport. A frame has 16 ms.
#include "bench_support.h"
#include "ui/media_edit_timeline.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace kelvo {
namespace {

TrackRef track(TrackKind kind, double start, double length, int layer = 0) {
  auto made = std::make_shared<EditTrack>();
  made->kind = kind;
  made->name = QStringLiteral("A track with a fairly long name");
  made->start = start;
  made->length = length;
  made->layer = layer;
  made->isStill = layer > 0;
  return made;
}

void BM_TimelineDragFrame(benchmark::State& state) {
  EditProject project;
  project.video = track(TrackKind::video, 0, 1800);
  project.addVideoSound(*project.video);
  project.audio.push_back(track(TrackKind::audio, 30, 1700));
  project.audio.push_back(track(TrackKind::audio, 0, 200));
  project.audio.back()->extendedTo = 1800;
  for (int i = 0; i < 60; ++i) project.overlays.push_back(track(TrackKind::video, i * 29.0, 12, 1 + i % 5));
  for (int i = 0; i < 20; ++i) project.cuts.push_back({i * 90.0 + 5, i * 90.0 + 8});
  EditSelection selection;
  TimelineView view;
  MediaEditTimeline timeline(&project, &selection, &view, {});
  timeline.resize(1280, 400);
  timeline.show();
  QImage frame(timeline.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  TrackRef dragged = project.audio[1];
  double step = 0.025;
  for (auto _ : state) {
    dragged->start += step;  // one pixel at 40 pixels a second
    step = -step;
    timeline.refresh();
    frame.fill(Qt::black);
    QPainter painter(&frame);
    timeline.canvas()->render(&painter, QPoint(), QRegion(QRect(QPoint(), frame.size())));
  }
}

BENCHMARK(BM_TimelineDragFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) { return kelvo::bench::runBenchmarks(argc, argv, kelvo::bench::Needs::widgets); }
