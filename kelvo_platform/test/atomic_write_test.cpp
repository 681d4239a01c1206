// Atomic writes on a disk that is full, and a stored file out of reach.
#include "json_files.h"
#include "preferences.h"

#include "test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>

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

// A folder whose disk is full: a small file system of its own, filled up,
// where the system lets the test mount one; otherwise a folder where every
// atomic write fails part-way as it would on that disk.
class FullDisk {
 public:
  FullDisk() {
    const QString mountPoint = scratch_.file("disk");
    QDir().mkpath(mountPoint);
    mounted_ = ::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       "size=256k,mode=0755") == 0;
    folder_ = mountPoint;
  }
  ~FullDisk() {
    setAtomicByteWriterForTesting(nullptr);
    if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
  }

  QString file(const QString& name) const { return folder_ + QLatin1Char('/') + name; }
  bool real() const { return mounted_; }

  // Takes every free byte that is left.
  void fill() {
    if (!mounted_) {
      setAtomicByteWriterForTesting([](QIODevice& out, const QByteArray& bytes) -> qint64 {
        out.write(bytes.left(bytes.size() / 2));
        return -1;
      });
      return;
    }
    QFile filler(file(QStringLiteral("filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
  }

  void makeRoom() {
    setAtomicByteWriterForTesting(nullptr);
    QFile::remove(file(QStringLiteral("filler")));
  }

  // The names in the folder besides the filler.
  QStringList names() const {
    QStringList list = QDir(folder_).entryList(QDir::Files | QDir::Hidden);
    list.removeAll(QStringLiteral("filler"));
    return list;
  }

 private:
  ScratchFolder scratch_;
  QString folder_;
  bool mounted_ = false;
};

TEST(AtomicWrite, AFullDiskKeepsTheOldFileByteForByteAndTheCallerIsTold) {
  FullDisk disk;
  if (!disk.real()) std::fprintf(stderr, "no file system could be mounted: a failing writer stands in\n");
  const QString path = disk.file("places.json");
  const QByteArray old = "{\"old\": \"content that must survive\"}";
  writeAll(path, old);
  disk.fill();
  // Small enough to sit whole in a write buffer: the disk refuses it only
  // when it is flushed.
  for (const QByteArray& bytes : {QByteArray(100, 'n'), QByteArray(300'000, 'n')}) {
    SCOPED_TRACE(bytes.size());
    EXPECT_THROW(writeFileAtomic(path, bytes), std::runtime_error);
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(disk.names(), QStringList{"places.json"});  // no temporary file left behind
  }
  EXPECT_THROW(writeJsonFileAtomic(path, Json{{"new", 1}}), std::runtime_error);
  EXPECT_EQ(readAll(path), old);

  disk.makeRoom();
  writeJsonFileAtomic(path, Json{{"new", 1}});
  EXPECT_EQ(readAll(path), "{\"new\":1}");
  EXPECT_EQ(disk.names(), QStringList{"places.json"});
}

TEST(AtomicWrite, PreferencesOnAFullDiskReportTheFailureAndLoseNothing) {
  FullDisk disk;
  const QString path = disk.file("preferences.json");
  {
    Preferences store(path);
    run(store.setStringList("camera.roll", {"/home/me/Pictures/a.jpg", "/home/me/Videos/b.mp4"}));
    run(store.setString("search.saved", "dogs"));
  }
  const QByteArray stored = readAll(path);
  disk.fill();
  {
    Preferences store(path);
    EXPECT_THROW(run(store.setString("search.saved", "cats")), std::runtime_error);
    EXPECT_EQ(store.getString("search.saved"), "cats");  // this run still has it
  }
  EXPECT_EQ(readAll(path), stored);
  disk.makeRoom();
  Preferences reread(path);
  EXPECT_EQ(reread.getStringList("camera.roll"), (QStringList{"/home/me/Pictures/a.jpg", "/home/me/Videos/b.mp4"}));
  EXPECT_EQ(reread.getString("search.saved"), "dogs");
  EXPECT_EQ(disk.names(), QStringList{"preferences.json"});  // nothing set aside
}

// Checks this thread's file access as an ordinary user would (root's
// access is not refused), for as long as it lives.
class AsOrdinaryUser {
 public:
  AsOrdinaryUser() : root_(::geteuid() == 0) {
    if (root_) ::setfsuid(65534);
  }
  ~AsOrdinaryUser() {
    if (root_) ::setfsuid(0);
  }

 private:
  bool root_;
};

TEST(AtomicWrite, AStoredFileThatCannotBeOpenedIsNeitherSetAsideNorReplaced) {
  ScratchFolder folder;
  const QString path = folder.file("preferences.json");
  const QByteArray stored = "{\"camera.roll\": [\"/home/me/Pictures\"]}";
  writeAll(path, stored);
  ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::ExeOther));
  ASSERT_TRUE(QFile::setPermissions(path, QFile::Permissions()));
  {
    std::optional<Preferences> store;
    {
      AsOrdinaryUser user;
      EXPECT_EQ(readJsonFile(path).status, JsonReadStatus::inaccessible);
      store.emplace(path);
    }
    EXPECT_TRUE(store->keys().isEmpty());
    // The defaults of this run never replace the stored file.
    EXPECT_THROW(run(store->setBool("camera.on", true)), std::runtime_error);
  }
  ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
  EXPECT_EQ(readAll(path), stored);
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"preferences.json"});
}

}  // namespace
}  // namespace kelvo
