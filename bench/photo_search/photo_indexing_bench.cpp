// Indexing throughput with a heavy stand-in picture encoder (about 11
// million float32 weights, a stated number of multiply-adds a picture):
// photos a second on this machine and the share of the time the inference
// service is busy, with the next photo read and decoded on a worker while
// one is embedded, beside the same work done one step after the other.
// Vectors are stored a batch of 8 at a time, in batch order.
//
// Run from build/bench/: ./photo_indexing_bench [photos]
#include "services/photo_search/clip_model.h"
#include "services/photo_search/photo_index_store.h"
#include "services/photo_search/prepared_ahead.h"

#include "bench_support.h"
#include "engine_binding.h"
#include "finish_task.h"
#include "onnx_runtime_service_impl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdio>

namespace {

using kelvo::bench::finish;
using Clock = std::chrono::steady_clock;
using Pixels = std::optional<std::vector<float>>;

// The heavy encoder's shape (testing/models/make_stand_in_models.py).
constexpr double kMultiplyAdds = 96.0 * 2048 * 5376;
constexpr int kBatch = 8;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Uses only the photo's path and a static decoder, neither the store nor the model object, so it
// can run on a worker while another photo is embedded. A file that cannot be opened gives no
// pixels, which embed turns into a failed row.
Pixels readAndDecode(const kelvo::PendingPhoto& p) {
  QFile file(p.uri);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return kelvo::ClipModel::pixelsOf(file.readAll());
}

// Wall time of one pass, the part of it spent waiting for embeddings, and the vectors handed to
// the store. With 8 seconds in total and 6 of them busy, the inference share is 75%.
struct Run {
  double seconds = 0;
  double busy = 0;
  int stored = 0;
};

// Takes batches until the store has no pending photo left. The model and the store are held by
// reference across suspensions, so the caller has to keep both alive until the task ends, as main
// does by finishing each pass before the next.
QCoro::Task<Run> index(kelvo::ClipModel& model, kelvo::PhotoIndexStore& store, bool overlapped) {
  Run run;
  const auto start = Clock::now();
  const auto everything = [](const QString&) { return true; };
  while (true) {
    const std::vector<kelvo::PendingPhoto> batch = store.pending(kBatch, everything);
    if (batch.empty()) break;
    std::vector<kelvo::PhotoIndexStore::Vector> vectors;
    // The closure refers to this round's vectors and to the pass totals, so each task made from it
    // has to end within the round. Both branches below await theirs before the vectors are stored.
    auto embed = [&](const kelvo::PendingPhoto& p, Pixels pixels) -> QCoro::Task<bool> {
      if (!pixels) {
        // Records the failure and still answers true, as for an embedded photo, so one unreadable
        // file does not look different to the walk over the batch.
        store.fail(p.row());
        co_return true;
      }
      // The clock starts after decoding, so busy covers the inference call and the wait for its
      // result, but no file reading.
      const auto busyStart = Clock::now();
      auto embedding = model.embedPicture(std::move(*pixels));
      std::optional<std::vector<float>> unit = co_await std::move(embedding);
      run.busy += secondsSince(busyStart);
      // Without an embedding no vector is added, which also keeps the photo out of the stored
      // count and so out of the rate.
      if (unit) vectors.push_back({p.row(), std::move(*unit)});
      co_return true;
    };
    if (overlapped) {
      auto walking = kelvo::preparedAhead(batch, readAndDecode, embed);
      co_await std::move(walking);
    } else {
      // The baseline: the decoder runs as an argument on this thread, so each photo is fully
      // decoded before its embedding starts, and the next one is not touched until that has ended.
      for (const kelvo::PendingPhoto& p : batch) {
        auto step = embed(p, readAndDecode(p));
        co_await std::move(step);
      }
    }
    store.store(vectors);
    run.stored += static_cast<int>(vectors.size());
  }
  run.seconds = secondsSince(start);
  co_return run;
}


// One full pass over the same photos. The stamp has to differ from the one of the pass before,
// since a changed modification time is what makes a stored row pending again; main passes 1, 2 and
// 3.
QCoro::Task<Run> measure(kelvo::ClipModel& model, kelvo::PhotoIndexStore& store,
                         const std::vector<kelvo::IndexItem>& items, bool overlapped, std::int64_t stamp) {
  // Every photo waits again.
  std::vector<kelvo::IndexItem> changed = items;
  for (auto& item : changed) item.modified = stamp;
  // Merged before the pass starts its clock, so resetting the rows is not part of the measured
  // time.
  store.merge(kelvo::PhotoSources::roll, stamp, changed);
  auto indexing = index(model, store, overlapped);
  Run run = co_await std::move(indexing);
  co_return run;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  // At least one full batch, also when the argument is not a number.
  const int count = argc > 1 ? std::max(8, std::atoi(argv[1])) : 160;
  QTemporaryDir home;
  const QString assets = QDir(home.path()).filePath(QStringLiteral("assets"));
  QDir().mkpath(assets);
  // The model takes one asset folder, so links bring the heavy encoder and the light text files
  // together there. The heavy file goes under the name vision.onnx, whatever its own name is.
  QFile::link(QStringLiteral(KELVO_HEAVY_MODEL), QDir(assets).filePath(QStringLiteral("vision.onnx")));
  QFile::link(QStringLiteral(KELVO_STAND_IN_MODELS "/text.onnx"), QDir(assets).filePath(QStringLiteral("text.onnx")));
  QFile::link(QStringLiteral(KELVO_STAND_IN_MODELS "/tokenizer.json"),
              QDir(assets).filePath(QStringLiteral("tokenizer.json")));
  auto sized = [&](const char* name) {
    // The size is that of the link's target, as QFileInfo follows symbolic links.
    return kelvo::ClipModelFile{QString::fromLatin1(name), QFileInfo(QDir(assets).filePath(QString::fromLatin1(name))).size()};
  };

  std::unique_ptr<kelvo::OnnxRuntimeService> inference = kelvo::makeOnnxRuntimeService();
  // Registered before the model loads, and cleared at the end of main while the service still
  // exists.
  kelvo::EngineBinding::setServiceForTesting(kelvo::OnnxRuntimeService::kRegistrarName, inference.get());
  kelvo::ClipModel model({sized("vision.onnx"), sized("text.onnx"), sized("tokenizer.json"), assets,
                          QDir(home.path()).filePath(QStringLiteral("models"))});
  if (!finish(model.ensure())) {
    std::printf("the stand-in models did not load: %s\n", model.problem().value_or(QString()).toStdString().c_str());
    return 1;
  }

  const QString photos = QDir(home.path()).filePath(QStringLiteral("photos"));
  QDir().mkpath(photos);
  std::vector<kelvo::IndexItem> items;
  for (int i = 0; i < count; ++i) {
    kelvo::IndexItem item;
    item.key = QStringLiteral("roll:%1").arg(i);
    item.uri = QDir(photos).filePath(QStringLiteral("%1.jpg").arg(i));
    item.taken = i;
    QFile file(item.uri);
    file.open(QIODevice::WriteOnly);
    // Every file gets its content from the same helper, so the passes differ in how they overlap
    // the work and not in the pictures. The modification time is left for measure to set.
    file.write(kelvo::bench::photoJpeg());
    items.push_back(item);
  }
  auto store = kelvo::PhotoIndexStore::open(QDir(home.path()).filePath(QStringLiteral("index.db")));

  // A first pass warms the runtime's threads and the file cache.
  (void)finish(measure(model, *store, items, true, 1));
  // Measured on the same store and files as the pass below, so the two differ only in the overlap
  // and the stamp.
  const Run plain = finish(measure(model, *store, items, false, 2));
  const Run ahead = finish(measure(model, *store, items, true, 3));

  std::printf("photo indexing of %d photos of 1600 x 1200, batches of %d, on %d processors\n", count, kBatch,
              QThread::idealThreadCount());
  std::printf("  stand-in picture encoder: %.0f multiply-adds a picture, %lld bytes of weights\n", kMultiplyAdds,
              static_cast<long long>(QFileInfo(QStringLiteral(KELVO_HEAVY_MODEL)).size()));
  auto report = [&](const char* what, const Run& r) {
    std::printf("  %-34s %.1f photos a second, inference busy %.0f%% of the time (%d stored)\n", what,
                r.stored / r.seconds, 100 * r.busy / r.seconds, r.stored);
  };
  report("decoded one step after the other:", plain);
  report("next photo decoded while embedding:", ahead);
  // Above 1 means that overlapping helps: 160 photos in 5 seconds against 160 in 8 are 32 and 20 a
  // second, a ratio of 1.60.
  std::printf("  ratio (overlapped / one after the other): %.2f\n",
              (ahead.stored / ahead.seconds) / (plain.stored / plain.seconds));
  kelvo::EngineBinding::setServiceForTesting(kelvo::OnnxRuntimeService::kRegistrarName, nullptr);
  return 0;
}
