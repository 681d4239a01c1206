// Killing the process while it indexes leaves a database that opens, and
// the next run carries on from the photos not stored yet.
#include "services/photo_search/photo_index_store.h"

#include "test_support.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(IndexCrashTest, AKilledIndexerLeavesADatabaseThatOpensAndCarriesOn) {
  testing::ScratchFolder folder;
  const QString path = folder.file(QStringLiteral("index.db"));
  // Far more than can be stored before the kill, so it lands while batches are written.
  constexpr int kPhotos = 100000;
  QProcess helper;
  helper.start(QStringLiteral(KELVO_INDEX_CRASH_HELPER), {path, QString::number(kPhotos)});
  ASSERT_TRUE(helper.waitForStarted());
  int reported = 0;
  // Killed in the middle: after some batches were reported stored.
  while (reported < 200 && helper.state() == QProcess::Running) {
    if (!helper.canReadLine() && !helper.waitForReadyRead(30000)) break;
    while (helper.canReadLine()) {
      const QByteArray line = helper.readLine().trimmed();
      if (line.startsWith("stored ")) reported = line.mid(7).toInt();
    }
  }
  ASSERT_GE(reported, 200);
  helper.kill();  // SIGKILL
  ASSERT_TRUE(helper.waitForFinished());
  ASSERT_EQ(helper.exitStatus(), QProcess::CrashExit);

  std::unique_ptr<PhotoIndexStore> store = PhotoIndexStore::open(path);
  SqliteStatement check(store->db().handle(), "PRAGMA integrity_check");
  ASSERT_TRUE(check.step());
  EXPECT_EQ(check.text(0), QStringLiteral("ok"));
  const auto all = [](const QString&) { return true; };
  const IndexCounts counts = store->counts(all);
  EXPECT_EQ(counts.total, kPhotos);
  EXPECT_GE(counts.done, reported);
  EXPECT_LT(counts.done, kPhotos);

  // The next run stores only what is still waiting.
  int stored = counts.done;
  while (true) {
    const std::vector<PendingPhoto> batch = store->pending(2000, all);
    if (batch.empty()) break;
    std::vector<PhotoIndexStore::Vector> vectors;
    for (const PendingPhoto& p : batch) vectors.push_back({p.row(), std::vector<float>(512, 0.5f)});
    store->store(vectors);
    stored += static_cast<int>(batch.size());
  }
  EXPECT_EQ(stored, kPhotos);
  EXPECT_EQ(store->counts(all).done, kPhotos);
}

}  // namespace
}  // namespace kelvo
