// The camera home screen over a roll of 10,000 photos (1600 x 1200 JPEGs),
// offscreen: the time from making the page to its first screen of cards
// drawn with their pictures, and the longest scroll step that makes more
// cards (the pictures decode on worker threads meanwhile). The files are
// made once, in a temporary home.
#include "ui/camera_page.h"
#include "ui/roll_picture.h"
#include "ui/taken_card.h"
#include "ui/taken_items.h"
#include "ui/media_browsing.h"

#include "services/camera_roll.h"
#include "services/camera_settings.h"

#include "bench_roll.h"
#include "bench_support.h"
#include "navigator.h"
#include "overlay_host.h"
#include "preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <optional>

namespace kelvo {
namespace {

constexpr int kItems = 10'000;

const QString& storedRoll() {
  static const QString text = bench::storedPhotoRoll(kItems, bench::photoJpeg(), false);
  return text;
}

bool picturesShown(CameraPage* page, int viewportBottom) {
  const std::vector<TakenCard*> cards = page->list()->cards();
  if (cards.empty()) return false;
  for (TakenCard* card : cards) {
    const QPoint top = card->mapTo(page->scroller()->viewport(), QPoint(0, 0));
    if (top.y() > viewportBottom) break;
    auto* picture = card->findChild<RollPicture*>();
    if (picture && picture->image().isNull()) return false;
  }
  return true;
}

struct Figures {
  double firstScreenMs = 0;
  double longestScrollStepMs = 0;
};

// One run; nothing when the first screen or the roll's settling never came.
std::optional<Figures> run() {
  const QString storeFile = bench::home() + QStringLiteral("/preferences.json");
  QFile::remove(storeFile);
  {
    Preferences seed(storeFile);
    (void)seed.setString(CameraRoll::kRollKey, storedRoll());
    // In use a minute ago with nothing open: the capture screen stays shut.
    (void)seed.setInt(TakenItems::kUsedAtKey, QDateTime::currentMSecsSinceEpoch() - 60 * 1000);
    // The full list of cards (the grid is the default).
    (void)seed.setBool(QStringLiteral("camera.compact"), false);
  }
  Preferences store(storeFile);
  CameraSettings settings(store);
  CameraRoll roll(store, settings, bench::home() + QStringLiteral("/support"));

  QWidget root;
  root.resize(1280, 720);
  OverlayHost::install(&root);
  auto* navigator = new Navigator(&root);
  navigator->resize(root.size());
  QElapsedTimer clock;
  clock.start();
  (void)navigator->push(std::make_unique<PageRoute>(
      [&] { return new CameraPage(QPixmap(), roll, settings, store); }));
  root.show();
  auto* page = qobject_cast<CameraPage*>(navigator->current()->content());
  const int bottom = page->scroller()->viewport()->height();
  if (!bench::waitUntil([&] { return picturesShown(page, bottom); })) return std::nullopt;
  (void)root.grab();  // the frame drawn
  Figures figures;
  figures.firstScreenMs = double(clock.nsecsElapsed()) / 1e6;

  // Scrolling: each step moves to the end of what is made; the step that
  // makes the next cards must not wait on a decode.
  QScrollBar* bar = page->scroller()->verticalScrollBar();
  for (int step = 0; step < 20; ++step) {
    QElapsedTimer stepClock;
    stepClock.start();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    (void)root.grab();
    figures.longestScrollStepMs = std::max(figures.longestScrollStepMs, double(stepClock.nsecsElapsed()) / 1e6);
    if (qEnvironmentVariableIsSet("KELVO_BENCH_STEPS")) fprintf(stderr, "step %d: %.1f ms, %zu cards\n", step, double(stepClock.nsecsElapsed()) / 1e6, page->list()->cards().size());
  }
  delete navigator;
  auto settling = roll.idle();
  if (!bench::waitUntil([&] { return settling.isReady(); })) return std::nullopt;
  return figures;
}

void firstScreenOfCards(benchmark::State& state) {
  (void)storedRoll();
  double first = 0, step = 0;
  for (auto _ : state) {
    const std::optional<Figures> ran = run();
    if (!ran) {
      state.SkipWithError("the first screen of pictures or the roll's settling did not come");
      break;
    }
    const Figures& figures = *ran;
    first += figures.firstScreenMs;
    step = std::max(step, figures.longestScrollStepMs);
    state.SetIterationTime(figures.firstScreenMs / 1000);
  }
  state.counters["first_screen_ms"] = first / double(state.iterations());
  state.counters["longest_scroll_step_ms"] = step;
  state.counters["items"] = kItems;
}

BENCHMARK(firstScreenOfCards)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) { return kelvo::bench::runBenchmarks(argc, argv, kelvo::bench::Needs::widgets); }
