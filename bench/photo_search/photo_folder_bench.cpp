// Indexing a searched folder of 4000 x 3000 JPEGs through the photo search
// service with the stand-in models: photos a second, and the longest gap
// between ticks of a 1 ms timer on the application thread while it runs
// (what a user would feel as a stalled screen), beside the same timer with
// nothing running.
//
// Run from build/bench/: ./photo_folder_bench [photos]   (2000 by default)
#include "services/camera_roll.h"
#include "services/camera_settings.h"
#include "services/photo_search/clip_model.h"
#include "services/photo_search/photo_search.h"
#include "services/places/city_index.h"
#include "services/places/media_places.h"

#include "bench_support.h"
#include "engine_binding.h"
#include "finish_task.h"
#include "onnx_runtime_service_impl.h"
#include "preferences.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

using kelvo::bench::finish;

// The hue starts at i * 37 degrees and ends 150 degrees further, both wrapped at 360: photo 10
// goes from hue 10 (370 wrapped) to hue 160 (520 wrapped). As 37 and 360 share no factor, the 24
// pictures that main asks for all start from different hues.
QByteArray bigPhoto(int i) {
  QImage image(4000, 3000, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient shade(0, 0, 4000, 3000);
  shade.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 220));
  shade.setColorAt(1, QColor::fromHsv((i * 37 + 150) % 360, 160, 90));
  // A QImage made from a size starts with undefined pixels, so the gradient has to cover the whole
  // rectangle.
  painter.fillRect(image.rect(), shade);
  // Ends the painting before the image is encoded; otherwise the painter would stay active on it
  // until the function returns.
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return bytes;
}

// The longest gap between ticks of a 1 ms timer until `done` holds, or
// nothing when it did not come within `limit`.
std::optional<qint64> longestGap(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // The timer lives on the calling thread and fires only when that thread's event loop gets a
  // turn, so work that holds the thread shows up as a late tick. Ticks at 1, 2 and 9 ms give gaps
  // of 1, 1 and 7, and a result of 7.
  QTimer tick;
  tick.setInterval(1);
  tick.setTimerType(Qt::PreciseTimer);
  QElapsedTimer clock;
  clock.start();
  // Starting from zero makes the wait for the first tick count as a gap too.
  qint64 last = 0;
  qint64 worst = 0;
  // The slot writes to locals by reference. That holds because the connection ends with the timer,
  // when this function returns.
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    worst = std::max(worst, now - last);
    last = now;
  });
  tick.start();
  if (!kelvo::bench::waitUntil(done, limit)) return std::nullopt;
  return worst;
}

kelvo::ClipModelFile standIn(const char* name) {
  const QString path = QStringLiteral(KELVO_STAND_IN_MODELS "/") + QString::fromLatin1(name);
  return {QString::fromLatin1(name), QFileInfo(path).size()};
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the application object, which picks its platform plugin when constructed;
  // offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // A home of its own: the roll looks at the Pictures and Documents in it.
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  // Qt's standard paths prefer the XDG variables to the defaults under HOME, so values inherited
  // from the session would lead out of the temporary home.
  qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
  QGuiApplication application(argc, argv);
  // Text that is not a number reads as 0 and is raised to 1, so the rate is never worked out for
  // an empty folder.
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  const QString folder = QDir(home.path()).filePath(QStringLiteral("pictures"));
  QDir().mkpath(folder);

  std::printf("writing %d photos of 4000 x 3000...\n", count);
  std::fflush(stdout);
  std::vector<int> numbers(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) numbers[static_cast<std::size_t>(i)] = i;
  // Encodes on the global thread pool and returns once every file is handled, so the folder is
  // complete before the search opens. The pictures repeat after 24: photo 24 has the picture of
  // photo 0 under its own name.
  QtConcurrent::blockingMap(numbers, [&folder](int i) {
    QFile file(QDir(folder).filePath(QStringLiteral("photo-%1.jpg").arg(i)));
    if (file.open(QIODevice::WriteOnly)) file.write(bigPhoto(i % 24));
  });

  // The binding gets a bare pointer while the service is owned here, so the registration is
  // cleared at the end of main, before this owner goes.
  std::unique_ptr<kelvo::OnnxRuntimeService> inference = kelvo::makeOnnxRuntimeService();
  kelvo::EngineBinding::setServiceForTesting(kelvo::OnnxRuntimeService::kRegistrarName, inference.get());
  kelvo::CityIndex::replaceInstanceForTesting(std::make_unique<kelvo::CityIndex>(
      kelvo::CitySources{QDir(home.path()).filePath(QStringLiteral("no-cities")), QDir(home.path()).filePath(QStringLiteral("places"))}));
  kelvo::Preferences preferences(QDir(home.path()).filePath(QStringLiteral("preferences.json")));
  // The folder setting is stored before the search is built below. The arguments are parameters,
  // not captures, so the coroutine's own frame holds them, and the task returns an int because
  // finish keeps the result in an optional, which cannot hold void.
  finish([](kelvo::Preferences* prefs, QString searched) -> QCoro::Task<int> {
    auto storing = prefs->setStringList(kelvo::PhotoSearch::kFoldersKey, {searched});
    co_await std::move(storing);
    co_return 0;
  }(&preferences, folder));
  kelvo::CameraSettings settings(preferences);
  kelvo::CameraRoll roll(preferences, settings, QDir(home.path()).filePath(QStringLiteral("support")));
  kelvo::ClipModel model({standIn("vision.onnx"), standIn("text.onnx"), standIn("tokenizer.json"),
                          QStringLiteral(KELVO_STAND_IN_MODELS), QDir(home.path()).filePath(QStringLiteral("models"))});
  kelvo::MediaPlaces places(QDir(home.path()).filePath(QStringLiteral("camera_places_v2.json")));
  // The parts hold plain addresses. Everything they point to is declared before the search, and so
  // is destroyed after it.
  kelvo::PhotoSearchParts parts;
  parts.model = &model;
  parts.roll = &roll;
  parts.preferences = &preferences;
  parts.places = &places;
  parts.indexFolder = QDir(home.path()).filePath(QStringLiteral("photo_search"));
  parts.cameraFolder = [] { return QString(); };
  kelvo::PhotoSearch search(parts);

  // Two seconds with nothing running give the baseline. It is taken before the search opens, so
  // that the later gap can be read against the machine's own timer jitter.
  QElapsedTimer idleClock;
  idleClock.start();
  const std::optional<qint64> idleGap =
      longestGap([&] { return idleClock.elapsed() > 2000; }, std::chrono::minutes(1));

  QElapsedTimer clock;
  clock.start();
  (void)search.open();
  // Both conditions are needed: the count alone could be reached while the service still has work
  // under way.
  const std::optional<qint64> gap =
      longestGap([&] { return search.counts().done >= count && !search.working(); }, std::chrono::hours(2));
  const double seconds = clock.elapsed() / 1000.0;
  // Either wait may have run into its limit, so the gaps are read only when both hold a value.
  const bool ended = idleGap && gap;
  if (ended) {
    std::printf("photo search indexing a folder of %d photos of 4000 x 3000 (stand-in models)\n", count);
    std::printf("  %.1f photos a second (%.1f s from open to all indexed, places included)\n", count / seconds, seconds);
    std::printf("  longest gap between 1 ms ticks on the application thread: %lld ms (idle: %lld ms)\n",
                static_cast<long long>(*gap), static_cast<long long>(*idleGap));
  } else {
    std::fprintf(stderr, "indexing did not end: %d of %d photos after %.1f s\n", search.counts().done, count, seconds);
  }
  kelvo::CityIndex::replaceInstanceForTesting(nullptr);
  kelvo::EngineBinding::setServiceForTesting(kelvo::OnnxRuntimeService::kRegistrarName, nullptr);
  return ended ? 0 : 1;
}
