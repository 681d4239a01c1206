/*
 * Fills scratch folders with entries of chosen names and change times, runs a cleaner over them,
 * and compares what is left with a table of what should go. Names, ages and the paths that stored
 * drafts mention decide together, so the tables vary them against one another. The `now` passed in
 * stands for the start of the run: entries stamped later count as this run's own work. Change
 * times must be set after an entry's content is written, since writing sets them anew.
 */
#include "temporary_leftovers.h"

#include "draft_source.h"
#include "json_files.h"
#include "test_support.h"
#include "write_leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

namespace kelvo {
namespace {

// Makes the missing parent folders as well. Creating a file also changes the time of the folder it
// is in, so a folder's time has to be set after its files are made.
void makeFile(const QString& path, const QByteArray& bytes = "x") {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Works for files, folders and links. AT_SYMLINK_NOFOLLOW stamps a link itself; without it the
// time of the file it points to would change instead. Fractions of a second are dropped.
void setChanged(const QString& path, const QDateTime& when) {
  const timespec at{when.toSecsSinceEpoch(), 0};
  const timespec times[2] = {at, at};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A file, or a folder holding one, last changed `when`.
void makeEntry(const QString& path, bool folder, const QDateTime& when) {
  // The file inside is made and stamped first and the folder last, because adding the file would
  // otherwise bring the folder's time back to the present.
  if (folder) {
    makeFile(path + QStringLiteral("/inside.mp4"));
    setChanged(path + QStringLiteral("/inside.mp4"), when);
  } else {
    makeFile(path);
  }
  setChanged(path, when);
}

// A stored media editor project whose tracks are `paths`.
void makeProjectDraft(const QString& drafts, const QStringList& paths) {
  // The first path is used twice, as the video and as the first audio track; with no paths the
  // video is null. The paths sit at different depths of the JSON, so a search of the top level
  // alone would miss them. The file name is fixed: a second call for the same folder replaces the
  // first project.
  Json tracks = Json::array();
  for (const QString& path : paths) tracks.push_back({{"path", path.toStdString()}, {"length", 3.5}});
  const Json draft = {{"project", {{"video", tracks.empty() ? Json() : tracks[0]}, {"audio", tracks}}}};
  makeFile(drafts + QStringLiteral("/media_editor-0123.json"), QByteArray::fromStdString(draft.dump()));
}

TEST(TemporaryLeftovers, OnlyTheProgramsOwnOldNamesAreRemoved) {
  testing::ScratchFolder temporary;
  testing::ScratchFolder drafts;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QDateTime old = now.addDays(-2);
  // An hour old, against two days for the others: old enough to be from before `now`, yet too
  // young for the age rule.
  const QDateTime recent = now.addSecs(-3600);
  struct Entry {
    const char* path;
    bool folder;
    bool isOld;
    bool removed;
  };
  // Each row that stays although it is old differs from a removable one in a single respect or is
  // named by the project below. For example "kelvo_wav_AbC123.wav" goes, but seven characters in
  // place of six, or another ending, keep the file; "piece_1.wav" lacks the second number of the
  // piece that goes.
  const std::vector<Entry> entries = {
      {"camera/1700000000000.jpg", false, true, true},
      {"camera/1700000000000-0.mp4", false, true, true},
      {"camera/1700000000000-12.m4a", false, true, true},
      {"camera/1700000000001.jpg", false, false, false},  // from today: may be in use
      {"camera/holiday.jpg", false, true, false},          // not a name the program makes
      {"camera/captions-0a1b2c", true, true, false},       // a cache the program reuses
      {"edit_1700000000000000", true, true, true},
      {"edit_1700000000000001.mp4", false, true, true},
      {"piece_1700000000000000_30000.wav", false, true, true},
      {"video_1700000000000000.mp4", false, true, true},
      {"whisper_1700000000000000_3.wav", false, true, true},
      {"layer_1700000000000000.png", false, true, true},
      {"kelvo_camera_1700000000000_4.jpg", false, true, true},
      {"burst_1700000000000_AbC123", true, true, true},
      {"kelvo_wav_AbC123.wav", false, true, true},  // the playback service's 16-bit copy of a WAV
      {"kelvo_wav_AbC1234.wav", false, true, false},
      {"kelvo_wav_AbC123.mp4", false, true, false},
      {"edit_notes.txt", false, true, false},
      {"video_final.mp4", false, true, false},
      {"piece_1.wav", false, true, false},
      {"other-program.tmp", false, true, false},
      // The tracks of a stored project stay however old they are.
      {"edit_1700000000000003.mp4", false, true, false},
      {"layer_1700000000000001.png", false, true, false},
      {"camera/1700000000000-3.m4a", false, true, false},
      {"edit_1700000000000004", true, true, false},
  };
  for (const Entry& entry : entries)
    makeEntry(temporary.file(QString::fromLatin1(entry.path)), entry.folder, entry.isOld ? old : recent);
  // An export folder whose file is still being written is not old.
  makeFile(temporary.file("edit_1700000000000002/video.mp4"));
  // Only the folder is stamped old; the video in it keeps the present time. A cleaner that looked
  // at the folder's own time alone would delete an export in progress.
  setChanged(temporary.file("edit_1700000000000002"), old);
  // A link with one of the program's names is never followed.
  testing::ScratchFolder elsewhere;
  makeFile(elsewhere.file("precious.mp4"), "keep me");
  ASSERT_TRUE(QFile::link(elsewhere.file("precious.mp4"), temporary.file("video_1700000000000009.mp4")));
  // The link itself is made old, so it cannot be spared merely for being recent.
  setChanged(temporary.file("video_1700000000000009.mp4"), old);

  // Written as the editor writes them, whatever the spelling of the folder.
  const QString spelled = temporary.path() + QStringLiteral("//");
  // The doubled slashes make these paths differ as text from the ones the cleaner finds, so plain
  // string comparison would lose the tracks. The last path names a file inside a folder, and that
  // has to keep the whole folder.
  makeProjectDraft(drafts.path(), {spelled + QStringLiteral("edit_1700000000000003.mp4"),
                                   spelled + QStringLiteral("layer_1700000000000001.png"),
                                   spelled + QStringLiteral("camera/1700000000000-3.m4a"),
                                   spelled + QStringLiteral("edit_1700000000000004/inside.mp4")});
  // A readable draft that names no file: it protects nothing and must not stop the cleaning.
  makeFile(drafts.file("photo_edit-4567.json"), R"({"turn": 90})");

  // The answer counts entries, not the files within them: a folder with a file in it is one. The
  // table has 12 rows marked as removed, so 12 is expected.
  const int removed = removeOldLeftovers(temporary.path(), drafts.path(), now);
  int expected = 0;
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.path);
    EXPECT_EQ(QFileInfo::exists(temporary.file(QString::fromLatin1(entry.path))), !entry.removed);
    expected += entry.removed ? 1 : 0;
  }
  EXPECT_EQ(removed, expected);
  EXPECT_TRUE(QFileInfo::exists(temporary.file("edit_1700000000000002/video.mp4")));
  EXPECT_TRUE(QFileInfo(temporary.file("video_1700000000000009.mp4")).isSymLink());
  // Read by its own path, not through the link, to show that the target kept its content.
  QFile precious(elsewhere.file("precious.mp4"));
  ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
  EXPECT_EQ(precious.readAll(), "keep me");

  // A temporary folder that does not exist is no error; nothing is removed and the answer is 0.
  EXPECT_EQ(removeOldLeftovers(temporary.file("missing"), drafts.path(), now), 0);
}

TEST(TemporaryLeftovers, TheWorkOfAnExportAJoinOrAConversionCutOffBeforeThisStartGoesAtOnce) {
  testing::ScratchFolder temporary;
  testing::ScratchFolder drafts;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Far younger than the hour-old photo that the age rule spares in the test above, so whatever
  // goes here goes because it was left from before this start.
  const QDateTime earlier = now.addSecs(-600);  // a run killed ten minutes ago
  const QDateTime later = now.addSecs(60);      // this run's own
  struct Entry {
    const char* path;
    bool folder;
    QDateTime changed;
    bool removed;
  };
  // Among entries of the same age the name decides: the folder "edit_1700000000000000" goes, while
  // the file "edit_1700000000000002.mp4" stays. The rows stamped `later` repeat removable names,
  // to show that this run's own work stays.
  const std::vector<Entry> entries = {
      {"edit_1700000000000000", true, earlier, true},         // an export cut off
      {"video_1700000000000000.mp4", false, earlier, true},   // a recovery's join
      {"camera/1700000000000-2.mp4", false, earlier, true},   // a conversion's output
      {"camera/1700000000000-3.txt", false, earlier, true},   // a join's list
      {"edit_1700000000000001", true, later, false},
      {"video_1700000000000001.mp4", false, later, false},
      {"camera/1700000000000-4.mp4", false, later, false},
      {"edit_1700000000000002.mp4", false, earlier, false},   // a track handed to the editor
      {"camera/1700000000001.jpg", false, earlier, false},    // a kept photo on its way
      {"kelvo_shared_AbC123", true, earlier, false},          // handed to another program
  };
  for (const Entry& entry : entries) makeEntry(temporary.file(QString::fromLatin1(entry.path)), entry.folder, entry.changed);
  // The drafts folder is empty, so no row is kept because a draft names it.
  removeOldLeftovers(temporary.path(), drafts.path(), now);
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.path);
    EXPECT_EQ(QFileInfo::exists(temporary.file(QString::fromLatin1(entry.path))), !entry.removed);
  }
}

TEST(WriteLeftovers, TheTemporaryFileOfAWriteCutOffBeforeThisStartGoes) {
  testing::ScratchFolder support;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  struct Entry {
    const char* name;
    bool beforeStart;
    bool removed;
  };
  // The names that go end in ".json." and six letters or digits. "preferences.json.Ab12C" has
  // five, and "holiday.jpg.Ab12Cd" has six but no ".json" before them, so both stay.
  const std::vector<Entry> entries = {
      {"preferences.json.Ab12Cd", true, true},
      {"index.json.x9Y8z7", true, true},
      {"photo_edit-0a1b2c3d4e5f6a7b8c9d.json.QwErTy", true, true},
      {"preferences.json.Zz99Aa", false, false},  // a write of this run
      {"preferences.json", true, false},
      {"index.json.damaged-1700000000000000", true, false},
      {"holiday.jpg.Ab12Cd", true, false},
      {"preferences.json.Ab12C", true, false},
  };
  for (const Entry& entry : entries) {
    const QString path = support.file(QString::fromLatin1(entry.name));
    makeFile(path);
    // Five seconds before the start is enough: these files get no days of grace, since a write
    // from before this start cannot still be running.
    setChanged(path, entry.beforeStart ? now.addSecs(-5) : now.addSecs(60));
  }
  // A folder of such a name is nobody's write.
  makeFile(support.file("notes.json.Fo1der/inside"));
  // Stamped before the start and with a six-character ending, so being a folder is all that keeps
  // it.
  setChanged(support.file("notes.json.Fo1der"), now.addSecs(-5));
  // The first three rows; the folder and the write stamped after `now` are not counted.
  EXPECT_EQ(removeWriteLeftovers(support.path(), now), 3);
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(QFileInfo::exists(support.file(QString::fromLatin1(entry.name))), !entry.removed);
  }
  EXPECT_TRUE(QFileInfo::exists(support.file("notes.json.Fo1der/inside")));
  EXPECT_EQ(removeWriteLeftovers(support.file("missing"), now), 0);
}

// The drafts folder's "<name>.json" files and the kept-aside copies beside them.
QStringList draftFiles(const QString& drafts) { return QDir(drafts).entryList(QDir::Files, QDir::Name); }

// One draft that cannot be read is kept aside; the others keep what they
// name (a project's tracks, in an export's folder or not), and only what
// none of them names goes.
TEST(TemporaryLeftovers, AnUnreadableDraftIsKeptAsideAndTheOthersKeepWhatTheyName) {
  testing::ScratchFolder temporary;
  testing::ScratchFolder drafts;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QDateTime old = now.addDays(-2);
  struct Entry {
    const char* path;
    bool folder;
    bool removed;
  };
  // All entries are equally old and bear names the program makes, so only the project below
  // separates the five that stay from the five that go.
  const std::vector<Entry> entries = {
      {"edit_111", true, false},  // named: "edit_111/inside.mp4"
      {"video_222.mp4", false, false},
      {"edit_333.mp4", false, false},
      {"layer_444.png", false, false},
      {"camera/1700000000000-5.m4a", false, false},
      {"edit_666", true, true},  // named by none
      {"video_777.mp4", false, true},
      {"edit_888.mp4", false, true},
      {"camera/1700000000000.jpg", false, true},
      {"piece_1700000000000000_30000.wav", false, true},
  };
  for (const Entry& entry : entries) makeEntry(temporary.file(QString::fromLatin1(entry.path)), entry.folder, old);
  makeProjectDraft(drafts.path(), {temporary.file("edit_111/inside.mp4"), temporary.file("video_222.mp4"),
                                   temporary.file("edit_333.mp4"), temporary.file("layer_444.png"),
                                   temporary.file("camera/1700000000000-5.m4a")});
  // The array is never closed, so this draft cannot be parsed and what it named is unknown.
  const QByteArray damaged = R"({"layers": [)";
  makeFile(drafts.file("photo_edit-89ab.json"), damaged);

  // The five rows named by no draft. Moving the damaged draft aside is not part of the count.
  EXPECT_EQ(removeOldLeftovers(temporary.path(), drafts.path(), now), 5);
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.path);
    EXPECT_EQ(QFileInfo::exists(temporary.file(QString::fromLatin1(entry.path))), !entry.removed);
  }
  EXPECT_TRUE(QFileInfo::exists(temporary.file("edit_111/inside.mp4")));
  // The damaged draft is kept as it was, under a name that says so.
  const QStringList files = draftFiles(drafts.path());
  // Two files, not three: the draft was renamed, leaving no copy under its old name. The list is
  // sorted by name, so the project comes first.
  ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
  EXPECT_EQ(files[0], QStringLiteral("media_editor-0123.json"));
  EXPECT_TRUE(files[1].startsWith(QStringLiteral("photo_edit-89ab.json.unreadable-"))) << files[1].toStdString();
  QFile aside(drafts.file(files[1]));
  ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
  // Kept byte for byte, so that its content could still be recovered by hand.
  EXPECT_EQ(aside.readAll(), damaged);
}

TEST(TemporaryLeftovers, OldWorkFoldersGoUnlessADraftStillNamesThem) {
  testing::ScratchFolder support;
  const QString work = support.file("audio_edit");
  const QString drafts = support.file("drafts");
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // "left" is old and named by no draft, "drafted" is just as old but named below, and "recent" is
  // a minute old. Only "left" should go.
  for (const char* name : {"left", "drafted", "recent"}) {
    const QString file = work + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("/work-1-0.wav");
    makeFile(file);
    const QDateTime when = qstrcmp(name, "recent") == 0 ? now.addSecs(-60) : now.addDays(-3);
    // The file and its folder get the same time, the file first, so neither makes the other look
    // newer.
    setChanged(file, when);
    setChanged(QFileInfo(file).path(), when);
  }
  // The draft names a single file, yet the folder that holds it must stay as a whole.
  makeFile(drafts + QStringLiteral("/audio_edit-0123.json"),
           QStringLiteral(R"({"work": "%1/drafted/work-1-0.wav", "volume": 1})").arg(work).toUtf8());
  makeFile(drafts + QStringLiteral("/photo_edit-4567.json"), R"({"turn": 90})");

  // A draft that cannot be read is kept aside, answered to be told, and
  // the others still keep the folders they name.
  makeFile(drafts + QStringLiteral("/audio_edit-89ab.json"), "{\"work\": ");
  // Done before the folders are cleaned: the removal below then finds only drafts it can read.
  const QStringList keptAside = keepUnreadableDraftsAside(drafts);
  ASSERT_EQ(keptAside.size(), 1);
  EXPECT_TRUE(QFileInfo(keptAside[0]).fileName().startsWith(QStringLiteral("audio_edit-89ab.json.unreadable-")));
  EXPECT_TRUE(QFileInfo::exists(keptAside[0]));
  EXPECT_FALSE(QFileInfo::exists(drafts + QStringLiteral("/audio_edit-89ab.json")));

  EXPECT_EQ(removeOldWorkFolders(work, drafts, now), 1);
  EXPECT_EQ(QDir(work).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"drafted", "recent"}));
  // The copy set aside before is not taken for a draft again, so a second pass has nothing to
  // report.
  EXPECT_TRUE(keepUnreadableDraftsAside(drafts).isEmpty());
}

TEST(TemporaryLeftovers, ADraftOfAFileDeletedOrReplacedGoesWithItsWorkFolder) {
  testing::ScratchFolder support;
  testing::ScratchFolder sounds;
  const QString work = support.file("audio_edit");
  const QString drafts = support.file("drafts");
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QDateTime earlier = now.addSecs(-60);  // recent: the age rule alone keeps all of them
  const QDateTime later = now.addSecs(60);     // changed by this run
  // What becomes of the sound after the draft was written. With `folderMissing` the folder of the
  // sound is absent too, as with a drive that is not mounted, so the sound may come back and the
  // draft stays. With `unmarked` the sound is deleted, but the draft does not say which sound it
  // was made from, so nothing can be concluded.
  enum class Source { gone, replaced, same, folderMissing, unmarked };
  struct Case {
    const char* name;
    Source source;
    bool draftedLater;  // the draft was written by this run
    bool touchedLater;  // the work folder was changed by this run
    bool draftGoes;
    bool folderGoes;
  };
  // The last two rows part the draft from its folder. "redrafted" has lost its sound, but this run
  // wrote the draft, so both stay. "reopened" loses its older draft, while its folder stays
  // because this run changed files in it.
  const std::vector<Case> cases = {
      {"gone", Source::gone, false, false, true, true},
      {"replaced", Source::replaced, false, false, true, true},
      {"same", Source::same, false, false, false, false},
      {"unmounted", Source::folderMissing, false, false, false, false},
      {"unmarked", Source::unmarked, false, false, false, false},  // written before drafts kept the mark
      {"redrafted", Source::gone, true, false, false, false},
      {"reopened", Source::replaced, false, true, true, false},
  };
  // The order matters: the sound must exist while its mark is taken, and may be deleted or
  // replaced only once the draft with that mark is stored.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QString::fromLatin1(c.name);
    const QString sound = c.source == Source::folderMissing ? sounds.file("not mounted/" + name + ".m4a")
                                                            : sounds.file(name + ".m4a");
    if (c.source != Source::folderMissing) makeFile(sound, "the sound as it was");
    const QString folder = work + QLatin1Char('/') + name;
    // Two steps of work, of which the draft names only the second; the folder is kept or removed
    // with both.
    for (const char* file : {"/step-1-0.wav", "/step-2-1.wav"}) {
      makeFile(folder + QLatin1String(file));
      setChanged(folder + QLatin1String(file), c.touchedLater ? later : earlier);
    }
    // The folder is stamped `earlier` even when its files are `later`, so the cleaner has to look
    // at the files inside to notice this run's change.
    setChanged(folder, earlier);
    Json draft = {{"work", (folder + QStringLiteral("/step-2-1.wav")).toStdString()}, {"volume", 1}};
    if (c.source != Source::unmarked) {
      // There is no file to take a mark from when the folder is missing, so that mark is put
      // together by hand.
      const std::optional<DraftSource> mark =
          c.source == Source::folderMissing ? DraftSource{sound, 19, 1700000000000} : DraftSource::of(sound);
      ASSERT_TRUE(mark);
      mark->putInto(draft);
    }
    const QString draftFile = drafts + QStringLiteral("/audio_edit-") + name + QStringLiteral(".json");
    makeFile(draftFile, QByteArray::fromStdString(draft.dump()));
    setChanged(draftFile, c.draftedLater ? later : earlier);
    if (c.source == Source::gone || c.source == Source::unmarked) {
      ASSERT_TRUE(QFile::remove(sound));
    }
    if (c.source == Source::replaced) {
      // The new content is 35 bytes where the old was 19, and its time is set apart as well, so
      // the file no longer fits the mark in the draft. It still exists under the same path, so
      // checking for existence would not be enough.
      makeFile(sound, "the edited sound, kept in its place");
      setChanged(sound, earlier.addSecs(10));
    }
  }
  // Drafts and folders are counted together: three drafts ("gone", "replaced", "reopened") and two
  // folders ("gone", "replaced") make 5.
  const int expected = std::count_if(cases.begin(), cases.end(), [](const Case& c) { return c.draftGoes; }) +
                       std::count_if(cases.begin(), cases.end(), [](const Case& c) { return c.folderGoes; });

  EXPECT_EQ(removeOldWorkFolders(work, drafts, now), expected);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QString::fromLatin1(c.name);
    // Draft and folder are checked apart, since the right total alone could hide that the wrong
    // ones were removed.
    EXPECT_EQ(QFileInfo::exists(drafts + QStringLiteral("/audio_edit-") + name + QStringLiteral(".json")), !c.draftGoes);
    EXPECT_EQ(QFileInfo::exists(work + QLatin1Char('/') + name), !c.folderGoes);
  }
}

}  // namespace
}  // namespace kelvo
