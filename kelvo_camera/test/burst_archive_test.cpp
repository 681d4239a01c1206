/*
 * Tests the listing, opening and removing of burst archives on real files. Each test places
 * archives built from an index and, where needed, a clip, gets its entries from
 * BurstArchive::list(), and hands them to open() or remove(), with run() carrying each coroutine
 * to its end. Openings leave folders in the temporary folder, so the fixture clears those before
 * each test, and the tests can then state exactly what may remain.
 */
#include "burst_fixture.h"

#include "app_folders.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::archiveBytes;
using testing::archiveOf;
using testing::clipOf;
using testing::kGzip;
using testing::kZstd;
using testing::run;

// Milliseconds since 1970, used as a file name; the tests add small offsets to put archives in a
// known order.
constexpr qint64 kMs = 1700000000000;  // 14 November 2023

// What the temporary folder holds of the openings.
QStringList burstLeftovers() {
  // Asks for files and folders alike, so a forgotten video copy shows up as well as a stills
  // folder.
  return QDir(AppFolders::temporary()).entryList({QStringLiteral("burst_*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
}

class BurstArchiveTest : public testing::BurstTest {
 protected:
  void SetUp() override {
    BurstTest::SetUp();
    for (const QString& name : burstLeftovers()) {
      const QString path = AppFolders::temporary() + QLatin1Char('/') + name;
      // A leftover may be a file or a folder, and each of the two calls deals with one kind.
      QFile::remove(path);
      QDir(path).removeRecursively();
    }
  }

  // Fetches the entry through list(), so the tests open what a listing really yields. ADD_FAILURE
  // is used because gtest's fatal checks need a function that returns void; the empty entry only
  // satisfies the return type.
  BurstArchiveEntry entryOf(const QString& name) {
    for (const BurstArchiveEntry& entry : run(BurstArchive::list()))
      if (QFileInfo(entry.file()).fileName() == name) return entry;
    ADD_FAILURE() << "not listed: " << name.toStdString();
    return {QString(), QString(), QDateTime(), 0};
  }
};

TEST_F(BurstArchiveTest, ListsArchivesNewestFirstWithCoversTimesAndCounts) {
  place(QStringLiteral("%1.kelvoburst").arg(kMs), archiveOf(kZstd, {{"count", 3}}));
  place(QStringLiteral("%1.jpg").arg(kMs), QByteArray("cover"));
  place(QStringLiteral("%1.kelvoburst").arg(kMs + 60000), archiveOf(kGzip, {{"count", 4.7}}));
  // The name holds no time, so the file's own time has to place it: 30 seconds after kMs, between
  // the other two. Its cover, checked below, is holiday.jpg, with both endings taken off.
  const QString named = place(QStringLiteral("holiday.kelvoburst.kelvoburst"), archiveOf(255, {{"count", 1}}));
  {
    // The inner block closes the file before the listing looks at it.
    QFile file(named);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(kMs + 30000), QFileDevice::FileModificationTime));
  }
  // Neither listed: a name in capitals, a cover, a folder, a far-off time.
  place(QStringLiteral("%1.KELVOBURST").arg(kMs + 90000), archiveOf(kZstd, {{"count", 9}}));
  place(QStringLiteral("%1.kelvoburst.jpg").arg(kMs + 90000), QByteArray("jpg"));
  // All three decoys carry a time 90 seconds after kMs, later than the real archives, so a decoy
  // let in by mistake would change both the number of entries and the first place.
  QDir(folder()).mkdir(QStringLiteral("%1.kelvoburst").arg(kMs + 90000));

  const std::vector<BurstArchiveEntry> entries = run(BurstArchive::list());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].file(), folder() + QStringLiteral("/%1.kelvoburst").arg(kMs + 60000));
  EXPECT_EQ(entries[0].time().toMSecsSinceEpoch(), kMs + 60000);
  EXPECT_EQ(entries[0].time().timeSpec(), Qt::LocalTime);
  EXPECT_EQ(entries[0].count(), 4);  // 4.7 cut
  EXPECT_EQ(entries[1].file(), named);
  EXPECT_EQ(entries[1].cover(), folder() + QStringLiteral("/holiday.jpg"));
  EXPECT_EQ(entries[1].time().toMSecsSinceEpoch(), kMs + 30000);  // the file's own time
  EXPECT_EQ(entries[1].count(), 1);
  EXPECT_EQ(entries[2].cover(), folder() + QStringLiteral("/%1.jpg").arg(kMs));
  EXPECT_EQ(entries[2].count(), 3);
}

// A damaged archive must stay in the list, with a count of 0 and a valid time, and not vanish or
// stop the listing. The counts that are text, negative or far too large are treated the same way.
TEST_F(BurstArchiveTest, AnArchiveThatCannotBeReadListsWithACountOfNone) {
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"1.kelvoburst", QByteArray("RUZODIREZA1\n")},                      // short
      {"2.kelvoburst", QByteArray("NOTABURST!!\n").repeated(4)},           // magic
      {"3.kelvoburst", archiveBytes(kZstd, QByteArray(100, 'x')).left(50)},  // length past the end
      {"4.kelvoburst", archiveOf(kZstd, Json::parse("[3]"))},              // not an object
      {"5.kelvoburst", archiveOf(kZstd, {{"count", "three"}})},
      {"6.kelvoburst", archiveOf(kGzip, {{"count", -2}})},
      {"7.kelvoburst", archiveOf(kGzip, {{"count", 1e300}})},
      {"99999999999999999999.kelvoburst", archiveOf(kGzip, {{"count", 2}})},  // a time no date holds
  };
  for (const Case& c : cases) place(QString::fromUtf8(c.name), c.bytes);
  const std::vector<BurstArchiveEntry> entries = run(BurstArchive::list());
  ASSERT_EQ(entries.size(), std::size(cases));
  for (const BurstArchiveEntry& entry : entries) {
    SCOPED_TRACE(entry.file().toStdString());
    // The last case has a sound index, so its count of 2 is kept. Its name is about 1e20, beyond
    // the 9.2e18 a 64-bit number can hold, and yet the time must be valid.
    EXPECT_EQ(entry.count(), entry.file().endsWith(QStringLiteral("/99999999999999999999.kelvoburst")) ? 2 : 0);
    EXPECT_TRUE(entry.time().isValid());
  }
}

TEST_F(BurstArchiveTest, OpensOneStillPerShotInAFolderOfItsOwn) {
  // Of the four items in frames, the number 7 is dropped and the three objects stay, the empty one
  // too.
  const Json index = Json::parse(R"({"count": 3, "frames": [{"round": 1, "allSmiling": true}, 7, {"blurry": true}, {}]})");
  place(QStringLiteral("%1.kelvoburst").arg(kMs), archiveOf(kZstd, index, clipOf(3)));
  const BurstArchiveEntry entry = entryOf(QStringLiteral("%1.kelvoburst").arg(kMs));

  const OpenedBurst first = run(BurstArchive::open(entry));
  ASSERT_EQ(first.stills().size(), 3);
  const QString stillsFolder = QFileInfo(first.stills()[0]).path();
  // Only the start of the folder name is fixed, as the rest has to differ between openings of the
  // same burst.
  EXPECT_TRUE(QFileInfo(stillsFolder).fileName().startsWith(QStringLiteral("burst_%1").arg(kMs)));
  for (int i = 0; i < 3; ++i) {
    // The number is padded to four digits and starts at 1, so the first still is frame_0001.jpg.
    EXPECT_EQ(first.stills()[i], stillsFolder + QStringLiteral("/frame_%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')));
    EXPECT_GT(QFileInfo(first.stills()[i]).size(), 0);
  }
  ASSERT_EQ(first.frames().size(), 3u);  // the objects alone, in order
  EXPECT_EQ(first.frames()[0], Json::parse(R"({"round": 1, "allSmiling": true})"));
  EXPECT_EQ(first.frames()[1], Json::parse(R"({"blurry": true})"));
  EXPECT_EQ(first.frames()[2], Json::object());
  EXPECT_EQ(burstLeftovers(), QStringList{QFileInfo(stillsFolder).fileName()});  // the video copy is gone

  // Another burst of the same time with one shot, and the first again: each
  // opening shows its own shots only.
  place(QStringLiteral("%1.kelvoburst.kelvoburst").arg(kMs), archiveOf(kGzip, {{"count", 1}}, clipOf(1)));
  const OpenedBurst other = run(BurstArchive::open(entryOf(QStringLiteral("%1.kelvoburst.kelvoburst").arg(kMs))));
  ASSERT_EQ(other.stills().size(), 1);
  const OpenedBurst again = run(BurstArchive::open(entry));
  ASSERT_EQ(again.stills().size(), 3);
  EXPECT_NE(QFileInfo(other.stills()[0]).path(), stillsFolder);
  EXPECT_NE(QFileInfo(again.stills()[0]).path(), stillsFolder);
  // Had the folder been shared with the first opening, its three stills would be counted here too.
  EXPECT_EQ(QDir(QFileInfo(other.stills()[0]).path()).entryList(QDir::Files).size(), 1);
}

TEST_F(BurstArchiveTest, TheVideoPartIsCopiedWholeFromItsOffset) {
  // A video part of a few chunks that is no video: the copy FFmpeg gets is
  // the part, byte for byte, and the opening ends with no stills.
  QByteArray video(5 * 1024 * 1024 + 123, '\0');
  // The fixed seed gives the same bytes on every run. The size is 5243003, so 1310750 whole
  // numbers fill 5243000 bytes and the last three stay zero; the odd length also shows whether the
  // tail is copied.
  QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(video.data()), video.size() / 4);
  place(QStringLiteral("%1.kelvoburst").arg(kMs), archiveOf(kZstd, {{"count", 2}, {"frames", {{{"round", 1}}}}}, video));
  QByteArray copied;
  QString copiedFolder;
  // Reads the copy while the stills are being made, because it is deleted by the time open()
  // returns, and then lets FFmpeg try as usual.
  BurstArchive::setStillsMaker([&copied, &copiedFolder](QString copy, QString folder) -> QCoro::Task<QStringList> {
    QFile file(copy);
    if (file.open(QIODevice::ReadOnly)) copied = file.readAll();
    copiedFolder = folder;
    return testing::ffmpegStills(copy, folder);
  });
  const OpenedBurst opened = run(BurstArchive::open(entryOf(QStringLiteral("%1.kelvoburst").arg(kMs))));
  // Compared inside EXPECT_TRUE so that a failure does not print megabytes of bytes.
  EXPECT_TRUE(copied == video);
  EXPECT_TRUE(opened.stills().isEmpty());
  // The index is still delivered although the video gave no stills.
  EXPECT_EQ(opened.frames().size(), 1u);
  EXPECT_FALSE(QFileInfo::exists(copiedFolder));  // nothing is left behind
  EXPECT_TRUE(burstLeftovers().isEmpty());
}

// An index that cannot be unpacked stops the whole opening: the second case has a good clip of two
// shots and still gives nothing.
TEST_F(BurstArchiveTest, AnUnreadableArchiveOpensEmpty) {
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"1.kelvoburst", QByteArray("RUZODIREZA1\n\x01")},
      {"2.kelvoburst", archiveBytes(kZstd, QByteArray("garbage"), clipOf(2))},
      {"3.kelvoburst", archiveBytes(kGzip, QByteArray(40, 'x')).left(40)},
  };
  for (const Case& c : cases) place(QString::fromUtf8(c.name), c.bytes);
  for (const BurstArchiveEntry& entry : run(BurstArchive::list())) {
    SCOPED_TRACE(entry.file().toStdString());
    const OpenedBurst opened = run(BurstArchive::open(entry));
    EXPECT_TRUE(opened.stills().isEmpty());
    EXPECT_TRUE(opened.frames().empty());
  }
  // Checked after the loop, so it covers what any of the three openings might have left.
  EXPECT_TRUE(burstLeftovers().isEmpty());
}

// Here the index unpacks and parses but is a list. That costs only the frames; the two stills
// still come out, unlike with the garbage index above.
TEST_F(BurstArchiveTest, AnIndexThatIsNoObjectStillOpensTheVideo) {
  place(QStringLiteral("%1.kelvoburst").arg(kMs), archiveOf(kGzip, Json::parse(R"(["frames"])"), clipOf(2)));
  const OpenedBurst opened = run(BurstArchive::open(entryOf(QStringLiteral("%1.kelvoburst").arg(kMs))));
  EXPECT_EQ(opened.stills().size(), 2);
  EXPECT_TRUE(opened.frames().empty());
}

TEST_F(BurstArchiveTest, DeletesTheArchiveAndItsCoverQuietlyWhenGone) {
  place(QStringLiteral("%1.kelvoburst").arg(kMs), archiveOf(kZstd, {{"count", 1}}));
  place(QStringLiteral("%1.jpg").arg(kMs), QByteArray("cover"));
  // Removing this one has to cope with a cover that was never there.
  place(QStringLiteral("%1.kelvoburst").arg(kMs + 1), archiveOf(kZstd, {{"count", 1}}));  // no cover
  const std::vector<BurstArchiveEntry> entries = run(BurstArchive::list());
  ASSERT_EQ(entries.size(), 2u);
  for (const BurstArchiveEntry& entry : entries) run(BurstArchive::remove(entry));
  EXPECT_TRUE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  // The entry outlives its file, so a second removal must pass without an error.
  run(BurstArchive::remove(entries[0]));  // already gone
  EXPECT_TRUE(run(BurstArchive::list()).empty());
}

// Listing creates the folder itself, so a first start with no folder gives an empty list and not a
// failure.
TEST_F(BurstArchiveTest, TheFolderIsMadeWhenMissing) {
  QDir(folder()).removeRecursively();
  EXPECT_TRUE(run(BurstArchive::list()).empty());
  EXPECT_TRUE(QFileInfo(folder()).isDir());
}

}  // namespace
}  // namespace kelvo
