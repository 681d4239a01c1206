// The program's memory as a roll photo (a 1600 x 1200 JPEG) is looked at
// the way a user does, 100 times: a tap on its card opens the pager, a tap
// there opens the viewer, which shows the photo; Back, Back. Offscreen,
// over the home screen of a roll of that one photo. Prints the resident
// size (VmRSS) and the heap in use (glibc's count of allocated bytes) at the
// start and after every 10 cycles, and reports the first cycle's, the last
// cycle's and their difference as counters. A figure, not a timing.
//
// Run from build/bench/: ./viewer_memory_bench
#include "ui/camera_page.h"
#include "ui/item_pager.h"
#include "ui/taken_items.h"

#include "services/camera_roll.h"
#include "services/camera_settings.h"

#include "ui/media_viewer.h"
#include "ui/screen_picture.h"

#include "bench_roll.h"
#include "bench_support.h"
#include "navigator.h"
#include "overlay_host.h"
#include "preferences.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QTest>

#include <cstdio>
#include <string>

namespace kelvo {
namespace {

constexpr int kCycles = 100;

// What runs after a page has gone (its decodes, the freed memory's return)
// has run by then.
void settle() { bench::waitUntil([] { return false; }, std::chrono::seconds(1)); }

template <class Page>
Page* onTop(Navigator& navigator) {
  return navigator.current() ? qobject_cast<Page*>(navigator.current()->content()) : nullptr;
}

// Taps the roll picture inside `where` once it is there.
bool tapPicture(QWidget* where) {
  QWidget* picture = nullptr;
  if (!bench::waitUntil([&] { return (picture = where->findChild<QWidget*>(QStringLiteral("RollPicture"))) != nullptr; }))
    return false;
  QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, picture->rect().center());
  return true;
}

// Pops the page on top and waits until it is gone.
template <class Page>
bool back(Navigator& navigator) {
  const QPointer<Page> page = onTop<Page>(navigator);
  if (!page) return false;
  navigator.pop();
  return bench::waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return page.isNull();
  });
}

// One cycle; answers what did not come, or nothing.
const char* cycle(Navigator& navigator, CameraPage& home) {
  if (!tapPicture(&home)) return "the card showed no picture";
  ItemPager* pager = nullptr;
  if (!bench::waitUntil([&] { return (pager = onTop<ItemPager>(navigator)) != nullptr; })) return "no pager";
  if (!tapPicture(pager)) return "the pager showed no picture";
  MediaViewerPage* viewer = nullptr;
  if (!bench::waitUntil([&] {
        viewer = onTop<MediaViewerPage>(navigator);
        auto* picture = viewer ? viewer->findChild<ScreenPicture*>() : nullptr;
        return picture && picture->decoded();
      }))
    return "the viewer did not show the photo";
  (void)viewer->grab();  // drawn, as on a screen
  if (!back<MediaViewerPage>(navigator)) return "the viewer did not go";
  if (!back<ItemPager>(navigator)) return "the pager did not go";
  // A tap on the card opens the pager again once the home screen knows it is shut.
  if (!bench::waitUntil([&] { return !home.taken().pagerOpen(); })) return "the pager stayed open";
  return nullptr;
}

void BM_PhotoViewedFromItsPager(benchmark::State& state) {
  const QString storeFile = bench::home() + QStringLiteral("/preferences.json");
  QFile::remove(storeFile);
  {
    Preferences seed(storeFile);
    (void)seed.setString(CameraRoll::kRollKey, bench::storedPhotoRoll(1, bench::photoJpeg(), false));
    // In use a minute ago with nothing open: the capture screen stays shut.
    (void)seed.setInt(TakenItems::kUsedAtKey, QDateTime::currentMSecsSinceEpoch() - 60 * 1000);
    (void)seed.setBool(QStringLiteral("camera.compact"), false);  // the list of cards
  }
  Preferences store(storeFile);
  CameraSettings settings(store);
  CameraRoll roll(store, settings, bench::home() + QStringLiteral("/support"));
  for (auto _ : state) {
    QWidget root;
    root.resize(1280, 720);
    OverlayHost::install(&root);
    auto* navigator = new Navigator(&root);
    navigator->resize(root.size());
    (void)navigator->push(std::make_unique<PageRoute>([&] { return new CameraPage(QPixmap(), roll, settings, store); }));
    root.show();
    auto* home = onTop<CameraPage>(*navigator);
    settle();
    const double startRss = bench::statusMb("VmRSS:");
    std::printf("cycles  resident MB  heap in use MB\n%6d %12.1f %15.1f\n", 0, startRss, bench::heapInUseMb());
    double firstRss = 0, lastRss = 0;
    for (int at = 1; at <= kCycles; ++at) {
      if (const char* failed = cycle(*navigator, *home)) {
        state.SkipWithError(failed);
        break;
      }
      if (at == 1 || at % 10 == 0) {
        settle();
        const double rss = bench::statusMb("VmRSS:");
        std::printf("%6d %12.1f %15.1f\n", at, rss, bench::heapInUseMb());
        std::fflush(stdout);
        if (at == 1) firstRss = rss;
        lastRss = rss;
      }
    }
    state.counters["rss_start_MB"] = startRss;
    state.counters["rss_1_MB"] = firstRss;
    state.counters["rss_" + std::to_string(kCycles) + "_MB"] = lastRss;
    state.counters["rss_growth_MB"] = lastRss - firstRss;
    delete navigator;
  }
  auto settling = roll.idle();
  bench::waitUntil([&] { return settling.isReady(); });
}

BENCHMARK(BM_PhotoViewedFromItsPager)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) { return kelvo::bench::runBenchmarks(argc, argv, kelvo::bench::Needs::widgets); }
