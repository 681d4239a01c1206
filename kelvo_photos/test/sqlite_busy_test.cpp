// Another connection's short write lock on the index (another program, or
// a backup tool reading it through SQLite) makes a write wait, not fail.
#include "services/photo_search/photo_index_store.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace kelvo {
namespace {

using testing::ScratchFolder;

IndexItem item(const QString& key) {
  IndexItem i;
  i.key = key;
  i.uri = QStringLiteral("/photos/") + key + QStringLiteral(".jpg");
  i.taken = 100;
  i.modified = 1;
  i.name = key;
  return i;
}

TEST(SqliteBusy, AnIndexWriteWaitsForAnotherConnectionsShortLock) {
  ScratchFolder folder;
  const QString path = folder.file(QStringLiteral("index.db"));
  auto store = PhotoIndexStore::open(path);
  ASSERT_EQ(store->merge(PhotoSources::roll, 1, {item("a")}), 1);

  // The other connection takes the write lock and lets it go a moment
  // after the store's write has begun waiting.
  SqliteDb other(path);
  other.exec("BEGIN IMMEDIATE");
  other.exec("CREATE TABLE outside (x)");
  std::promise<void> writing;
  std::thread holder([&other, started = writing.get_future()]() mutable {
    started.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.exec("COMMIT");
  });
  writing.set_value();
  int merged = -1;
  try {
    merged = store->merge(PhotoSources::roll, 2, {item("a"), item("b")});
  } catch (const SqliteError& error) {
    ADD_FAILURE() << "the write failed at once: " << error.what();
  }
  holder.join();
  EXPECT_EQ(merged, 1);
  EXPECT_EQ(store->db().integer("SELECT count(*) FROM photos"), 2);
  // The outside connection's change is there too.
  EXPECT_EQ(store->db().integer("SELECT count(*) FROM sqlite_master WHERE name = 'outside'"), 1);
}

}  // namespace
}  // namespace kelvo
