/*
 * Runs the settings store, and the JSON and atomic-write functions under it, against real files in
 * scratch folders. A second store is often opened on the same path, because it can know only what
 * reached the disk, while the first also holds changes in memory. Disk failures come from a small
 * full file system or from hooks set through free functions; a hook stays in place until it is set
 * to nullptr, so it has to be cleared before later writes. Kills and write failures in a whole
 * process are played out by a helper program.
 */
#include "preferences.h"

#include "disk_flush.h"
#include "json_nesting.h"

#include "disk_conditions.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace kelvo {
namespace {

using testing::run;
using testing::ScratchFolder;

// A file that cannot be opened reads as empty, so comparing with known bytes that are not empty
// also shows that the file is there and readable.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper, not the test that called it. The bytes are sure to have
// left the buffer once `file` closes at the end of the scope.
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

TEST(Preferences, TypedValuesRoundTripThroughTheFile) {
  ScratchFolder folder;
  const QString path = folder.file("preferences.json");
  {
    Preferences store(path);
    run(store.setBool("camera.on", true));
    // This is 2^53 + 1, the first whole number a double cannot hold; a detour through a double
    // would bring back 9007199254740992.
    run(store.setInt("camera.count", 9007199254740993LL));
    // The file must keep 1.0 apart from 1, since getDouble answers nothing for a whole number.
    run(store.setDouble("camera.ratio", 1.0));
    run(store.setString("camera.name", QStringLiteral("größe ✓")));
    // The empty entry must survive between its neighbours, and the empty list below must come back
    // as a list, not as a missing value.
    run(store.setStringList("camera.list", {"a", "", "b c"}));
    run(store.setStringList("camera.empty", {}));
  }
  Preferences reread(path);
  EXPECT_EQ(reread.getBool("camera.on"), true);
  EXPECT_EQ(reread.getInt("camera.count"), 9007199254740993LL);
  EXPECT_EQ(reread.getDouble("camera.ratio"), 1.0);  // a real stays a real
  EXPECT_EQ(reread.getString("camera.name"), QStringLiteral("größe ✓"));
  EXPECT_EQ(reread.getStringList("camera.list"), (QStringList{"a", "", "b c"}));
  EXPECT_EQ(reread.getStringList("camera.empty"), QStringList{});
  // Keys come back in the order they were first set, which here is not alphabetical.
  EXPECT_EQ(reread.keys(),
            (QStringList{"camera.on", "camera.count", "camera.ratio", "camera.name", "camera.list", "camera.empty"}));
}

TEST(Preferences, AValueOfAnotherTypeReadsAsMissing) {
  ScratchFolder folder;
  const QString path = folder.file("preferences.json");
  // Each value is a near miss for one getter. "u" is 2^64 - 1, whose bits taken as a signed number
  // would be -1, and "m" is 2^63 - 1, the largest value getInt can answer.
  writeAll(path, R"({"b": 1, "i": 1.5, "d": 2, "s": ["x"], "l": ["x", 2], "n": null, "t": "true",)"
                 R"( "u": 18446744073709551615, "m": 9223372036854775807})");
  Preferences store(path);
  EXPECT_FALSE(store.getBool("b"));
  EXPECT_FALSE(store.getInt("i"));
  EXPECT_FALSE(store.getInt("u"));  // past the int64 range, never read as -1
  EXPECT_EQ(store.getInt("m"), std::numeric_limits<std::int64_t>::max());
  EXPECT_FALSE(store.getDouble("d"));
  EXPECT_FALSE(store.getString("s"));
  // One entry that is not a string makes the whole list missing; the good entry "x" is not
  // answered alone.
  EXPECT_FALSE(store.getStringList("l"));
  EXPECT_FALSE(store.getBool("n"));
  EXPECT_FALSE(store.getBool("t"));
  // The key is there even though the getter above found no value of its type.
  EXPECT_TRUE(store.containsKey("t"));
  // The same entry that getDouble refused is a good integer: a getter refuses the type, not the
  // entry.
  EXPECT_EQ(store.getInt("d"), 2);
  EXPECT_EQ(store.getStringList("s"), QStringList{"x"});
}

TEST(JsonFiles, TextNestedDeeperThanTheLimitIsNotJson) {
  // A depth of 2 gives "[[]]".
  const auto nested = [](int depth) { return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']'); };
  // The limit itself is still accepted, and one level more is refused.
  EXPECT_TRUE(parseJson(nested(kJsonDepthLimit)));
  EXPECT_FALSE(parseJson(nested(kJsonDepthLimit + 1)));
  // Brackets inside strings, escaped quotes included, are text.
  EXPECT_TRUE(parseJson("[\"\\\"" + std::string(1000, '[') + "\"]"));
  ScratchFolder folder;
  // At 200000 levels, a reader that called itself once per level could run out of stack, so the
  // refusal has to come before the bottom is reached.
  writeAll(folder.file("deep.json"), QByteArray::fromStdString(nested(200000)));
  const JsonRead read = readJsonFile(folder.file("deep.json"));
  EXPECT_EQ(read.status, JsonReadStatus::unreadable);
  // The limit is written out in this text, while the checks above take it from the constant.
  EXPECT_TRUE(read.error.contains("nests deeper than 256 levels")) << read.error.toStdString();
}

TEST(Preferences, AFileNestedTooDeeplyIsKeptAsideAndTheStoreStillWrites) {
  // Writing the store back would recurse once per level of a value it kept.
  ScratchFolder folder;
  const QString path = folder.file("preferences.json");
  // Apart from its depth this is well-formed JSON, so the depth alone can be why it is set aside.
  writeAll(path, "{\"a\": " + QByteArray(200000, '[') + QByteArray(200000, ']') + "}");
  Preferences store(path);
  EXPECT_FALSE(store.containsKey("a"));
  run(store.setBool("b", true));
  EXPECT_EQ(Preferences(path).getBool("b"), true);
  // One copy only: neither the write nor the second store set anything aside again.
  EXPECT_EQ(QDir(folder.path()).entryList({"preferences.json.unreadable-*"}).size(), 1);
}

// The keys are checked in the live store and in a fresh one, since a removal that stayed in memory
// would pass the first check alone.
TEST(Preferences, RemoveAndKeys) {
  ScratchFolder folder;
  Preferences store(folder.file("p.json"));
  run(store.setBool("a", true));
  run(store.setBool("b", false));
  run(store.remove("a"));
  EXPECT_EQ(store.keys(), QStringList{"b"});
  EXPECT_EQ(Preferences(folder.file("p.json")).keys(), QStringList{"b"});
}

TEST(Preferences, ChangesCoalesceAndTheLastOneWins) {
  ScratchFolder folder;
  const QString path = folder.file("p.json");
  Preferences store(path);
  std::vector<QCoro::Task<void>> writes;
  // All fifty changes are asked for before any is awaited, so later ones can pile up while a write
  // is under way. Each task must still finish, and the file must end with 49, not with an older
  // value written late.
  for (int i = 0; i < 50; ++i) writes.push_back(store.setInt("n", i));
  for (auto& write : writes) run(std::move(write));
  EXPECT_EQ(Preferences(path).getInt("n"), 49);
}

TEST(Preferences, AnUnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
  ScratchFolder folder;
  const QString path = folder.file("preferences.json");
  // The text breaks off inside "true", as a write cut short would leave it.
  writeAll(path, "{\"camera.on\": tru");
  Preferences store(path);
  EXPECT_TRUE(store.keys().isEmpty());
  const QStringList aside = QDir(folder.path()).entryList({"preferences.json.unreadable-*"});
  ASSERT_EQ(aside.size(), 1);
  // The copy holds the damaged bytes exactly, so whatever can be saved from them is still there.
  EXPECT_EQ(readAll(folder.file(aside.first())), QByteArray("{\"camera.on\": tru"));
  run(store.setBool("camera.on", true));
  EXPECT_EQ(Preferences(path).getBool("camera.on"), true);
}

TEST(Preferences, AFailedWriteIsReported) {
  ScratchFolder folder;
  // The parent folder does not exist and the store does not make it, so the write cannot succeed.
  Preferences store(folder.file("missing-folder/p.json"));
  EXPECT_THROW(run(store.setBool("a", true)), std::runtime_error);
  EXPECT_EQ(store.getBool("a"), true);  // still in memory for this run
}

TEST(Preferences, AProcessKilledBetweenWritesNeverLeavesHalfAFile) {
  ScratchFolder folder;
  const QString path = folder.file("preferences.json");
  // Each round uses the same path, so a later round starts from the file the last kill left.
  for (int attempt = 0; attempt < 5; ++attempt) {
    QProcess writer;
    writer.start(QStringLiteral(KELVO_PREFERENCES_WRITER), {path});
    ASSERT_TRUE(writer.waitForStarted());
    // The delay before the kill counts from the helper's first output, so a slow start of the
    // process does not use it up.
    ASSERT_TRUE(writer.waitForReadyRead(10000));
    // The kills come after 30, 47, 64, 81 and 98 ms, to land at different points of the helper's
    // work.
    QThread::msleep(30 + 17 * attempt);
    writer.kill();
    writer.waitForFinished();
    const JsonRead read = readJsonFile(path);
    ASSERT_EQ(read.status, JsonReadStatus::ok) << read.error.toStdString();
    Preferences store(path);
    const auto round = store.getInt("round");
    const auto list = store.getStringList("list");
    // Being valid JSON is not enough, as an empty object would be too; the values must also be
    // there in full.
    ASSERT_TRUE(list.has_value());
    EXPECT_GE(list->size(), 200);
    EXPECT_TRUE(round.has_value());
  }
  // A store opened on a damaged file would have moved it aside, so this covers every round at
  // once.
  EXPECT_TRUE(QDir(folder.path()).entryList({"preferences.json.unreadable-*"}).isEmpty());
}

TEST(Preferences, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
  ScratchFolder folder;
  const QString path = folder.file("preferences.json");
  const QByteArray old = "{\"round\": 7}";
  writeAll(path, old);
  QProcess writer;
  writer.start(QStringLiteral(KELVO_PREFERENCES_WRITER), {path, QStringLiteral("limited"), QStringLiteral("65536")});
  ASSERT_TRUE(writer.waitForFinished(60000));
  EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardOutput().toStdString();  // the failure was reported
  EXPECT_EQ(readAll(path), old);
  EXPECT_EQ(Preferences(path).getInt("round"), 7);
  // Hidden files are listed too, so a temporary file left by the failed write would show here.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"preferences.json"});
}

TEST(Preferences, AChangeMadeAsTheApplicationEndsIsOnDiskWhenTheProcessHasEnded) {
  ScratchFolder folder;
  const QString path = folder.file("preferences.json");
  QProcess writer;
  writer.start(QStringLiteral(KELVO_PREFERENCES_WRITER), {path, QStringLiteral("once")});
  // The file is read only after the process has ended, so nothing can still be on its way to the
  // disk.
  ASSERT_TRUE(writer.waitForFinished(30000));
  EXPECT_EQ(writer.exitCode(), 0);
  Preferences store(path);
  EXPECT_EQ(store.getInt("round"), 1);
  // A missing list counts as size 0 and fails the comparison, where reading the empty optional
  // would be undefined.
  EXPECT_EQ(store.getStringList("list").value_or(QStringList()).size(), 200000);
}

// A folder whose disk is full: a small file system of its own, filled up,
// where the system lets the test mount one; otherwise a folder where every
// atomic write fails part-way as it would on that disk.
class FullDisk {
 public:
  // The members are built in the order they are declared: the path needs the scratch folder, and
  // the disk needs the path. They go in reverse, so the disk is gone before the folder it lies in.
  // The size is 262144 bytes, less than the 300000-byte write tried below.
  FullDisk() : folder_(scratch_.file("disk")), disk_(folder_, 256 * 1024) {}
  // Clears the hook even when a failed ASSERT ends the test early; otherwise atomic writes in
  // later tests would fail too.
  ~FullDisk() { setAtomicByteWriterForTesting(nullptr); }

  QString file(const QString& name) const { return folder_ + QLatin1Char('/') + name; }
  bool real() const { return disk_.mounted(); }

  // Takes every free byte that is left.
  void fill() {
    if (real()) return disk_.fill();
    // Half the bytes are written before the failure is answered, 50 of 100 for instance, so a
    // partly written temporary file is there to be cleaned up.
    setAtomicByteWriterForTesting([](QIODevice& out, const QByteArray& bytes) -> qint64 {
      out.write(bytes.left(bytes.size() / 2));
      return -1;
    });
  }

  void makeRoom() {
    setAtomicByteWriterForTesting(nullptr);
    // Without a mounted disk there is no filler, and the removal just answers false.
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
  testing::SmallDisk disk_;
};

TEST(AtomicWrite, AFullDiskKeepsTheOldFileByteForByteAndTheCallerIsTold) {
  FullDisk disk;
  if (!disk.real()) std::fprintf(stderr, "no file system could be mounted: a failing writer stands in\n");
  const QString path = disk.file("places.json");
  const QByteArray old = "{\"old\": \"content that must survive\"}";
  // The old file has to be written first, while there is still room for it.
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
  // The same target takes a write once there is room, so the failures before left nothing that
  // blocks it.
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
    // Opening the store only reads, so it works on a full disk. The store ends with this block,
    // before the file is compared, so a write made as it closes would be noticed too.
    Preferences store(path);
    EXPECT_THROW(run(store.setString("search.saved", "cats")), std::runtime_error);
    EXPECT_EQ(store.getString("search.saved"), "cats");  // this run still has it
  }
  EXPECT_EQ(readAll(path), stored);
  disk.makeRoom();
  Preferences reread(path);
  EXPECT_EQ(reread.getStringList("camera.roll"), (QStringList{"/home/me/Pictures/a.jpg", "/home/me/Videos/b.mp4"}));
  // The failed change lived only in the memory of the store that made it.
  EXPECT_EQ(reread.getString("search.saved"), "dogs");
  EXPECT_EQ(disk.names(), QStringList{"preferences.json"});  // nothing set aside
}

TEST(AtomicWrite, AStoredFileThatCannotBeOpenedIsNeitherSetAsideNorReplaced) {
  ScratchFolder folder;
  const QString path = folder.file("preferences.json");
  const QByteArray stored = "{\"camera.roll\": [\"/home/me/Pictures\"]}";
  writeAll(path, stored);
  // The folder is opened to others first, so that the refusal below comes from the file's own mode
  // and not from the way to it.
  ASSERT_TRUE(testing::openToOthers(folder.path()));
  ASSERT_TRUE(testing::closedByItsMode(path));
  {
    std::optional<Preferences> store;
    {
      // The guard ends with this block, so the change tried further down no longer runs under it.
      // That change must still be refused, because of what the store met when it was opened.
      testing::AsOrdinaryUser user;
      EXPECT_EQ(readJsonFile(path).status, JsonReadStatus::inaccessible);
      store.emplace(path);
    }
    EXPECT_TRUE(store->keys().isEmpty());
    // The defaults of this run never replace the stored file.
    EXPECT_THROW(run(store->setBool("camera.on", true)), std::runtime_error);
  }
  // The mode is given back so that the test itself can read the file.
  ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
  EXPECT_EQ(readAll(path), stored);
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"preferences.json"});
}

// Runs `work` on a thread of its own and answers its result, or nothing
// when it has not ended within a few seconds; a reader left waiting on the
// pipe at `fifo` is then let go, so that the test can end.
template <class Work>
std::optional<std::invoke_result_t<Work>> withinSeconds(Work work, const QString& fifo) {
  // The future of std::async waits for its thread when it is destroyed, so returning while the
  // reader is stuck would hang the test; the reader has to be freed first.
  auto running = std::async(std::launch::async, std::move(work));
  if (running.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return running.get();
  // Opening the writing end releases a reader blocked in its open, and closing it gives that
  // reader the end of the data. With O_NONBLOCK the open fails at once when no reader is there,
  // where it would otherwise wait itself.
  const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) ::close(writer);
  running.wait();
  return std::nullopt;
}

TEST(StoredFiles, ANamedPipeInPlaceOfAStoredFileIsDamagedAndNeverWaitedFor) {
  ScratchFolder folder;
  const QString path = folder.file("preferences.json");
  // A plain open for reading on a pipe without a writer blocks, which is what the reads below must
  // avoid.
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

  const auto read = withinSeconds([path] { return readJsonFile(path); }, path);
  ASSERT_TRUE(read) << "reading the pipe did not end";
  EXPECT_EQ(read->status, JsonReadStatus::unreadable);
  EXPECT_EQ(read->error, path + QStringLiteral(" is not a file"));

  // The store treats it as damaged: set aside, and the store goes on.
  const auto notices = withinSeconds(
      [path] {
        Preferences store(path);
        return store.takeNotices();
      },
      path);
  ASSERT_TRUE(notices) << "opening the store on the pipe did not end";
  // QDir lists a pipe only when System is asked for.
  const QStringList aside = QDir(folder.path()).entryList({"preferences.json.unreadable-*"}, QDir::System);
  ASSERT_EQ(aside.size(), 1);
  struct stat facts {};
  // Asks about the entry itself without opening it, so this check cannot block on the pipe.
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
  writeAll(path, "{\"camera.roll\": \"[{\\\"path\\\"");
  Preferences store(path);
  const QStringList aside = QDir(folder.path()).entryList({"preferences.json.unreadable-*"});
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(store.takeNotices(), QStringList{QStringLiteral("The stored settings could not be read; they were kept "
                                                            "aside as %1.")
                                                 .arg(folder.file(aside.front()))});
  // Taking the notices empties the list, so the user is not told twice.
  EXPECT_TRUE(store.takeNotices().isEmpty());
}

TEST(StoredFiles, ADamagedValueIsKeptAsideBeforeAnythingWritesOverIt) {
  ScratchFolder folder;
  const QString path = folder.file("preferences.json");
  // The damage is inside the string: the settings file around it stays valid JSON, so the store
  // opens normally and only this one value has to be kept aside.
  const QString damaged = QStringLiteral("[{\"path\": \"/home/me/Pictures/a.jpg\", \"ki");
  {
    Preferences store(path);
    run(store.setString("camera.roll", damaged));
  }
  Preferences store(path);
  const std::optional<QString> aside = run(store.keepAside("camera.roll", "camera roll"));
  ASSERT_TRUE(aside);
  // The key is part of the name, which tells this copy from one of the whole settings file.
  EXPECT_TRUE(aside->startsWith(path + QStringLiteral(".camera.roll.unreadable-")));
  EXPECT_EQ(QString::fromUtf8(readAll(*aside)), damaged);
  EXPECT_EQ(store.takeNotices(),
            QStringList{QStringLiteral("The stored camera roll could not be read; it was kept aside as %1.").arg(*aside)});
  run(store.setString("camera.roll", "[]"));
  // The write to the key changed the settings file and left the copy alone.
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
  setAtomicByteWriterForTesting([](QIODevice&, const QByteArray&) -> qint64 { return -1; });
  EXPECT_FALSE(run(store.keepAside("camera.roll", "camera roll")));
  // With the hook cleared the disk works again, so the two refusals below come from the store
  // guarding this key and not from a failing write.
  setAtomicByteWriterForTesting(nullptr);
  EXPECT_THROW(run(store.setString("camera.roll", "[]")), std::runtime_error);
  EXPECT_THROW(run(store.remove("camera.roll")), std::runtime_error);
  // Only the damaged key is closed to changes. This write stores the whole file again and must
  // carry the damaged value along as it was.
  run(store.setString("other", "written"));
  EXPECT_EQ(Preferences(path).getString("camera.roll"), QStringLiteral("[{\"pa"));
  // There is one notice for the failed copy; the two refused changes add none.
  EXPECT_EQ(store.takeNotices(), QStringList{QStringLiteral("The stored camera roll could not be read, nor kept aside: "
                                                            "it is left as it is, and changes to it are not stored.")});
}

// What a power cut may leave: the new bytes are flushed to the disk while
// the stored file still holds the old ones, and the folder (with its new
// entry) only once the file holds the new ones.
TEST(AtomicWrite, TheNewBytesReachTheDiskBeforeTheRenameAndTheRenameAfter) {
  ScratchFolder folder;
  const QString path = folder.file("index.json");
  writeAll(path, "old");
  QStringList steps;
  setFileFlushForTesting([&](int handle) {
    char bytes[8] = {};
    // pread reads from the start without moving the handle's position, so looking does not disturb
    // the write. A failed read gives -1, which the max below turns into an empty text.
    const ssize_t got = ::pread(handle, bytes, sizeof bytes, 0);
    steps << QStringLiteral("file holds %1, stored %2").arg(QString::fromLatin1(bytes, int(std::max<ssize_t>(got, 0))),
                                                           QString::fromLatin1(readAll(path)));
    return ::fsync(handle) == 0;
  });
  // Reading the stored file inside the hook shows whether the rename had already happened when the
  // folder was flushed.
  setFolderFlushForTesting([&](const QString&) {
    steps << QStringLiteral("folder, stored %1").arg(QString::fromLatin1(readAll(path)));
    return true;
  });
  writeFileAtomic(path, "new");
  setFileFlushForTesting(nullptr);
  setFolderFlushForTesting(nullptr);
  // The exact list also shows that there was one flush of each kind, in this order.
  EXPECT_EQ(steps, (QStringList{"file holds new, stored old", "folder, stored new"}));
}

// While it lives, the file at `path` cannot be replaced (an immutable file,
// where the file system and the user's rights allow marking one).
class Immutable {
 public:
  explicit Immutable(const QString& path) : handle_(::open(QFile::encodeName(path).constData(), O_RDONLY)) {
    int flags = 0;
    // The conditions stop at the first failure: the file must be open, its flags read, and the new
    // flags accepted. `marked_` is true only if the last step worked, so the destructor undoes
    // only what was done here.
    marked_ = handle_ >= 0 && ::ioctl(handle_, FS_IOC_GETFLAGS, &flags) == 0 &&
              (flags |= FS_IMMUTABLE_FL, ::ioctl(handle_, FS_IOC_SETFLAGS, &flags) == 0);
  }
  ~Immutable() {
    int flags = 0;
    // The flags are read afresh and only the one bit is cleared, leaving the others as they are.
    // The file could not be deleted with its folder while the bit was set.
    if (marked_ && ::ioctl(handle_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(handle_, FS_IOC_SETFLAGS, &flags);
    }
    if (handle_ >= 0) ::close(handle_);
  }
  // A copy would close the same handle twice.
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  bool marked() const { return marked_; }

 private:
  int handle_;
  bool marked_ = false;
};

// A rename that fails (onto a file that cannot be replaced) is a failed
// write: the caller is told, the old file stays, and nothing else is left.
TEST(AtomicWrite, ARenameThatFailsIsAFailedWrite) {
  ScratchFolder folder;
  const QString path = folder.file("index.json");
  writeAll(path, "old");
  // The file is fixed once the new bytes are written, before the rename.
  std::unique_ptr<Immutable> fixed;
  setAtomicByteWriterForTesting([&](QIODevice& file, const QByteArray& bytes) {
    fixed = std::make_unique<Immutable>(path);
    return file.write(bytes);
  });
  bool failed = false;
  // The exception is noted and judged later, because a failure can be expected only once it is
  // known that the file could be marked.
  try {
    writeFileAtomic(path, "new");
  } catch (const std::runtime_error&) {
    failed = true;
  }
  setAtomicByteWriterForTesting(nullptr);
  // Must be read before the reset, which destroys the object and makes the file replaceable again.
  const bool marked = fixed && fixed->marked();
  fixed.reset();
  if (!marked) GTEST_SKIP() << "no file can be made immutable here";
  EXPECT_TRUE(failed) << "a write whose rename failed was told it landed";
  EXPECT_EQ(readAll(path), "old");
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"index.json"});
}

TEST(AtomicWrite, AFolderThatCannotBeFlushedAfterTheRenameLeavesTheWriteDone) {
  ScratchFolder folder;
  const QString path = folder.file("index.json");
  writeAll(path, "old");
  QStringList flushed;
  setFolderFlushForTesting([&](const QString& at) {
    flushed << at;
    return false;
  });
  // By the time the folder is flushed the new content is already in place, so an exception would
  // wrongly tell the caller that the old file still stands.
  EXPECT_NO_THROW(writeFileAtomic(path, "new"));
  setFolderFlushForTesting(nullptr);
  // The folder holding the file is asked once, and a refusal is not tried again.
  EXPECT_EQ(flushed, QStringList{folder.path()});
  EXPECT_EQ(readAll(path), "new");
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"index.json"});
}

}  // namespace
}  // namespace kelvo
