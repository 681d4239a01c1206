// Changing the roll: add, replace, rename, words, trash and Undo, and
// changes that overlap.
#include "roll_test_support.h"

#include "services/camera_folder.h"
#include "services/camera_media.h"
#include "services/media_drafts.h"

#include "clock.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <functional>
#include <set>

namespace kelvo {
namespace {

using testing::readFile;
using testing::RollTest;
using testing::run;
using testing::storedItem;
using testing::writeFile;

// 2025-01-03 09:05:07 local time.
QDateTime morning() { return QDateTime(QDate(2025, 1, 3), QTime(9, 5, 7)); }

// One stretch of words from 0 to 800 ms, fed to setWords. What the words say is not checked; the
// tests ask whether the change was kept or refused.
std::vector<TimedWords> someWords() {
  return {TimedWords(std::chrono::milliseconds(0), std::chrono::milliseconds(800), QStringLiteral("hello there"))};
}

using CameraRollAdd = RollTest;

// Three adds within one pinned second show how names and taken times are kept apart: the name by a
// number in brackets, the time by a microsecond.
TEST_F(CameraRollAdd, PhotosAndVideosAreCopiedUnderDatedNames) {
  // The dated name comes from this clock, so it is known beforehand: 09:05:07 is written 09.05.07
  // in the file name. The override holds until the end of the test.
  Clock::Override clock(morning);
  CameraRoll& roll = loadedRoll();
  const QString source = writeFile(scratch.file(QStringLiteral("take.JPG")), "photo bytes");
  // The spy starts after the load, so its count covers the adds alone: three adds, three signals.
  QSignalSpy changes(&roll, &CameraRoll::changed);
  const CameraItem first = run(roll.add(source, CameraKind::photo, QStringLiteral("image/jpeg")));
  const CameraItem second = run(roll.add(source, CameraKind::photo, QStringLiteral("image/jpeg")));
  // The source is called "clip", with no extension, so the .mp4 expected below can only come from
  // the MIME type.
  const CameraItem video =
      run(roll.add(writeFile(scratch.file(QStringLiteral("clip")), "v"), CameraKind::video, QStringLiteral("video/mp4")));
  EXPECT_EQ(first.path(), inCamera(QStringLiteral("Kelvo 2025-01-03 09.05.07.jpg")));
  // The first copy already holds the plain name, so the second takes " (2)" before the extension.
  // The video needs no number, since its .mp4 name is still free.
  EXPECT_EQ(second.path(), inCamera(QStringLiteral("Kelvo 2025-01-03 09.05.07 (2).jpg")));
  EXPECT_EQ(video.path(), inCamera(QStringLiteral("Kelvo 2025-01-03 09.05.07.mp4")));
  EXPECT_EQ(first.name(), QStringLiteral("Kelvo 2025-01-03 09.05.07.jpg"));
  EXPECT_EQ(readFile(first.path()), "photo bytes");
  // Adding copies the file: the source must still be there, even after it has been added twice.
  EXPECT_TRUE(QFileInfo::exists(source));
  EXPECT_EQ(changes.count(), 3);
  // Same second: distinct taken times, the newest first.
  EXPECT_EQ(paths(), QStringList({video.path(), second.path(), first.path()}));
  // Both photos were added at the same pinned moment T. The first is listed at T and the second at
  // T + 1 microsecond, which keeps the order newest first without ties.
  EXPECT_EQ(second.takenAtMicros(), first.takenAtMicros() + 1);
  EXPECT_EQ(storedPaths(), paths());
  EXPECT_TRUE(QDir(cameraFolder()).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());
}

// A file that already lies in the camera folder is not copied and gets no dated name. The name and
// the taken time given by the caller are used as they are.
TEST_F(CameraRollAdd, AFileInTheRollFolderIsListedWhereItLies) {
  CameraRoll& roll = loadedRoll();
  const QString inPlace = writeFile(inCamera(QStringLiteral("mine.jpg")), "x");
  const CameraItem item = run(roll.add(inPlace, CameraKind::photo, QStringLiteral("image/jpeg"), QStringLiteral("Mine"),
                                       std::int64_t(1'000'000)));
  EXPECT_EQ(item.path(), inPlace);
  EXPECT_EQ(item.name(), QStringLiteral("Mine"));
  EXPECT_EQ(item.takenAtMicros(), 1'000'000);
  // One file in the folder means that no dated copy was made beside mine.jpg.
  EXPECT_EQ(QDir(cameraFolder()).entryList(QDir::Files).size(), 1);
}

// With no sound folder set, a sound keeps its own name instead of a dated one. The leading digits
// and underscore are dropped, so 1700000000000_talk.m4a is filed as talk.m4a.
TEST_F(CameraRollAdd, SoundsKeepTheirCleanedNamesInTheSoundFolder) {
  CameraRoll& roll = loadedRoll();
  const QString source = writeFile(scratch.file(QStringLiteral("1700000000000_talk.m4a")), "s");
  const CameraItem first = run(roll.add(source, CameraKind::audio, QStringLiteral("audio/mp4")));
  const CameraItem second = run(roll.add(source, CameraKind::audio, QStringLiteral("audio/mp4")));
  EXPECT_EQ(first.path(), soundFolder() + QStringLiteral("/talk.m4a"));
  // The number for a taken name is worked out on the cleaned name: talk.m4a is there from the
  // first add, so the second becomes "talk (2).m4a".
  EXPECT_EQ(second.path(), soundFolder() + QStringLiteral("/talk (2).m4a"));
}

// Once the user has set a folder for sounds, they are named by date like photos and videos, and
// the source's own name "talk" is lost.
TEST_F(CameraRollAdd, ASetSoundFolderGivesDatedNames) {
  Clock::Override clock(morning);
  const QString sounds = scratch.file(QStringLiteral("sounds"));
  // Stored before the roll is loaded, so that the roll finds the setting from the start.
  storeSetting(QStringLiteral("camera.audioFolder"), sounds);
  CameraRoll& roll = loadedRoll();
  const CameraItem item =
      run(roll.add(writeFile(scratch.file(QStringLiteral("talk.WAV")), "s"), CameraKind::audio, QStringLiteral("audio/wav")));
  // The extension is written in lower case although the source is talk.WAV.
  EXPECT_EQ(item.path(), sounds + QStringLiteral("/Kelvo 2025-01-03 09.05.07.wav"));
}

// The source was never written, so the copy fails. The error must reach whoever awaits the add,
// and nothing may be listed or stored for it.
TEST_F(CameraRollAdd, AFailedCopyLeavesTheRollUnchanged) {
  CameraRoll& roll = loadedRoll();
  EXPECT_THROW(run(roll.add(scratch.file(QStringLiteral("nothing.jpg")), CameraKind::photo, QStringLiteral("image/jpeg"))),
               std::runtime_error);
  EXPECT_TRUE(paths().isEmpty());
  // The key itself must be absent: a failed add does not even store an empty list.
  EXPECT_FALSE(store->containsKey(CameraRoll::kRollKey));
}

using CameraRollAddOnce = RollTest;

// A recording is filed once, under the time it was started: its copy left
// in the camera folder by an earlier try (listed or not) is taken as it is,
// never copied again nor listed twice, and another file under the same
// dated name is never taken for it.
TEST_F(CameraRollAddOnce, ARecordingIsFiledOnceAndNeverTakesAnotherFileForItsCopy) {
  const QDateTime started(QDate(2024, 5, 3), QTime(9, 30));
  // Taken times are counted in microseconds and Qt gives milliseconds, hence the factor of 1000.
  const std::int64_t taken = started.toMSecsSinceEpoch() * 1000;
  // Built with the same function that names camera files, so a file written here lies exactly
  // where the recording's own copy would go.
  const QString dated = inCamera(CameraFolder::datedName(started, QStringLiteral("mp4")));
  const QByteArray bytes = "the recording's bytes";
  // The field items is checked twice: against the number of items in the roll and against the
  // number of mp4 files in the camera folder. A second listing breaks the first check, a second
  // copy the other.
  struct Case {
    const char* name;
    std::optional<QByteArray> lying;  // what lies under the dated name
    bool listed;                      // and whether the roll lists it under the recording's time
    int items;
  } cases[] = {
      {"nothing there yet", std::nullopt, false, 1},
      {"its copy, not listed", bytes, false, 1},
      {"its copy, listed", bytes, true, 1},
      {"another video of the same name", QByteArray("another, older video"), false, 2},
  };
  // In the last case the older video is listed by the load's own rescan and the recording is filed
  // beside it under another name, which makes two items and two files. In the other cases one item
  // and one file remain.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The roll of the previous case is released before its folder and its stored list are emptied,
    // so no case starts from what the one before it left.
    roll.reset();
    QDir(cameraFolder()).removeRecursively();
    QDir().mkpath(cameraFolder());
    storeRoll(Json::array());
    // "Not listed" speaks of the stored list only. The load rescans the camera folder, so a file
    // put here can already be in the roll by the time addOnce runs.
    if (c.lying) writeFile(dated, *c.lying);
    if (c.listed) {
      // Written in UTC with milliseconds, so that the stored time is the same instant as the one
      // passed to addOnce below.
      storeRoll({storedItem(dated, "video", started.toUTC().toString(Qt::ISODateWithMs).toStdString().c_str(),
                            {{"mime", "video/mp4"}})});
    }
    const QString recording = writeFile(scratch.file(QStringLiteral("rec/part_0001.mp4")), bytes);
    CameraRoll& made = loadedRoll();
    const CameraItem item = run(made.addOnce(recording, CameraKind::video, QStringLiteral("video/mp4"), taken));
    // The item must carry the recording's start time, also where its copy was found lying in the
    // folder and not copied by this call.
    EXPECT_EQ(item.takenAtMicros(), taken);
    // The bytes tell the recording from a stranger: in the last case an item pointing at the older
    // video would fail here although its name fits.
    EXPECT_EQ(readFile(item.path()), bytes) << "the item is not the recording";
    EXPECT_EQ(int(items().size()), c.items);
    // A set holds equal paths once, so a file listed twice makes it smaller than the number of
    // items.
    std::set<QString> listed;
    for (const CameraItem& each : items()) listed.insert(each.path());
    EXPECT_EQ(int(listed.size()), c.items) << "a file is listed twice";
    EXPECT_EQ(QDir(cameraFolder()).entryList({QStringLiteral("*.mp4")}, QDir::Files).size(), c.items)
        << "the recording was copied again";
    // Whatever lay under the dated name is left with its bytes unchanged, whether it was the
    // recording's copy or another video.
    if (c.lying) {
      EXPECT_EQ(readFile(dated), *c.lying);
    }
  }
}

using CameraRollReplace = RollTest;

// An edit whose item left the roll while the editor worked (trashed, say)
// is listed all the same: the user's edit is never dropped.
TEST_F(CameraRollReplace, AnEditOfAnItemThatLeftTheRollIsListedAllTheSame) {
  const QString old = writeFile(inCamera(QStringLiteral("Kelvo 2024-05-01 10.20.30.jpg")), "old");
  storeRoll({storedItem(old, "photo", "2024-05-01T10:20:30.000Z")});
  CameraRoll& roll = loadedRoll();
  // A copy of the item, taken while it is still listed. It stands for what an open editor holds on
  // to after the roll has moved on.
  const CameraItem item = items()[0];
  run(roll.trash(item));
  // Makes sure that the item really is gone; otherwise this would only be an ordinary replace.
  ASSERT_TRUE(items().empty());
  const QString edited = writeFile(scratch.file(QStringLiteral("edited.jpg")), "new");
  // With no item left to take the place of, replace must list the result as an item of its own
  // instead of failing or doing nothing.
  const CameraItem fresh = run(roll.replace(item, edited, QStringLiteral("image/jpeg")));
  ASSERT_EQ(items().size(), 1u) << "the edit was not listed";
  EXPECT_EQ(items()[0].path(), fresh.path());
  EXPECT_EQ(readFile(fresh.path()), "new");
  EXPECT_EQ(storedPaths(), paths());
}

// The order inside a replace matters: the new item is listed and announced first, and only then is
// the old file deleted. The other way round, a view told of the change could still show a file
// that is gone.
TEST_F(CameraRollReplace, TheEditedFileTakesTheItemsPlaceAndTheOldFileGoesAfterwards) {
  Clock::Override clock(morning);
  // The old file lies outside the camera folder, so the path expected below shows that the copy
  // goes to the camera folder and not beside the old file.
  const QString old = writeFile(scratch.file(QStringLiteral("roll/clip.mp4")), "old");
  // The item starts out with a pair, a side and words, so that the checks below can show which of
  // them the edited item loses.
  storeRoll({storedItem(old, "video", "2024-05-01T10:20:30.000Z",
                        {{"pairId", "p"}, {"side", "front"}, {"words", {{{"start", 0}, {"end", 1}, {"text", "x"}}}}}),
             storedItem(writeFile(scratch.file(QStringLiteral("roll/b.jpg")), "b"), "photo", "2024-04-01T00:00:00.000Z")});
  CameraRoll& roll = loadedRoll();
  const CameraItem item = items()[0];
  const QString edited = writeFile(scratch.file(QStringLiteral("edited.mp4")), "new");
  bool oldThereWhenNotified = false;
  // Looks at the disk at the very moment the signal arrives; a check after the replace has ended
  // could not tell which came first.
  QObject::connect(&roll, &CameraRoll::changed, [&] { oldThereWhenNotified = QFileInfo::exists(old); });
  const CameraItem fresh = run(roll.replace(item, edited, QStringLiteral("video/mp4")));
  EXPECT_TRUE(oldThereWhenNotified);
  // The file is named after the pinned clock, the moment of the edit, while the item keeps its
  // taken time from 2024 and so its place at the top.
  EXPECT_EQ(fresh.path(), inCamera(QStringLiteral("Kelvo 2025-01-03 09.05.07.mp4")));
  EXPECT_EQ(fresh.takenAtMicros(), item.takenAtMicros());
  // Words and pair are not handed on to the edited item, although the old one had both.
  EXPECT_TRUE(fresh.words().empty());
  EXPECT_FALSE(fresh.pairId());
  EXPECT_EQ(readFile(fresh.path()), "new");
  EXPECT_FALSE(QFileInfo::exists(old));
  // The editor's result is copied, not moved, so the source stays for the caller to deal with.
  EXPECT_TRUE(QFileInfo::exists(edited));
  EXPECT_EQ(paths()[0], fresh.path());
  EXPECT_EQ(paths().size(), 2);
  EXPECT_EQ(storedPaths(), paths());
}

// Sounds differ from videos here: the edited file takes over the old file's name, with neither a
// date nor the editor's working name.
TEST_F(CameraRollReplace, AnEditedSoundKeepsTheItemsNameNotTheEditorsFileName) {
  CameraRoll& roll = loadedRoll();
  const CameraItem item = run(roll.add(writeFile(scratch.file(QStringLiteral("Interview.m4a")), "s"), CameraKind::audio,
                                       QStringLiteral("audio/mp4")));
  ASSERT_EQ(item.path(), soundFolder() + QStringLiteral("/Interview.m4a"));
  // Made free beside the old file, the copy takes the item's own name once
  // that has gone: edit after edit.
  CameraItem fresh = item;
  // Three rounds, because a number left behind by one edit would show in the next as "Interview
  // (2).m4a".
  for (int edit = 1; edit <= 3; ++edit) {
    const QByteArray bytes = "edit " + QByteArray::number(edit);
    const QString edited = writeFile(scratch.file(QStringLiteral("tmp/1797651883018-%1.m4a").arg(edit)), bytes);
    // Each round replaces the item the last one returned, as the item before it is no longer in
    // the roll.
    fresh = run(roll.replace(fresh, edited, QStringLiteral("audio/mp4")));
    EXPECT_EQ(fresh.path(), soundFolder() + QStringLiteral("/Interview.m4a"));
    EXPECT_EQ(fresh.name(), QStringLiteral("Interview.m4a"));
    EXPECT_EQ(readFile(fresh.path()), bytes);
  }
  // A single file is left in the folder: neither an earlier edit nor a numbered copy remains.
  EXPECT_EQ(QDir(soundFolder()).entryList(QDir::Files), QStringList{QStringLiteral("Interview.m4a")});
  EXPECT_EQ(paths(), QStringList{fresh.path()});
  EXPECT_EQ(storedPaths(), paths());
}

// A result that is already in the camera folder is listed where it lies, without a copy. The old
// file is deleted unless it is the very same file.
TEST_F(CameraRollReplace, AResultInTheCameraFolderStaysThere) {
  CameraRoll& roll = loadedRoll();
  const CameraItem item = run(roll.add(writeFile(scratch.file(QStringLiteral("a.jpg")), "a"), CameraKind::photo,
                                       QStringLiteral("image/jpeg")));
  // Written after the load, so the roll does not know this file until replace is given it.
  const QString result = writeFile(inCamera(QStringLiteral("edited.jpg")), "e");
  const CameraItem fresh = run(roll.replace(item, result, QStringLiteral("image/jpeg")));
  EXPECT_EQ(fresh.path(), result);
  EXPECT_FALSE(QFileInfo::exists(item.path()));
  // An editor that wrote onto the item's own file: nothing is deleted.
  const CameraItem same = run(roll.replace(fresh, fresh.path(), QStringLiteral("image/jpeg")));
  // Old and new path are equal here, so deleting the old file would delete the edit itself.
  EXPECT_TRUE(QFileInfo::exists(same.path()));
  EXPECT_EQ(paths(), QStringList({result}));
}

// The copy has to succeed before anything of the old item is touched. Here the source is missing,
// so the replace throws, and both the item and its file must remain.
TEST_F(CameraRollReplace, AFailedCopyKeepsTheOldItemAndFile) {
  CameraRoll& roll = loadedRoll();
  const CameraItem item = run(roll.add(writeFile(scratch.file(QStringLiteral("a.jpg")), "a"), CameraKind::photo,
                                       QStringLiteral("image/jpeg")));
  EXPECT_THROW(run(roll.replace(item, scratch.file(QStringLiteral("missing.jpg")), QStringLiteral("image/jpeg"))),
               std::runtime_error);
  EXPECT_EQ(paths(), QStringList({item.path()}));
  EXPECT_TRUE(QFileInfo::exists(item.path()));
}

using CameraRollFullDisk = RollTest;

// Each kind of change is tried while the store cannot be written. It must throw, and undo what it
// has already done to files, so that roll, store and disk still agree.
TEST_F(CameraRollFullDisk, AChangeThatCannotBeStoredSaysSoAndLeavesTheRollAndItsFilesAsTheyWere) {
  testing::FullStoreDisk full(scratch.file(QStringLiteral("disk")));
  // The store is exchanged before the roll is loaded, so the roll reads and writes through the one
  // that will run full.
  store = std::make_unique<Preferences>(full.file());
  const QString clip = writeFile(scratch.file(QStringLiteral("roll/clip.mp4")), "clip");
  const QString other = writeFile(scratch.file(QStringLiteral("roll/other.jpg")), "other");
  storeRoll({storedItem(clip, "video", "2024-05-02T00:00:00.000Z", {{"words", {{{"start", 0}, {"end", 1}, {"text", "x"}}}}}),
             storedItem(other, "photo", "2024-05-01T00:00:00.000Z")});
  CameraRoll& roll = loadedRoll();
  // Trashed while there is still room, because the "restore" change below needs an entry that is
  // already in the bin.
  const std::optional<TrashEntry> trashed = run(roll.trash(items()[1]));
  ASSERT_TRUE(trashed);
  const CameraItem item = items()[0];
  // The state to compare with is taken after the trash and before the disk is filled, so it holds
  // the one item left, the clip.
  const std::vector<CameraItem> before = items();
  const QString storedBefore = store->getString(CameraRoll::kRollKey).value_or(QString());
  // Everything from here on meets the full disk. The setup above has to come first, since it
  // stores the roll itself.
  full.fill();
  const QString edited = writeFile(scratch.file(QStringLiteral("edited.mp4")), "edited");
  const QString take = writeFile(scratch.file(QStringLiteral("take.jpg")), "take");
  struct Change {
    const char* name;
    std::function<void()> make;
  };
  // All the changes run on the same roll, one after the other. Each must leave it as it was, or
  // the next would start from a wrong state and fail too.
  const std::vector<Change> changes = {
      {"add", [&] { run(roll.add(take, CameraKind::photo, QStringLiteral("image/jpeg"))); }},
      {"rename", [&] { run(roll.rename(item, QStringLiteral("beach"))); }},
      {"words", [&] { run(roll.setWords(item, someWords())); }},
      {"restore", [&] { run(roll.restore(*trashed)); }},
      {"replace", [&] { run(roll.replace(item, edited, QStringLiteral("video/mp4"))); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    // A try block is used instead of EXPECT_THROW because the sentence shown to the user is
    // checked as well as the type.
    try {
      change.make();
      ADD_FAILURE() << "the change answered as if it were kept";
    } catch (const CameraRollNotKept& error) {
      EXPECT_EQ(error.message(), QString::fromLatin1(kDiskFullSentence));
    }
    EXPECT_EQ(items(), before);
    // The store must answer with the old list too. A new value left there would be written along
    // with the next change that succeeds.
    EXPECT_EQ(store->getString(CameraRoll::kRollKey), storedBefore);
    // The renamed file is renamed back, the put back one is in the bin
    // again, and no copy is left.
    EXPECT_EQ(QDir(scratch.file(QStringLiteral("roll"))).entryList(QDir::Files), QStringList{QStringLiteral("clip.mp4")});
    EXPECT_EQ(readFile(clip), "clip");
    // Hidden files are asked for as well, so a half-made copy cannot escape the check by having a
    // name that starts with a dot.
    EXPECT_TRUE(QDir(cameraFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The bin still holds other.jpg with its entry, also after the failed restore, so the user can
    // put it back later.
    EXPECT_EQ(run(roll.bin().all()).size(), 1u);
  }
  // What the disk holds is the roll as it was.
  EXPECT_EQ(Preferences(full.file()).getString(CameraRoll::kRollKey), storedBefore);
}

using CameraRollRename = RollTest;

TEST_F(CameraRollRename, TheFileIsRenamedInItsFolderKeepingWordsAndPair) {
  const QString clip = writeFile(scratch.file(QStringLiteral("roll/clip.mp4")), "c");
  // A name that is only a dot and a word has no extension to keep. Taking ".profile" for one would
  // turn the second rename into "settings.profile".
  const QString profile = writeFile(scratch.file(QStringLiteral("roll/.profile")), "p");
  storeRoll({storedItem(clip, "video", "2024-05-02T00:00:00.000Z",
                        {{"pairId", "p"}, {"side", "back"}, {"words", {{{"start", 0}, {"end", 1}, {"text", "x"}}}}}),
             storedItem(profile, "photo", "2024-05-01T00:00:00.000Z")});
  CameraRoll& roll = loadedRoll();
  const CameraItem beach = run(roll.rename(items()[0], QStringLiteral("beach")));
  EXPECT_EQ(beach.path(), scratch.file(QStringLiteral("roll/beach.mp4")));
  EXPECT_EQ(beach.name(), QStringLiteral("beach.mp4"));
  EXPECT_EQ(beach.words().size(), 1u);
  // Unlike a replace, a rename leaves the content alone, so words, pair and side stay with the
  // item.
  EXPECT_EQ(beach.side(), std::optional<QString>(QStringLiteral("back")));
  EXPECT_TRUE(QFileInfo::exists(beach.path()));
  EXPECT_FALSE(QFileInfo::exists(clip));
  // Still the second item: the rename changed neither the first one's taken time nor the order of
  // the list.
  const CameraItem dotted = run(roll.rename(items()[1], QStringLiteral("settings")));
  EXPECT_EQ(dotted.name(), QStringLiteral("settings"));
  EXPECT_EQ(storedPaths(), QStringList({beach.path(), dotted.path()}));
}

// Each editor's unfinished edit is kept under the file's path: a rename
// takes every one of them to the new path, and none stays under the old.
TEST_F(CameraRollRename, TheUnfinishedEditsOfEveryEditorFollowTheNewName) {
  const QString photo = writeFile(scratch.file(QStringLiteral("roll/photo.jpg")), "p");
  storeRoll(Json::array({storedItem(photo, "photo", "2024-05-02T00:00:00.000Z")}));
  CameraRoll& roll = loadedRoll();
  MediaDrafts& drafts = MediaDrafts::instance();
  const QStringList kinds{QString::fromLatin1(MediaDrafts::kPhotoEdit), QString::fromLatin1(MediaDrafts::kFilter),
                          QString::fromLatin1(MediaDrafts::kVideoEdit), QString::fromLatin1(MediaDrafts::kSoundEdit)};
  // Each draft holds the name of its own kind, so a rename that mixed up two editors' drafts would
  // show in the comparison below.
  for (const QString& kind : kinds) drafts.save(kind, photo, Json{{"stroke", kind.toStdString()}});
  const CameraItem renamed = run(roll.rename(items()[0], QStringLiteral("beach")));
  for (const QString& kind : kinds) {
    // Loaded under the new path, each kind must give back exactly its own draft.
    EXPECT_EQ(run(drafts.load(kind, renamed.path())), std::optional<Json>(Json{{"stroke", kind.toStdString()}}))
        << kind.toStdString();
    EXPECT_EQ(run(drafts.load(kind, photo)), std::nullopt) << kind.toStdString();
    // The drafts object is reached through instance() and not owned by this test, so the test
    // clears away what it saved.
    run(drafts.clear(kind, renamed.path()));
  }
}

// First the names that are refused outright, each with its own sentence, then a rename that fails
// in the file system. In both cases the list and the files stay as they were.
TEST_F(CameraRollRename, RefusedRenamesSayWhyAndChangeNothing) {
  const QString clip = writeFile(scratch.file(QStringLiteral("roll/clip.mp4")), "c");
  // This file is not in the stored list, so the refusal has to come from looking at the disk, not
  // from comparing with other items.
  const QString taken = writeFile(scratch.file(QStringLiteral("roll/taken.mp4")), "t");
  storeRoll(Json::array({storedItem(clip, "video", "2024-05-02T00:00:00.000Z")}));
  CameraRoll& roll = loadedRoll();
  const CameraItem item = items()[0];
  struct Refusal {
    QString name;
    QString says;
  };
  // The first name is checked with the extension added: "taken" becomes taken.mp4, which exists.
  // The next two hold a separator, which could lead out of the folder.
  const std::vector<Refusal> refusals = {
      {QStringLiteral("taken"), QStringLiteral("There is already a file named \"taken.mp4\".")},
      {QStringLiteral("../elsewhere"), QStringLiteral("A name cannot hold \"/\" or \"\\\".")},
      {QStringLiteral("a\\b"), QStringLiteral("A name cannot hold \"/\" or \"\\\".")},
      {QString(), QStringLiteral("The new name is empty.")},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name.toStdString());
    try {
      run(roll.rename(item, refusal.name));
      ADD_FAILURE() << "the rename went through";
    } catch (const CameraRollError& error) {
      // The message is compared word for word, as it is what tells the user the reason.
      EXPECT_EQ(error.message(), refusal.says);
    }
  }
  // The file system fails: the file went behind the roll's back.
  QFile::remove(clip);
  EXPECT_THROW(run(roll.rename(item, QStringLiteral("beach"))), CameraRollError);
  // The item stays listed though its file is gone: a failed rename does not drop it. Missing files
  // are dropped by a rescan.
  EXPECT_EQ(paths(), QStringList({clip}));
  EXPECT_EQ(readFile(taken), "t");
}

using CameraRollTrash = RollTest;

// Undo with the old place still free: the same path, time, words and pair come back.
TEST_F(CameraRollTrash, TrashAndUndoBringTheItemBackWithEverything) {
  const QString clip = writeFile(scratch.file(QStringLiteral("roll/clip.mp4")), "c");
  // The time has six decimals, so a way through the bin that kept only milliseconds would turn
  // .123456 into .123 and fail the comparison.
  storeRoll(Json::array({storedItem(clip, "video", "2024-05-02T00:00:00.123456Z",
                                    {{"pairId", "p"}, {"side", "front"}, {"words", {{{"start", 0}, {"end", 5}, {"text", "x"}}}}})}));
  CameraRoll& roll = loadedRoll();
  const CameraItem item = items()[0];
  const std::optional<TrashEntry> entry = run(roll.trash(item));
  ASSERT_TRUE(entry);
  EXPECT_FALSE(QFileInfo::exists(clip));
  EXPECT_TRUE(QFileInfo::exists(entry->bin()));
  EXPECT_TRUE(paths().isEmpty());
  // The list is stored as empty, not left out, so the trashed item does not return with the next
  // load.
  EXPECT_EQ(stored(), Json::array());
  const std::optional<CameraItem> back = run(roll.restore(*entry));
  ASSERT_TRUE(back);
  // Comparing the whole JSON covers each stored field at once, words, pair and side among them.
  EXPECT_EQ(back->toJson(), item.toJson());
  EXPECT_EQ(readFile(clip), "c");
  EXPECT_EQ(paths(), QStringList({clip}));
}

// When the old path has been taken meanwhile, the item comes back beside it under a numbered name
// and on its own, without its pair.
TEST_F(CameraRollTrash, UndoIntoATakenPlaceUsesAFreeNameAndDropsThePair) {
  const QString clip = writeFile(scratch.file(QStringLiteral("roll/clip.mp4")), "c");
  storeRoll(Json::array({storedItem(clip, "video", "2024-05-02T00:00:00.000Z",
                                    {{"pairId", "p"}, {"side", "front"}, {"words", {{{"start", 0}, {"end", 5}, {"text", "x"}}}}})}));
  CameraRoll& roll = loadedRoll();
  const std::optional<TrashEntry> entry = run(roll.trash(items()[0]));
  ASSERT_TRUE(entry);
  // Written straight to the disk, without the roll, so restore must notice the file by looking
  // there.
  writeFile(clip, "someone else's");
  const std::optional<CameraItem> back = run(roll.restore(*entry));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->path(), scratch.file(QStringLiteral("roll/clip (2).mp4")));
  EXPECT_EQ(back->name(), QStringLiteral("clip (2).mp4"));
  // The words describe the clip itself and survive the new name; only pair and side are dropped.
  EXPECT_EQ(back->words().size(), 1u);
  EXPECT_FALSE(back->pairId());
  EXPECT_FALSE(back->side());
  // The file that took the place keeps its content; the put back one never overwrites it.
  EXPECT_EQ(readFile(clip), "someone else's");
  EXPECT_EQ(readFile(back->path()), "c");
}

// A draft belongs to its item, not to its path: it stays with the item in
// the bin, comes back with it under the name it comes back to, and goes
// when the bin deletes the item for good. The photo that took the name
// meanwhile opens with no draft.
TEST_F(CameraRollTrash, AnItemsDraftsStayWithItInTheBinAndComeBackUnderItsNewName) {
  const QString photo = writeFile(scratch.file(QStringLiteral("roll/a.jpg")), "the first photo");
  storeRoll(Json::array({storedItem(photo, "photo", "2024-05-02T00:00:00.000Z")}));
  CameraRoll& roll = loadedRoll();
  MediaDrafts& drafts = MediaDrafts::instance();
  const QStringList kinds{QString::fromLatin1(MediaDrafts::kPhotoEdit), QString::fromLatin1(MediaDrafts::kFilter)};
  // The draft names its kind, which shows whether each editor gets its own one back.
  const auto draftOf = [](const QString& kind) { return Json{{"edit", kind.toStdString()}}; };
  for (const QString& kind : kinds) drafts.save(kind, photo, draftOf(kind));
  const std::optional<TrashEntry> entry = run(roll.trash(items()[0]));
  ASSERT_TRUE(entry);
  // Another photo takes the name.
  writeFile(photo, "another photo");
  // The drafts left this path together with the item, so the photo that now lies here has none.
  for (const QString& kind : kinds) EXPECT_EQ(run(drafts.load(kind, photo)), std::nullopt) << kind.toStdString();
  const std::optional<CameraItem> back = run(roll.restore(*entry));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->path(), scratch.file(QStringLiteral("roll/a (2).jpg")));
  for (const QString& kind : kinds) {
    SCOPED_TRACE(kind.toStdString());
    // The drafts are looked for in three places: they must be under the new name, and neither
    // under the old name nor under the bin's path.
    EXPECT_EQ(run(drafts.load(kind, back->path())), std::optional<Json>(draftOf(kind)));
    EXPECT_EQ(run(drafts.load(kind, photo)), std::nullopt);
    EXPECT_EQ(run(drafts.load(kind, entry->bin())), std::nullopt);
  }
  // Deleted for good, it takes its drafts with it.
  const std::optional<TrashEntry> again = run(roll.trash(*back));
  ASSERT_TRUE(again);
  // While the item is in the bin its drafts are found under the bin's path for it. This also
  // proves there is something for the erase below to remove.
  EXPECT_EQ(run(drafts.load(kinds[0], again->bin())), std::optional<Json>(draftOf(kinds[0])));
  run(roll.bin().erase({*again}));
  for (const QString& kind : kinds) EXPECT_EQ(run(drafts.load(kind, again->bin())), std::nullopt) << kind.toStdString();
}

// Taken times must stay distinct. If another item got the old time while this one was in the bin,
// the one coming back gives way, not the one already listed.
TEST_F(CameraRollTrash, PutBackOntoATimeAnotherItemNowHoldsMovesOnByOneMicrosecond) {
  const QString clip = writeFile(scratch.file(QStringLiteral("roll/clip.mp4")), "c");
  storeRoll(Json::array({storedItem(clip, "video", "2024-05-02T00:00:00.000007Z")}));
  CameraRoll& roll = loadedRoll();
  const std::int64_t taken = items()[0].takenAtMicros();
  const std::optional<TrashEntry> entry = run(roll.trash(items()[0]));
  ASSERT_TRUE(entry);
  const QString other = writeFile(scratch.file(QStringLiteral("elsewhere/other.mp4")), "o");
  // The time is free once the clip is in the bin, so the new item gets exactly the time asked for.
  // Without that there would be no clash to test.
  const CameraItem holder = run(roll.add(other, CameraKind::video, QStringLiteral("video/mp4"), std::nullopt, taken));
  ASSERT_EQ(holder.takenAtMicros(), taken);
  const std::optional<CameraItem> back = run(roll.restore(*entry));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->takenAtMicros(), taken + 1);
  ASSERT_EQ(items().size(), 2u);
  std::set<std::int64_t> times;
  for (const CameraItem& each : items()) times.insert(each.takenAtMicros());
  // Two different times for two items: the holder keeps its own at 7 microseconds past the second,
  // and the clip comes back at 8.
  EXPECT_EQ(times, (std::set<std::int64_t>{taken, taken + 1}));
}

// The file is removed behind the roll's back, so there is nothing to move into the bin. The trash
// must fail openly and leave the item listed, not drop it without an entry to undo.
TEST_F(CameraRollTrash, TrashingAFileThatIsGoneFailsAndKeepsTheItem) {
  const QString clip = writeFile(scratch.file(QStringLiteral("roll/clip.mp4")), "c");
  storeRoll(Json::array({storedItem(clip, "video", "2024-05-02T00:00:00.000Z")}));
  CameraRoll& roll = loadedRoll();
  QFile::remove(clip);
  EXPECT_ANY_THROW(run(roll.trash(items()[0])));
  EXPECT_EQ(paths(), QStringList({clip}));
}

// Two items are halves of a pair when they share a pairId, and each finds the other from either
// side.
TEST_F(CameraRollTrash, PairOfFindsTheOtherHalf) {
  const QString front = writeFile(scratch.file(QStringLiteral("roll/front.mp4")), "f");
  const QString back = writeFile(scratch.file(QStringLiteral("roll/back.mp4")), "b");
  const QString lone = writeFile(scratch.file(QStringLiteral("roll/lone.mp4")), "l");
  // A second video without a pairId, so that two items which both lack one are not taken for a
  // pair.
  const QString other = writeFile(scratch.file(QStringLiteral("roll/other.mp4")), "o");
  storeRoll({storedItem(front, "video", "2024-05-04T00:00:00.000Z", {{"pairId", "p"}, {"side", "front"}}),
             storedItem(back, "video", "2024-05-03T00:00:00.000Z", {{"pairId", "p"}, {"side", "back"}}),
             storedItem(lone, "video", "2024-05-02T00:00:00.000Z"), storedItem(other, "video", "2024-05-01T00:00:00.000Z")});
  CameraRoll& roll = loadedRoll();
  EXPECT_EQ(roll.pairOf(items()[0])->path(), back);
  EXPECT_EQ(roll.pairOf(items()[1])->path(), front);
  EXPECT_FALSE(roll.pairOf(items()[2]));
}

// Here the put back starts from the bin's rows and not from the roll's own restore. The roll must
// list and store the item all the same.
TEST_F(CameraRollTrash, PutBackFromTheTrashScreenRelistsTheItem) {
  const QString clip = writeFile(scratch.file(QStringLiteral("roll/clip.mp4")), "c");
  storeRoll(Json::array({storedItem(clip, "video", "2024-05-02T00:00:00.000Z")}));
  CameraRoll& roll = loadedRoll();
  run(roll.trash(items()[0]));
  const std::vector<TrashRow> rows = run(roll.bin().rows());
  ASSERT_EQ(rows.size(), 1u);
  // An ordinary trashed item carries no label of its own; the one marked addOnRestore in a later
  // test does.
  EXPECT_FALSE(rows[0].label);
  EXPECT_TRUE(rows[0].icon);
  EXPECT_EQ(run(roll.bin().restoreRows(rows)).count, 1);
  EXPECT_EQ(paths(), QStringList({clip}));
  EXPECT_EQ(storedPaths(), QStringList({clip}));
}

// Items the bin holds without their entry (a kill between the move and the
// index write): put back, a photo goes to the camera folder and into the
// roll, anything else to the Pictures folder; never into the bin's folder.
TEST_F(CameraRollTrash, PutBackOfItemsFoundWithoutTheirEntryBringsThemWhereTheUserSeesThem) {
  CameraRoll& roll = loadedRoll();
  const QString bin = scratch.file(QStringLiteral("support/camera_roll_trash"));
  // The bin's files are named by the time in microseconds, an underscore and the old name. The
  // photo is made one microsecond older so that the order of the rows is fixed.
  const std::int64_t now = Clock::nowMicros();
  writeFile(bin + QStringLiteral("/%1_IMG_1.jpg").arg(now - 1), "jpeg");
  writeFile(bin + QStringLiteral("/%1_notes.txt").arg(now), "text");
  const std::vector<TrashRow> rows = run(roll.bin().rows());
  ASSERT_EQ(rows.size(), 2u);
  const TrashPutBack back = run(roll.bin().restoreRows(rows));
  EXPECT_EQ(back.count, 2);
  const QString photo = inCamera(QStringLiteral("IMG_1.jpg"));
  const QString notes = picturesFolder() + QStringLiteral("/notes.txt");
  EXPECT_EQ(readFile(photo), "jpeg");
  EXPECT_EQ(readFile(notes), "text");
  // The newest comes first: notes.txt was given the time now, the photo now - 1.
  EXPECT_EQ(QStringList(back.placed.begin(), back.placed.end()), (QStringList{notes, photo}));
  // Only the photo enters the roll. The text file is put back on the disk but is no camera item.
  EXPECT_EQ(paths(), QStringList({photo}));
  EXPECT_EQ(storedPaths(), QStringList({photo}));
  EXPECT_FALSE(QFileInfo::exists(scratch.file(QStringLiteral("support/IMG_1.jpg"))));
  EXPECT_TRUE(run(roll.bin().rows()).empty());
  QFile::remove(notes);  // the Pictures folder outlives the test
}

// An item that was put into the bin without ever being in the roll. Its put back works like an
// add: a copy under a dated name in the camera folder.
TEST_F(CameraRollTrash, AnItemMarkedAddOnRestoreIsKeptAsANewCopy) {
  Clock::Override clock(morning);
  CameraRoll& roll = loadedRoll();
  const QString outside = writeFile(scratch.file(QStringLiteral("elsewhere/shot.jpg")), "s");
  // Its taken time is 5,000,000 microseconds, that is 5 seconds after the start of 1970, far from
  // the pinned clock, so the two cannot be confused.
  const CameraItem stored(outside, QStringLiteral("shot.jpg"), QStringLiteral("image/jpeg"), CameraKind::photo, 5'000'000);
  Json extra = {{"cameraItem", stored.toJson()}, {"addOnRestore", true}};
  // Put into the bin directly, past the roll, with the item and the mark as extra data for the
  // restore to read.
  const std::optional<TrashEntry> entry = run(roll.bin().put(outside, extra));
  ASSERT_TRUE(entry);
  const std::vector<TrashRow> rows = run(roll.bin().rows());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].label, std::optional<QString>(QStringLiteral("Camera, not kept")));
  const std::optional<CameraItem> back = run(roll.restore(*entry));
  ASSERT_TRUE(back);
  // The name follows the item's own taken time and not the clock: 5,000 ms here are the 5,000,000
  // microseconds above, shown in local time.
  EXPECT_EQ(back->path(), inCamera(CameraFolder::datedName(QDateTime::fromMSecsSinceEpoch(5'000).toLocalTime(),
                                                           QStringLiteral("jpg"))));
  EXPECT_EQ(back->takenAtMicros(), 5'000'000);
  EXPECT_EQ(readFile(back->path()), "s");
  EXPECT_FALSE(QFileInfo::exists(outside));  // the put-back file was the bin's; the roll keeps its copy
  EXPECT_EQ(paths(), QStringList({back->path()}));
  // Stored as shown, with no Put back still marked.
  run(roll.idle());
  EXPECT_EQ(storedPaths(), QStringList({back->path()}));
  // The mark is what a load goes by to finish a put back that was cut off, so it must be gone once
  // this one is complete.
  EXPECT_FALSE(store->getString(CameraRoll::kRollKey).value_or(QString()).contains(QStringLiteral("restoring")));
}

using CameraRollQueue = RollTest;

// Item and name are taken by value, since the coroutine goes on after the caller's temporaries are
// gone. The roll and the counter are only pointed to and must outlive the task.
QCoro::Task<void> renameTo(CameraRoll* roll, CameraItem item, QString name, int* done) {
  auto renaming = roll->rename(std::move(item), std::move(name));
  co_await std::move(renaming);
  ++*done;
}

// Changes begun before earlier ones have ended must all show in the final list, in memory and in
// the store alike.
TEST_F(CameraRollQueue, OverlappingChangesLoseNothing) {
  const QString a = writeFile(scratch.file(QStringLiteral("roll/a.jpg")), "a");
  const QString b = writeFile(scratch.file(QStringLiteral("roll/b.jpg")), "b");
  storeRoll({storedItem(a, "photo", "2024-05-02T00:00:00.000Z"), storedItem(b, "photo", "2024-05-01T00:00:00.000Z")});
  // Known neither to the stored list nor to a caller, this file can only be found by the rescan
  // during the load.
  writeFile(inCamera(QStringLiteral("found.jpg")), "f");
  CameraRoll& roll = makeRoll();
  // An add made while the first load is still reading and rescanning.
  auto loading = roll.load();
  // Begun before the load is awaited. If the load put its own result in place of the list
  // afterwards, the new photo would be lost.
  auto adding = roll.add(writeFile(scratch.file(QStringLiteral("new.jpg")), "n"), CameraKind::photo,
                         QStringLiteral("image/jpeg"), std::nullopt, std::int64_t(1'000));
  run(std::move(loading));
  const CameraItem added = run(std::move(adding));
  // The four are a.jpg and b.jpg from the store, found.jpg from the rescan and the added photo.
  EXPECT_EQ(paths().size(), 4);
  EXPECT_TRUE(paths().contains(added.path()));
  EXPECT_TRUE(paths().contains(inCamera(QStringLiteral("found.jpg"))));

  // Two renames at once, and new words while they run.
  int done = 0;
  // Held in one local list, because find_if needs its begin and end from the same vector.
  const std::vector<CameraItem> now = items();
  const CameraItem itemA = *std::find_if(now.begin(), now.end(), [&](const CameraItem& i) { return i.path() == a; });
  const CameraItem itemB = *std::find_if(now.begin(), now.end(), [&](const CameraItem& i) { return i.path() == b; });
  // All three changes are started before any is awaited. Each was given an item from the list as
  // it was before the others, so none may write that old list back.
  auto first = renameTo(&roll, itemA, QStringLiteral("first"), &done);
  auto second = renameTo(&roll, itemB, QStringLiteral("second"), &done);
  auto words = roll.setWords(added, someWords());
  run(std::move(first));
  run(std::move(second));
  run(std::move(words));
  EXPECT_EQ(done, 2);
  // Sorted, because this test asks which files are listed and not in which order.
  QStringList all = paths();
  all.sort();
  QStringList expected{inCamera(QStringLiteral("found.jpg")), added.path(), scratch.file(QStringLiteral("roll/first.jpg")),
                       scratch.file(QStringLiteral("roll/second.jpg"))};
  expected.sort();
  EXPECT_EQ(all, expected);
  QStringList storedAll = storedPaths();
  storedAll.sort();
  EXPECT_EQ(storedAll, all);
  // The words were set on the added photo while the renames ran, so a rename that stored an older
  // copy of the list would have wiped them out.
  for (const Json& item : stored()) {
    if (item["path"] == added.path().toStdString()) {
      EXPECT_TRUE(item.contains("words"));
    }
  }
}

// Idle answers once nothing of the roll is under way: a load begun, and
// every change queued, the last store of each included.
TEST_F(CameraRollQueue, IdleWaitsForTheLoadAndEveryQueuedChange) {
  const QString a = writeFile(scratch.file(QStringLiteral("roll/a.jpg")), "a");
  const QString b = writeFile(scratch.file(QStringLiteral("roll/b.jpg")), "b");
  storeRoll({storedItem(a, "photo", "2024-05-02T00:00:00.000Z"), storedItem(b, "photo", "2024-05-01T00:00:00.000Z")});
  CameraRoll& roll = makeRoll();
  auto loading = roll.load();
  run(roll.idle());
  // Checked before the task itself is awaited, since awaiting it would finish the load and hide an
  // answer that came too early.
  EXPECT_TRUE(loading.isReady()) << "idle answered while the load ran";
  run(std::move(loading));
  EXPECT_EQ(paths().size(), 2);

  int done = 0;
  const std::vector<CameraItem> now = items();
  auto first = renameTo(&roll, now[0], QStringLiteral("first"), &done);
  auto second = renameTo(&roll, now[1], QStringLiteral("second"), &done);
  // Only idle is awaited here, not the renames, so the count of 2 below shows that idle itself
  // waited for both.
  run(roll.idle());
  EXPECT_EQ(done, 2) << "idle answered while renames were queued";
  QStringList stored = storedPaths();
  stored.sort();
  EXPECT_EQ(stored, QStringList({scratch.file(QStringLiteral("roll/first.jpg")), scratch.file(QStringLiteral("roll/second.jpg"))}));
  // No mark of a rename under way may be left in the store once idle has answered.
  EXPECT_FALSE(store->getString(CameraRoll::kRollKey).value_or(QString()).contains(QStringLiteral("renaming")));
  // The tasks are awaited only now, after the checks, so they cannot be what brought the renames
  // to their end.
  run(std::move(first));
  run(std::move(second));
}

}  // namespace
}  // namespace kelvo
