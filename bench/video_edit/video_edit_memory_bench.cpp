// The program's memory as the viewer and the simple video editor are
// opened on a short clip and closed again, 40 times each in turn, offscreen
// with the real player: the resident size (VmRSS) and the heap in use
// (glibc's count of allocated bytes) at the start and after cycles 1, 10,
// 20 and 40, as the benchmark's counters, and the resident size of the
// memory no file backs (RssAnon) at the start and the end. The heap in use
// says what is still alive; the resident size also counts what the
// allocator keeps and the media libraries the first player loads. A
// figure, not a timing.
//
// Run from build/bench/: ./video_edit_memory_bench
#include "bench_support.h"
#include "ui/video_edit_page.h"

#include "kelvo/video_player/video_player_service.h"

#include "background.h"
#include "engine_binding.h"
#include "navigator.h"
#include "overlay_host.h"
#include "ui/inline_video.h"
#include "ui/media_viewer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <memory>
#include <string>

namespace kelvo {
VideoPlaybackService* makeVideoPlaybackServiceForTesting();

namespace {

constexpr int kCycles = 40;

bool hasPicture(const VideoPlayer* player) { return player && !player->currentFrame().isNull(); }

// Pushes the page `make` builds, waits until `shows` holds, then pops it
// and runs the event loop until the page is gone and a moment after.
template <class Page, class Make, class Shows>
bool openAndClose(Navigator& navigator, Make make, Shows shows) {
  (void)navigator.push(std::make_unique<PageRoute>(make));
  const QPointer<Page> page = qobject_cast<Page*>(navigator.current()->content());
  if (!page || !bench::waitUntil([&] { return page && shows(*page); })) return false;
  navigator.pop();
  // The deletions a nested loop leaves for the outer one, run here.
  const bool gone = bench::waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return page.isNull();
  });
  bench::waitUntil([] { return false; }, std::chrono::milliseconds(50));
  return gone;
}

QString& clip() {
  static QString made = [] {
    const QString path = bench::home() + QStringLiteral("/clip.mp4");
    bench::runFfmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc2=size=1280x720:rate=30:duration=4"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=4"),
                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                      QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), path});
    return path;
  }();
  return made;
}

// One cycle: the viewer on the clip until it shows a picture, closed, then
// the editor until it has opened and shows a picture, closed. Answers the
// page that did not show its video, or nothing.
const char* cycle(Navigator& navigator, const QString& path) {
  const bool viewed = openAndClose<MediaViewerPage>(
      navigator,
      [path] {
        return new MediaViewerPage({ViewableMedia{.path = path, .isVideo = true, .name = QStringLiteral("clip")}}, {});
      },
      [](MediaViewerPage& viewer) {
        auto* video = viewer.findChild<InlineVideo*>();
        if (video && !video->player() && !video->loading()) startLogged(video->start(true), "viewer");
        return video && (hasPicture(video->player()) || video->error());
      });
  if (!viewed) return "the viewer did not show the video";
  const bool edited = openAndClose<VideoEditPage>(
      navigator, [path] { return new VideoEditPage(path); },
      [](VideoEditPage& page) { return page.settled() && (hasPicture(page.player()) || page.message()); });
  return edited ? nullptr : "the editor did not show the video";
}

void BM_ViewerAndEditorOpenedAndClosed(benchmark::State& state) {
  const QString path = clip();
  std::unique_ptr<VideoPlaybackService> videos(makeVideoPlaybackServiceForTesting());
  EngineBinding::setServiceForTesting(VideoPlaybackService::kRegistrarName, videos.get());
  for (auto _ : state) {
    QWidget root;
    root.resize(900, 1000);
    OverlayHost::install(&root);
    auto* navigator = new Navigator(&root);
    navigator->resize(root.size());
    // The first route is never popped: the pages go above this one.
    (void)navigator->push(std::make_unique<PageRoute>([] { return new QWidget; }));
    root.show();
    bench::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    state.counters["rss_start_MB"] = bench::statusMb("VmRSS:");
    state.counters["anon_start_MB"] = bench::statusMb("RssAnon:");
    state.counters["heap_start_MB"] = bench::heapInUseMb();
    for (int at = 1; at <= kCycles; ++at) {
      if (const char* failed = cycle(*navigator, path)) {
        state.SkipWithError(failed);
        break;
      }
      if (at == 1 || at == 10 || at == 20 || at == kCycles) {
        // A moment for what runs after a page has gone.
        bench::waitUntil([] { return false; }, std::chrono::seconds(1));
        const std::string n = std::to_string(at);
        state.counters["rss_" + n + "_MB"] = bench::statusMb("VmRSS:");
        if (at == kCycles) {
          state.counters["heap_" + n + "_MB"] = bench::heapInUseMb();
          state.counters["anon_" + n + "_MB"] = bench::statusMb("RssAnon:");
        }
      }
    }
  }
  EngineBinding::setServiceForTesting(VideoPlaybackService::kRegistrarName, nullptr);
}

BENCHMARK(BM_ViewerAndEditorOpenedAndClosed)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) { return kelvo::bench::runBenchmarks(argc, argv, kelvo::bench::Needs::widgets); }
