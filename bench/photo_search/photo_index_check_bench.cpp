// The photo index's damage check at a start, at 100,000 indexed photos: the
// check that reads every page (its b-trees' shape, as the worker runs it
// before the first request) beside a plain read of the same file's bytes
// (the least any check of every page costs) and beside a count of the rows
// (which reads one index b-tree only). Median of 7 runs each on a connection
// opened afresh; the file is in the system's cache after the first, as at
// most starts.
//
// Run from build/bench/: ./photo_index_check_bench
#include "services/photo_search/photo_index_store.h"
#include "services/photo_search/photo_vectors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 100000;
constexpr int kRuns = 7;
constexpr std::size_t kStoreBatch = 2000;

std::vector<float> randomUnit(std::mt19937& random) {
  std::normal_distribution<float> normal;
  std::vector<double> v(kelvo::kEmbeddingSize);
  for (double& x : v) x = normal(random);
  return kelvo::normalized(v);
}

double medianMs(const std::function<void()>& run) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = Clock::now();
    run();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QTemporaryDir home;
  const QString path = QDir(home.path()).filePath(QStringLiteral("index.db"));
  std::mt19937 random(2024);
  {
    // Rows as the roll scan writes them, each with its vector and a place.
    std::vector<kelvo::IndexItem> items(kRows);
    for (int r = 0; r < kRows; ++r) {
      auto& item = items[std::size_t(r)];
      item.key = QStringLiteral("roll:%1").arg(1'700'000'000'000'000LL + r * 1'000'000LL);
      item.uri = QStringLiteral("/home/someone/Pictures/Kelvo Norra Camera/IMG_%1.jpg").arg(r, 6, 10, QLatin1Char('0'));
      item.name = QFileInfo(item.uri).fileName();
      item.taken = 1'700'000'000'000LL + r * 1000LL;
      item.modified = item.taken;
    }
    auto store = kelvo::PhotoIndexStore::open(path);
    store->merge(kelvo::PhotoSources::roll, 1, items);
    std::vector<kelvo::PhotoIndexStore::Place> places;
    for (std::size_t at = 0; at < items.size(); at += kStoreBatch) {
      std::vector<kelvo::PhotoIndexStore::Vector> batch;
      for (std::size_t r = at; r < std::min(items.size(), at + kStoreBatch); ++r) {
        const kelvo::IndexRow row{std::int64_t(r) + 1, items[r].key, items[r].modified};
        batch.push_back({row, randomUnit(random)});
        places.emplace_back(row, QStringLiteral("c:48.8566,2.3522"));
      }
      store->store(batch);
    }
    store->setPlaces(places);
    store->close();
  }
  const double mb = double(QFileInfo(path).size()) / 1e6;

  const double check = medianMs([&] {
    auto store = kelvo::PhotoIndexStore::open(path);
    store->db().checkPages();
  });
  const double count = medianMs([&] {
    auto store = kelvo::PhotoIndexStore::open(path);
    (void)store->db().integer("SELECT COUNT(*) FROM photos");
  });
  const double read = medianMs([&] {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    while (!file.read(1 << 20).isEmpty()) {
    }
  });
  std::printf("photo index check at a start over %d photos (%.1f MB), median of %d\n", kRows, mb, kRuns);
  std::printf("  %-40s %10.1f ms\n", "open and read every page (the check)", check);
  std::printf("  %-40s %10.1f ms\n", "open and count the rows (one index)", count);
  std::printf("  %-40s %10.1f ms\n", "read the file's bytes", read);
  std::printf("  check / plain read: %.1f\n", read > 0 ? check / read : 0.0);
  return 0;
}
