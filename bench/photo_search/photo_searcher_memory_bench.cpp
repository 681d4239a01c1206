// The searcher's memory at 100,000 indexed photos: at the first load, then
// after each of three full re-indexings (every photo's file changed, its
// vector stored again and loaded by the next search), as the heap in use
// grew by it (glibc's count of allocated bytes, the searcher made on a heap
// that already holds the store) and the process's resident size. A figure,
// not a timing; a search after each round checks what is found.
//
// Run from build/bench/: ./photo_searcher_memory_bench
#include "bench_support.h"
#include "services/photo_search/photo_index_store.h"
#include "services/photo_search/photo_searcher.h"
#include "services/photo_search/photo_vectors.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

namespace {

using kelvo::bench::heapInUseMb;
using kelvo::bench::statusMb;

constexpr int kRows = 100000;
constexpr int kRounds = 3;
constexpr std::size_t kStoreBatch = 2000;
constexpr int kDim = kelvo::kEmbeddingSize;

std::vector<float> randomUnit(std::mt19937& random) {
  std::normal_distribution<float> normal;
  std::vector<double> v(kDim);
  for (double& x : v) x = normal(random);
  return kelvo::normalized(v);
}

// Stores a fresh vector for every row, `probe` (the query) for row 0.
void storeAll(kelvo::PhotoIndexStore& store, const std::vector<kelvo::IndexItem>& items, std::mt19937& random,
              const std::vector<float>& probe) {
  for (std::size_t at = 0; at < items.size(); at += kStoreBatch) {
    std::vector<kelvo::PhotoIndexStore::Vector> batch;
    for (std::size_t r = at; r < std::min(items.size(), at + kStoreBatch); ++r)
      batch.push_back({{std::int64_t(r) + 1, items[r].key, items[r].modified}, r == 0 ? probe : randomUnit(random)});
    store.store(batch);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QTemporaryDir home;
  std::mt19937 random(2024);
  std::vector<kelvo::IndexItem> items(kRows);
  for (int r = 0; r < kRows; ++r) {
    auto& item = items[std::size_t(r)];
    item.key = QStringLiteral("roll:%1").arg(r);
    item.uri = QStringLiteral("/photos/%1.jpg").arg(r);
    item.taken = r;
    item.modified = 1;
  }
  const std::vector<float> probe = randomUnit(random);
  auto store = kelvo::PhotoIndexStore::open(QDir(home.path()).filePath(QStringLiteral("index.db")));
  store->merge(kelvo::PhotoSources::roll, 1, items);
  storeAll(*store, items, random, probe);

  const kelvo::SearchFilter filter{{0, 1}, {kelvo::PhotoSources::roll}, {}, {}};
  const double before = heapInUseMb();
  auto searcher = std::make_unique<kelvo::PhotoSearcher>(*store);
  std::printf("photo searcher's memory over %d photos, indexed again in full %d times\n", kRows, kRounds);
  std::printf("  %-22s %12s %10s %12s %s\n", "", "heap (MB)", "RSS (MB)", "slots", "found");
  for (int round = 0; round <= kRounds; ++round) {
    if (round > 0) {
      // Every file changed: its row waits again, then gets a new vector.
      for (auto& item : items) item.modified = round + 1;
      store->merge(kelvo::PhotoSources::roll, 1 + round, items);
      storeAll(*store, items, random, probe);
    }
    const std::vector<kelvo::PhotoHit> hits = searcher->search(probe, filter, 200);
    const bool found = !hits.empty() && hits.front().key == items.front().key;
    const QByteArray label = round == 0 ? QByteArray("first load") : "after re-indexing " + QByteArray::number(round);
    std::printf("  %-22s %12.1f %10.1f %12zu %s\n", label.constData(), heapInUseMb() - before, statusMb("VmRSS:"),
                searcher->count(), found ? "yes" : "NO");
  }
  std::printf("  peak resident size of the process: %.1f MB\n", statusMb("VmHWM:"));
  return 0;
}
