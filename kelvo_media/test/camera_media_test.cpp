/*
 * Runs keepPhoto against a real temporary folder under an overridden clock, and the media library
 * as it behaves on this platform. The photo tests share one folder path, so each clears it first
 * to be free of files left by another.
 */
#include "services/camera_media_io.h"
#include "services/media_library.h"

#include "app_folders.h"
#include "clock.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::run;

TEST(KeepPhoto, WritesEachPhotoToItsOwnMillisecondName) {
  const QString folder = AppFolders::temporary() + QStringLiteral("/camera");
  QDir(folder).removeRecursively();
  QDateTime now = QDateTime::fromMSecsSinceEpoch(1706711234567);
  // The clock reads now by reference, so moving now forward below moves the time keepPhoto sees.
  Clock::Override clock([&] { return now; });

  const QString first = run(keepPhoto(QByteArray("first")));
  now = now.addSecs(1);
  // Two bytes that are not text plus six letters make the length of 8; they show that the data is
  // stored byte for byte.
  const QString second = run(keepPhoto(QByteArray("\xff\xd8second", 8)));

  EXPECT_EQ(first, folder + QStringLiteral("/1706711234567.jpg"));
  EXPECT_EQ(second, folder + QStringLiteral("/1706711235567.jpg"));
  QFile one(first), two(second);
  ASSERT_TRUE(one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly));
  EXPECT_EQ(one.readAll(), QByteArray("first"));
  EXPECT_EQ(two.readAll(), QByteArray("\xff\xd8second", 8));
}

TEST(KeepPhoto, TwoPhotosInOneMillisecondNeverReplaceEachOther) {
  const QString folder = AppFolders::temporary() + QStringLiteral("/camera");
  QDir(folder).removeRecursively();
  Clock::Override clock([] { return QDateTime::fromMSecsSinceEpoch(1706711234567); });
  // Both calls are made before either result is awaited, while the clock stands still. The names
  // must then differ by moving one on to the next millisecond, 567 and 568 at the end, and each
  // returned path must hold its own photo.
  auto firstTask = keepPhoto(QByteArray("first"));
  auto secondTask = keepPhoto(QByteArray("second"));
  const QString first = run(std::move(firstTask));
  const QString second = run(std::move(secondTask));
  ASSERT_NE(first, second);
  const QStringList kept = QDir(folder).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(kept, (QStringList{"1706711234567.jpg", "1706711234568.jpg"}));
  QFile one(first), two(second);
  ASSERT_TRUE(one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly));
  EXPECT_EQ(one.readAll(), QByteArray("first"));
  EXPECT_EQ(two.readAll(), QByteArray("second"));
}

TEST(KeepPhoto, FailsWhenTheFolderCannotBeMade) {
  const QString folder = AppFolders::temporary() + QStringLiteral("/camera");
  QDir(folder).removeRecursively();
  // A plain file at the folder's path keeps the folder from being made.
  QFile blocker(folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_THROW(run(keepPhoto(QByteArray("x"))), std::runtime_error);
  // Removed again, or the path would stay blocked for whatever uses the folder next.
  QFile::remove(folder);
}

TEST(MediaLibrary, HoldsNothingOnThisPlatform) {
  MediaLibrary& library = MediaLibrary::instance();
  EXPECT_EQ(&library, &MediaLibrary::instance());
  QSignalSpy changes(&library, &MediaLibrary::changed);
  EXPECT_FALSE(MediaLibrary::hasFolders());
  EXPECT_FALSE(run(library.assetThumbnail(QStringLiteral("123"))).has_value());
  // Two items are asked for, and the empty answer says that none was deleted.
  EXPECT_TRUE(run(library.deleteItems({LibraryItem{QStringLiteral("1")}, LibraryItem{QStringLiteral("2")}})).isEmpty());
  run(library.reload());
  // With nothing held, even a reload must not announce a change.
  EXPECT_EQ(changes.count(), 0);
}

}  // namespace
}  // namespace kelvo
