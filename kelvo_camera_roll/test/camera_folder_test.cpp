/*
 * Checks where the camera folder lies, how new files in it are named and which of its files are
 * listed, all against real files on disk. Tests of the folder's place work below homeFolder(),
 * which the fixture clears before each test. Tests of naming and listing use the scratch folder
 * instead, so they start without media of their own.
 */
#include "services/camera_folder.h"

#include "roll_fixture.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace kelvo {
namespace {

using testing::homeFolder;
using testing::run;
using testing::writeFile;

class CameraFolderTest : public ::testing::Test {
 protected:
  // The test framework builds a new fixture for each test, so none sees folders left by an earlier
  // one. The whole Pictures folder goes, which means homeFolder() must be a folder made for tests.
  CameraFolderTest() {
    QDir(pictures()).removeRecursively();
    QDir(documents() + QStringLiteral("/Kelvo Norra")).removeRecursively();
  }
  static QString pictures() { return homeFolder() + QStringLiteral("/Pictures"); }
  static QString documents() { return homeFolder() + QStringLiteral("/Documents"); }
  testing::ScratchFolder scratch;
};

TEST_F(CameraFolderTest, TheCameraFolderIsInPicturesElseInDocuments) {
  // No Pictures folder: Documents stands in.
  EXPECT_EQ(run(CameraFolder::windows()), documents() + QStringLiteral("/Kelvo Norra"));
  EXPECT_FALSE(QFileInfo::exists(documents() + QStringLiteral("/Kelvo Norra")));  // not made without create
  // As soon as Pictures exists it is preferred. Passing true also makes the camera folder in it.
  QDir().mkpath(pictures());
  EXPECT_EQ(run(CameraFolder::windows(true)), pictures() + QStringLiteral("/Kelvo Norra"));
  EXPECT_TRUE(QFileInfo(pictures() + QStringLiteral("/Kelvo Norra")).isDir());
}

TEST_F(CameraFolderTest, ACameraFolderThatCannotBeMadeFallsBackToDocuments) {
  // A plain file that already has the folder's name keeps the folder from being made, even though
  // Pictures itself is there.
  writeFile(pictures() + QStringLiteral("/Kelvo Norra"), "a file in the way");
  EXPECT_EQ(run(CameraFolder::windows(true)), documents() + QStringLiteral("/Kelvo Norra"));
  EXPECT_TRUE(QFileInfo(documents() + QStringLiteral("/Kelvo Norra")).isDir());
  // The file in the way must come through unchanged, neither replaced nor removed.
  EXPECT_EQ(testing::readFile(pictures() + QStringLiteral("/Kelvo Norra")), "a file in the way");
}

TEST_F(CameraFolderTest, DatedNamesAreMadeFree) {
  // The 999 milliseconds are cut off, not rounded, so the name says 07 and not 08.
  const QDateTime at(QDate(2025, 1, 3), QTime(9, 5, 7, 999));
  EXPECT_EQ(CameraFolder::datedName(at, QStringLiteral("jpg")), QStringLiteral("Kelvo 2025-01-03 09.05.07.jpg"));
  EXPECT_EQ(CameraFolder::datedName(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 0)), QStringLiteral("mp4")),
            QStringLiteral("Kelvo 2024-12-31 23.59.00.mp4"));
  const QString folder = scratch.path();
  EXPECT_EQ(CameraFolder::freeName(folder, QStringLiteral("jpg"), at), folder + QStringLiteral("/Kelvo 2025-01-03 09.05.07.jpg"));
  // Takes the plain name, so the next one asked for gets a number; counting starts at (2), with
  // the unnumbered file as the first.
  writeFile(folder + QStringLiteral("/Kelvo 2025-01-03 09.05.07.jpg"), "1");
  EXPECT_EQ(CameraFolder::freeName(folder, QStringLiteral("jpg"), at),
            folder + QStringLiteral("/Kelvo 2025-01-03 09.05.07 (2).jpg"));
  // A dangling link holds its name too.
  ASSERT_TRUE(QFile::link(folder + QStringLiteral("/nowhere"), folder + QStringLiteral("/Kelvo 2025-01-03 09.05.07 (2).jpg")));
  EXPECT_EQ(CameraFolder::freeName(folder, QStringLiteral("jpg"), at),
            folder + QStringLiteral("/Kelvo 2025-01-03 09.05.07 (3).jpg"));
}

TEST_F(CameraFolderTest, ListingTakesTheMediaFilesNewestFirst) {
  const QString folder = scratch.path();
  const auto make = [&](const char* name, std::int64_t msecs) {
    const QString path = writeFile(folder + QLatin1Char('/') + QString::fromLatin1(name), "x");
    QFile file(path);
    // Qt sets a file's time only while it is open, and ReadWrite leaves the content as it is.
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QDateTime::fromMSecsSinceEpoch(msecs), QFileDevice::FileModificationTime);
  };
  make("old.JPG", 1'000);
  make("new.m4a", 3'000);
  make("mid.mov", 2'000);
  // These two are given the latest time, so they would head the list if the extension were not
  // looked at.
  make("notes.txt", 4'000);
  make("noextension", 4'000);
  // A folder and a link with picture names: a matching extension is not enough, the entry must be
  // a regular file. Of the seven entries three are left.
  QDir().mkpath(folder + QStringLiteral("/inner.jpg"));
  QFile::link(folder + QStringLiteral("/old.JPG"), folder + QStringLiteral("/link.jpg"));
  const std::vector<CameraItem> items = CameraFolder::list(folder);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].name(), QStringLiteral("new.m4a"));
  EXPECT_EQ(items[0].kind(), CameraKind::audio);
  EXPECT_EQ(items[1].mime(), QStringLiteral("video/quicktime"));
  EXPECT_EQ(items[2].path(), folder + QStringLiteral("/old.JPG"));
  // The taken time comes from the file's modification time: 1'000 milliseconds are 1'000'000
  // microseconds.
  EXPECT_EQ(items[2].takenAtMicros(), 1'000'000);
  EXPECT_TRUE(CameraFolder::list(folder + QStringLiteral("/missing")).empty());
}

TEST_F(CameraFolderTest, AFileWhoseNameIsNotUtf8IsSkippedAndSaidOnce) {
  const QString folder = scratch.path();
  writeFile(folder + QStringLiteral("/good.jpg"), "x");
  // The bytes ff and fe never occur in UTF-8, and a QString could not carry them to the disk, so
  // the path is put together as bytes and opened with the system call.
  const QByteArray bad = QFile::encodeName(folder) + "/\xff\xfe photo.jpg";
  const int made = ::open(bad.constData(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(made, 0);
  ::close(made);
  ::testing::internal::CaptureStderr();
  // Lists twice, since the message must not come again with the second listing.
  for (int listing = 0; listing < 2; ++listing) {
    const std::vector<CameraItem> items = CameraFolder::list(folder);
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].name(), QStringLiteral("good.jpg"));
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("not valid UTF-8"), std::string::npos) << said;
  // The first and the last find meet at the same place only if the text occurs once. Both would
  // also agree on npos, which the check before rules out.
  EXPECT_EQ(said.find("not valid UTF-8"), said.rfind("not valid UTF-8")) << said;
}

TEST_F(CameraFolderTest, PathsCompareAsTheFileSystemDoes) {
  EXPECT_TRUE(CameraFolder::samePath(QStringLiteral("/a/B.jpg"), QStringLiteral("/a/B.jpg")));
  // Letter case counts: the two names can be two files side by side.
  EXPECT_FALSE(CameraFolder::samePath(QStringLiteral("/a/B.jpg"), QStringLiteral("/a/b.jpg")));
  EXPECT_EQ(CameraFolder::folderOf(QStringLiteral("/a/b/c.jpg")), QStringLiteral("/a/b"));
  EXPECT_EQ(CameraFolder::folderOf(QStringLiteral("c.jpg")), QString());
}

}  // namespace
}  // namespace kelvo
