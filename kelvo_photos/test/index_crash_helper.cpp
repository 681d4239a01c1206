// A process that indexes until it is killed: it offers `count` photos to
// the index worker, then stores vectors a batch of 8 at a time and prints
// "stored N" after each batch, and then waits to be killed.
//
//   index_crash_helper DATABASE COUNT
#include "services/photo_search/photo_index_worker.h"

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>

namespace {

using namespace kelvo;

QCoro::Task<void> index(QString path, int count) {
  auto starting = PhotoIndexWorker::start(path);
  std::shared_ptr<PhotoIndexWorker> worker = co_await std::move(starting);
  std::vector<IndexItem> items;
  for (int i = 0; i < count; ++i) {
    IndexItem item;
    item.key = QStringLiteral("roll:%1").arg(i);
    item.uri = QStringLiteral("/photos/%1.jpg").arg(i);
    item.taken = i;
    item.modified = 1;
    items.push_back(item);
  }
  auto merging = worker->merge(PhotoSources::roll, 1, items);
  co_await std::move(merging);
  const SearchFilter all{{0, 1}, {PhotoSources::roll}, {}, {}};
  int stored = 0;
  while (true) {
    auto asking = worker->ask<std::vector<PendingPhoto>>(QStringLiteral("pending"), ListRequest{8, all});
    const std::vector<PendingPhoto> batch = co_await std::move(asking);
    if (batch.empty()) break;
    StoredVectors vectors;
    for (const PendingPhoto& p : batch) {
      std::vector<float> v(512, 0.0f);
      v[static_cast<std::size_t>(p.rowid % 512)] = 1.0f;
      vectors.push_back({p.row(), v});
    }
    auto storing = worker->ask<NoResult>(QStringLiteral("store"), vectors);
    co_await std::move(storing);
    stored += static_cast<int>(vectors.size());
    std::printf("stored %d\n", stored);
    std::fflush(stdout);
  }
  std::printf("all stored\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) return 2;
  QCoro::Task<void> indexing = index(QString::fromLocal8Bit(argv[1]), std::atoi(argv[2]));
  return app.exec();
}
