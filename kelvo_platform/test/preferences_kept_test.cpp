// The stored settings file is never lost to a run that could not read it,
// and changes made while a write is under way cost one more write, not one
// each.
#include "preferences.h"

#include "disk_flush.h"

#include "disk_conditions.h"
#include "test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>

#include <unistd.h>

namespace kelvo {
namespace {

using testing::run;
using testing::ScratchFolder;

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// A stored file this run cannot read (one out of the user's reach, one
// damaged that cannot be moved aside) stays as it is, and the user is told
// so: the run starts with defaults and stores none of its changes over it.
TEST(StoredSettingsKept, AFileThisRunCannotReadIsNeverReplaced) {
  struct Case {
    const char* name;
    QString fileName;
    QByteArray bytes;
    bool outOfReach;  // else damaged, under a name too long for the name it would be kept aside under
  };
  const QString longName = QString(236, QLatin1Char('p')) + QStringLiteral(".json");
  const std::vector<Case> cases = {
      {"out of reach, in a folder the user may change", QStringLiteral("preferences.json"),
       "{\"camera.roll\": [\"/home/me/Pictures\"]}", true},
      {"damaged, and it cannot be moved aside", longName, "{\"camera.roll\": [\"/home/me/Pic", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const QString path = folder.file(c.fileName);
    writeAll(path, c.bytes);
    std::optional<Preferences> store;
    if (c.outOfReach) {
      ASSERT_TRUE(testing::openToOthers(folder.path()));
      ASSERT_TRUE(testing::closedByItsMode(path));
      testing::AsOrdinaryUser user;
      ASSERT_EQ(readJsonFile(path).status, JsonReadStatus::inaccessible);
      store.emplace(path);
      EXPECT_EQ(store->takeNotices(), QStringList{QStringLiteral("The stored settings could not be opened: %1 may not "
                                                                 "be read. The defaults are used, and changes are not "
                                                                 "stored.")
                                                      .arg(path)});
    } else {
      store.emplace(path);
      EXPECT_EQ(store->takeNotices(), QStringList{QStringLiteral("The stored settings could not be read, nor kept "
                                                                 "aside: %1 stays as it is, and changes are not stored.")
                                                      .arg(path)});
    }
    EXPECT_TRUE(store->keys().isEmpty());
    EXPECT_THROW(run(store->setBool("camera.on", true)), std::runtime_error);
    store.reset();
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(readAll(path), c.bytes) << "the stored settings were replaced";
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{c.fileName});
  }
}

// Changes made while a write is under way find the next write holding them
// all: a burst of changes is two writes, whatever its length.
TEST(PreferencesWrites, ChangesMadeWhileAWriteIsUnderWayLandInOneMoreWrite) {
  ScratchFolder folder;
  const QString path = folder.file(QStringLiteral("preferences.json"));
  Preferences store(path);
  std::atomic<int> writes{0};
  std::promise<void> entered;
  std::promise<void> released;
  std::shared_future<void> release = released.get_future().share();
  setFileFlushForTesting([&, release](int handle) {
    if (writes.fetch_add(1) == 0) {
      entered.set_value();
      release.wait();
    }
    return ::fsync(handle) == 0;
  });
  QCoro::Task<void> first = store.setInt("n", 0);
  const bool held = entered.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  std::vector<QCoro::Task<void>> later;
  if (held)
    for (int n = 1; n <= 5; ++n) later.push_back(store.setInt("n", n));
  released.set_value();
  run(std::move(first));
  for (QCoro::Task<void>& write : later) run(std::move(write));
  run(store.flush());
  setFileFlushForTesting(nullptr);
  ASSERT_TRUE(held) << "the first write never reached the disk";
  EXPECT_EQ(writes.load(), 2) << "changes queued behind a write were written one by one";
  EXPECT_EQ(Preferences(path).getInt("n"), 5);
}

}  // namespace
}  // namespace kelvo
