// Stored files as users meet them: a named pipe where a file should be, a
// damaged settings file, a folder that cannot be flushed after a write.
#include "disk_flush.h"
#include "json_files.h"
#include "preferences.h"

#include "test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {
namespace {

using testing::run;
using testing::ScratchFolder;

// An unreadable or missing file answers empty bytes, as an empty file does; the callers compare
// with text that is not empty, so a missing file still fails them.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held. The file is closed on return, so the bytes can be read back at
// once. A failed ASSERT leaves only this helper, and the calling test goes on.
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Runs `work` on a thread of its own and answers its result, or nothing
// when it has not ended within a few seconds; a reader left waiting on the
// pipe at `fifo` is then let go, so that the test can end.
template <class Work>
std::optional<std::invoke_result_t<Work>> withinSeconds(Work work, const QString& fifo) {
  // The future of a std::async thread waits for that thread when it is destroyed, so returning
  // early on a timeout would hang the test; the reader has to be let go first.
  auto running = std::async(std::launch::async, std::move(work));
  if (running.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return running.get();
  // Opening the write end releases a reader that is blocked in its own open, and closing it again
  // gives that reader end of file. With O_NONBLOCK this open fails at once when nobody is reading,
  // instead of waiting in its turn.
  const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) ::close(writer);
  running.wait();
  return std::nullopt;
}

TEST(StoredFiles, ANamedPipeInPlaceOfAStoredFileIsDamagedAndNeverWaitedFor) {
  ScratchFolder folder;
  const QString path = folder.file("preferences.json");
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

  const auto read = withinSeconds([path] { return readJsonFile(path); }, path);
  ASSERT_TRUE(read) << "reading the pipe did not end";
  EXPECT_EQ(read->status, JsonReadStatus::unreadable);
  EXPECT_EQ(read->error, path + QStringLiteral(" is not a file"));

  // The store treats it as damaged: set aside, and the store goes on.
  const auto notices = withinSeconds(
      [path] {
        // The store lives and ends on the worker thread; only its notices are handed back.
        Preferences store(path);
        return store.takeNotices();
      },
      path);
  ASSERT_TRUE(notices) << "opening the store on the pipe did not end";
  // QDir lists a pipe only when QDir::System is asked for; without it the list would be empty.
  const QStringList aside = QDir(folder.path()).entryList({"preferences.json.unreadable-*"}, QDir::System);
  ASSERT_EQ(aside.size(), 1);
  struct stat facts {};
  // lstat looks at the entry without opening it, so this check cannot wait on the pipe either.
  // That it is still a pipe shows the entry itself was moved, not read and copied.
  ASSERT_EQ(::lstat(QFile::encodeName(folder.file(aside.front())).constData(), &facts), 0);
  EXPECT_TRUE(S_ISFIFO(facts.st_mode));
  EXPECT_FALSE(QFileInfo::exists(path));
  ASSERT_EQ(notices->size(), 1);
  EXPECT_EQ(notices->front(), QStringLiteral("The stored settings could not be read; they were kept aside as %1.")
                                  .arg(folder.file(aside.front())));
}

TEST(StoredFiles, DamagedSettingsAreToldOnceNamingTheFileKeptAside) {
  ScratchFolder folder;
  const QString path = folder.file("preferences.json");
  // JSON that breaks off inside a string, so the file as a whole cannot be parsed.
  writeAll(path, "{\"camera.roll\": \"[{\\\"path\\\"");
  Preferences store(path);
  const QStringList aside = QDir(folder.path()).entryList({"preferences.json.unreadable-*"});
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(store.takeNotices(), QStringList{QStringLiteral("The stored settings could not be read; they were kept "
                                                            "aside as %1.")
                                                 .arg(folder.file(aside.front()))});
  // Taking the notices empties the list, so the same damage is not told a second time.
  EXPECT_TRUE(store.takeNotices().isEmpty());
}

TEST(StoredFiles, ADamagedValueIsKeptAsideBeforeAnythingWritesOverIt) {
  ScratchFolder folder;
  const QString path = folder.file("preferences.json");
  // Broken JSON held as a string value: the preferences file around it stays valid, so the store
  // opens normally and only this one value is damaged.
  const QString damaged = QStringLiteral("[{\"path\": \"/home/me/Pictures/a.jpg\", \"ki");
  {
    // The inner scope ends this store before the next one opens, so the second reads the value
    // from disk.
    Preferences store(path);
    run(store.setString("camera.roll", damaged));
  }
  Preferences store(path);
  const std::optional<QString> aside = run(store.keepAside("camera.roll", "camera roll"));
  ASSERT_TRUE(aside);
  EXPECT_TRUE(aside->startsWith(path + QStringLiteral(".camera.roll.unreadable-")));
  EXPECT_EQ(QString::fromUtf8(readAll(*aside)), damaged);
  EXPECT_EQ(store.takeNotices(),
            QStringList{QStringLiteral("The stored camera roll could not be read; it was kept aside as %1.").arg(*aside)});
  // Once a copy exists the key accepts changes again, and writing it leaves the copy alone.
  run(store.setString("camera.roll", "[]"));
  EXPECT_EQ(QString::fromUtf8(readAll(*aside)), damaged);

}

TEST(StoredFiles, ADamagedValueThatCannotBeKeptAsideIsNeverWrittenOver) {
  ScratchFolder folder;
  const QString path = folder.file("preferences.json");
  {
    Preferences store(path);
    run(store.setString("camera.roll", "[{\"pa"));
  }
  Preferences store(path);
  // A writer that answers -1 makes the atomic write of the copy fail.
  setAtomicByteWriterForTesting([](QIODevice&, const QByteArray&) -> qint64 { return -1; });
  EXPECT_FALSE(run(store.keepAside("camera.roll", "camera roll")));
  // The real writer is back before the next changes, so the errors expected below come from the
  // store refusing this key, not from a failing write.
  setAtomicByteWriterForTesting(nullptr);
  EXPECT_THROW(run(store.setString("camera.roll", "[]")), std::runtime_error);
  EXPECT_THROW(run(store.remove("camera.roll")), std::runtime_error);
  // Only the damaged key is closed to changes. Writing another key succeeds, and a fresh store
  // then still finds the damaged text on disk.
  run(store.setString("other", "written"));
  EXPECT_EQ(Preferences(path).getString("camera.roll"), QStringLiteral("[{\"pa"));
  EXPECT_EQ(store.takeNotices(), QStringList{QStringLiteral("The stored camera roll could not be read, nor kept aside: "
                                                            "it is left as it is, and changes to it are not stored.")});
}

TEST(AtomicWrite, AFolderThatCannotBeFlushedAfterTheRenameLeavesTheWriteDone) {
  ScratchFolder folder;
  const QString path = folder.file("index.json");
  writeAll(path, "old");
  QStringList flushed;
  // Answering false reports a failed flush. The hook holds a reference to the local list, so it
  // must be taken out before the test ends.
  setFolderFlushForTesting([&](const QString& at) {
    flushed << at;
    return false;
  });
  EXPECT_NO_THROW(writeFileAtomic(path, "new"));
  setFolderFlushForTesting(nullptr);
  EXPECT_EQ(flushed, QStringList{folder.path()});
  EXPECT_EQ(readAll(path), "new");
  // Hidden files are listed too, so a temporary file left behind by the write would show up here.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"index.json"});
}

}  // namespace
}  // namespace kelvo
