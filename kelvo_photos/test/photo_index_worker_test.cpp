#include "services/photo_search/photo_index_worker.h"

#include "damaged_pages.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::run;
using testing::ScratchFolder;

IndexItem item(const QString& key, std::int64_t taken) {
  IndexItem i;
  i.key = key;
  i.uri = QStringLiteral("/p/") + key;
  i.taken = taken;
  i.modified = 1;
  return i;
}

std::vector<float> axis(int i) {
  std::vector<float> v(512, 0.0f);
  v[static_cast<std::size_t>(i)] = 1.0f;
  return v;
}

const SearchFilter kRoll{{kIndexKindPhoto, kIndexKindVideo}, {PhotoSources::roll}, {}, {}};

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PhotoIndexWorkerTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  QString path = folder.file(QStringLiteral("index.db"));

  // An index of `rows` photos with vectors, closed.
  void fill(int rows) {
    std::unique_ptr<PhotoIndexStore> store = PhotoIndexStore::open(path);
    std::vector<IndexItem> items;
    for (int i = 0; i < rows; ++i) items.push_back(item(QStringLiteral("k%1").arg(i), i));
    store->merge(PhotoSources::roll, 1, items);
    StoredVectors vectors;
    for (const PendingPhoto& p : store->pending(rows, [](const QString&) { return true; }))
      vectors.push_back({p.row(), axis(static_cast<int>(p.rowid % 512))});
    store->store(vectors);
    store->close();
  }
};

TEST_F(PhotoIndexWorkerTest, AnswersEveryRequestInOrderWithItsOwnId) {
  const std::shared_ptr<PhotoIndexWorker> worker = run(PhotoIndexWorker::start(path));
  EXPECT_EQ(worker->nextId(), 0);
  // Requests sent back to back are all outstanding at once.
  auto merging = worker->merge(PhotoSources::roll, 10, {item("a", 1), item("b", 2), item("c", 3)});
  auto listing = worker->ask<std::vector<PendingPhoto>>(QStringLiteral("pending"), ListRequest{8, kRoll});
  EXPECT_EQ(worker->nextId(), 2);
  EXPECT_EQ(run(std::move(merging)), 3);
  const std::vector<PendingPhoto> pending = run(std::move(listing));
  ASSERT_EQ(pending.size(), 3u);
  EXPECT_EQ(pending[0].key, QStringLiteral("c"));

  run(worker->ask<NoResult>(QStringLiteral("store"), StoredVectors{{pending[0].row(), axis(0)}}));
  run(worker->ask<NoResult>(QStringLiteral("fail"), pending[1].row()));
  run(worker->setPlaces({{pending[0].row(), QStringLiteral("c:1")}}));
  run(worker->remove({}));
  run(worker->setPlaces({}));
  run(worker->ask<NoResult>(QStringLiteral("store"), StoredVectors{}));
  run(worker->warm());
  const IndexCounts counts = run(worker->counts(kRoll));
  EXPECT_EQ(counts.done, 2);
  EXPECT_EQ(counts.total, 3);
  EXPECT_EQ(counts.failed, 1);
  EXPECT_EQ(run(worker->places()), (std::map<QString, QString>{{QStringLiteral("c"), QStringLiteral("c:1")}}));
  EXPECT_GT(run(worker->bytes()), 0);
  EXPECT_EQ(run(worker->ask<std::vector<PendingPhoto>>(QStringLiteral("placeless"), ListRequest{32, kRoll})).size(), 2u);

  const std::vector<PhotoHit> hits = run(worker->search(axis(0), kRoll));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].key, QStringLiteral("c"));
  EXPECT_TRUE(run(worker->search(axis(0), SearchFilter{{0, 1}, {}, {}, {}})).empty());

  EXPECT_EQ(run(worker->sweep(PhotoSources::roll, 11)), 3);
  run(worker->ask<NoResult>(QStringLiteral("clear")));
  EXPECT_TRUE(run(worker->search(axis(0), kRoll)).empty());
  EXPECT_EQ(run(worker->ask<int>(QStringLiteral("drop"), PhotoSources::roll)), 0);
}

TEST_F(PhotoIndexWorkerTest, UnknownOpsAndBadArgumentsAreErrorsAndTheWorkerGoesOn) {
  const std::shared_ptr<PhotoIndexWorker> worker = run(PhotoIndexWorker::start(path));
  try {
    run(worker->ask<NoResult>(QStringLiteral("compact")));
    ADD_FAILURE() << "answered";
  } catch (const PhotoIndexError& error) {
    EXPECT_STREQ(error.what(), "unknown request compact");
  }
  EXPECT_THROW(run(worker->ask<int>(QStringLiteral("drop"), 42)), PhotoIndexError);
  EXPECT_THROW(run(worker->ask<QString>(QStringLiteral("bytes"))), PhotoIndexError);
  EXPECT_EQ(run(worker->merge(PhotoSources::roll, 1, {item("a", 1)})), 1);

  run(worker->ask<NoResult>(QStringLiteral("close")));
  EXPECT_THROW(run(worker->counts(kRoll)), PhotoIndexError);
}

TEST_F(PhotoIndexWorkerTest, ADatabaseThatCannotBeOpenedAnswersEveryRequestWithTheError) {
  // A folder where the file should be: nothing can open it.
  ASSERT_TRUE(QDir().mkpath(path));
  const std::shared_ptr<PhotoIndexWorker> worker = run(PhotoIndexWorker::start(path));
  for (int i = 0; i < 2; ++i) {
    try {
      run(worker->counts(kRoll));
      ADD_FAILURE() << "answered";
    } catch (const PhotoIndexError& error) {
      EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("The photo search index could not be opened: ")));
    }
  }
  EXPECT_TRUE(QFileInfo(path).isDir());
}

// Damaged at two starts: each damaged database is kept aside under a name
// of its own, each told once, and a new one made.
TEST_F(PhotoIndexWorkerTest, EveryDamagedDatabaseIsKeptAsideUnderItsOwnNameAndTold) {
  std::vector<QString> told;
  for (const char fill : {'x', 'y'}) {
    SCOPED_TRACE(fill);
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(QByteArray(4096, fill));
    damaged.close();
    QFile wal(path + QStringLiteral("-wal"));
    ASSERT_TRUE(wal.open(QIODevice::WriteOnly | QIODevice::Truncate));
    wal.write(QByteArray(3, fill));
    wal.close();
    const std::size_t before = told.size();
    {
      const std::shared_ptr<PhotoIndexWorker> worker =
          run(PhotoIndexWorker::start(path, [&](const QString& copy) { told.push_back(copy); }));
      EXPECT_EQ(run(worker->merge(PhotoSources::roll, 1, {item("a", 1)})), 1);
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(told.size(), before + 1) << "the copy was not told once";
  }
  ASSERT_NE(told[0], told[1]);
  for (std::size_t i = 0; i < told.size(); ++i) {
    const char fill = i == 0 ? 'x' : 'y';
    EXPECT_TRUE(QFileInfo(told[i]).fileName().startsWith(QStringLiteral("index.db.unreadable-"))) << told[i].toStdString();
    QFile copy(told[i]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray(4096, fill));
  }
  // Its write-ahead file went with it (or SQLite had already dropped it).
  EXPECT_FALSE(QFile(path + QStringLiteral("-wal")).size() == 3);
  // A sound index is kept and told nothing.
  const std::shared_ptr<PhotoIndexWorker> worker =
      run(PhotoIndexWorker::start(path, [&](const QString& copy) { told.push_back(copy); }));
  EXPECT_EQ(run(worker->counts(kRoll)).total, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(told.size(), 2u);
}

// A leaf of the photos table overwritten, which the index b-trees that
// counts read pass over: found at the start by reading every page, kept
// aside whole, told, and a new index made.
TEST_F(PhotoIndexWorkerTest, ADamagedTablePageIsFoundAtTheStartKeptAsideAndTold) {
  fill(2000);
  ASSERT_EQ(testing::overwritePagesOf(path, {QStringLiteral("photos")}, "leaf", true), 1);
  const QByteArray damaged = bytesOf(path);
  std::vector<QString> told;
  const std::shared_ptr<PhotoIndexWorker> worker =
      run(PhotoIndexWorker::start(path, [&](const QString& copy) { told.push_back(copy); }));
  EXPECT_EQ(run(worker->counts(kRoll)).total, 0);
  QCoreApplication::processEvents();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(bytesOf(told[0]), damaged);
  EXPECT_EQ(run(worker->merge(PhotoSources::roll, 1, {item("a", 1)})), 1);
}

// Damage a request meets after a sound start (the file loses its tail, as
// a failing disk loses pages): the index is kept aside as at a start, told
// once, and the request and the next ones are answered by a new index.
TEST_F(PhotoIndexWorkerTest, DamageARequestMeetsIsKeptAsideAndTheNewIndexAnswers) {
  fill(4000);
  std::vector<QString> told;
  const std::shared_ptr<PhotoIndexWorker> worker =
      run(PhotoIndexWorker::start(path, [&](const QString& copy) { told.push_back(copy); }));
  EXPECT_EQ(run(worker->counts(kRoll)).total, 4000);
  // A write since (in the write-ahead file), then the cut.
  EXPECT_EQ(run(worker->merge(PhotoSources::roll, 2, {item(QStringLiteral("new"), 5000)})), 1);
  const qint64 size = QFileInfo(path).size();
  ASSERT_GT(size, 64 * 4096);
  ASSERT_TRUE(QFile::resize(path, 8 * 4096));
  EXPECT_TRUE(run(worker->search(axis(0), kRoll)).empty());
  QCoreApplication::processEvents();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(QFileInfo(told[0]).fileName().startsWith(QStringLiteral("index.db.unreadable-"))) << told[0].toStdString();
  EXPECT_EQ(run(worker->counts(kRoll)).total, 0);
  EXPECT_EQ(run(worker->merge(PhotoSources::roll, 3, {item(QStringLiteral("again"), 1)})), 1);
  EXPECT_EQ(run(worker->counts(kRoll)).total, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(told.size(), 1u);
}

}  // namespace
}  // namespace kelvo
