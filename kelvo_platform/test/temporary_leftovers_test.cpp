#include "temporary_leftovers.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace kelvo {
namespace {

void makeFile(const QString& path, const QByteArray& bytes = "x") {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

void setChanged(const QString& path, const QDateTime& when) {
  const timespec at{when.toSecsSinceEpoch(), 0};
  const timespec times[2] = {at, at};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(TemporaryLeftovers, OnlyTheProgramsOwnOldNamesAreRemoved) {
  testing::ScratchFolder temporary;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QDateTime old = now.addDays(-2);
  const QDateTime recent = now.addSecs(-3600);
  struct Entry {
    const char* path;
    bool folder;
    bool isOld;
    bool removed;
  };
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
      {"edit_notes.txt", false, true, false},
      {"video_final.mp4", false, true, false},
      {"piece_1.wav", false, true, false},
      {"other-program.tmp", false, true, false},
  };
  for (const Entry& entry : entries) {
    const QString path = temporary.file(QString::fromLatin1(entry.path));
    if (entry.folder) {
      makeFile(path + QStringLiteral("/inside.mp4"));
      setChanged(path + QStringLiteral("/inside.mp4"), entry.isOld ? old : recent);
    } else {
      makeFile(path);
    }
    setChanged(path, entry.isOld ? old : recent);
  }
  // An export folder whose file is still being written is not old.
  makeFile(temporary.file("edit_1700000000000002/video.mp4"));
  setChanged(temporary.file("edit_1700000000000002"), old);
  // A link with one of the program's names is never followed.
  testing::ScratchFolder elsewhere;
  makeFile(elsewhere.file("precious.mp4"), "keep me");
  ASSERT_TRUE(QFile::link(elsewhere.file("precious.mp4"), temporary.file("video_1700000000000009.mp4")));
  setChanged(temporary.file("video_1700000000000009.mp4"), old);

  const int removed = removeOldLeftovers(temporary.path(), now);
  int expected = 0;
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.path);
    EXPECT_EQ(QFileInfo::exists(temporary.file(QString::fromLatin1(entry.path))), !entry.removed);
    expected += entry.removed ? 1 : 0;
  }
  EXPECT_EQ(removed, expected);
  EXPECT_TRUE(QFileInfo::exists(temporary.file("edit_1700000000000002/video.mp4")));
  EXPECT_TRUE(QFileInfo(temporary.file("video_1700000000000009.mp4")).isSymLink());
  QFile precious(elsewhere.file("precious.mp4"));
  ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
  EXPECT_EQ(precious.readAll(), "keep me");

  EXPECT_EQ(removeOldLeftovers(temporary.file("missing"), now), 0);
}

TEST(TemporaryLeftovers, OldWorkFoldersGoUnlessADraftStillNamesThem) {
  testing::ScratchFolder support;
  const QString work = support.file("audio_edit");
  const QString drafts = support.file("drafts");
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const char* name : {"left", "drafted", "recent"}) {
    const QString file = work + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("/work-1-0.wav");
    makeFile(file);
    const QDateTime when = qstrcmp(name, "recent") == 0 ? now.addSecs(-60) : now.addDays(-3);
    setChanged(file, when);
    setChanged(QFileInfo(file).path(), when);
  }
  makeFile(drafts + QStringLiteral("/audio_edit-0123.json"),
           QStringLiteral(R"({"work": "%1/drafted/work-1-0.wav", "volume": 1})").arg(work).toUtf8());
  makeFile(drafts + QStringLiteral("/photo_edit-4567.json"), R"({"turn": 90})");

  // A draft that cannot be read might name any of them: none goes.
  makeFile(drafts + QStringLiteral("/audio_edit-89ab.json"), "{\"work\": ");
  EXPECT_EQ(removeOldWorkFolders(work, drafts, now), 0);
  QFile::remove(drafts + QStringLiteral("/audio_edit-89ab.json"));

  EXPECT_EQ(removeOldWorkFolders(work, drafts, now), 1);
  EXPECT_EQ(QDir(work).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"drafted", "recent"}));
}

}  // namespace
}  // namespace kelvo
