// A search over 100,000 stored rows, timed from the query vector to the
// hits, beside a single-threaded brute-force float32 scan of the same
// vectors held in memory: the median and the worst of 100 queries, their
// ratio, and how many of the scan's top 10 the search answers. The vectors
// are drawn around 1,000 random centres. The text encoding (the stand-in
// text encoder) is timed apart.
//
// Run from build/bench/: ./photo_search_bench
#include "services/photo_search/clip_model.h"
#include "services/photo_search/photo_search.h"
#include "services/photo_search/photo_searcher.h"
#include "services/photo_search/photo_vectors.h"

#include "bench_support.h"
#include "engine_binding.h"
#include "finish_task.h"
#include "onnx_runtime_service_impl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <set>

namespace {

using kelvo::bench::finish;
using Clock = std::chrono::steady_clock;
constexpr int kRows = 100000;
// With 100,000 rows this makes about 100 rows around each centre.
constexpr int kCentres = 1000;
constexpr int kQueries = 100;
constexpr int kDim = kelvo::kEmbeddingSize;

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Adds independent noise to each component and scales the sum back to unit length. The noise has
// an expected squared length of kDim * spread * spread, so the cosine to a unit centre is about 1
// / sqrt(1 + kDim * spread * spread): a larger spread moves the vector further away.
std::vector<float> around(const std::vector<float>& centre, float spread, std::mt19937& random) {
  std::normal_distribution<float> noise(0.0f, spread);
  std::vector<double> v(kDim);
  for (int i = 0; i < kDim; ++i) v[static_cast<std::size_t>(i)] = centre[static_cast<std::size_t>(i)] + noise(random);
  return kelvo::normalized(v);
}

// Takes a copy, so the caller's times keep their order. An even count gives the upper of the two
// middle values, element 50 of 100 when counted from 0. The list must not be empty.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}


// Loads the model before the first clock starts. An empty result means that it did not load, which
// main tells apart before it takes a median.
QCoro::Task<std::vector<double>> textTimes(kelvo::ClipModel& model, int count) {
  std::vector<double> times;
  auto ensuring = model.ensure();
  const bool ready = co_await std::move(ensuring);
  if (!ready) co_return times;
  // The phrases take turns, so 100 runs time each of the four 25 times.
  const char* words[] = {"red", "a photo of green", "blue sky", "dogs on the beach"};
  for (int i = 0; i < count; ++i) {
    // Each time runs until the coroutine resumes, so it includes the way back through the event
    // loop.
    const auto start = Clock::now();
    auto embedding = model.embedWords(QString::fromLatin1(words[i % 4]));
    (void)co_await std::move(embedding);
    times.push_back(millisSince(start));
  }
  co_return times;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QTemporaryDir home;
  // A fixed seed gives the same rows and queries on each run with the same standard library, so
  // figures can be compared between runs.
  std::mt19937 random(2024);
  std::normal_distribution<float> normal;

  std::vector<std::vector<float>> centres(kCentres);
  for (auto& c : centres) {
    std::vector<double> v(kDim);
    // Normally distributed components, once normalized, give directions spread evenly over the
    // sphere.
    for (double& x : v) x = normal(random);
    c = kelvo::normalized(v);
  }
  // Rows lie around their centre at a cosine of about 0.8 to it.
  std::vector<float> flat(static_cast<std::size_t>(kRows) * kDim);
  // Both ends of this distribution are inclusive, hence the minus one to stay inside the centres.
  std::uniform_int_distribution<int> pick(0, kCentres - 1);
  std::vector<kelvo::IndexItem> items(kRows);
  std::vector<kelvo::PhotoIndexStore::Vector> vectors(kRows);
  for (int r = 0; r < kRows; ++r) {
    const std::vector<float> v = around(centres[static_cast<std::size_t>(pick(random))], 0.033f, random);
    // Row r fills kDim floats from r * kDim on. The scan below walks this one block, so it reads
    // the same vectors as the store without touching the database.
    std::copy(v.begin(), v.end(), flat.begin() + static_cast<std::ptrdiff_t>(r) * kDim);
    auto& item = items[static_cast<std::size_t>(r)];
    // The recall check rebuilds this key from the row number, so the two formats have to stay the
    // same.
    item.key = QStringLiteral("roll:%1").arg(r);
    item.uri = QStringLiteral("/photos/%1.jpg").arg(r);
    item.taken = r;
    item.modified = 1;
    // Row ids count from 1 in the order of the merge, so item 0 is row 1. The key and the
    // modification time repeat those of the merged item.
    vectors[static_cast<std::size_t>(r)] = {{r + 1, item.key, item.modified}, v};
  }
  auto store = kelvo::PhotoIndexStore::open(QDir(home.path()).filePath(QStringLiteral("index.db")));
  store->merge(kelvo::PhotoSources::roll, 1, items);
  // Stored the way the indexer stores them, a batch a transaction, so the
  // index is read as it is after indexing: mostly from the database file,
  // the write-ahead log checkpointed along the way.
  for (std::size_t at = 0; at < vectors.size(); at += kelvo::PhotoSearch::kVectorBatch) {
    const auto from = vectors.begin() + static_cast<std::ptrdiff_t>(at);
    // The last batch may be shorter, and the minimum keeps its end inside the vector.
    const auto to = vectors.begin() + static_cast<std::ptrdiff_t>(
                                          std::min(vectors.size(), at + kelvo::PhotoSearch::kVectorBatch));
    store->store({from, to});
  }
  kelvo::PhotoSearcher searcher(*store);
  auto loadStart = Clock::now();
  // Loaded ahead of the queries and timed by itself, so the first search does not carry the cost
  // of loading.
  searcher.catchUp();
  const double loadMs = millisSince(loadStart);

  const kelvo::SearchFilter filter{{0, 1}, {kelvo::PhotoSources::roll}, {}, {}};
  std::vector<double> searchMs, scanMs;
  double found = 0;
  for (int q = 0; q < kQueries; ++q) {
    // Queries lie a little further from their centre than the rows do, 0.04 against 0.033. Drawing
    // one happens outside both clocks.
    const std::vector<float> query = around(centres[static_cast<std::size_t>(pick(random))], 0.04f, random);

    auto start = Clock::now();
    // Up to 200 hits are asked for while the scan keeps 10, so a row of the scan's top 10 counts
    // as answered wherever it stands among those hits.
    const std::vector<kelvo::PhotoHit> hits = searcher.search(query, filter, 200);
    searchMs.push_back(millisSince(start));

    start = Clock::now();
    kelvo::TopScores top(10);
    for (int r = 0; r < kRows; ++r) {
      const float* v = &flat[static_cast<std::size_t>(r) * kDim];
      // Query and rows have unit length, so the dot product is their cosine and a higher value is
      // a closer match.
      float dot = 0;
      for (int i = 0; i < kDim; ++i) dot += query[static_cast<std::size_t>(i)] * v[i];
      top.add(r, dot);
    }
    // Taken before the clock stops, so the scan's time includes picking out its results, as the
    // search's time does.
    const auto best = top.best();
    scanMs.push_back(millisSince(start));

    // Compared after both clocks have stopped. Only membership counts, not rank: a query that
    // answers 9 of the 10 adds 9, and a total of 950 over 100 queries prints as 9.50.
    std::set<QString> answered;
    for (const auto& hit : hits) answered.insert(hit.key);
    for (const auto& entry : best) found += answered.count(QStringLiteral("roll:%1").arg(entry.id));
  }

  // The text encoder, timed apart.
  std::unique_ptr<kelvo::OnnxRuntimeService> inference = kelvo::makeOnnxRuntimeService();
  // The inference service comes in only after the searches are timed, so its threads cannot
  // disturb them. The binding holds a bare pointer and is cleared before the owner is destroyed.
  kelvo::EngineBinding::setServiceForTesting(kelvo::OnnxRuntimeService::kRegistrarName, inference.get());
  kelvo::ClipModel model({{QStringLiteral("vision.onnx"), QFile(QStringLiteral(KELVO_STAND_IN_MODELS "/vision.onnx")).size()},
                          {QStringLiteral("text.onnx"), QFile(QStringLiteral(KELVO_STAND_IN_MODELS "/text.onnx")).size()},
                          {QStringLiteral("tokenizer.json"),
                           QFile(QStringLiteral(KELVO_STAND_IN_MODELS "/tokenizer.json")).size()},
                          QStringLiteral(KELVO_STAND_IN_MODELS),
                          QDir(home.path()).filePath(QStringLiteral("models"))});
  const std::vector<double> textMs = finish(textTimes(model, kQueries));

  std::printf("photo search over %d rows around %d centres, %d queries\n", kRows, kCentres, kQueries);
  std::printf("  loading the codes (first catch-up): %.1f ms\n", loadMs);
  std::printf("  search:      median %.2f ms, worst %.2f ms\n", median(searchMs),
              *std::max_element(searchMs.begin(), searchMs.end()));
  std::printf("  brute force: median %.2f ms, worst %.2f ms (single thread, float32, in memory)\n", median(scanMs),
              *std::max_element(scanMs.begin(), scanMs.end()));
  // Above 1 means that the search is faster than the scan: medians of 12 ms and 3 ms print as
  // 4.00.
  std::printf("  ratio of medians (scan / search): %.2f\n", median(scanMs) / median(searchMs));
  std::printf("  of the scan's top 10 the search answers on average: %.2f\n", found / kQueries);
  // The median and the maximum both need at least one value, so an empty list prints the model's
  // problem instead.
  if (!textMs.empty())
    std::printf("  text encoding (stand-in encoder): median %.2f ms, worst %.2f ms\n", median(textMs),
                *std::max_element(textMs.begin(), textMs.end()));
  else
    std::printf("  text encoding: the stand-in model did not load: %s\n",
                model.problem().value_or(QString()).toStdString().c_str());
  kelvo::EngineBinding::setServiceForTesting(kelvo::OnnxRuntimeService::kRegistrarName, nullptr);
  return 0;
}
