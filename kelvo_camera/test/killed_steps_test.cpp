// A program killed at any file step of an edit's Done, of filing a stopped
// recording, of a rename, of a Put back or of a Delete leaves one item at
// the next start: the original or the edit, the recording once, under its
// start time, a renamed item under one name with its drafts, a put-back or
// deleted item in the roll or in the bin with its drafts, with no stored
// row for a file in the bin; and no half-made copies.
#include "services/camera_roll.h"
#include "services/camera_settings.h"
#include "services/media_drafts.h"
#include "services/recording_pieces.h"

#include "app_folders.h"
#include "preferences.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::homeFolder;
using testing::run;

QString cameraFolder() { return homeFolder() + QStringLiteral("/Pictures/Kelvo Norra"); }
QString soundFolder() { return homeFolder() + QStringLiteral("/Documents/camera_roll"); }

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

// Whether a draft file holds `draft`: the helper, another process, sees
// only what is on the disk.
bool draftOnDisk(const Json& draft) {
  const QString folder = AppFolders::applicationSupport() + QStringLiteral("/drafts");
  for (const QString& name : QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files))
    if (readFile(folder + QLatin1Char('/') + name) == QByteArray::fromStdString(draft.dump())) return true;
  return false;
}

// Stores `draft` of `kind` for `path` and waits until it is on the disk,
// where the helper process reads it.
bool draftStored(const QString& kind, const QString& path, const Json& draft) {
  MediaDrafts::instance().save(kind, path, draft);
  return testing::waitUntil([&] { return draftOnDisk(draft); });
}

struct KilledKind {
  const char* kind;
  QString folder;
  QString name;
  QString mime;
};

std::vector<KilledKind> photoAndSound() {
  return {{"photo", cameraFolder(), QStringLiteral("Kelvo 2024-05-02 10.00.00.jpg"), QStringLiteral("image/jpeg")},
          {"audio", soundFolder(), QStringLiteral("Interview.m4a"), QStringLiteral("audio/mp4")}};
}

constexpr char kTakenAt[] = "2024-05-02T08:00:00.000Z";

std::int64_t takenMicros() {
  return QDateTime::fromString(QString::fromLatin1(kTakenAt), Qt::ISODateWithMs).toMSecsSinceEpoch() * 1000;
}

// One run of a program, on its own store, bin and folders.
class KilledSteps : public ::testing::Test {
 protected:
  KilledSteps() { clearFolders(); }
  ~KilledSteps() override { clearFolders(); }

  static void clearFolders() {
    QDir(cameraFolder()).removeRecursively();
    QDir(soundFolder()).removeRecursively();
    QDir(RecordingSession::root()).removeRecursively();
    QDir().mkpath(homeFolder() + QStringLiteral("/Pictures"));
  }

  QString preferences() const { return scratch->file(QStringLiteral("preferences.json")); }
  QString binFolder() const { return scratch->file(QStringLiteral("support")); }

  void storeRoll(const Json& items) {
    Preferences store(preferences());
    run(store.setString(CameraRoll::kRollKey, QString::fromStdString(items.dump())));
  }

  // Empty folders and a roll of one item of `kind`, "the file"; its path.
  QString freshRollOf(const KilledKind& kind) {
    clearFolders();
    scratch = std::make_unique<testing::ScratchFolder>();
    const QString original = kind.folder + QLatin1Char('/') + kind.name;
    writeFile(original, "the file");
    storeRoll(Json::array({{{"path", original.toStdString()}, {"name", kind.name.toStdString()},
                            {"mime", kind.mime.toStdString()}, {"kind", kind.kind}, {"takenAt", kTakenAt}}}));
    return original;
  }

  // Runs the helper up to `step`; whether it was killed there.
  bool killedAt(const QString& step, const QStringList& change) {
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(KELVO_FILE_STEPS_HELPER), QStringList{preferences(), binFolder(), step} + change);
    EXPECT_TRUE(helper.waitForFinished(30000)) << "the helper did not end";
    if (helper.exitStatus() == QProcess::CrashExit) return true;
    EXPECT_EQ(helper.exitCode(), 0);
    return false;
  }

  struct Start {
    std::vector<CameraItem> items;
    QString stored;
    std::vector<TrashEntry> binned;
  };
  // The next start: the roll's load, the clean-up and the recovery, as the
  // home screen runs them.
  Start nextStart() {
    Preferences store(preferences());
    CameraSettings settings(store);
    CameraRoll roll(store, settings, binFolder());
    run(roll.load());
    run(roll.removeLeftovers());
    CameraRoll* filing = &roll;
    run(RecordingSession::recoverAll([filing](QString path, QDateTime startedAt) -> QCoro::Task<void> {
      auto adding = filing->addOnce(std::move(path), CameraKind::video, QStringLiteral("video/mp4"),
                                    startedAt.toMSecsSinceEpoch() * 1000);
      (void)co_await std::move(adding);
    }));
    run(roll.idle());
    run(store.flush());
    return {*roll.items(), store.getString(CameraRoll::kRollKey).value_or(QString()), run(roll.bin().all())};
  }

  std::unique_ptr<testing::ScratchFolder> scratch = std::make_unique<testing::ScratchFolder>();
};

TEST_F(KilledSteps, AnEditsDoneKilledAtAnyStepLeavesTheOriginalOrTheEditUnderItsOwnTimeAndNoDraftOfAGoneFile) {
  struct Case {
    const char* step;
    bool edited;  // what the next start shows: the edit, else the original
  };
  const std::vector<Case> cases = {{"replace: about to copy", false}, {"copy: part written", false},
                                   {"copy: named", true},             {"replace: stored", true},
                                   {"replace: old file deleted", true}, {"none", true}};
  struct Kind {
    const char* kind;
    QString folder;
    QString name;
    QString mime;
  };
  const std::vector<Kind> kinds = {
      {"photo", cameraFolder(), QStringLiteral("Kelvo 2024-05-02 10.00.00.jpg"), QStringLiteral("image/jpeg")},
      {"audio", soundFolder(), QStringLiteral("Interview.m4a"), QStringLiteral("audio/mp4")}};
  const std::int64_t taken = QDateTime::fromString(QStringLiteral("2024-05-02T08:00:00.000Z"), Qt::ISODateWithMs)
                                 .toMSecsSinceEpoch() * 1000;
  MediaDrafts& drafts = MediaDrafts::instance();
  for (const Kind& kind : kinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.kind) + " killed at " + c.step);
      clearFolders();
      scratch = std::make_unique<testing::ScratchFolder>();
      const QString original = kind.folder + QLatin1Char('/') + kind.name;
      writeFile(original, "the original");
      const QString edited = scratch->file(kind.kind == std::string("photo") ? QStringLiteral("edited.jpg")
                                                                             : QStringLiteral("1797651883018-4.m4a"));
      writeFile(edited, "the edit");
      storeRoll(Json::array({{{"path", original.toStdString()}, {"name", kind.name.toStdString()},
                              {"mime", kind.mime.toStdString()}, {"kind", kind.kind},
                              {"takenAt", "2024-05-02T08:00:00.000Z"}}}));
      // The editor's draft of the original, which Done clears once the edit
      // is kept, and another editor's, which follows the edit.
      const QString draftKind = QString::fromLatin1(MediaDrafts::kPhotoEdit);
      const QString filterKind = QString::fromLatin1(MediaDrafts::kFilter);
      const Json filterDraft = {{"filter", "sepia"}};
      drafts.save(draftKind, original, Json{{"strokes", 1}});
      drafts.save(filterKind, original, filterDraft);
      ASSERT_TRUE(testing::waitUntil([&] { return draftOnDisk(Json{{"strokes", 1}}) && draftOnDisk(filterDraft); }));
      EXPECT_EQ(killedAt(QString::fromLatin1(c.step), {QStringLiteral("replace"), original, edited, kind.mime, draftKind}),
                std::string(c.step) != "none");
      const Start start = nextStart();
      ASSERT_EQ(start.items.size(), 1u);
      const CameraItem& item = start.items.front();
      EXPECT_EQ(item.takenAtMicros(), taken);
      EXPECT_EQ(readFile(item.path()), c.edited ? "the edit" : "the original");
      // A sound keeps its own name; a photo's edit has a dated name of its own.
      if (!c.edited || kind.folder == soundFolder()) {
        EXPECT_EQ(item.path(), original);
      }
      EXPECT_EQ(filesIn(kind.folder), QStringList{lastComponent(item.path())});
      EXPECT_FALSE(start.stored.contains(QStringLiteral("replacing"))) << start.stored.toStdString();
      // A draft of a file that an edit replaced under another name belongs to
      // nothing and is gone; the original's stays while it is the item.
      if (item.path() != original) {
        EXPECT_EQ(run(drafts.load(draftKind, original)), std::nullopt) << "the replaced file's draft was left";
        EXPECT_EQ(run(drafts.load(draftKind, item.path())), std::nullopt) << "the editor's draft followed its result";
        EXPECT_EQ(run(drafts.load(filterKind, original)), std::nullopt);
      } else if (!c.edited) {
        EXPECT_TRUE(run(drafts.load(draftKind, original)).has_value());
      }
      EXPECT_EQ(run(drafts.load(filterKind, item.path())), std::optional<Json>(filterDraft))
          << "the other editor's draft did not follow the item";
      for (const QString& path : {original, item.path()}) {
        run(drafts.clear(draftKind, path));
        run(drafts.clear(filterKind, path));
      }
    }
  }
}

TEST_F(KilledSteps, ARenameKilledAtAnyStepLeavesTheItemUnderOneNameWithItsTimeAndItsDraft) {
  struct Case {
    const char* step;
    bool renamed;  // what the next start shows: the new name, else the old
  };
  const std::vector<Case> cases = {{"rename: marked", false},
                                   {"rename: file renamed", true},
                                   {"rename: stored", true},
                                   {"rename: drafts moved", true},
                                   {"none", true}};
  MediaDrafts& drafts = MediaDrafts::instance();
  for (const KilledKind& kind : photoAndSound()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.kind) + " killed at " + c.step);
      const QString original = freshRollOf(kind);
      const QString extension = kind.name.mid(kind.name.lastIndexOf(QLatin1Char('.')));
      const QString renamedPath = kind.folder + QStringLiteral("/Holiday") + extension;
      // An unfinished edit of the item.
      const Json draft = {{"strokes", 2}};
      drafts.save(QString::fromLatin1(MediaDrafts::kPhotoEdit), original, draft);
      ASSERT_TRUE(testing::waitUntil([&] { return draftOnDisk(draft); }));
      EXPECT_EQ(killedAt(QString::fromLatin1(c.step), {QStringLiteral("rename"), original, QStringLiteral("Holiday")}),
                std::string(c.step) != "none");
      const Start start = nextStart();
      ASSERT_EQ(start.items.size(), 1u);
      const CameraItem& item = start.items.front();
      const QString expected = c.renamed ? renamedPath : original;
      const QString other = c.renamed ? original : renamedPath;
      EXPECT_EQ(item.path(), expected);
      EXPECT_EQ(item.name(), lastComponent(expected));
      EXPECT_EQ(item.takenAtMicros(), takenMicros());
      EXPECT_EQ(readFile(expected), "the file");
      EXPECT_EQ(filesIn(kind.folder), QStringList{lastComponent(expected)});
      EXPECT_EQ(run(drafts.load(QString::fromLatin1(MediaDrafts::kPhotoEdit), expected)), std::optional<Json>(draft))
          << "the draft did not follow the file";
      EXPECT_EQ(run(drafts.load(QString::fromLatin1(MediaDrafts::kPhotoEdit), other)), std::nullopt);
      EXPECT_FALSE(start.stored.contains(QStringLiteral("renaming"))) << start.stored.toStdString();
      run(drafts.clear(QString::fromLatin1(MediaDrafts::kPhotoEdit), expected));
    }
  }
}

TEST_F(KilledSteps, APutBackKilledAtAnyStepLeavesTheItemInTheRollUnderItsTimeOrInTheBin) {
  struct Case {
    const char* step;
    bool back;  // what the next start shows: the item in the roll, else in the bin
  };
  const std::vector<Case> cases = {
      {"put back: marked", false}, {"put back: moved", true}, {"put back: drafts moved", true}, {"none", true}};
  MediaDrafts& drafts = MediaDrafts::instance();
  const QString draftKind = QString::fromLatin1(MediaDrafts::kPhotoEdit);
  const Json draft = {{"strokes", 3}};
  for (const KilledKind& kind : photoAndSound()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.kind) + " killed at " + c.step);
      const QString original = freshRollOf(kind);
      // An unfinished edit of the item, which goes into the bin with it and
      // comes back with it.
      ASSERT_TRUE(draftStored(draftKind, original, draft)) << "the draft was not written";
      EXPECT_EQ(killedAt(QString::fromLatin1(c.step), {QStringLiteral("putback"), original}),
                std::string(c.step) != "none");
      const Start start = nextStart();
      // In one place: the roll or the bin.
      ASSERT_EQ(start.items.size() + start.binned.size(), 1u);
      QString draftedAt;
      if (c.back) {
        ASSERT_EQ(start.items.size(), 1u);
        EXPECT_EQ(start.items.front().path(), original);
        EXPECT_EQ(start.items.front().takenAtMicros(), takenMicros());
        EXPECT_EQ(readFile(original), "the file");
        draftedAt = original;
      } else {
        ASSERT_EQ(start.binned.size(), 1u);
        EXPECT_EQ(readFile(start.binned.front().bin()), "the file");
        EXPECT_FALSE(QFile::exists(original));
        draftedAt = start.binned.front().bin();
        EXPECT_EQ(run(drafts.load(draftKind, original)), std::nullopt) << "the draft stayed where the file was";
      }
      EXPECT_EQ(run(drafts.load(draftKind, draftedAt)), std::optional<Json>(draft)) << "the draft did not follow the item";
      EXPECT_FALSE(start.stored.contains(QStringLiteral("restoring"))) << start.stored.toStdString();
      run(drafts.clear(draftKind, draftedAt));
    }
  }
}

TEST_F(KilledSteps, AStopKilledWhileItsRecordingIsFiledIsFiledOnceUnderItsStartTime) {
  // Every file plays, a second long.
  const auto second = [](QString) -> QCoro::Task<std::optional<RecordingSession::Length>> {
    co_return RecordingSession::Length(1'000'000);
  };
  RecordingSession::MediaOverride media({.length = second,
                                         .join = [](QStringList) -> QCoro::Task<QString> {
                                           throw std::runtime_error("one piece is never joined");
                                         },
                                         .plays = second});
  const QDateTime startedAt(QDate(2024, 5, 3), QTime(9, 30, 0));
  const QString copy = cameraFolder() + QStringLiteral("/Kelvo 2024-05-03 09.30.00.mp4");
  // Its folder goes piece first, whatever order the folder lists its files in.
  for (const char* step : {"copy: part written", "copy: named", "recording: filed",
                           "recording folder: removed part_0001.mp4", "recording folder: removed session.json",
                           "recording folder: removed recording.lock", "none"}) {
    SCOPED_TRACE(std::string("killed at ") + step);
    clearFolders();
    scratch = std::make_unique<testing::ScratchFolder>();
    const QString clip = scratch->file(QStringLiteral("clip.mp4"));
    writeFile(clip, QByteArray(256 * 1024, 'v'));
    EXPECT_EQ(killedAt(QString::fromLatin1(step), {QStringLiteral("record"), clip, startedAt.toString(Qt::ISODateWithMs)}),
              std::string(step) != "none");
    // A photo's copy cut off midway, too.
    writeFile(cameraFolder() + QStringLiteral("/Kelvo 2024-05-03 09.31.00 (2).jpg.part"), "half a photo");
    const Start start = nextStart();
    ASSERT_EQ(start.items.size(), 1u);
    EXPECT_EQ(start.items.front().path(), copy);
    EXPECT_EQ(start.items.front().takenAtMicros(), startedAt.toMSecsSinceEpoch() * 1000);
    EXPECT_EQ(readFile(copy), readFile(clip));
    EXPECT_EQ(filesIn(cameraFolder()), QStringList{lastComponent(copy)});
    EXPECT_TRUE(QDir(RecordingSession::root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
  }
}

TEST_F(KilledSteps, ADeleteKilledAtAnyStepLeavesTheItemInTheRollOrInTheBinWithNoStoredRowForIt) {
  struct Case {
    const char* step;
    bool binned;  // what the next start shows: the file in the bin, else the item in the roll
  };
  const std::vector<Case> cases = {
      {"trash: marked", false}, {"bin: listing", true}, {"trash: moved", true}, {"none", true}};
  MediaDrafts& drafts = MediaDrafts::instance();
  const QString draftKind = QString::fromLatin1(MediaDrafts::kPhotoEdit);
  const Json draft = {{"strokes", 4}};
  for (const KilledKind& kind : photoAndSound()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.kind) + " killed at " + c.step);
      const QString original = freshRollOf(kind);
      // An unfinished edit of the item, which goes into the bin with it.
      ASSERT_TRUE(draftStored(draftKind, original, draft)) << "the draft was not written";
      EXPECT_EQ(killedAt(QString::fromLatin1(c.step), {QStringLiteral("trash"), original}), std::string(c.step) != "none");
      const Start start = nextStart();
      const QString draftedAt = c.binned && !start.binned.empty() ? start.binned.front().bin() : original;
      EXPECT_EQ(run(drafts.load(draftKind, draftedAt)), std::optional<Json>(draft)) << "the draft did not follow the item";
      if (draftedAt != original) {
        EXPECT_EQ(run(drafts.load(draftKind, original)), std::nullopt) << "the draft stayed where the file was";
      }
      run(drafts.clear(draftKind, draftedAt));
      EXPECT_FALSE(start.stored.contains(QStringLiteral("trashing"))) << start.stored.toStdString();
      if (c.binned) {
        EXPECT_TRUE(start.items.empty());
        EXPECT_FALSE(start.stored.contains(lastComponent(original))) << "a row is stored for the file in the bin";
        ASSERT_EQ(start.binned.size(), 1u);
        const TrashEntry& entry = start.binned.front();
        EXPECT_EQ(readFile(entry.bin()), "the file");
        EXPECT_FALSE(QFile::exists(original));
        // Its entry keeps the item, so Put back brings it back whole.
        EXPECT_EQ(entry.from(), original);
        const std::optional<CameraItem> kept = trashedItem(entry, original);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->takenAtMicros(), takenMicros());
        EXPECT_EQ(kept->name(), kind.name);
      } else {
        ASSERT_EQ(start.items.size(), 1u);
        EXPECT_EQ(start.items.front().path(), original);
        EXPECT_EQ(start.items.front().takenAtMicros(), takenMicros());
        EXPECT_TRUE(start.binned.empty());
        EXPECT_EQ(readFile(original), "the file");
      }
    }
  }
}

}  // namespace
}  // namespace kelvo
