// Loading and rescanning the roll against what lies on disk.
#include "roll_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

namespace kelvo {
namespace {

using testing::RollTest;
using testing::run;
using testing::storedItem;
using testing::writeFile;

// The time is set on an open file, as Qt requires. It is given in milliseconds, while the taken
// time the rescan makes of it is in microseconds.
void setModified(const QString& path, std::int64_t msecs) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(msecs), QFileDevice::FileModificationTime));
}

using CameraRollLoad = RollTest;

// The rescan alone fills the roll: photos and videos are listed by modification time, newest
// first, while the text file and the symbolic link are left out.
TEST_F(CameraRollLoad, WithNothingStoredTheRescanListsTheCameraFolder) {
  writeFile(inCamera(QStringLiteral("old.jpg")), "a");
  writeFile(inCamera(QStringLiteral("new.mp4")), "b");
  writeFile(inCamera(QStringLiteral("notes.txt")), "c");
  setModified(inCamera(QStringLiteral("old.jpg")), 1'000'000);
  setModified(inCamera(QStringLiteral("new.mp4")), 2'000'000);
  ASSERT_TRUE(QFile::link(inCamera(QStringLiteral("old.jpg")), inCamera(QStringLiteral("link.jpg"))));
  CameraRoll& roll = makeRoll();
  QSignalSpy changes(&roll, &CameraRoll::changed);
  run(roll.load());
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(paths(), QStringList({inCamera(QStringLiteral("new.mp4")), inCamera(QStringLiteral("old.jpg"))}));
  EXPECT_EQ(items()[0].kind(), CameraKind::video);
  EXPECT_EQ(items()[0].mime(), QStringLiteral("video/mp4"));
  // The file's 2,000,000 ms become 2,000,000,000 microseconds.
  EXPECT_EQ(items()[0].takenAtMicros(), 2'000'000'000);
  EXPECT_EQ(storedPaths(), paths());
  run(roll.load());  // once per run
  EXPECT_EQ(changes.count(), 1);
}

// Nothing found and nothing stored means no signal and no write, so a first start leaves no empty
// list behind.
TEST_F(CameraRollLoad, AnEmptyCameraFolderAndNothingStoredChangeNothing) {
  CameraRoll& roll = makeRoll();
  QSignalSpy changes(&roll, &CameraRoll::changed);
  run(roll.load());
  EXPECT_EQ(changes.count(), 0);
  EXPECT_FALSE(store->containsKey(CameraRoll::kRollKey));
}

// Two files are missing for different reasons. The folder "kept" exists, so gone.jpg was really
// deleted; the folder of far.mp4 is not there at all, so its item is hidden but stays stored.
TEST_F(CameraRollLoad, AMissingFileIsDroppedButAnUnreachableFolderKeepsItsItemsStored) {
  const QString here = writeFile(scratch.file(QStringLiteral("kept/here.jpg")), "x");
  const QString gone = scratch.file(QStringLiteral("kept/gone.jpg"));
  const QString unplugged = scratch.file(QStringLiteral("drive/DCIM/far.mp4"));
  const Json words = {{"words", {{{"start", 0}, {"end", 900}, {"text", "far away"}}}}};
  storeRoll({storedItem(here, "photo", "2024-05-03T00:00:00.000Z"), storedItem(gone, "photo", "2024-05-02T00:00:00.000Z"),
             storedItem(unplugged, "video", "2024-05-01T00:00:00.000Z", words)});
  CameraRoll& roll = loadedRoll();
  EXPECT_EQ(paths(), QStringList({here}));
  run(roll.setWords(items()[0], {}));  // any change stores the roll
  EXPECT_EQ(storedPaths(), QStringList({here, unplugged}));

  // The drive comes back.
  writeFile(unplugged, "v");
  run(roll.rescan());
  EXPECT_EQ(paths(), QStringList({here, unplugged}));
  // The words come back with the item, which shows that the whole stored entry was kept and not
  // just its path.
  EXPECT_EQ(items()[1].words().size(), 1u);
  EXPECT_EQ(storedPaths(), QStringList({here, unplugged}));
}

TEST_F(CameraRollLoad, AStoredItemOutsideTheUsersAndTheRollsFoldersIsNeitherShownNorDropped) {
  const QString here = writeFile(scratch.file(QStringLiteral("here.jpg")), "x");
  // The link lies in an allowed folder but leads to a file outside, so an item has to be judged by
  // where its path ends up.
  const QString link = scratch.file(QStringLiteral("passwd.mp4"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), link));
  storeRoll({storedItem(here, "photo", "2024-05-03T00:00:00.000Z"),
             storedItem(QStringLiteral("/etc/passwd"), "video", "2024-05-02T00:00:00.000Z"),
             storedItem(link, "video", "2024-05-01T00:00:00.000Z")});
  CameraRoll& roll = loadedRoll();
  EXPECT_EQ(paths(), QStringList({here}));
  run(roll.rescan());
  EXPECT_EQ(paths(), QStringList({here}));
  run(roll.setWords(items()[0], {}));  // any change stores the roll: what it does not show stays stored
  EXPECT_EQ(storedPaths(), QStringList({here, QStringLiteral("/etc/passwd"), link}));
}

TEST_F(CameraRollLoad, TheStoredOrderIsKeptAndTheReadIsShownBeforeTheRescanEnds) {
  const QString a = writeFile(scratch.file(QStringLiteral("a.jpg")), "a");
  const QString b = writeFile(scratch.file(QStringLiteral("b.jpg")), "b");
  // The stored order is oldest first, so sorting on load would show. The last two entries, a
  // second one for a.jpg with the kind "Photo" and a bare number, must not appear or stop the
  // load.
  storeRoll({storedItem(a, "photo", "2024-05-01T00:00:00.000Z"), storedItem(b, "photo", "2024-05-02T00:00:00.000Z"),
             storedItem(a, "Photo", "2024-05-02T00:00:00.000Z"), 17});
  writeFile(inCamera(QStringLiteral("c.jpg")), "c");
  CameraRoll& roll = makeRoll();
  std::vector<QStringList> seen;
  // Notes the list at each signal: the first is the stored one, the second has c.jpg from the
  // rescan.
  QObject::connect(&roll, &CameraRoll::changed, [&] {
    QStringList list;
    for (const CameraItem& item : *roll.items()) list << item.path();
    seen.push_back(list);
  });
  run(roll.load());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], QStringList({a, b}));  // as stored, before the folders are listed
  EXPECT_EQ(seen[1].size(), 3);
}

// A folder the user set may hold pictures that are not the camera's, so only dated names are taken
// from it. In the camera folder itself holiday.jpg is listed too.
TEST_F(CameraRollLoad, TheRescanTakesDatedNamesFromSetFoldersAndEverythingFromTheCameraFolder) {
  const QString photos = scratch.file(QStringLiteral("photos"));
  writeFile(photos + QStringLiteral("/Kelvo 2024-05-01 10.20.30.jpg"), "a");
  writeFile(photos + QStringLiteral("/holiday.jpg"), "b");
  writeFile(inCamera(QStringLiteral("holiday.jpg")), "c");
  storeSetting(QStringLiteral("camera.photoFolder"), photos);
  storeSetting(QStringLiteral("camera.videoFolder"), cameraFolder());  // listed once
  // A set folder that does not exist must not make the rescan fail.
  storeSetting(QStringLiteral("camera.audioFolder"), scratch.file(QStringLiteral("missing")));
  loadedRoll();
  QStringList found = paths();
  found.sort();
  EXPECT_EQ(found, QStringList({inCamera(QStringLiteral("holiday.jpg")), photos + QStringLiteral("/Kelvo 2024-05-01 10.20.30.jpg")}));
}

TEST_F(CameraRollLoad, FilesWithTheSameTimeGetDistinctTakenTimes) {
  const QString listed = writeFile(scratch.file(QStringLiteral("listed.jpg")), "l");
  storeRoll(Json::array({storedItem(listed, "photo", "1970-01-01T00:16:40.000Z")}));  // 1,000 s
  // Both copies are modified at 1,000,000 ms, the very time of the listed item. They move on to
  // 1,000,000,001 and 1,000,000,002 microseconds, while the stored item keeps its own.
  for (const char* name : {"copy1.jpg", "copy2.jpg"}) {
    writeFile(inCamera(QString::fromLatin1(name)), "x");
    setModified(inCamera(QString::fromLatin1(name)), 1'000'000);
  }
  loadedRoll();
  ASSERT_EQ(items().size(), 3u) << paths().join(QLatin1Char(' ')).toStdString();
  std::set<std::int64_t> times;
  for (const CameraItem& item : items()) times.insert(item.takenAtMicros());
  EXPECT_EQ(times, (std::set<std::int64_t>{1'000'000'000, 1'000'000'001, 1'000'000'002}));
  for (const CameraItem& item : items()) {
    if (item.path() == listed) {
      EXPECT_EQ(item.takenAtMicros(), 1'000'000'000);
    }
  }
}

// The stored mark "restoring" holds the bin's entry, so a load can tell how far a put back came.
// If the file is back, the item is listed and the bin cleared; if not, the bin keeps it.
TEST_F(CameraRollLoad, APutBackCutOffIsFinishedWhereItsFileLiesAndTheBinListsWhatItHolds) {
  struct Case {
    const char* name;
    bool back;          // the file lies where it went back
    bool leftInBin;     // the bin still holds it (a copy across drives cut off)
    bool listed;        // what the load shows: the item in the roll, else in the bin
  };
  const std::vector<Case> cases = {{"moved, still listed by the bin", true, false, true},
                                   {"copied back, its original not yet deleted", true, true, true},
                                   {"marked, never moved", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(cameraFolder()).removeRecursively();
    QDir(scratch.file(QStringLiteral("support"))).removeRecursively();
    const QString photo = writeFile(inCamera(QStringLiteral("Kelvo 2024-05-02 10.00.00.jpg")), "the photo");
    const Json item = storedItem(photo, "photo", "2024-05-02T08:00:00.000Z");
    // This roll is made only for its bin: a real entry and a real binned file are needed before
    // the cut-off state can be built.
    const std::optional<TrashEntry> entry = run(makeRoll().bin().put(photo, Json{{"cameraItem", item}}));
    ASSERT_TRUE(entry);
    // The two flags rebuild what a kill leaves on the disk: the file in its old place, in the bin,
    // or in both after a copy.
    if (c.back) {
      ASSERT_TRUE(QFile::copy(entry->bin(), photo));
    }
    if (!c.leftInBin) {
      ASSERT_TRUE(QFile::remove(entry->bin()));
    }
    Json marked = item;
    marked["restoring"] = entry->toJson();
    storeRoll(Json::array({marked}));
    CameraRoll& roll = loadedRoll();
    EXPECT_EQ(paths(), c.listed ? QStringList{photo} : QStringList{});
    if (c.listed) {
      EXPECT_EQ(items().front().takenAtMicros(), CameraItem::fromJson(item)->takenAtMicros());
    }
    const std::vector<TrashEntry> binned = run(roll.bin().all());
    // The item is in the roll or in the bin, never in both and never in neither.
    EXPECT_EQ(binned.size(), c.listed ? 0u : 1u);
    EXPECT_EQ(QFileInfo::exists(entry->bin()), !c.listed);
    EXPECT_EQ(QFileInfo::exists(photo), c.listed);
    EXPECT_EQ(QString::fromStdString(stored().dump()).contains(QStringLiteral("restoring")), false);
  }
}

// The load has already listed a.jpg, so a rescan of the same folder must stay silent. Removing the
// file is a real change and gives one signal and a stored empty list.
TEST_F(CameraRollLoad, ARescanThatFindsNothingNewStoresNothing) {
  writeFile(inCamera(QStringLiteral("a.jpg")), "a");
  CameraRoll& roll = loadedRoll();
  QSignalSpy changes(&roll, &CameraRoll::changed);
  run(roll.rescan());
  EXPECT_EQ(changes.count(), 0);
  QFile::remove(inCamera(QStringLiteral("a.jpg")));
  run(roll.rescan());
  EXPECT_EQ(changes.count(), 1);
  EXPECT_TRUE(paths().isEmpty());
  EXPECT_EQ(stored(), Json::array());
}

}  // namespace
}  // namespace kelvo
