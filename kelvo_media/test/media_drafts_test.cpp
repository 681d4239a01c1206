#include "services/media_drafts.h"
#include "services/sound_edit_work.h"

#include "app_folders.h"
#include "disk_conditions.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

#include <sys/mount.h>

namespace kelvo {
namespace {

using testing::run;
using testing::waitUntil;

QString draftFile(const QString& kind, const QString& source) {
  const QByteArray digest = QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha1).toHex().left(20);
  return AppFolders::applicationSupport() + QStringLiteral("/drafts/") + kind + QLatin1Char('-') +
         QString::fromLatin1(digest) + QStringLiteral(".json");
}

QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// A writer that holds every write until the test lets it go. Its state is
// shared with the writes, and going opens the gate for good: a write still
// held when the test ends never waits on what has gone.
struct SlowWriter {
  struct Gate {
    QSemaphore started;
    QSemaphore go;
    std::atomic<int> writes{0};
  };
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  QSemaphore& started = gate->started;
  QSemaphore& go = gate->go;
  std::atomic<int>& writes = gate->writes;
  ~SlowWriter() { go.release(1 << 20); }
  MediaDrafts::TextWriter writer() {
    return [gate = gate](const QString& path, const QByteArray& text) {
      gate->started.release();
      gate->go.acquire();
      QFile file(path);
      if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
        throw std::runtime_error("cannot write");
      }
      ++gate->writes;
    };
  }
};

QCoro::Task<void> markWhenDone(QCoro::Task<void> task, bool* done) {
  co_await std::move(task);
  *done = true;
}

class MediaDraftsTest : public ::testing::Test {
 protected:
  // What earlier tests kept aside is not this test's to tell.
  void SetUp() override { (void)drafts.takeKeptAside(); }
  void TearDown() override { drafts.setTextWriterForTesting(nullptr); }
  MediaDrafts& drafts = MediaDrafts::instance();
};

TEST_F(MediaDraftsTest, SavedDraftIsWrittenUnderItsKeyAndLoadsBack) {
  const QString source = QStringLiteral("/home/me/Pictures/a.jpg");
  drafts.save(QStringLiteral("photo_edit"), source, Json{{"turn", 90}, {"crop", {1, 2}}});
  const QString file = draftFile(QStringLiteral("photo_edit"), source);
  ASSERT_TRUE(waitUntil([&] { return contents(file) == R"({"turn":90,"crop":[1,2]})"; }));
  EXPECT_FALSE(QFile::exists(file + QStringLiteral(".tmp")));
  EXPECT_EQ(run(drafts.load(QStringLiteral("photo_edit"), source)), (Json{{"turn", 90}, {"crop", {1, 2}}}));
  // The source is hashed as given: another spelling of the path is another draft.
  EXPECT_FALSE(run(drafts.load(QStringLiteral("photo_edit"), QStringLiteral("/home/me/Pictures//a.jpg"))));
  EXPECT_FALSE(run(drafts.load(QStringLiteral("filter"), source)));

  run(drafts.clear(QStringLiteral("photo_edit"), source));
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_FALSE(run(drafts.load(QStringLiteral("photo_edit"), source)));
}

// Every editor's draft: one cut off half way, or that is not an object, is
// moved aside and told once before a new draft may take its file.
TEST_F(MediaDraftsTest, ADraftThatCannotBeReadIsKeptAsideAndToldBeforeANewOneIsStored) {
  QSignalSpy told(&drafts, &MediaDrafts::keptAside);
  const std::vector<QByteArray> damaged = {QByteArray(R"({"history": {"steps": [{"turn": 90}, {"cro)"),
                                           QByteArray("[1,2]"), QByteArray("7")};
  int n = 0;
  for (const char* kind : {MediaDrafts::kPhotoEdit, MediaDrafts::kFilter, MediaDrafts::kVideoEdit,
                           MediaDrafts::kSoundEdit, "media_editor"}) {
    for (const QByteArray& text : damaged) {
      SCOPED_TRACE(std::string(kind) + " " + text.toStdString());
      const QString source = QStringLiteral("/home/me/Pictures/cut off %1.jpg").arg(++n);
      const QString file = draftFile(QString::fromLatin1(kind), source);
      writeFile(file, text);
      told.clear();
      EXPECT_FALSE(run(drafts.load(QString::fromLatin1(kind), source)));
      ASSERT_EQ(told.count(), 1);
      EXPECT_EQ(told.front().at(0).toString(), QString::fromLatin1(kind));
      const QString copy = told.front().at(1).toString();
      EXPECT_TRUE(copy.startsWith(file + QStringLiteral(".unreadable-"))) << copy.toStdString();
      EXPECT_EQ(contents(copy), text);
      EXPECT_FALSE(QFile::exists(file));

      drafts.save(QString::fromLatin1(kind), source, Json{{"v", 1}});
      ASSERT_TRUE(waitUntil([&] { return contents(file) == R"({"v":1})"; }));
      EXPECT_EQ(run(drafts.load(QString::fromLatin1(kind), source)), (Json{{"v", 1}}));
      EXPECT_EQ(contents(copy), text);
      EXPECT_EQ(told.count(), 1);
      QFile::remove(copy);
    }
  }
}

// A damaged draft that cannot be moved aside is never written over nor
// cleared: a new draft of it is told as not kept, until the file is aside.
TEST_F(MediaDraftsTest, ADamagedDraftThatCannotBeMovedAsideIsNeverWrittenOverTillItIsAside) {
  const QString source = QStringLiteral("/home/me/Pictures/held.jpg");
  const QString file = draftFile(QStringLiteral("photo_edit"), source);
  const QString folder = QFileInfo(file).path();
  testing::SmallDisk disk(folder, 64 * 1024);
  ASSERT_TRUE(disk.mounted()) << "a file system could not be mounted on " << folder.toStdString();
  writeFile(file, R"({"history": )");
  // The folder read-only while the draft is read: it cannot be moved aside.
  const auto remount = [&](unsigned long flags) {
    return ::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT | flags, nullptr) == 0;
  };
  ASSERT_TRUE(remount(MS_RDONLY));
  QSignalSpy aside(&drafts, &MediaDrafts::keptAside);
  EXPECT_FALSE(run(drafts.load(QStringLiteral("photo_edit"), source)));
  ASSERT_TRUE(remount(0));
  EXPECT_EQ(aside.count(), 0);

  QSignalSpy notKept(&drafts, &MediaDrafts::notKept);
  drafts.save(QStringLiteral("photo_edit"), source, Json{{"v", 1}});
  ASSERT_TRUE(waitUntil([&] { return notKept.count() == 1; }));
  EXPECT_EQ(notKept.front().at(1).toString(), QStringLiteral("the unfinished edit found could not be read nor kept aside"));
  EXPECT_EQ(contents(file), R"({"history": )");
  // Clearing the key (Done, Original, an empty project) leaves it too.
  run(drafts.clear(QStringLiteral("photo_edit"), source));
  EXPECT_EQ(contents(file), R"({"history": )");

  // The editor opened again, the folder writable: the file goes aside, and
  // the key takes the next edit.
  EXPECT_FALSE(run(drafts.load(QStringLiteral("photo_edit"), source)));
  ASSERT_EQ(aside.count(), 1);
  const QString copy = aside.front().at(1).toString();
  EXPECT_EQ(contents(copy), R"({"history": )");
  drafts.save(QStringLiteral("photo_edit"), source, Json{{"v", 2}});
  ASSERT_TRUE(waitUntil([&] { return contents(file) == R"({"v":2})"; }));
  EXPECT_EQ(notKept.count(), 1);
  EXPECT_EQ(drafts.takeKeptAside(), QStringList{copy});
}

// A held key whose damaged file was taken away (by the user) stores again.
TEST_F(MediaDraftsTest, AHeldKeyWhoseFileIsGoneStoresTheNextEdit) {
  const QString source = QStringLiteral("/home/me/Pictures/held and gone.jpg");
  const QString file = draftFile(QStringLiteral("filter"), source);
  const QString folder = QFileInfo(file).path();
  testing::SmallDisk disk(folder, 64 * 1024);
  ASSERT_TRUE(disk.mounted());
  writeFile(file, "[1]");
  const auto remount = [&](unsigned long flags) {
    return ::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT | flags, nullptr) == 0;
  };
  ASSERT_TRUE(remount(MS_RDONLY));
  EXPECT_FALSE(run(drafts.load(QStringLiteral("filter"), source)));
  ASSERT_TRUE(remount(0));
  ASSERT_TRUE(QFile::remove(file));
  QSignalSpy notKept(&drafts, &MediaDrafts::notKept);
  drafts.save(QStringLiteral("filter"), source, Json{{"filter", "sepia"}});
  ASSERT_TRUE(waitUntil([&] { return contents(file) == R"({"filter":"sepia"})"; }));
  EXPECT_EQ(notKept.count(), 0);
}

// A draft that reads but that its editor cannot use, or that a newer
// version stored, is kept aside as it was and told, like a damaged one;
// several found at once wait together until a screen tells them.
TEST_F(MediaDraftsTest, ADraftItsEditorCannotUseOrOfANewerVersionIsKeptAsideAndTold) {
  QSignalSpy told(&drafts, &MediaDrafts::keptAside);
  const MediaDrafts::Check check =
      MediaDrafts::holdingAnyOf({{"filter", MediaDrafts::Value::text}, {"work", MediaDrafts::Value::null}});
  struct Case {
    const char* text;
    bool kept;
  };
  const std::vector<Case> cases = {{R"({"a":[1]})", true},          {R"({"filter":17})", true},
                                   {R"({"filter":"x","version":99})", true}, {R"({"filter":"x","version":"2"})", true},
                                   {R"({"filter":"x"})", false},    {R"({"work":null})", false},
                                   {R"({"filter":"x","version":1})", false}};
  QStringList copies;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QString source = QStringLiteral("/home/me/Pictures/form %1.jpg").arg(++n);
    const QString file = draftFile(QStringLiteral("filter"), source);
    writeFile(file, c.text);
    told.clear();
    const std::optional<Json> loaded = run(drafts.load(QStringLiteral("filter"), source, check));
    EXPECT_EQ(loaded.has_value(), !c.kept);
    ASSERT_EQ(told.count(), c.kept ? 1 : 0);
    if (!c.kept) continue;
    const QString copy = told.front().at(1).toString();
    EXPECT_EQ(contents(copy), QByteArray(c.text)) << "kept as it was";
    copies << copy;
    drafts.save(QStringLiteral("filter"), source, Json{{"filter", "sepia"}});
    ASSERT_TRUE(waitUntil([&] { return contents(file) == R"({"filter":"sepia"})"; }));
    EXPECT_EQ(contents(copy), QByteArray(c.text));
  }
  // A newer version's draft is kept aside also without an editor's check.
  const QString newer = QStringLiteral("/home/me/Pictures/newer.jpg");
  writeFile(draftFile(QStringLiteral("video_edit"), newer), R"({"start":0,"version":3})");
  EXPECT_FALSE(run(drafts.load(QStringLiteral("video_edit"), newer)));
  ASSERT_EQ(told.count(), 1);
  copies << told.front().at(1).toString();
  EXPECT_EQ(drafts.takeKeptAside(), copies) << "each copy waits to be told, once";
  EXPECT_TRUE(drafts.takeKeptAside().isEmpty());
}

// A draft this user may not read is out of reach, not damaged: it stays
// where it is, is not told as kept aside, and is never written over.
TEST_F(MediaDraftsTest, ADraftThatCannotBeOpenedStaysInPlaceAndIsNeverWrittenOver) {
  if (testing::ranWithoutFileOverride()) return;
  const QString source = QStringLiteral("/home/me/Music/closed.m4a");
  const QString file = draftFile(QString::fromLatin1(MediaDrafts::kSoundEdit), source);
  const QByteArray text = R"({"work": "/home/me/work-1-0.wav", "volume": 1})";
  writeFile(file, text);
  ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions()));
  ASSERT_FALSE(QFile(file).open(QIODevice::ReadOnly)) << "this process opens a file of no permissions";
  QSignalSpy aside(&drafts, &MediaDrafts::keptAside);
  EXPECT_FALSE(run(drafts.load(QString::fromLatin1(MediaDrafts::kSoundEdit), source)));
  EXPECT_EQ(aside.count(), 0);
  EXPECT_EQ(QDir(QFileInfo(file).path()).entryList({QFileInfo(file).fileName() + QStringLiteral("*")}).join(' ').toStdString(),
            QFileInfo(file).fileName().toStdString());

  QSignalSpy notKept(&drafts, &MediaDrafts::notKept);
  drafts.save(QString::fromLatin1(MediaDrafts::kSoundEdit), source, Json{{"v", 1}});
  ASSERT_TRUE(waitUntil([&] { return notKept.count() == 1; }));
  ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
  EXPECT_EQ(contents(file), text);
  QFile::remove(file);
}

TEST_F(MediaDraftsTest, ADraftBeingWrittenIsWhatLoadAnswers) {
  SlowWriter slow;
  drafts.setTextWriterForTesting(slow.writer());
  const QString source = QStringLiteral("/videos/clip.mp4");
  const QString file = draftFile(QStringLiteral("video_edit"), source);
  writeFile(file, R"({"v":0})");

  drafts.save(QStringLiteral("video_edit"), source, Json{{"v", 1}});
  ASSERT_TRUE(waitUntil([&] { return slow.started.available() == 1; }));
  // The file still holds the older state; the editor must get the newer one.
  EXPECT_EQ(run(drafts.load(QStringLiteral("video_edit"), source)), (Json{{"v", 1}}));

  // Saves during a write are coalesced: only the last is written next.
  drafts.save(QStringLiteral("video_edit"), source, Json{{"v", 2}});
  drafts.save(QStringLiteral("video_edit"), source, Json{{"v", 3}});
  EXPECT_EQ(run(drafts.load(QStringLiteral("video_edit"), source)), (Json{{"v", 3}}));
  slow.go.release();
  ASSERT_TRUE(waitUntil([&] { return slow.started.available() == 2; }));
  EXPECT_EQ(contents(file), R"({"v":1})");
  EXPECT_EQ(run(drafts.load(QStringLiteral("video_edit"), source)), (Json{{"v", 3}}));
  slow.go.release();
  ASSERT_TRUE(waitUntil([&] { return contents(file) == R"({"v":3})"; }));
  EXPECT_EQ(slow.writes.load(), 2);
  EXPECT_EQ(run(drafts.load(QStringLiteral("video_edit"), source)), (Json{{"v", 3}}));
}

TEST_F(MediaDraftsTest, ClearWaitsForTheWriteUnderWayAndDropsWaitingDrafts) {
  SlowWriter slow;
  drafts.setTextWriterForTesting(slow.writer());
  const QString source = QStringLiteral("project");
  const QString file = draftFile(QStringLiteral("media_editor"), source);
  drafts.save(QStringLiteral("media_editor"), source, Json{{"v", 1}});
  ASSERT_TRUE(waitUntil([&] { return slow.started.available() == 1; }));
  drafts.save(QStringLiteral("media_editor"), source, Json{{"v", 2}});

  bool cleared = false;
  QCoro::Task<void> clearing = markWhenDone(drafts.clear(QStringLiteral("media_editor"), source), &cleared);
  EXPECT_FALSE(waitUntil([&] { return cleared; }, std::chrono::milliseconds(100)));
  // Loaded meanwhile: neither the draft still being written nor the file
  // the clear is about to delete.
  QCoro::Task<std::optional<Json>> loading = drafts.load(QStringLiteral("media_editor"), source);
  slow.go.release();
  run(std::move(clearing));
  EXPECT_EQ(slow.writes.load(), 1);
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_FALSE(run(std::move(loading)));
  EXPECT_FALSE(run(drafts.load(QStringLiteral("media_editor"), source)));
}

TEST_F(MediaDraftsTest, AWriteThatFailsPartWayKeepsTheOldDraftAndTheNextOneReplacesIt) {
  const QString source = QStringLiteral("/music/song.m4a");
  const QString file = draftFile(QStringLiteral("audio_edit"), source);
  drafts.save(QStringLiteral("audio_edit"), source, Json{{"v", 1}});
  ASSERT_TRUE(waitUntil([&] { return contents(file) == R"({"v":1})"; }));

  // As a full disk does: some bytes reach the file, then the write fails.
  std::atomic<int> failed{0};
  setAtomicByteWriterForTesting([&](QIODevice& out, const QByteArray& bytes) -> qint64 {
    out.write(bytes.left(3));
    ++failed;
    return -1;
  });
  drafts.save(QStringLiteral("audio_edit"), source, Json{{"v", 2}});
  ASSERT_TRUE(waitUntil([&] { return run(drafts.load(QStringLiteral("audio_edit"), source)) == Json{{"v", 1}}; }));
  setAtomicByteWriterForTesting(nullptr);
  EXPECT_EQ(failed.load(), 1);
  EXPECT_EQ(contents(file), R"({"v":1})");
  EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files).filter(QFileInfo(file).fileName()).size(), 1);

  drafts.save(QStringLiteral("audio_edit"), source, Json{{"v", 3}});
  ASSERT_TRUE(waitUntil([&] { return contents(file) == R"({"v":3})"; }));
}

// "No filter" clears without waiting and the next choice saves at once:
// the clear removes only what was stored before it began.
TEST_F(MediaDraftsTest, ADraftSavedWhileAClearWaitsForAWriteSurvivesTheClear) {
  SlowWriter slow;
  drafts.setTextWriterForTesting(slow.writer());
  const QString source = QStringLiteral("/photos/quick taps.jpg");
  const QString file = draftFile(QStringLiteral("filter"), source);
  drafts.save(QStringLiteral("filter"), source, Json{{"filter", "sepia"}});
  ASSERT_TRUE(waitUntil([&] { return slow.started.available() == 1; }));

  bool cleared = false;
  QCoro::Task<void> clearing = markWhenDone(drafts.clear(QStringLiteral("filter"), source), &cleared);
  drafts.save(QStringLiteral("filter"), source, Json{{"filter", "mono"}});
  slow.go.release(2);
  run(std::move(clearing));
  EXPECT_TRUE(cleared);
  EXPECT_EQ(slow.writes.load(), 2);
  EXPECT_EQ(contents(file), R"({"filter":"mono"})");
  EXPECT_EQ(run(drafts.load(QStringLiteral("filter"), source)), (Json{{"filter", "mono"}}));

  // A clear with nothing saved after it still removes the file.
  run(drafts.clear(QStringLiteral("filter"), source));
  EXPECT_FALSE(QFile::exists(file));
}

// A full disk: a small file system of its own on the drafts folder, filled.
TEST_F(MediaDraftsTest, ADraftThatCannotBeWrittenIsToldAndTheOlderOneStays) {
  const QString source = QStringLiteral("/home/me/Pictures/full.jpg");
  const QString file = draftFile(QStringLiteral("photo_edit"), source);
  const QString folder = QFileInfo(file).path();
  testing::SmallDisk disk(folder, 64 * 1024);
  ASSERT_TRUE(disk.mounted()) << "a file system could not be mounted on " << folder.toStdString();
  drafts.save(QStringLiteral("photo_edit"), source, Json{{"v", 1}});
  ASSERT_TRUE(waitUntil([&] { return contents(file) == R"({"v":1})"; }));

  disk.fill();
  QSignalSpy told(&drafts, &MediaDrafts::notKept);
  drafts.save(QStringLiteral("photo_edit"), source, Json{{"v", 2}, {"long", std::string(8192, 'x')}});
  ASSERT_TRUE(waitUntil([&] { return told.count() == 1; })) << "the failed write was not told";
  EXPECT_EQ(told.front().at(0).toString(), QStringLiteral("photo_edit"));
  EXPECT_EQ(told.front().at(1).toString(), QStringLiteral("the disk is full"));
  EXPECT_EQ(contents(file), R"({"v":1})");
  QFile::remove(folder + QStringLiteral("/filler"));
}

TEST_F(MediaDraftsTest, AMoveWhoseNewDraftCannotBeStoredKeepsTheOldOne) {
  const QString from = QStringLiteral("/home/me/Pictures/before rename.jpg");
  const QString to = QStringLiteral("/home/me/Pictures/after rename.jpg");
  drafts.save(QStringLiteral("photo_edit"), from, Json{{"strokes", 3}});
  ASSERT_TRUE(waitUntil([&] { return contents(draftFile(QStringLiteral("photo_edit"), from)) == R"({"strokes":3})"; }));
  const QString refused = draftFile(QStringLiteral("photo_edit"), to);
  drafts.setTextWriterForTesting([refused](const QString& path, const QByteArray& text) {
    if (path.startsWith(refused)) throw std::runtime_error("No space left on device");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
      throw std::runtime_error("cannot write");
  });
  run(drafts.moveAll(from, to));
  EXPECT_EQ(run(drafts.load(QStringLiteral("photo_edit"), from)), (Json{{"strokes", 3}}));
  EXPECT_FALSE(QFile::exists(refused));
  run(drafts.clear(QStringLiteral("photo_edit"), from));
}

// A renamed sound's draft takes the working files of its old folder along,
// over a leftover of the same name in the new folder, and never a file
// from anywhere else.
TEST_F(MediaDraftsTest, ARenamedSoundsDraftTakesItsOwnWorkingFilesAndNoOthers) {
  const QString kind = QString::fromLatin1(MediaDrafts::kSoundEdit);
  const QString from = QStringLiteral("/home/me/Music/before rename.m4a");
  const QString to = QStringLiteral("/home/me/Music/after rename.m4a");
  const QString oldFolder = soundEditFolderOf(from);
  const QString newFolder = soundEditFolderOf(to);
  const QString work = oldFolder + QStringLiteral("/step-1.wav");
  const QString outside = AppFolders::applicationSupport() + QStringLiteral("/elsewhere/clip.wav");
  writeFile(work, "the work");
  writeFile(outside, "someone else's");
  writeFile(newFolder + QStringLiteral("/step-1.wav"), "a leftover");
  const Json draft = {{"work", work.toStdString()}, {"clip", outside.toStdString()}};
  drafts.save(kind, from, draft);
  ASSERT_EQ(run(drafts.load(kind, from)), std::optional<Json>(draft));
  run(drafts.moveAll(from, to));
  const std::optional<Json> moved = run(drafts.load(kind, to));
  ASSERT_TRUE(moved) << "the draft stayed under the old name";
  EXPECT_EQ(jsonString(*moved, "work"), std::optional<QString>(newFolder + QStringLiteral("/step-1.wav")));
  EXPECT_EQ(contents(newFolder + QStringLiteral("/step-1.wav")), "the work");
  EXPECT_FALSE(QFile::exists(newFolder + QStringLiteral("/clip.wav"))) << "a file from elsewhere was carried";
  EXPECT_EQ(contents(outside), "someone else's");
  EXPECT_EQ(run(drafts.load(kind, from)), std::nullopt);
  run(drafts.clear(kind, to));
  QDir(newFolder).removeRecursively();
  QDir(oldFolder).removeRecursively();
  QFile::remove(outside);
}

}  // namespace
}  // namespace kelvo
