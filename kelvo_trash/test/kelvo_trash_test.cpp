/*
 * Runs a trash against real files in a scratch folder and checks what the disk, the index file and
 * the signals show after puts, restores, purges, erases and claims. The fixture builds a new root,
 * a clock the test controls and a trash over them for each test. Items enter through put(), or by
 * planting bin files and index text by hand, which is how damaged and half-finished states are
 * made. run() drives a coroutine and hands back its result or throws its error. Time stands still
 * unless a test moves it, so stamps and cutoffs can be compared exactly.
 */
#include "kelvo_trash.h"
#include "local_time_text.h"
#include "trash_index.h"
#include "trash_paths.h"

#include "services/camera_media.h"

#include "clock.h"
#include "json_files.h"
#include "disk_conditions.h"
#include "test_support.h"
#include "trash_test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace kelvo {
namespace {

using testing::run;
using testing::contents;
using testing::makeFile;
using testing::ScratchFolder;

bool exists(const QString& path) { return TrashPaths::entity(path).has_value(); }

// QDateTime counts milliseconds, so the result ends in three zeros: 14:23:05.123 gives a number
// ending in 123000. Tests add or subtract single microseconds to get stamps that differ.
std::int64_t microsOf(const QDateTime& time) { return time.toMSecsSinceEpoch() * 1000; }

class TrashTest : public ::testing::Test {
 protected:
  // The roots are read through the pointer whenever the trash asks, so a test can change its list
  // later, and the list has to outlive the trash. Items of unknown origin are sent to the folder
  // `home`. The trash is a QObject and cannot be copied or moved; returning it straight from the
  // expression builds it in place.
  KelvoTrash makeTrash(const QStringList* roots) {
    return KelvoTrash(
        [this](TrashEntry entry, QString path) -> QCoro::Task<void> {
          // Records what the trash reports as put back, and where. restore() reports here and
          // restoreOne() does not, so after a failed restore() the list must still be empty.
          restored.emplace_back(std::move(entry), std::move(path));
          co_return;
        },
        [](const TrashEntry& entry) -> std::optional<QString> {
          if (entry.extra() && entry.extra()->value("addOnRestore", false)) return QStringLiteral("Camera, not kept");
          return std::nullopt;
        },
        [](const TrashEntry&) -> std::optional<QIcon> { return std::nullopt; },
        [roots]() -> QCoro::Task<QStringList> { co_return QStringList(*roots); },
        [this](TrashEntry) -> QCoro::Task<QString> { co_return in(QStringLiteral("home")); });
  }

  QString in(const QString& name) const { return scratch.file(name); }
  QString indexText() const { return QString::fromUtf8(contents(bin + QStringLiteral("/index.json"))); }
  Json index() const { return Json::parse(contents(bin + QStringLiteral("/index.json")).toStdString()); }
  void writeIndex(const QByteArray& text) { makeFile(bin + QStringLiteral("/index.json"), text); }
  // An item as the bin holds it, and its entry.
  TrashEntry trashed(const QString& name, std::int64_t at) {
    // The file stays unlisted until listAll() names it, so leaving it out makes an orphan. The
    // origin is only written into the entry: nothing is created under photos/. With b.jpg and a
    // stamp of 5 the file is 5_b.jpg.
    const QString path = bin + QLatin1Char('/') + QString::number(at) + QLatin1Char('_') + name;
    makeFile(path);
    return TrashEntry(path, in(QStringLiteral("photos/") + name), at, false);
  }
  void listAll(const std::vector<TrashEntry>& entries) {
    Json array = Json::array();
    for (const TrashEntry& entry : entries) array.push_back(entry.toJson());
    writeIndex(QByteArray::fromStdString(array.dump()));
  }
  QStringList binNames() const {
    return QDir(bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  }

  // The order of these members matters: roots and bin are built from scratch, and the clock and
  // the trash's callbacks use now, roots and restored. Members are destroyed in reverse, so the
  // trash goes first.
  ScratchFolder scratch;
  QStringList roots{scratch.path()};
  QString bin = scratch.path() + QStringLiteral("/camera_roll_trash");
  QDateTime now{QDate(2024, 1, 31), QTime(14, 23, 5, 123)};
  Clock::Override clock{[this] { return now; }};
  std::vector<std::pair<TrashEntry, QString>> restored;
  KelvoTrash trash = makeTrash(&roots);
};

TEST_F(TrashTest, PutMovesTheItemUnderAStampedNameAndAppendsItsEntry) {
  const QString photo = in(QStringLiteral("photos/a.jpg"));
  makeFile(photo, "jpeg bytes");
  QSignalSpy changes(&trash, &TrashSource::changed);

  const auto entry = run(trash.put(photo, Json{{"cameraItem", {{"kind", "photo"}}}}));
  ASSERT_TRUE(entry);
  // The bin name is the stamp in microseconds, an underscore and the item's own name, so time and
  // name can be read back when the index is lost.
  const QString stamped = bin + QLatin1Char('/') + QString::number(microsOf(now)) + QStringLiteral("_a.jpg");
  EXPECT_EQ(entry->bin(), stamped);
  EXPECT_EQ(entry->from(), photo);
  EXPECT_FALSE(entry->folder());
  EXPECT_FALSE(exists(photo));
  EXPECT_EQ(contents(stamped), "jpeg bytes");
  // Compared as text, so the order of the keys, the absence of spaces and the time with its
  // milliseconds are all fixed by this check.
  EXPECT_EQ(indexText(), QStringLiteral(R"([{"bin":"%1","from":"%2","at":"2024-01-31T14:23:05.123","folder":false,)"
                                        R"("extra":{"cameraItem":{"kind":"photo"}}}])")
                             .arg(stamped, photo));
  EXPECT_EQ(changes.count(), 1);
  // The bin holds an item by now, yet count() still reads as false: the number comes with all()
  // below.
  EXPECT_FALSE(trash.count());

  // Another a.jpg in the same microsecond gets the next one.
  makeFile(in(QStringLiteral("other/a.jpg")));
  const auto second = run(trash.put(in(QStringLiteral("other/a.jpg"))));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->at(), microsOf(now) + 1);
  EXPECT_EQ(contents(stamped), "jpeg bytes");
  EXPECT_EQ(run(trash.all()).size(), 2u);
  EXPECT_EQ(trash.count(), 2);
  EXPECT_EQ(index().size(), 2u);
  EXPECT_EQ(index()[0]["from"], photo.toStdString());
}

TEST_F(TrashTest, TheBinAndWhatLiesInItAreNotTrashed) {
  makeFile(bin + QStringLiteral("/5_x.jpg"));
  QSignalSpy changes(&trash, &TrashSource::changed);
  // A put that names the bin or an item in it is ignored: no entry, no error, no signal and no
  // index.
  EXPECT_FALSE(run(trash.put(bin)));
  EXPECT_FALSE(run(trash.put(bin + QStringLiteral("/5_x.jpg"))));
  // Another letter case and a trailing slash still name the bin.
  EXPECT_FALSE(run(trash.put(scratch.path() + QStringLiteral("/Camera_Roll_Trash/"))));
  EXPECT_EQ(changes.count(), 0);
  EXPECT_FALSE(QFile::exists(bin + QStringLiteral("/index.json")));
  // A folder that holds the bin cannot go into it.
  EXPECT_THROW(run(trash.put(scratch.path())), TrashFileError);
  EXPECT_TRUE(exists(bin + QStringLiteral("/5_x.jpg")));
}

TEST_F(TrashTest, PutOfNothingFailsAndWritesNothing) {
  try {
    run(trash.put(in(QStringLiteral("missing.jpg"))));
    FAIL() << "trashed nothing";
  } catch (const TrashFileError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("It is gone"));
  }
  EXPECT_FALSE(QFile::exists(bin + QStringLiteral("/index.json")));
}

TEST_F(TrashTest, FoldersGoWithTheirContentsAndAreErasedWhole) {
  makeFile(in(QStringLiteral("album/1.jpg")));
  makeFile(in(QStringLiteral("album/sub/2.jpg")));
  const auto entry = run(trash.put(in(QStringLiteral("album"))));
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->folder());
  EXPECT_TRUE(exists(entry->bin() + QStringLiteral("/sub/2.jpg")));
  EXPECT_EQ(index()[0]["folder"], true);

  QSignalSpy changes(&trash, &TrashSource::changed);
  run(trash.erase({*entry}));
  EXPECT_FALSE(exists(entry->bin()));
  EXPECT_EQ(indexText(), QStringLiteral("[]"));
  EXPECT_EQ(changes.count(), 1);
}

TEST_F(TrashTest, RestoreGoesBackOrBesideATakenName) {
  const QString photo = in(QStringLiteral("photos/a.jpg"));
  makeFile(photo, "first");
  auto entry = run(trash.put(photo));
  EXPECT_EQ(run(trash.restore({*entry})).count, 1);
  EXPECT_EQ(contents(photo), "first");
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored[0].second, photo);

  entry = run(trash.put(photo));
  makeFile(photo, "newcomer");
  // The name is taken by a newcomer, which must stay untouched, so the item gets the first free
  // number.
  EXPECT_EQ(run(trash.restoreOne(*entry)), in(QStringLiteral("photos/a (2).jpg")));
  EXPECT_EQ(contents(in(QStringLiteral("photos/a (2).jpg"))), "first");
  EXPECT_EQ(contents(photo), "newcomer");
  EXPECT_EQ(restored.size(), 1u);  // restoreOne leaves relisting to its caller

  entry = run(trash.put(in(QStringLiteral("photos/a (2).jpg"))));
  makeFile(in(QStringLiteral("photos/a (2).jpg")), "another");
  // The number is added to the whole name: an existing (2) is kept as part of it and not counted
  // up to (3).
  EXPECT_EQ(run(trash.restoreOne(*entry)), in(QStringLiteral("photos/a (2) (2).jpg")));

  // Into a folder that is gone: it is made again.
  makeFile(in(QStringLiteral("gone/deeper/x.jpg")), "x");
  entry = run(trash.put(in(QStringLiteral("gone/deeper/x.jpg"))));
  QDir(in(QStringLiteral("gone"))).removeRecursively();
  EXPECT_EQ(run(trash.restoreOne(*entry)), in(QStringLiteral("gone/deeper/x.jpg")));
  EXPECT_EQ(contents(in(QStringLiteral("gone/deeper/x.jpg"))), "x");
  EXPECT_EQ(indexText(), QStringLiteral("[]"));
}

TEST_F(TrashTest, AnItemRemovedBehindTheBinsBackIsDroppedOnRestore) {
  makeFile(in(QStringLiteral("a.jpg")));
  const auto entry = run(trash.put(in(QStringLiteral("a.jpg"))));
  // The first listing sets the count and emits changed() for it. Doing that before the spy is made
  // leaves the one signal below to the dropped entry.
  run(trash.all());
  QFile::remove(entry->bin());
  QSignalSpy changes(&trash, &TrashSource::changed);
  // A missing bin file is no error here: the answer is empty and the stale entry leaves the index.
  EXPECT_FALSE(run(trash.restoreOne(*entry)));
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(indexText(), QStringLiteral("[]"));
  EXPECT_EQ(trash.count(), 0);
}

TEST_F(TrashTest, ARestoreThatCannotMoveFailsAndKeepsTheItem) {
  makeFile(in(QStringLiteral("sub/a.jpg")));
  const auto entry = run(trash.put(in(QStringLiteral("sub/a.jpg"))));
  QDir(in(QStringLiteral("sub"))).removeRecursively();
  // A plain file in the folder's place makes it impossible to create the folder, whatever rights
  // the test runs with.
  makeFile(in(QStringLiteral("sub")), "a file where the folder was");
  EXPECT_THROW(run(trash.restoreOne(*entry)), TrashFileError);
  EXPECT_THROW(run(trash.restore({*entry})), TrashFileError);
  // The item stays in the bin and in the list, so a later try can still succeed, and the callback
  // hears nothing because no move took place.
  EXPECT_TRUE(exists(entry->bin()));
  EXPECT_EQ(run(trash.all()).size(), 1u);
  EXPECT_TRUE(restored.empty());
}

TEST_F(TrashTest, PurgeDeletesWhatIsOlderThanThirtyDaysToTheMicrosecond) {
  // An item stamped exactly at the cutoff is as old as allowed and stays; one stamped a
  // microsecond earlier is too old.
  const std::int64_t cutoff = microsOf(now) - KelvoTrash::kKeepMicros;
  const TrashEntry kept = trashed(QStringLiteral("kept.jpg"), cutoff);
  const TrashEntry old = trashed(QStringLiteral("old.jpg"), cutoff - 1);
  const TrashEntry fresh = trashed(QStringLiteral("fresh.jpg"), microsOf(now) - 600'000'000);
  listAll({old, kept, fresh});

  EXPECT_EQ(run(trash.purge()), 1);
  EXPECT_FALSE(exists(old.bin()));
  EXPECT_TRUE(exists(kept.bin()));
  const auto rows = run(trash.rows());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].entry, fresh);
  EXPECT_EQ(rows[0].key, QStringLiteral("trash:") + fresh.bin());
  EXPECT_EQ(rows[0].name, QStringLiteral("fresh.jpg"));
  // Ten minutes have passed, which leaves 29 days, 23 hours and 50 minutes; goesIn() rounds down.
  EXPECT_EQ(rows[0].goesIn(), QStringLiteral("in 29 days"));
  // The time of deletion is the stamp plus the keeping time: cutoff + kKeepMicros is now, so this
  // item is due but not yet overdue.
  EXPECT_EQ(rows[1].goes, microsOf(now));
  EXPECT_EQ(rows[0].source, &trash);
}

TEST_F(TrashTest, AnEmptyObjectIndexListsNothingAndIsKeptAside) {
  // Valid JSON that is not a list counts as damaged too. Its text is kept under another name, so
  // the new index does not destroy it.
  writeIndex("{}");
  EXPECT_TRUE(run(trash.all()).empty());
  makeFile(in(QStringLiteral("a.jpg")));
  run(trash.put(in(QStringLiteral("a.jpg"))));
  EXPECT_EQ(index().size(), 1u);
  const QStringList aside = QDir(bin).entryList({QStringLiteral("index.json.damaged-*")});
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(contents(bin + QLatin1Char('/') + aside[0]), "{}");
}

TEST(TrashIndex, AnIndexThatCannotBeOpenedIsNeitherSetAsideNorRewritten) {
  ScratchFolder bin;
  const QString index = indexPathOf(bin.path());
  const QByteArray stored = "[]";
  makeFile(index, stored);
  makeFile(bin.file(QStringLiteral("1700000000000000-a.jpg")));  // an item no entry names
  ASSERT_TRUE(testing::openToOthers(bin.path()));
  ASSERT_TRUE(testing::closedByItsMode(index));
  // The writer passed to loadBin() just counts its calls, so an attempted rewrite shows up as a
  // number.
  int writes = 0;
  {
    // The guard lasts for this block. After it the mode is set back, because reading the index for
    // the comparison needs it open again.
    testing::AsOrdinaryUser user;
    // Unreadable differs from damaged: the list may be perfectly good, so setting it aside or
    // writing over it would lose the origins it holds.
    EXPECT_TRUE(readIndex(bin.path()).outOfReach);
    EXPECT_THROW(loadBin(bin.path(), 1, [&](const QString&, const QByteArray&) { ++writes; }), TrashFileError);
  }
  EXPECT_EQ(writes, 0);
  ASSERT_TRUE(QFile::setPermissions(index, QFile::ReadOwner | QFile::WriteOwner));
  EXPECT_EQ(contents(index), stored);
  EXPECT_TRUE(QDir(bin.path()).entryList({QStringLiteral("index.json.damaged-*")}).isEmpty());
}

// An index the user may not read is told once, as what it is, and left
// byte for byte as it was; the bin's items are still shown.
TEST_F(TrashTest, AnIndexThatCannotBeOpenedIsToldOnceAndLeftAsItIs) {
  if (testing::ranWithoutFileOverride()) return;
  const TrashEntry kept = trashed(QStringLiteral("a.jpg"), 1'700'000'000'000'000);
  listAll({kept});
  const QByteArray stored = contents(bin + QStringLiteral("/index.json"));
  ASSERT_TRUE(QFile::setPermissions(bin + QStringLiteral("/index.json"), QFileDevice::Permissions()));
  QSignalSpy unreadable(&trash, &KelvoTrash::indexUnreadable);
  QSignalSpy setAside(&trash, &KelvoTrash::indexSetAside);
  // The item is found by its bin name although its entry cannot be read. Listing twice checks that
  // the signal is not repeated.
  EXPECT_EQ(run(trash.all()).size(), 1u);
  EXPECT_EQ(run(trash.all()).size(), 1u);
  makeFile(in(QStringLiteral("b.jpg")));
  // With the old entries out of reach, a new index would lack their origins, so put() refuses and
  // b.jpg stays where it was.
  EXPECT_THROW(run(trash.put(in(QStringLiteral("b.jpg")))), TrashFileError);
  ASSERT_EQ(unreadable.size(), 1);
  EXPECT_EQ(unreadable[0][0].toString(), bin + QStringLiteral("/index.json"));
  EXPECT_EQ(setAside.size(), 0);
  ASSERT_TRUE(QFile::setPermissions(bin + QStringLiteral("/index.json"), QFile::ReadOwner | QFile::WriteOwner));
  EXPECT_EQ(contents(bin + QStringLiteral("/index.json")), stored);
  EXPECT_EQ(binNames(), (QStringList{QStringLiteral("1700000000000000_a.jpg"), QStringLiteral("index.json")}));
  EXPECT_TRUE(exists(in(QStringLiteral("b.jpg"))));
}

TEST_F(TrashTest, ACorruptIndexIsSetAsideAndTheListRebuiltFromTheBin) {
  for (const char* name : {"a.jpg", "b.jpg"}) makeFile(in(QStringLiteral("photos/") + QLatin1String(name)));
  const auto a = run(trash.put(in(QStringLiteral("photos/a.jpg"))));
  now = now.addSecs(1);
  const auto b = run(trash.put(in(QStringLiteral("photos/b.jpg"))));
  // Forty bytes end inside the first entry, which makes the text invalid JSON and takes both
  // entries with it.
  const QByteArray broken = contents(bin + QStringLiteral("/index.json")).left(40);
  writeIndex(broken);

  // The bin names are enough to rebuild the list: the digits before the underscore give at(), the
  // rest gives name().
  const auto listed = run(trash.all());
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].bin(), b->bin());
  EXPECT_EQ(listed[0].at(), b->at());
  EXPECT_EQ(listed[1].bin(), a->bin());
  // Where an item came from was in the broken list: it is not known, and
  // the item goes where the bin's owner says, under its own name.
  EXPECT_FALSE(listed[1].originKnown());
  EXPECT_EQ(listed[1].from(), QString());
  EXPECT_EQ(listed[1].name(), QStringLiteral("a.jpg"));
  const QStringList aside = QDir(bin).entryList({QStringLiteral("index.json.damaged-*")});
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(contents(bin + QLatin1Char('/') + aside[0]), broken);
  EXPECT_EQ(index().size(), 2u);

  makeFile(in(QStringLiteral("c.jpg")));
  run(trash.put(in(QStringLiteral("c.jpg"))));
  EXPECT_EQ(index().size(), 3u);
  EXPECT_EQ(run(trash.restoreOne(listed[1])), in(QStringLiteral("home/a.jpg")));
  EXPECT_TRUE(exists(in(QStringLiteral("home/a.jpg"))));
  EXPECT_FALSE(exists(in(QStringLiteral("a.jpg"))));
}

TEST_F(TrashTest, PathsOutsideTheBinAreNeverTouched) {
  const QString outside = in(QStringLiteral("precious.jpg"));
  makeFile(outside, "precious");
  // Twice the keeping time, so purge() would delete each of these if it believed their paths.
  const std::int64_t ancient = microsOf(now) - 2 * KelvoTrash::kKeepMicros;
  const TrashEntry good = trashed(QStringLiteral("good.jpg"), ancient);
  const TrashEntry foreign(outside, in(QStringLiteral("x.jpg")), ancient, false);
  // This path starts with the bin's own path but leaves it through `..`, so comparing beginnings
  // as text is not enough.
  const TrashEntry climbing(bin + QStringLiteral("/../precious.jpg"), in(QStringLiteral("y.jpg")), ancient, false);
  // The index does lie in the bin, yet it is not an item; treating it as one would delete the
  // list.
  const TrashEntry index(bin + QStringLiteral("/index.json"), in(QStringLiteral("z.jpg")), ancient, false);
  listAll({foreign, good, climbing, index});

  EXPECT_EQ(run(trash.all()).size(), 1u);
  EXPECT_EQ(run(trash.purge()), 1);
  EXPECT_FALSE(run(trash.restoreOne(foreign)));
  // Handed over directly, without the index in between: erase() has to check the paths of its
  // arguments as well.
  run(trash.erase({foreign, climbing, index}));
  EXPECT_EQ(contents(outside), "precious");
  EXPECT_FALSE(exists(in(QStringLiteral("x.jpg"))));
  EXPECT_TRUE(QFile::exists(bin + QStringLiteral("/index.json")));
  EXPECT_EQ(QDir(bin).entryList({QStringLiteral("index.json.damaged-*")}).size(), 1);
}

TEST_F(TrashTest, WhenTheIndexCannotBeWrittenPutMovesTheItemBack) {
  const QString photo = in(QStringLiteral("a.jpg"));
  makeFile(photo, "mine");
  // The file is moved before the index is written, so a failing write has to be answered by moving
  // it back; otherwise the item would sit in the bin unlisted.
  trash.setIndexWriterForTesting([](const QString&, const QByteArray&) { throw std::runtime_error("disk full"); });
  QSignalSpy changes(&trash, &TrashSource::changed);
  EXPECT_THROW(run(trash.put(photo)), std::runtime_error);
  EXPECT_EQ(contents(photo), "mine");
  EXPECT_TRUE(binNames().isEmpty());
  EXPECT_EQ(changes.count(), 0);
  trash.setIndexWriterForTesting(nullptr);
  EXPECT_TRUE(run(trash.all()).empty());
}

TEST_F(TrashTest, APutBackWhoseIndexCannotBeWrittenLeavesTheItemInTheBinAndSaysTheDiskIsFull) {
  const QString photo = in(QStringLiteral("a.jpg"));
  makeFile(photo, "mine");
  const auto entry = run(trash.put(photo));
  ASSERT_TRUE(entry);
  trash.setIndexWriterForTesting([](const QString&, const QByteArray&) {
    // Unlike the plain error in the previous test, this failure reaches the caller as a
    // TrashFileError carrying the sentence about the full disk.
    throw WriteFailure("cannot write index.json: No space left on device", true);
  });
  // Both ways run on the same entry, which works because the first failure leaves the item in the
  // bin.
  for (bool one : {true, false}) {
    SCOPED_TRACE(one ? "restoreOne" : "restore");
    try {
      if (one) {
        run(trash.restoreOne(*entry));
      } else {
        run(trash.restore({*entry}));
      }
      ADD_FAILURE() << "the Put back did not fail";
    } catch (const TrashFileError& error) {
      EXPECT_EQ(error.message(), QString::fromLatin1(kDiskFullSentence));
    }
    EXPECT_FALSE(QFile::exists(photo)) << "out of the bin while the bin still lists it";
    EXPECT_EQ(contents(entry->bin()), "mine");
  }
  EXPECT_TRUE(restored.empty());
  trash.setIndexWriterForTesting(nullptr);
  ASSERT_EQ(run(trash.all()).size(), 1u);
  EXPECT_EQ(run(trash.restoreOne(*entry)), photo);
  EXPECT_EQ(contents(photo), "mine");
}

TEST_F(TrashTest, AnItemThatNoEntryListsIsListedAgain) {
  // What a crash between the move and the index write leaves behind.
  const TrashEntry listed = trashed(QStringLiteral("a.jpg"), microsOf(now) - 5);
  listAll({listed});
  const TrashEntry orphan = trashed(QStringLiteral("b.jpg"), microsOf(now) - 3);
  // A name ending in .part is an unfinished copy. It must not be listed, so two entries are
  // expected from three files.
  makeFile(bin + QStringLiteral("/9_c.jpg.part"));
  const auto entries = run(trash.all());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].bin(), orphan.bin());
  EXPECT_EQ(index().size(), 2u);
}

TEST_F(TrashTest, AnItemThatNoEntryListsIsClaimedByItsOriginOnceAtTheEarliestStampSinceItsMove) {
  const std::int64_t since = microsOf(now) - 10;
  const QString from = in(QStringLiteral("photos/b.jpg"));
  // One listed and one older than the move, under the same name; another name; two orphans of the move's name.
  const TrashEntry listed = trashed(QStringLiteral("b.jpg"), since + 1);
  listAll({listed});
  const TrashEntry older = trashed(QStringLiteral("b.jpg"), since - 1);
  trashed(QStringLiteral("c.jpg"), since + 2);
  const TrashEntry orphan = trashed(QStringLiteral("b.jpg"), since + 3);
  const TrashEntry later = trashed(QStringLiteral("b.jpg"), since + 4);
  const Json extra = {{"cameraItem", {{"path", from.toStdString()}}}};
  // Of the five files, since + 1 is listed already, since - 1 is older than the move and since + 2
  // has another name. That leaves since + 3 and since + 4, and the earlier one is claimed: it gets
  // the origin and the extra data, while the later one stays listed without an origin.
  EXPECT_TRUE(run(trash.claim(from, extra, since)));
  std::map<QString, TrashEntry> entries;
  for (const TrashEntry& entry : run(trash.all())) entries.emplace(entry.bin(), entry);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries.at(orphan.bin()), TrashEntry(orphan.bin(), from, orphan.at(), false, extra));
  EXPECT_EQ(entries.at(listed.bin()), listed);
  for (const TrashEntry& other : {older, later}) EXPECT_FALSE(entries.at(other.bin()).originKnown());
  EXPECT_FALSE(run(trash.claim(in(QStringLiteral("photos/d.jpg")), extra, since)));
}

TEST_F(TrashTest, WhatCouldNotBeDeletedStaysListedAndIsTriedAgain) {
  makeFile(in(QStringLiteral("album/stuck.jpg")));
  const auto entry = run(trash.put(in(QStringLiteral("album"))));
  const QString stuck = entry->bin() + QStringLiteral("/stuck.jpg");
  // The immutable flag stops deletion even for root. Setting it needs rights and a file system
  // that supports it, so the test is skipped where that fails.
  if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), stuck}) != 0) {
    GTEST_SKIP() << "cannot make a file undeletable here";
  }
  try {
    run(trash.erase({*entry}));
    ADD_FAILURE() << "erase said it deleted an item that is still there";
  } catch (const TrashFileError& error) {
    // The error names the item in the bin, not the file inside it that could not be deleted.
    EXPECT_EQ(error.path(), entry->bin());
  }
  EXPECT_EQ(run(trash.all()).size(), 1u);
  now = now.addDays(31);
  // Past the 30 days purge() tries again, but it counts just what is gone, and it does not throw
  // where erase() did.
  EXPECT_EQ(run(trash.purge()), 0);
  EXPECT_EQ(run(trash.all()).size(), 1u);

  QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), stuck});
  EXPECT_EQ(run(trash.purge()), 1);
  EXPECT_FALSE(exists(entry->bin()));
  EXPECT_EQ(indexText(), QStringLiteral("[]"));
}

TEST_F(TrashTest, OverlappingPurgeAndPutsLoseNothing) {
  const std::int64_t ancient = microsOf(now) - 2 * KelvoTrash::kKeepMicros;
  // Three items for the purge to delete. n3 goes in beforehand so that there is something to put
  // back while the purge and the puts are under way.
  listAll({trashed(QStringLiteral("o1.jpg"), ancient), trashed(QStringLiteral("o2.jpg"), ancient + 1),
           trashed(QStringLiteral("o3.jpg"), ancient + 2)});
  for (int i = 0; i < 4; ++i) makeFile(in(QStringLiteral("n%1.jpg").arg(i)));
  const auto kept = run(trash.put(in(QStringLiteral("n3.jpg"))));

  // Started together; none waits for another.
  auto purging = trash.purge();
  auto put0 = trash.put(in(QStringLiteral("n0.jpg")));
  auto restoring = trash.restoreOne(*kept);
  auto put1 = trash.put(in(QStringLiteral("n1.jpg")));
  auto put2 = trash.put(in(QStringLiteral("n2.jpg")));
  // Each of these calls changes the same index. If one wrote from a list read before another's
  // change, that change would be lost. Three purged and n3 put back must leave n0, n1 and n2.
  EXPECT_EQ(run(std::move(purging)), 3);
  EXPECT_TRUE(run(std::move(put0)));
  EXPECT_TRUE(run(std::move(put1)));
  EXPECT_TRUE(run(std::move(put2)));
  EXPECT_EQ(run(std::move(restoring)), in(QStringLiteral("n3.jpg")));

  QStringList names;
  for (const Json& element : index()) names << QString::fromStdString(element["from"].get<std::string>());
  names.sort();
  EXPECT_EQ(names, (QStringList{in(QStringLiteral("n0.jpg")), in(QStringLiteral("n1.jpg")), in(QStringLiteral("n2.jpg"))}));
  EXPECT_EQ(binNames().size(), 4);  // three items and the index
}

TEST_F(TrashTest, CrossDeviceTrashAndRestore) {
  const auto otherFolder = testing::folderOnAnotherFileSystem(scratch.path());
  if (!otherFolder) GTEST_SKIP() << "no second file system";
  QTemporaryDir& other = *otherFolder;
  const QString album = other.filePath(QStringLiteral("album"));
  makeFile(album + QStringLiteral("/1.jpg"), QByteArray(300000, 'p'));
  // The album lies outside the root, so it goes to the bin of the first root. A rename cannot
  // cross file systems: the contents have to be copied and the original removed.
  const auto entry = run(trash.put(album));
  ASSERT_TRUE(entry);
  EXPECT_FALSE(exists(album));
  EXPECT_EQ(contents(entry->bin() + QStringLiteral("/1.jpg")), QByteArray(300000, 'p'));
  EXPECT_EQ(run(trash.restoreOne(*entry)), album);
  EXPECT_EQ(contents(album + QStringLiteral("/1.jpg")), QByteArray(300000, 'p'));
  EXPECT_EQ(binNames(), QStringList{QStringLiteral("index.json")});
}

TEST_F(TrashTest, CountIsLearntOnceAndRootsNameOneBinOnce) {
  QSignalSpy changes(&trash, &TrashSource::changed);
  EXPECT_TRUE(run(trash.all()).empty());
  EXPECT_EQ(trash.count(), 0);
  // Learning the count, even a count of 0, emits changed() once; a second listing with the same
  // result stays silent.
  EXPECT_EQ(changes.count(), 1);
  run(trash.all());
  EXPECT_EQ(changes.count(), 1);

  makeFile(in(QStringLiteral("a.jpg")));
  run(trash.put(in(QStringLiteral("a.jpg"))));
  EXPECT_EQ(trash.count(), 1);
  // One folder in three spellings. Were they taken for separate bins, the item would be listed
  // more than once.
  roots = QStringList{scratch.path() + QLatin1Char('/'), scratch.path().toUpper(), scratch.path()};
  EXPECT_EQ(run(trash.all()).size(), 1u);
}

TEST_F(TrashTest, RowsOfOtherSourcesAreLeftAlone) {
  ScratchFolder otherRoot;
  const QStringList otherRoots{otherRoot.path()};
  KelvoTrash other = makeTrash(&otherRoots);
  makeFile(in(QStringLiteral("mine.jpg")));
  makeFile(otherRoot.file(QStringLiteral("theirs.jpg")));
  run(trash.put(in(QStringLiteral("mine.jpg")), Json{{"addOnRestore", true}}));
  run(other.put(otherRoot.file(QStringLiteral("theirs.jpg"))));

  std::vector<TrashRow> rows = run(trash.rows());
  const std::vector<TrashRow> theirs = run(other.rows());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].label, QStringLiteral("Camera, not kept"));
  EXPECT_FALSE(theirs[0].label);
  rows.insert(rows.end(), theirs.begin(), theirs.end());

  // Both rows are passed but one is counted: the row of `trash` is skipped, so mine.jpg stays in
  // its bin.
  EXPECT_EQ(run(other.restoreRows(rows)).count, 1);
  EXPECT_TRUE(exists(otherRoot.file(QStringLiteral("theirs.jpg"))));
  EXPECT_FALSE(exists(in(QStringLiteral("mine.jpg"))));
  // theirs.jpg is already back in place, so its row is stale here; erasing it raises no error, and
  // the other row is again left alone.
  run(other.eraseRows(rows));
  EXPECT_EQ(run(trash.all()).size(), 1u);
  run(trash.eraseRows(rows));
  EXPECT_TRUE(run(trash.all()).empty());
}

// Names as long as the roll allows, as the file system counts them: in
// ASCII, in three-byte letters, and without an extension.
QString longName(const QString& letter, int count, const QString& extension = QStringLiteral(".jpg")) {
  return letter.repeated(count) + extension;
}
// Limits on a file name count encoded bytes, not letters: in UTF-8, 66 times 写 with .jpg is 66 * 3
// + 4 = 202 bytes.
qsizetype bytesOf(const QString& name) { return QFile::encodeName(name).size(); }

struct LongName {
  QString name;
  qsizetype bytes;
};
std::vector<LongName> longNames(const std::vector<std::pair<QString, int>>& letters) {
  std::vector<LongName> names;
  for (const auto& [letter, count] : letters) {
    // A letter of `-` stands for a name without an extension: a run of n's as long as the count,
    // so 255 gives 255 bytes.
    const QString name = letter == QStringLiteral("-") ? QString(count, QLatin1Char('n')) : longName(letter, count);
    names.push_back({name, bytesOf(name)});
  }
  return names;
}

// Every name up to the longest goes into the bin and comes back under its
// own name: the bin's copy is named shorter where it has to be, while the
// entry and the row keep the real name and path.
TEST_F(TrashTest, NamesUpToTheLongestGoIntoTheBinAndComeBackUnderTheirOwnNames) {
  const auto otherFolder = testing::folderOnAnotherFileSystem(scratch.path());
  const std::vector<LongName> names = longNames({{QStringLiteral("a"), 196},  // 200 bytes
                                                 {QStringLiteral("a"), 234},  // 238: the longest that fitted before
                                                 {QStringLiteral("a"), 235},
                                                 {QStringLiteral("a"), 246},
                                                 {QStringLiteral("a"), 251},  // 255
                                                 {QStringLiteral("-"), 255},
                                                 {QString::fromUtf8("写"), 66},  // 202
                                                 {QString::fromUtf8("写"), 79},  // 241
                                                 {QString::fromUtf8("写"), 83},  // 253
                                                 {QStringLiteral("é"), 125}});   // 254, letters of two bytes
  for (const bool acrossDrives : {false, true}) {
    if (acrossDrives && !otherFolder) continue;
    const QString folder = acrossDrives ? otherFolder->filePath(QStringLiteral("photos")) : in(QStringLiteral("photos"));
    for (const LongName& c : names) {
      SCOPED_TRACE(::testing::Message() << c.bytes << " bytes" << (acrossDrives ? " across drives" : ""));
      ASSERT_LE(c.bytes, 255);
      const QString photo = folder + QLatin1Char('/') + c.name;
      makeFile(photo, c.name.toUtf8());
      const auto entry = run(trash.put(photo, Json{{"cameraItem", {{"kind", "photo"}}}}));
      ASSERT_TRUE(entry);
      EXPECT_FALSE(exists(photo));
      EXPECT_EQ(contents(entry->bin()), c.name.toUtf8());
      EXPECT_TRUE(TrashPaths::nameOf(entry->bin()).endsWith(QStringLiteral(".jpg")) || !c.name.endsWith(QStringLiteral(".jpg")));
      // The stamp has 16 digits here and the underscore adds one, so a 238-byte name would come to
      // 255 and leave no room for the five bytes of the suffix; it has to be cut in the bin.
      EXPECT_LE(bytesOf(TrashPaths::nameOf(entry->bin())), 250);  // room for a copy's ".part"
      EXPECT_EQ(entry->from(), photo);
      const std::vector<TrashRow> rows = run(trash.rows());
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0].name, c.name);
      EXPECT_EQ(run(trash.restoreOne(rows[0].entry)), photo);
      EXPECT_EQ(contents(photo), c.name.toUtf8());
      // The bin is empty again, which the next round needs for its check on a single row.
      EXPECT_EQ(binNames(), QStringList{QStringLiteral("index.json")});
    }
  }
}

// A Put back beside a file that took the place of a name at the longest:
// the number goes in and the name is cut to make room for it.
TEST_F(TrashTest, APutBackBesideANameAtTheLongestCutsTheNameToFitItsNumber) {
  std::vector<LongName> names = longNames({{QStringLiteral("b"), 248},  // 252 bytes
                                           {QStringLiteral("b"), 251},  // 255
                                           {QStringLiteral("-"), 254},
                                           {QString::fromUtf8("写"), 83},    // 253
                                           {QString::fromUtf8("😀"), 62}});  // 252, letters of four bytes
  const QString noExtension = QString::fromUtf8("写").repeated(85);  // 255
  names.push_back({noExtension, bytesOf(noExtension)});
  for (const LongName& c : names) {
    SCOPED_TRACE(::testing::Message() << c.bytes << " bytes: " << c.name.left(4).toStdString());
    const QString photo = in(QStringLiteral("photos/") + c.name);
    makeFile(photo, "mine");
    const auto entry = run(trash.put(photo));
    ASSERT_TRUE(entry);
    makeFile(photo, "newcomer");
    const std::optional<QString> back = run(trash.restoreOne(*entry));
    ASSERT_TRUE(back);
    const QString name = TrashPaths::nameOf(*back);
    EXPECT_EQ(TrashPaths::folderOf(*back), in(QStringLiteral("photos")));
    EXPECT_LE(bytesOf(name), 255);
    const qsizetype dot = c.name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? c.name.mid(dot) : QString();
    EXPECT_TRUE(name.endsWith(QStringLiteral(" (2)") + extension)) << name.toStdString();
    // With the four characters of the number and the extension taken off, the rest has to be a
    // beginning of the old name. For 83 times 写 and .jpg, 253 + 4 = 257 is too long; dropping one
    // letter gives 254.
    EXPECT_TRUE(c.name.startsWith(name.left(name.size() - 4 - extension.size())));  // cut between letters
    EXPECT_EQ(contents(*back), "mine");
    EXPECT_EQ(contents(photo), "newcomer");

    // The newcomer goes into the bin too and comes back beside both.
    const auto newcomer = run(trash.put(photo));
    ASSERT_TRUE(newcomer);
    makeFile(photo, "third");
    const std::optional<QString> third = run(trash.restoreOne(*newcomer));
    ASSERT_TRUE(third);
    // The number 2 is held by the file put back first, so the next free one is 3.
    EXPECT_TRUE(third->endsWith(QStringLiteral(" (3)") + extension)) << third->toStdString();
    EXPECT_LE(bytesOf(TrashPaths::nameOf(*third)), 255);
    EXPECT_EQ(contents(*third), "newcomer");
    EXPECT_EQ(contents(*back), "mine");
    // Names of 248 and 251 b's can both be cut to the same 247 b's before the number, so a file
    // left from one round could take the (2) of the next.
    QDir(in(QStringLiteral("photos"))).removeRecursively();
  }
}

// A bin that earlier versions wrote (each item under its whole name after
// the stamp, up to the 238 bytes that fitted) is listed, put back, claimed
// and emptied as before.
TEST_F(TrashTest, ABinWrittenByEarlierVersionsIsListedPutBackAndEmptied) {
  // 234 + 4 bytes, and 17 for stamp and underscore, make a bin name of exactly 255. put() does not
  // make names this long, but the bin may hold them and they have to be readable.
  const QString longest = QString(234, QLatin1Char('c')) + QStringLiteral(".jpg");
  const std::int64_t at = microsOf(now) - 1000;
  const TrashEntry first = trashed(longest, at);
  const TrashEntry second = trashed(QStringLiteral("d.jpg"), at + 1);
  const TrashEntry third = trashed(QString::fromUtf8("写").repeated(78) + QStringLiteral(".jpg"), at + 2);
  listAll({first, second});
  const TrashEntry orphan = third;  // a put cut off before it listed its item
  EXPECT_EQ(bytesOf(TrashPaths::nameOf(first.bin())), 255);

  const Json extra = {{"cameraItem", {{"kind", "photo"}}}};
  // The claim has to match the bin's whole 255-byte name, although the name put() would make for
  // this origin is shorter.
  EXPECT_TRUE(run(trash.claim(orphan.from(), extra, at)));
  const std::vector<TrashRow> rows = run(trash.rows());
  ASSERT_EQ(rows.size(), 3u);
  std::map<QString, TrashRow> byName;
  for (const TrashRow& row : rows) byName.emplace(row.name, row);
  ASSERT_TRUE(byName.count(longest) && byName.count(QStringLiteral("d.jpg")) && byName.count(TrashPaths::nameOf(orphan.from())));
  EXPECT_EQ(byName.at(TrashPaths::nameOf(orphan.from())).entry, TrashEntry(orphan.bin(), orphan.from(), orphan.at(), false, extra));

  EXPECT_EQ(run(trash.restoreOne(byName.at(longest).entry)), first.from());
  EXPECT_EQ(contents(first.from()), "photo");
  EXPECT_EQ(run(trash.restoreOne(byName.at(TrashPaths::nameOf(orphan.from())).entry)), orphan.from());
  run(trash.eraseRows({byName.at(QStringLiteral("d.jpg"))}));
  EXPECT_EQ(binNames(), QStringList{QStringLiteral("index.json")});
  EXPECT_EQ(indexText(), QStringLiteral("[]"));
}

// A put cut off between the move and the index write is claimed by its
// origin also when the bin's copy has a shortened name.
TEST_F(TrashTest, AnUnlistedItemUnderAShortenedNameIsClaimedByItsOrigin) {
  const QString from = in(QStringLiteral("photos/") + QString(251, QLatin1Char('e')) + QStringLiteral(".jpg"));
  const std::int64_t at = microsOf(now);
  // The origin's name is 255 bytes, and 17 more for the stamp do not fit, so binName() shortens
  // it. The file is planted under that name without an index entry.
  const QString inBin = bin + QLatin1Char('/') + TrashPaths::binName(at, TrashPaths::nameOf(from));
  makeFile(inBin, "cut off");
  const Json extra = {{"cameraItem", {{"kind", "photo"}}}};
  // Just part of the name survives in the bin, so comparing whole names would find nothing. The
  // entry made here holds the full path again, and the put back below depends on it.
  EXPECT_TRUE(run(trash.claim(from, extra, at - 5)));
  const std::vector<TrashEntry> entries = run(trash.all());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], TrashEntry(inBin, from, at, false, extra));
  EXPECT_EQ(run(trash.restoreOne(entries[0])), from);
  EXPECT_EQ(contents(from), "cut off");
}

TEST(KelvoTrashBins, TheLongestRootHoldingThePathWins) {
  const QStringList roots{QStringLiteral("C:\\Data"), QStringLiteral("C:\\Data\\Camera"), QStringLiteral("D:\\"),
                          QStringLiteral("c:\\data\\camera")};
  struct Case {
    const char* path;
    QStringList roots;
    const char* bin;
  };
  // Letter case is ignored in matching, but the bin keeps the root's own spelling. Roots match by
  // whole folder names: Cameras is not inside Camera, so Data wins. The root of drive D already
  // ends in a separator, so none is added. A path under no root goes to the first one, and without
  // roots the bin lies beside the file.
  const Case cases[] = {
      {"c:\\data\\camera\\x.jpg", roots, "C:\\Data\\Camera/camera_roll_trash"},
      {"C:\\Data\\Cameras\\x.jpg", roots, "C:\\Data/camera_roll_trash"},
      {"D:\\x.jpg", roots, "D:\\camera_roll_trash"},
      {"E:\\x.jpg", roots, "C:\\Data/camera_roll_trash"},
      {"/home/me/x.jpg", {}, "/home/me/camera_roll_trash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(KelvoTrash::binIn(QString::fromUtf8(c.path), c.roots), QString::fromUtf8(c.bin));
  }
}

}  // namespace
}  // namespace kelvo
