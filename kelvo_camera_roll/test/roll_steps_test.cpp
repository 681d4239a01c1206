// The file steps of the roll that no kill test reaches on its own: an edit
// cut off after its copy took the item's name, an edit whose copy or list
// fails midway, a copy whose source is cut short, and the clean-up of
// copies cut off midway, which leaves the user's files and copies still
// being written alone.
#include "roll_test_support.h"

#include "services/camera_folder.h"
#include "services/camera_media.h"
#include "services/file_steps.h"
#include "services/roll_files.h"
#include "services/media_drafts.h"

#include "disk_flush.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>

#include <unistd.h>

namespace kelvo {
namespace {

using testing::readFile;
using testing::RollTest;
using testing::run;
using testing::storedItem;
using testing::writeFile;

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

// While it lives, `hook` is told each file step the roll reaches.
class StepHook {
 public:
  explicit StepHook(FileSteps::Hook hook) { FileSteps::setHookForTesting(std::move(hook)); }
  ~StepHook() { FileSteps::setHookForTesting(nullptr); }
  StepHook(const StepHook&) = delete;
  StepHook& operator=(const StepHook&) = delete;
};

// While it lives, every store of the list fails as on a full disk once the
// roll has reached `step`.
class FullFromStep {
 public:
  explicit FullFromStep(const char* step)
      : hook_([this, step](const char* reached) {
          if (std::strcmp(reached, step) == 0) full_ = true;
        }) {
    setAtomicByteWriterForTesting([this](QIODevice& file, const QByteArray& bytes) -> qint64 {
      if (full_) throw std::runtime_error(std::strerror(ENOSPC));
      return file.write(bytes);
    });
  }
  ~FullFromStep() { setAtomicByteWriterForTesting(nullptr); }
  FullFromStep(const FullFromStep&) = delete;
  FullFromStep& operator=(const FullFromStep&) = delete;

 private:
  std::atomic<bool> full_{false};
  StepHook hook_;
};

// While it lives, the disk refuses to flush any ".part" copy; every other
// file is flushed as always.
class PartsNeverFlushed {
 public:
  PartsNeverFlushed() {
    setFileFlushForTesting([](int handle) {
      char target[4096] = {};
      const QByteArray link = "/proc/self/fd/" + QByteArray::number(handle);
      const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
      if (length > 0 && QByteArray(target, int(length)).endsWith(".part")) return false;
      return ::fsync(handle) == 0;
    });
  }
  ~PartsNeverFlushed() { setFileFlushForTesting(nullptr); }
  PartsNeverFlushed(const PartsNeverFlushed&) = delete;
  PartsNeverFlushed& operator=(const PartsNeverFlushed&) = delete;
};

class RollSteps : public RollTest {
 protected:
  // The original photo, listed; answers its item.
  CameraItem listedPhoto() {
    writeFile(original, "the original");
    storeRoll({storedItem(original, "photo", "2024-05-01T10:20:30.000Z", {{"mime", "image/jpeg"}})});
    loadedRoll();
    return items().at(0);
  }

  // The next start, on what the disk holds: its items.
  std::vector<CameraItem> nextStart() {
    run(store->flush());
    Preferences disk(store->filePath());
    CameraSettings diskSettings(disk);
    CameraRoll next(disk, diskSettings, scratch.file(QStringLiteral("support")));
    run(next.load());
    run(next.idle());
    run(disk.flush());
    return *next.items();
  }

  // The roll is `before`, and it, its folder and the next start hold the
  // original photo alone.
  void expectOriginalAlone(const std::vector<CameraItem>& before) {
    EXPECT_EQ(items(), before);
    EXPECT_EQ(filesIn(cameraFolder()), QStringList{lastComponent(original)});
    const std::vector<CameraItem> next = nextStart();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].path(), original);
    EXPECT_EQ(readFile(original), "the original");
    EXPECT_EQ(filesIn(cameraFolder()), QStringList{lastComponent(original)});
  }

  bool storedMarksAnEdit() const {
    return store->getString(CameraRoll::kRollKey).value_or(QString()).contains(QStringLiteral("replacing"));
  }

  // The item of `items` taken at `micros` (a file the roll finds besides
  // is listed under the time it was found).
  static std::optional<CameraItem> takenAt(const std::vector<CameraItem>& items, std::int64_t micros) {
    for (const CameraItem& item : items)
      if (item.takenAtMicros() == micros) return item;
    return std::nullopt;
  }

  const QString original = inCamera(QStringLiteral("Kelvo 2024-05-01 10.20.30.jpg"));
  // The time `listedPhoto` stores.
  const std::int64_t listedTime = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC).toMSecsSinceEpoch() * 1000;
};

// What a kill leaves of an edit's Done, the next start finishes as the Done
// would have, losing neither the edit nor a file an item still lists.
TEST_F(RollSteps, AnEditCutOffIsFinishedAtTheNextStartLosingNoFile) {
  struct Listed {
    QString path;
    QByteArray bytes;
    std::int64_t takenAt;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<QString, QByteArray>> files;
    Json stored;
    std::vector<Listed> after;
  };
  const auto micros = [](const char* at) {
    return QDateTime::fromString(QString::fromLatin1(at), Qt::ISODateWithMs).toMSecsSinceEpoch() * 1000;
  };
  const QString own = soundFolder() + QStringLiteral("/Interview.m4a");
  const QString free = soundFolder() + QStringLiteral("/Interview 2.m4a");
  const Json sound = {{"from", own.toStdString()}, {"to", free.toStdString()}, {"mime", "audio/mp4"},
                      {"keepName", own.toStdString()}};
  const QString edit = inCamera(QStringLiteral("Kelvo 2025-01-03 09.05.07.jpg"));
  const Json photo = {{"from", original.toStdString()}, {"to", edit.toStdString()}, {"mime", "image/jpeg"}};
  const std::vector<Case> cases = {
      {"the copy had taken the item's own name", {{own, "the edit"}},
       Json::array({storedItem(free, "audio", "2024-05-02T08:00:00.000Z", {{"mime", "audio/mp4"}, {"replacing", sound}})}),
       {{own, "the edit", micros("2024-05-02T08:00:00.000Z")}}},
      // The original's folder was out of reach at the Done (an unplugged
      // drive): a Done not cut off keeps it listed beside the edit.
      {"an item out of reach still lists the old file", {{edit, "the edit"}, {original, "the original"}},
       Json::array({storedItem(edit, "photo", "2024-05-01T10:20:30.001Z", {{"replacing", photo}}),
                    storedItem(original, "photo", "2024-05-01T10:20:30.000Z", {{"replacing", photo}})}),
       {{edit, "the edit", micros("2024-05-01T10:20:30.001Z")},
        {original, "the original", micros("2024-05-01T10:20:30.000Z")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (roll) run(roll->idle());
    roll.reset();
    QDir(cameraFolder()).removeRecursively();
    QDir(soundFolder()).removeRecursively();
    for (const auto& [path, bytes] : c.files) writeFile(path, bytes);
    storeRoll(c.stored);
    loadedRoll();
    ASSERT_EQ(items().size(), c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      EXPECT_EQ(items()[i].path(), c.after[i].path);
      EXPECT_EQ(items()[i].takenAtMicros(), c.after[i].takenAt);
      EXPECT_EQ(readFile(c.after[i].path), c.after[i].bytes);
    }
    EXPECT_FALSE(storedMarksAnEdit());
  }
}

// A copy the disk could not keep is no copy: the original stays, file and
// item, and nothing stored says an edit is under way.
TEST_F(RollSteps, AnEditWhoseCopyCannotReachTheDiskKeepsTheOriginal) {
  const CameraItem item = listedPhoto();
  const std::vector<CameraItem> before = items();
  const QString edited = writeFile(scratch.file(QStringLiteral("edited.jpg")), "the edit");
  {
    PartsNeverFlushed disk;
    EXPECT_THROW(run(roll->replace(item, edited, QStringLiteral("image/jpeg"))), CameraRollError);
  }
  EXPECT_EQ(items(), before);
  EXPECT_FALSE(storedMarksAnEdit());
  EXPECT_EQ(filesIn(cameraFolder()), QStringList{lastComponent(original)});
  EXPECT_EQ(readFile(original), "the original");
  const std::vector<CameraItem> next = nextStart();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].path(), original);
}

// The list naming the copy cannot be stored: the change is told as not
// kept, and the copy goes, so the next start finds the original alone.
TEST_F(RollSteps, AnEditWhoseListCannotBeStoredLeavesNoCopyBehind) {
  const CameraItem item = listedPhoto();
  const std::vector<CameraItem> before = items();
  const QString edited = writeFile(scratch.file(QStringLiteral("edited.jpg")), "the edit");
  {
    FullFromStep fills("copy: named");
    try {
      run(roll->replace(item, edited, QStringLiteral("image/jpeg")));
      ADD_FAILURE() << "the edit answered as if it were kept";
    } catch (const CameraRollNotKept& error) {
      EXPECT_EQ(error.message(), QString::fromLatin1(kDiskFullSentence));
    }
  }
  expectOriginalAlone(before);
}

// A recording whose earlier filing was cut off midway is filed whole, and
// the half copies of that try go with it.
TEST_F(RollSteps, ARecordingFiledAfterACutOffTryLeavesNoHalfCopy) {
  const QDateTime started(QDate(2024, 5, 3), QTime(9, 30));
  const QString dated = inCamera(CameraFolder::datedName(started, QStringLiteral("mp4")));
  const QString numbered = inCamera(QStringLiteral("Kelvo 2024-05-03 09.30.00 (2).mp4"));
  for (const QString& half : {dated + QStringLiteral(".part"), dated + QStringLiteral(".2.part"),
                              numbered + QStringLiteral(".part")})
    writeFile(half, "half a recording");
  const QString recording = writeFile(scratch.file(QStringLiteral("rec/part_0001.mp4")), "the recording");
  CameraRoll& made = loadedRoll();
  const CameraItem item = run(made.addOnce(recording, CameraKind::video, QStringLiteral("video/mp4"),
                                           started.toMSecsSinceEpoch() * 1000));
  EXPECT_EQ(item.path(), dated);
  EXPECT_EQ(readFile(dated), "the recording");
  EXPECT_EQ(filesIn(cameraFolder()), QStringList{lastComponent(dated)});
}

// A rename whose list cannot be stored once the file has moved puts the
// file back under the name the list still holds: the item stays listed.
TEST_F(RollSteps, ARenameWhoseListCannotBeStoredPutsTheFileBack) {
  const CameraItem item = listedPhoto();
  const std::vector<CameraItem> before = items();
  {
    FullFromStep fills("rename: file renamed");
    EXPECT_THROW(run(roll->rename(item, QStringLiteral("beach"))), CameraRollNotKept);
  }
  expectOriginalAlone(before);
}

// A rename, failed or finished, leaves no mark behind: a file that later
// takes the item's other name is never taken for the item.
TEST_F(RollSteps, ARenameFailedOrFinishedLeavesNoMarkForAnotherFileToMeet) {
  const QString beach = inCamera(QStringLiteral("beach.jpg"));
  {
    SCOPED_TRACE("finished: a new file under the old name");
    const CameraItem item = listedPhoto();
    const CameraItem renamed = run(roll->rename(item, QStringLiteral("beach")));
    EXPECT_EQ(renamed.path(), beach);
    run(roll->idle());
    EXPECT_FALSE(store->getString(CameraRoll::kRollKey).value_or(QString()).contains(QStringLiteral("renaming")));
    writeFile(original, "someone else's");
    const std::optional<CameraItem> next = takenAt(nextStart(), item.takenAtMicros());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->path(), beach);
    EXPECT_EQ(readFile(beach), "the original");
  }
  run(roll->idle());
  roll.reset();
  QDir(cameraFolder()).removeRecursively();
  {
    SCOPED_TRACE("failed: a file under the new name later");
    const CameraItem item = listedPhoto();
    QFile::remove(original);  // gone behind the roll's back: the rename fails
    EXPECT_THROW(run(roll->rename(item, QStringLiteral("beach"))), CameraRollError);
    run(roll->idle());
    EXPECT_FALSE(store->getString(CameraRoll::kRollKey).value_or(QString()).contains(QStringLiteral("renaming")));
    writeFile(beach, "someone else's");
    const std::optional<CameraItem> next = takenAt(nextStart(), item.takenAtMicros());
    EXPECT_FALSE(next && next->path() == beach) << "another file is listed as the photo";
  }
}

// A rename cut off after its mark: the next start takes the file as
// renamed only when it lies under the new name and no longer under the old.
TEST_F(RollSteps, ARenameCutOffIsTakenAsDoneOnlyWhenTheOldNameIsGone) {
  const QString beach = inCamera(QStringLiteral("beach.jpg"));
  const Json mark = {{"from", original.toStdString()}, {"to", beach.toStdString()}};
  struct Case {
    const char* name;
    bool oldThere;
    bool newThere;
    QString listed;
  };
  const std::vector<Case> cases = {
      {"under the new name alone", false, true, beach},
      {"under both names: the new one is another file", true, true, original},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (roll) run(roll->idle());
    roll.reset();
    QDir(cameraFolder()).removeRecursively();
    if (c.oldThere) writeFile(original, "the original");
    if (c.newThere) writeFile(beach, c.oldThere ? "someone else's" : "the original");
    storeRoll(Json::array(
        {storedItem(original, "photo", "2024-05-01T10:20:30.000Z", {{"mime", "image/jpeg"}, {"renaming", mark}})}));
    loadedRoll();
    const std::optional<CameraItem> photo = takenAt(items(), listedTime);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->path(), c.listed);
    EXPECT_EQ(readFile(c.listed), "the original");
  }
}

// Two Deletes of one path: the first's file lies in the bin with its
// listing lost, the second was cut off after its move. The next start
// gives the origin to the file the second Delete moved, never to the
// earlier one of the same name.
TEST_F(RollSteps, ADeleteCutOffClaimsItsOwnFileNotAnEarlierOneOfTheSamePath) {
  const CameraItem item = listedPhoto();
  const std::optional<TrashEntry> first = run(roll->trash(item));
  ASSERT_TRUE(first);
  run(roll->idle());
  roll.reset();
  const QString bin = QFileInfo(first->bin()).path();
  ASSERT_TRUE(QFile::remove(bin + QStringLiteral("/index.json")));  // its listing is lost
  const std::int64_t markedAt = first->at() + 60'000'000;
  const QString second = bin + QStringLiteral("/%1_%2").arg(markedAt + 5).arg(lastComponent(original));
  writeFile(second, "the second");
  storeRoll(Json::array({storedItem(original, "photo", "2024-05-01T10:20:30.000Z",
                                    {{"mime", "image/jpeg"},
                                     {"trashing", {{"from", original.toStdString()}, {"at", markedAt}}}})}));
  loadedRoll();
  run(roll->idle());
  const std::vector<TrashEntry> binned = run(roll->bin().all());
  ASSERT_EQ(binned.size(), 2u);
  for (const TrashEntry& entry : binned) {
    SCOPED_TRACE(entry.bin().toStdString());
    EXPECT_EQ(entry.originKnown(), entry.bin() == second);
    if (entry.originKnown()) {
      EXPECT_EQ(entry.from(), original);
    }
  }
  EXPECT_TRUE(items().empty());
}

// Three Deletes of one path in the bin, the middle one cut off before its
// drafts followed it: at the next start they go to that one's entry, never
// to the earlier or the later one of the same path.
TEST_F(RollSteps, ADeleteCutOffTakesItsDraftsToItsOwnEntryNotAnotherOfTheSamePath) {
  std::vector<TrashEntry> entries;
  for (int i = 0; i < 3; ++i) {
    if (roll) run(roll->idle());
    roll.reset();
    const CameraItem item = listedPhoto();
    const std::optional<TrashEntry> entry = run(roll->trash(item));
    ASSERT_TRUE(entry);
    entries.push_back(*entry);
  }
  run(roll->idle());
  roll.reset();
  ASSERT_LT(entries[0].at(), entries[1].at() - 1);
  ASSERT_LT(entries[1].at(), entries[2].at());
  MediaDrafts& drafts = MediaDrafts::instance();
  const QString kind = QString::fromLatin1(MediaDrafts::kPhotoEdit);
  const Json draft = {{"edit", "left behind"}};
  drafts.save(kind, original, draft);
  storeRoll(Json::array({storedItem(original, "photo", "2024-05-01T10:20:30.000Z",
                                    {{"mime", "image/jpeg"},
                                     {"trashing", {{"from", original.toStdString()}, {"at", entries[1].at() - 1}}}})}));
  loadedRoll();
  run(roll->idle());
  EXPECT_TRUE(items().empty());
  EXPECT_EQ(run(drafts.load(kind, entries[1].bin())), std::optional<Json>(draft));
  for (const TrashEntry& other : {entries[0], entries[2]})
    EXPECT_EQ(run(drafts.load(kind, other.bin())), std::nullopt) << other.bin().toStdString();
  EXPECT_EQ(run(drafts.load(kind, original)), std::nullopt);
  run(drafts.clear(kind, entries[1].bin()));
}

// A Put back cut off with the copy in place shorter than the bin's file (a
// copy across drives cut off midway) is undone: the bin keeps its file.
TEST_F(RollSteps, APutBackCutOffWithAHalfCopyKeepsTheBinsFile) {
  const CameraItem item = listedPhoto();
  const std::optional<TrashEntry> entry = run(roll->trash(item));
  ASSERT_TRUE(entry);
  run(roll->idle());
  roll.reset();
  writeFile(original, "the orig");
  storeRoll(Json::array({storedItem(original, "photo", "2024-05-01T10:20:30.000Z",
                                    {{"mime", "image/jpeg"}, {"restoring", entry->toJson()}})}));
  loadedRoll();
  EXPECT_EQ(readFile(entry->bin()), "the original");
  const std::vector<TrashEntry> binned = run(roll->bin().all());
  ASSERT_EQ(binned.size(), 1u);
  EXPECT_EQ(binned[0].bin(), entry->bin());
  EXPECT_FALSE(takenAt(items(), item.takenAtMicros())) << "the half copy is listed as the photo";
}

// A Put back that fails once its item was marked leaves no mark: an item
// that later takes that name stays listed at the next start.
TEST_F(RollSteps, AFailedPutBackLeavesNoMarkOnTheNextItemOfThatName) {
  const CameraItem item = listedPhoto();
  const std::optional<TrashEntry> entry = run(roll->trash(item));
  ASSERT_TRUE(entry);
  const QString other = writeFile(inCamera(QStringLiteral("other.jpg")), "another photo");
  run(roll->add(other, CameraKind::photo, QStringLiteral("image/jpeg")));
  ASSERT_EQ(items().size(), 1u);
  {
    // The place is taken by a folder once the item is marked: the move fails.
    StepHook blocks([this](const char* step) {
      if (std::strcmp(step, "put back: marked") == 0) writeFile(original + QStringLiteral("/in the way"), "x");
    });
    EXPECT_ANY_THROW(run(roll->restore(*entry)));
  }
  QDir(original).removeRecursively();
  ASSERT_TRUE(QFileInfo::exists(entry->bin()));
  const CameraItem renamed = run(roll->rename(items()[0], QFileInfo(original).completeBaseName()));
  ASSERT_EQ(renamed.path(), original);
  const std::vector<CameraItem> next = nextStart();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].path(), original);
  EXPECT_EQ(next[0].takenAtMicros(), renamed.takenAtMicros()) << "dropped, then found as a new file";
  EXPECT_EQ(readFile(original), "another photo");
}

// An edit cut off before its copy was made takes the copy's own ".part"
// files with it, and no other file in the folder.
TEST_F(RollSteps, AnEditCutOffBeforeItsCopyRemovesOnlyItsOwnParts) {
  const QString edit = inCamera(QStringLiteral("Kelvo 2025-01-03 09.05.07.jpg"));
  const QString users = inCamera(QStringLiteral("holiday.mp4.part"));
  writeFile(original, "the original");
  writeFile(edit + QStringLiteral(".part"), "half the edit");
  writeFile(users, "the user's download");
  const Json photo = {{"from", original.toStdString()}, {"to", edit.toStdString()}, {"mime", "image/jpeg"}};
  storeRoll(Json::array(
      {storedItem(original, "photo", "2024-05-01T10:20:30.000Z", {{"mime", "image/jpeg"}, {"replacing", photo}})}));
  loadedRoll();
  ASSERT_EQ(items().size(), 1u);
  EXPECT_EQ(items()[0].path(), original);
  EXPECT_FALSE(QFileInfo::exists(edit + QStringLiteral(".part")));
  EXPECT_EQ(readFile(users), "the user's download");
}

using RollCopies = testing::ScratchTest;

// A source cut short while it is copied (a file still being rewritten)
// gives no copy: never one that holds what the source no longer does.
TEST_F(RollCopies, ASourceCutShortWhileItIsCopiedGivesNoCopy) {
  const QString source = writeFile(scratch.file(QStringLiteral("clip.mp4")), QByteArray(1536 * 1024, 'v'));
  const QString target = scratch.file(QStringLiteral("roll/Kelvo 2024-05-01 10.20.30.mp4"));
  ASSERT_TRUE(QDir().mkpath(scratch.file(QStringLiteral("roll"))));
  StepHook shortens([&source](const char* step) {
    if (std::strcmp(step, "copy: part written") == 0 && QFileInfo(source).size() > 1024) QFile::resize(source, 1024);
  });
  EXPECT_THROW(RollFiles::copyIn(source, [&target] { return target; }), CameraRollError);
  EXPECT_TRUE(filesIn(scratch.file(QStringLiteral("roll"))).isEmpty());
}

// The clean-up at start deletes the ".part" files of the program's own
// dated names, and neither a user's file of a name alike nor a copy that is
// still being written.
TEST_F(RollCopies, TheCleanUpDeletesOnlyTheProgramsCopiesCutOffMidway) {
  const QString folder = scratch.file(QStringLiteral("roll"));
  struct Name {
    const char* name;
    bool removed;
  };
  const std::vector<Name> names = {
      {"Kelvo 2024-05-01 10.20.30.jpg.part", true},
      {"Kelvo 2024-05-01 10.20.30 (2).mp4.2.part", true},
      {"Kelvo Norra setup.exe.part", false},
      {"Kelvo trip to the sea.mp4.part", false},
  };
  QStringList left;
  for (const Name& each : names) {
    writeFile(folder + QLatin1Char('/') + QString::fromLatin1(each.name), "bytes");
    if (!each.removed) left << QString::fromLatin1(each.name);
  }
  EXPECT_EQ(RollFiles::removeLeftoverParts(folder), 2);
  left.sort();
  EXPECT_EQ(filesIn(folder), left);

  // A copy under way meanwhile (another run of the program) is left whole.
  const QByteArray bytes(1536 * 1024, 'v');
  const QString source = writeFile(scratch.file(QStringLiteral("clip.mp4")), bytes);
  int removedMeanwhile = -1;
  StepHook cleaning([&](const char* step) {
    if (std::strcmp(step, "copy: part written") == 0 && removedMeanwhile < 0)
      removedMeanwhile = RollFiles::removeLeftoverParts(folder);
  });
  const QString target = folder + QStringLiteral("/Kelvo 2024-05-02 11.00.00.mp4");
  QString copy;
  EXPECT_NO_THROW(copy = RollFiles::copyIn(source, [&target] { return target; }));
  EXPECT_EQ(removedMeanwhile, 0);
  EXPECT_EQ(copy, target);
  EXPECT_EQ(readFile(target), bytes);
}

}  // namespace
}  // namespace kelvo
