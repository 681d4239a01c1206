/*
 * Tests the camera settings over a real store kept in a JSON file: how stored values are read,
 * what the setters store, and what happens when a write fails. Fixture writes the file first,
 * makes the store over it and the settings over the store; a test then runs load() before it reads
 * a setting. Setters change the value in memory at once and the file later, so a test that looks
 * at the file flushes the store first. The failure tests swap in a small disk or a writer of their
 * own, and the stamp tests move a manual clock by hand.
 */
#include "services/camera_settings.h"

#include "roll_fixture.h"

#include "clock.h"
#include "disk_conditions.h"
#include "json_files.h"
#include "preferences.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <thread>

namespace kelvo {
namespace {

using testing::run;
using testing::ScratchFolder;
using testing::waitUntil;

// A store whose file starts with `stored`, and settings over it.
struct Fixture {
  // The order matters: the store is made over a file that already exists with the given content,
  // and the settings are made over that store. Loading is left to the test, so it can attach a
  // signal spy or call load() twice.
  explicit Fixture(const Json& stored = Json::object()) {
    testing::writeFile(folder.file(QStringLiteral("preferences.json")), QByteArray::fromStdString(stored.dump()));
    store = std::make_unique<Preferences>(folder.file(QStringLiteral("preferences.json")));
    settings = std::make_unique<CameraSettings>(*store);
  }
  // Runs before the members are destroyed, so writes still queued end while the store and its
  // folder exist.
  ~Fixture() { run(store->flush()); }

  // Reads the file itself, not the store's memory, so a change shows here only after the store has
  // been flushed.
  Json onDisk() const { return readJsonFile(store->filePath()).value; }

  // Declared first and so destroyed last: the settings go before the store, and the store before
  // the folder its file is in.
  ScratchFolder folder;
  std::unique_ptr<Preferences> store;
  std::unique_ptr<CameraSettings> settings;
};

TEST(CameraSettings, AnEmptyStoreGivesTheDefaultsAndWritesNothing) {
  Fixture fixture;
  run(fixture.settings->load());
  const CameraSettings& s = *fixture.settings;
  EXPECT_TRUE(s.loaded());
  EXPECT_EQ(s.sharedAt(), 0);
  EXPECT_TRUE(s.external());
  EXPECT_TRUE(s.compact());
  EXPECT_EQ(s.afterPhoto(), AfterPhoto::saveAnother);
  EXPECT_EQ(s.onOpen(), CameraOnOpen::video);
  EXPECT_EQ(s.openCountdown(), 3);
  EXPECT_FALSE(s.frameColour());
  EXPECT_EQ(s.interfaceStyle(), CameraInterfaceStyle::simple);
  EXPECT_EQ(s.secondIconBy(), CameraSecondIcon::longHold);
  EXPECT_EQ(s.sortBy(), CameraSortBy::date);
  EXPECT_FALSE(s.sortAscending());
  EXPECT_TRUE(s.photoFolder().isEmpty());
  EXPECT_TRUE(s.hidden().empty());
  // A write queued by load() would land here, so the empty checks after it show that reading
  // defaults stores none of them, not even a stamp of 0.
  run(fixture.store->flush());
  EXPECT_TRUE(fixture.store->keys().isEmpty());
  EXPECT_EQ(fixture.onDisk(), Json::object());
}

// One row of the table below: `what` names the row in a failure message, `stored` is the whole
// content of the file, and `check` looks at the settings once they are loaded.
struct ReadCase {
  const char* what;
  Json stored;
  std::function<void(const CameraSettings&)> check;
};

// Numbers outside their range are moved to its nearest end, not replaced by the default: a
// countdown of 0 reads as 1 and 25 as 10, though the default is 3. Names that match no member give
// the default instead.
TEST(CameraSettings, StoredValuesAreReadByTheirRules) {
  const std::vector<ReadCase> cases = {
      {"countdown below the range", {{"camera.openCountdown", 0}}, [](const auto& s) { EXPECT_EQ(s.openCountdown(), 1); }},
      {"countdown above the range", {{"camera.openCountdown", 25}}, [](const auto& s) { EXPECT_EQ(s.openCountdown(), 10); }},
      {"transparency above the range", {{"camera.frameTransparency", 95}},
       [](const auto& s) { EXPECT_EQ(s.frameTransparency(), 90); }},
      {"a member name", {{"camera.afterPhoto", "discardBack"}, {"camera.sortBy", "size"}},
       [](const auto& s) {
         EXPECT_EQ(s.afterPhoto(), AfterPhoto::discardBack);
         EXPECT_EQ(s.sortBy(), CameraSortBy::size);
       }},
      {"a capitalised member name", {{"camera.afterPhoto", "Edit"}, {"camera.interfaceStyle", "Legacy"}},
       [](const auto& s) {
         // Names are matched with their case, so "Edit" and "Legacy" count as unknown and both
         // settings stay at their defaults.
         EXPECT_EQ(s.afterPhoto(), AfterPhoto::saveAnother);
         EXPECT_EQ(s.interfaceStyle(), CameraInterfaceStyle::simple);
       }},
      {"an unknown member name", {{"camera.onOpen", "photo"}, {"camera.secondIconBy", "tripleTap"}},
       [](const auto& s) {
         EXPECT_EQ(s.onOpen(), CameraOnOpen::video);
         EXPECT_EQ(s.secondIconBy(), CameraSecondIcon::longHold);
       }},
      {"a frame colour", {{"camera.frameColour", 0xFF112233LL}},
       [](const auto& s) { EXPECT_EQ(s.frameColour(), std::optional<std::uint32_t>(0xFF112233u)); }},
      {"folders as a JSON array", {{"camera.folders", "[1,2]"}}, [](const auto& s) { EXPECT_TRUE(s.folders().empty()); }},
      {"folders not JSON", {{"camera.folders", "{oops"}}, [](const auto& s) { EXPECT_TRUE(s.folders().empty()); }},
      {"a folder value that is a number", {{"camera.folders", R"({"a":5,"b":"x"})"}},
       [](const auto& s) {
         // The folders are stored as a text that holds JSON, not as a nested object. A number in
         // it is kept as its text, 5 becoming "5", while a text that is an array or no JSON at all
         // gives an empty list.
         ASSERT_EQ(s.folders().size(), 2u);
         EXPECT_EQ(s.folders()[0], std::make_pair(QStringLiteral("a"), QStringLiteral("5")));
         EXPECT_EQ(s.folders()[1], std::make_pair(QStringLiteral("b"), QStringLiteral("x")));
       }},
      {"hidden entries", {{"camera.hidden", R"({"roll:1":"you","roll:2":"nobody"})"}},
       [](const auto& s) {
         // An entry whose value names no known reason is dropped, so roll:2 counts as not hidden
         // instead of hidden for some default reason.
         ASSERT_EQ(s.hidden().size(), 1u);
         EXPECT_EQ(s.hidden()[0].second, HiddenBy::you);
         EXPECT_TRUE(s.isHidden(QStringLiteral("roll:1")));
         EXPECT_FALSE(s.isHidden(QStringLiteral("roll:2")));
       }},
      {"the folders of the kinds", {{"camera.photoFolder", "/p"}, {"camera.videoFolder", "/v"}, {"camera.audioFolder", "/a"}},
       [](const auto& s) {
         EXPECT_EQ(s.photoFolder(), QStringLiteral("/p"));
         EXPECT_EQ(s.videoFolder(), QStringLiteral("/v"));
         EXPECT_EQ(s.audioFolder(), QStringLiteral("/a"));
       }},
      {"lists of texts", {{"camera.kept", {"a", "b", "a"}}, {"camera.checked", {"c"}}},
       [](const auto& s) {
         // A repeated text is kept once, at its first place: a, b, a is read as a, b.
         EXPECT_EQ(s.kept(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
         EXPECT_EQ(s.checked(), QStringList({QStringLiteral("c")}));
       }},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder, store and settings for each row, so no value of one row reaches the next.
    Fixture fixture(c.stored);
    run(fixture.settings->load());
    c.check(*fixture.settings);
  }
}

// Wrong values stand between right ones on purpose: a reader that stopped at the first bad key
// would miss captureOpen and sortBy, which come after it.
TEST(CameraSettings, AValueOfTheWrongTypeIsSkippedAndTheOtherKeysAreStillRead) {
  Fixture fixture({{"camera.external", false},
                   {"camera.compact", "yes"},
                   {"camera.afterPhoto", 3},
                   {"camera.captureOpen", false},
                   {"camera.sortBy", "name"},
                   {"camera.kept", {"a", 1}}});
  run(fixture.settings->load());
  const CameraSettings& s = *fixture.settings;
  EXPECT_TRUE(s.loaded());
  EXPECT_FALSE(s.external());
  EXPECT_TRUE(s.compact());
  EXPECT_EQ(s.afterPhoto(), AfterPhoto::saveAnother);
  EXPECT_FALSE(s.captureOpen());
  EXPECT_EQ(s.sortBy(), CameraSortBy::name);
  // One element of the wrong type spoils the whole list: the "a" beside the number is not kept
  // either.
  EXPECT_TRUE(s.kept().isEmpty());
}

// A stamp of 0 means that none is stored. Camera settings found without a stamp get 1, the
// smallest stamp above that, and it is written to the file as well.
TEST(CameraSettings, AStoreWithCameraKeysButNoStampIsStampedOne) {
  Fixture withRoll(Json{{"camera.roll", "[]"}});
  run(withRoll.settings->load());
  EXPECT_EQ(withRoll.settings->sharedAt(), 1);
  run(withRoll.store->flush());
  EXPECT_EQ(withRoll.onDisk()["camera.sharedAt"], 1);

  // Neither of these keys calls for a stamp: camera.checked does not count although it is a camera
  // key, and the other belongs to no camera setting.
  Fixture onlyChecked({{"camera.checked", {"x"}}, {"transcription.language", "en"}});
  run(onlyChecked.settings->load());
  EXPECT_EQ(onlyChecked.settings->sharedAt(), 0);
  EXPECT_FALSE(onlyChecked.store->containsKey(QStringLiteral("camera.sharedAt")));
}

// Two overlapping loads share one reading and so give one changed signal. A load after that reads
// nothing again.
TEST(CameraSettings, LoadReadsTheStoreOnce) {
  Fixture fixture(Json{{"camera.compact", false}});
  QSignalSpy changes(fixture.settings.get(), &CameraSettings::changed);
  auto first = fixture.settings->load();
  auto second = fixture.settings->load();  // while the first is under way
  run(std::move(first));
  run(std::move(second));
  EXPECT_EQ(changes.count(), 1);
  // Written to the store behind the settings' back. The load after it must leave compact at false,
  // the value read first.
  run(fixture.store->setBool(QStringLiteral("camera.compact"), true));
  run(fixture.settings->load());
  EXPECT_FALSE(fixture.settings->compact());
}

TEST(CameraSettings, SettersChangeAtOnceNotifyAndStore) {
  Fixture fixture;
  run(fixture.settings->load());
  QSignalSpy changes(fixture.settings.get(), &CameraSettings::changed);
  CameraSettings& s = *fixture.settings;
  s.setFrameTransparency(100);
  EXPECT_EQ(s.frameTransparency(), 90);
  s.setFrameTransparency(-4);
  EXPECT_EQ(s.frameTransparency(), 0);
  s.setFrameTransparency(30);
  s.setOpenCountdownOn(true);
  EXPECT_TRUE(s.openCountdownOn());
  s.setSort(CameraSortBy::size, true);
  s.setAfterPhoto(AfterPhoto::ask);
  s.setInterfaceStyle(CameraInterfaceStyle::circleMenu);
  // Seven calls, seven signals: three for the transparency, then one each for the countdown
  // switch, the sort, the action after a photo and the style. setSort stores two keys but notifies
  // once.
  EXPECT_EQ(changes.count(), 7);
  run(fixture.store->flush());
  const Json disk = fixture.onDisk();
  EXPECT_EQ(disk["camera.frameTransparency"], 30);
  EXPECT_EQ(disk["camera.openCountdownOn"], true);
  EXPECT_EQ(disk["camera.sortBy"], "size");
  EXPECT_EQ(disk["camera.sortAscending"], true);
  EXPECT_EQ(disk["camera.afterPhoto"], "ask");
  EXPECT_EQ(disk["camera.interfaceStyle"], "circleMenu");

  run(s.setFrameColour(0xFFF5D3A3u));
  // The colour has its top bit set and would be negative as a signed 32-bit number, so it is
  // compared as a 64-bit one.
  EXPECT_EQ(fixture.store->getInt(QStringLiteral("camera.frameColour")), std::optional<std::int64_t>(0xFFF5D3A3LL));
  // No colour is stored as no key at all, and a second settings object over the same store then
  // reads it as unset.
  run(s.setFrameColour(std::nullopt));
  EXPECT_FALSE(fixture.store->containsKey(QStringLiteral("camera.frameColour")));
  CameraSettings again(*fixture.store);
  run(again.load());
  EXPECT_FALSE(again.frameColour());
}

// A change the disk has no room for is told, and the setting is back to
// what is stored (its default, or the stored value), at once and at the
// next start.
TEST(CameraSettings, AChangeTheDiskHasNoRoomForIsToldAndTheSettingIsBackToWhatIsStored) {
  ScratchFolder scratch;
  const QString folder = scratch.file(QStringLiteral("disk"));
  testing::SmallDisk disk(folder, 256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
  const QString path = folder + QStringLiteral("/preferences.json");
  // The stamp is there from the start because load() stamps a store that has camera keys and none,
  // which would be a write of its own before the disk is filled.
  testing::writeFile(path, R"({"camera.compact": false, "camera.sharedAt": 5})");
  {
    // The block ends the first store and its settings before the same file is opened again as the
    // next start would.
    Preferences store(path);
    CameraSettings settings(store);
    run(settings.load());
    ASSERT_TRUE(settings.confirmDiscard());
    disk.fill();
    QSignalSpy told(&settings, &CameraSettings::notStored);
    // The two changes cover both ways back: confirmDiscard has no stored value and returns to its
    // default, true, while compact returns to the stored false.
    settings.setConfirmDiscard(false);
    settings.setCompact(true);
    EXPECT_FALSE(settings.confirmDiscard());  // the switch moves at once
    ASSERT_TRUE(waitUntil([&] { return told.size() == 2; }));
    for (const QList<QVariant>& said : told) {
      EXPECT_EQ(said.at(0).toString(),
                QStringLiteral("The setting could not be stored. The disk is full. Make room on it and try again."));
    }
    EXPECT_TRUE(settings.confirmDiscard());
    EXPECT_FALSE(settings.compact());
    // The failed change is gone from the store's memory too, and the default was not written in
    // its place.
    EXPECT_FALSE(store.containsKey(QStringLiteral("camera.confirmDiscard")));
    EXPECT_EQ(store.getBool(QStringLiteral("camera.compact")), std::optional<bool>(false));
    // A later change that is stored does not store the one that failed.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/filler")));
    settings.setShowElectricEye(false);
    run(store.flush());
    EXPECT_EQ(told.size(), 2);
  }
  Preferences next(path);
  CameraSettings again(next);
  run(again.load());
  EXPECT_TRUE(again.confirmDiscard());
  EXPECT_FALSE(again.compact());
  EXPECT_FALSE(again.showElectricEye());
}

// A disk that takes no more writes (not a full one) is told as such, and
// the setting is back to what is stored.
TEST(CameraSettings, AChangeADiskRefusesIsToldAsAFailedWriteNotAFullDisk) {
  ScratchFolder scratch;
  const QString folder = scratch.file(QStringLiteral("disk"));
  testing::SmallDisk disk(folder, 256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
  const QString path = folder + QStringLiteral("/preferences.json");
  testing::writeFile(path, R"({"camera.sharedAt": 5})");
  Preferences store(path);
  CameraSettings settings(store);
  run(settings.load());
  // Only after load(), so the settings are read as usual and it is the write of the change that
  // fails.
  ASSERT_TRUE(disk.makeReadOnly());
  QSignalSpy told(&settings, &CameraSettings::notStored);
  settings.setConfirmDiscard(false);
  ASSERT_TRUE(waitUntil([&] { return told.size() == 1; }));
  EXPECT_EQ(told.at(0).at(0).toString(), QStringLiteral("The setting could not be stored: it could not be written to the disk."));
  EXPECT_TRUE(settings.confirmDiscard());
  run(store.flush());
}

// A second change of a setting made while the first one's write is under
// way and fails is stored: the first one's failure takes nothing back and
// is not told, the later change having replaced it.
TEST(CameraSettings, AQuickSecondChangeOutlivesTheFirstOnesFailedWrite) {
  Fixture fixture;
  run(fixture.settings->load());
  CameraSettings& s = *fixture.settings;
  const int before = s.frameTransparency();
  // If the default were 20 or 30, a setting put back to it could pass for one of the two changes.
  ASSERT_NE(before, 20);
  ASSERT_NE(before, 30);
  // The first write waits for `go`, then fails as a disk that errs does;
  // every later one is written.
  std::atomic<bool> held{false};
  // The writer waits on this flag and the test sets it, so it is atomic, as are the other two
  // values they share.
  std::atomic<bool> go{false};
  std::atomic<int> writes{0};
  // The writer captures locals of this test by reference, so it has to be taken out again, as is
  // done below, before they go out of scope.
  setAtomicByteWriterForTesting([&](QIODevice& file, const QByteArray& bytes) -> qint64 {
    // The old count is compared: the first call sees 0 and goes on to fail, the second sees 1 and
    // writes.
    if (writes++ > 0) return file.write(bytes);
    held = true;
    while (!go) std::this_thread::yield();
    errno = EIO;
    return -1;
  });
  QSignalSpy told(&s, &CameraSettings::notStored);
  s.setFrameTransparency(20);
  // The second change must come while the first write is inside the writer; without this wait both
  // could end up in one write.
  ASSERT_TRUE(waitUntil([&] { return held.load(); }));
  s.setFrameTransparency(30);
  go = true;
  run(fixture.store->flush());  // both writes, and what their ends started
  run(fixture.store->flush());
  setAtomicByteWriterForTesting(nullptr);
  // Exactly two: the failed write and the later change. Putting the old value back would have cost
  // a third.
  EXPECT_EQ(writes.load(), 2);
  EXPECT_EQ(s.frameTransparency(), 30);
  // The message is built only when the check fails, so at(0) is not called on an empty list.
  EXPECT_TRUE(told.isEmpty()) << told.at(0).at(0).toString().toStdString();
  EXPECT_EQ(fixture.onDisk()["camera.frameTransparency"], 30);
}

// The settings changed here are those that the snapshot leaves out. None of them may move the
// stamp, in memory or in the store.
TEST(CameraSettings, DeviceOnlyChangesNeverStamp) {
  Clock::Manual clock(QDateTime::fromMSecsSinceEpoch(1'000'000));
  Fixture fixture;
  run(fixture.settings->load());
  CameraSettings& s = *fixture.settings;
  s.setDualVideo(true);
  s.setOpenCountdownOn(true);
  s.setFrameTransparency(20);
  s.setSecondIconBy(CameraSecondIcon::doubleTap);
  run(s.setFrameColour(0xFF000000u));
  EXPECT_EQ(s.sharedAt(), 0);
  // Twice the delay would have let a stamp fall due, and no timer left waiting shows that none was
  // even planned.
  clock.advance(std::chrono::milliseconds(CameraSettings::kStampDelayMs * 2));
  EXPECT_EQ(clock.waiting(), 0);
  EXPECT_FALSE(fixture.store->containsKey(QStringLiteral("camera.sharedAt")));
}

TEST(CameraSettings, ABurstOfChangesWritesTheStampOnceAfterTheLast) {
  Clock::Manual clock(QDateTime::fromMSecsSinceEpoch(1'000'000));
  Fixture fixture;
  run(fixture.settings->load());
  CameraSettings& s = *fixture.settings;
  const QString key = QStringLiteral("camera.sharedAt");
  QSignalSpy stores(fixture.store.get(), &Preferences::changed);
  s.setShowElectricEye(false);
  // In memory the stamp follows each change at once; only its writing is put off.
  EXPECT_EQ(s.sharedAt(), 1'000'000);
  clock.advance(std::chrono::milliseconds(300));
  s.setCompact(false);
  EXPECT_EQ(s.sharedAt(), 1'000'300);
  // The second change starts the delay anew. By now 300 ms more than the delay, less one, have
  // passed since the first change, so a timer still running from that one would have written its
  // stamp.
  clock.advance(std::chrono::milliseconds(CameraSettings::kStampDelayMs - 1));
  EXPECT_FALSE(fixture.store->containsKey(key)) << "a stamp was written before the last change's delay";
  // The two setters told of their own writes already, so the count is taken after them and the
  // stamp must add exactly one.
  const int beforeStamp = int(stores.size());
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(fixture.store->getInt(key), std::optional<std::int64_t>(1'000'300));
  EXPECT_EQ(stores.size(), beforeStamp + 1);  // one stamp, the last change's
  clock.advance(std::chrono::milliseconds(CameraSettings::kStampDelayMs * 10));
  EXPECT_EQ(stores.size(), beforeStamp + 1);
}

// The expected order is not alphabetical, so it also checks that the JSON object keeps its keys in
// the order they were put in. dualVideo is stored but must not appear, and hidden comes out as an
// object though it is stored as text.
TEST(CameraSettings, TheSnapshotHoldsTheSharedSettingsInOrder) {
  Fixture fixture({{"camera.hidden", R"({"roll:5":"sensitive"})"}, {"camera.dualVideo", true}});
  run(fixture.settings->load());
  const Json snapshot = fixture.settings->snapshot();
  std::vector<std::string> keys;
  for (auto it = snapshot.begin(); it != snapshot.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"external", "autoFolders", "folders", "compact", "showHidden", "tapToShow",
                                            "autoHideSensitive", "autoSave", "afterPhoto", "confirmDiscard",
                                            "captureOpen", "sortBy", "sortAscending", "photoFolder", "videoFolder",
                                            "audioFolder", "hidden", "kept"}));
  EXPECT_EQ(snapshot["hidden"], Json({{"roll:5", "sensitive"}}));
}

}  // namespace
}  // namespace kelvo
