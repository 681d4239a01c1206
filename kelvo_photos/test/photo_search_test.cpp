// The photo search service end to end on a roll of its own, the real
// inference service with the stand-in models and a real index worker.
#include "services/photo_search/clip_model.h"
#include "services/photo_search/photo_search.h"
#include "services/places/city_index.h"
#include "services/places/media_places.h"
#include "services/places/places.h"

#include "services/photo_search/photo_index_store.h"
#include "services/sqlite_db.h"

#include "background.h"
#include "engine_binding.h"
#include "onnx_runtime_service_impl.h"
#include "window_lifecycle.h"
#include "roll_test_support.h"
#include "named_pipe.h"
#include "slow_file.h"
#include "city_fixture.h"
#include "damaged_pages.h"
#include "pool_latch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace kelvo {
namespace {

using testing::run;
using testing::waitUntil;

QString standIn(const char* name) { return QStringLiteral(KELVO_STAND_IN_MODELS "/") + QString::fromLatin1(name); }

ClipModelFile file(const char* name) { return {QString::fromLatin1(name), QFileInfo(standIn(name)).size()}; }

void writeJpeg(const QString& path, QColor colour, std::int64_t modifiedMs, const QStringList& gps = {}) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImage image(320, 240, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(path, "JPG", 95));
  if (!gps.isEmpty()) {
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"), QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original")}
                                                   << gps << path);
    ASSERT_TRUE(exiftool.waitForFinished(30000));
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(QDateTime::fromMSecsSinceEpoch(modifiedMs), QFileDevice::FileModificationTime));
}

// The index's `column` ("seq", "place") of the photo under `key`, read
// beside the service.
QString storedOf(const QString& indexFolder, const QString& key, const char* column) {
  SqliteDb db(indexFolder + QStringLiteral("/index.db"), SqliteDb::Mode::readOnly);
  SqliteStatement s(db.handle(), (std::string("SELECT ") + column + " FROM photos WHERE key = ?").c_str());
  s.bind(1, key);
  if (!s.step()) return QStringLiteral("missing");
  return s.isNull(0) ? QStringLiteral("none") : s.text(0);
}

QString seqOf(const QString& indexFolder, const QString& key) { return storedOf(indexFolder, key, "seq"); }

class PhotoSearchTest : public testing::RollTest {
 protected:
  std::unique_ptr<OnnxRuntimeService> inference = makeOnnxRuntimeService();
  std::unique_ptr<ClipModel> model;
  std::unique_ptr<MediaPlaces> places;
  std::unique_ptr<PhotoSearch> search;

  PhotoSearchTest() {
    EngineBinding::setServiceForTesting(OnnxRuntimeService::kRegistrarName, inference.get());
    CityIndex::replaceInstanceForTesting(std::make_unique<CityIndex>(
        CitySources{scratch.file(QStringLiteral("no-cities")), scratch.file(QStringLiteral("places"))}));
    Places::forgetForTesting();
    model = std::make_unique<ClipModel>(ClipModelFiles{file("vision.onnx"), file("text.onnx"), file("tokenizer.json"),
                                                       QStringLiteral(KELVO_STAND_IN_MODELS),
                                                       scratch.file(QStringLiteral("models"))});
    places = std::make_unique<MediaPlaces>(scratch.file(QStringLiteral("camera_places_v2.json")));
  }
  ~PhotoSearchTest() override {
    WindowLifecycle::instance().report(false);
    if (search) waitUntil([&] { return !search->working(); });
    search.reset();
    CityIndex::replaceInstanceForTesting(nullptr);
    EngineBinding::setServiceForTesting(OnnxRuntimeService::kRegistrarName, nullptr);
  }

  PhotoSearch& makeSearch() {
    makeRoll();
    PhotoSearchParts parts;
    parts.model = model.get();
    parts.roll = roll.get();
    parts.preferences = store.get();
    parts.places = places.get();
    parts.indexFolder = scratch.file(QStringLiteral("photo_search"));
    parts.cameraFolder = [] { return cameraFolder(); };
    search = std::make_unique<PhotoSearch>(parts);
    return *search;
  }
  // Opens the service and waits until the index holds `done` rows with no loop running.
  void openAndIndex(int done) {
    run(search->open());
    ASSERT_TRUE(waitUntil([&] { return !search->working() && search->counts().done == done; }, std::chrono::seconds(60)))
        << search->counts().done;
  }
  std::vector<QString> find(const char* text) {
    std::vector<QString> names;
    for (const PhotoHit& hit : run(search->search(QString::fromUtf8(text)))) names.push_back(QFileInfo(hit.uri).fileName());
    return names;
  }
};

TEST_F(PhotoSearchTest, IndexesTheRollAndFindsPhotosByTheirColourAndYear) {
  const std::int64_t in2019 = QDateTime(QDate(2019, 6, 1), QTime(12, 0)).toMSecsSinceEpoch();
  const std::int64_t in2021 = QDateTime(QDate(2021, 6, 1), QTime(12, 0)).toMSecsSinceEpoch();
  writeJpeg(inCamera(QStringLiteral("red.jpg")), QColor(230, 20, 20), in2019,
            {QStringLiteral("-GPSLatitude=40 26 46"), QStringLiteral("-GPSLatitudeRef=N"),
             QStringLiteral("-GPSLongitude=79 58 56"), QStringLiteral("-GPSLongitudeRef=W")});
  writeJpeg(inCamera(QStringLiteral("green.jpg")), QColor(20, 210, 30), in2021);
  writeJpeg(inCamera(QStringLiteral("blue.jpg")), QColor(20, 30, 220), in2021);
  makeSearch();
  // Nothing counted yet: an answer now would not be the whole index's.
  EXPECT_FALSE(search->settled());
  openAndIndex(3);
  EXPECT_EQ(search->counts().total, 3);
  EXPECT_EQ(search->counts().failed, 0);
  EXPECT_TRUE(waitUntil([&] { return search->settled(); }));

  for (const auto& [words, best] : {std::pair{"red", "red.jpg"}, std::pair{"Photos of blue", "blue.jpg"},
                                    std::pair{"green 2021", "green.jpg"}}) {
    const std::vector<QString> found = find(words);
    ASSERT_FALSE(found.empty()) << words;
    EXPECT_EQ(found.front(), QString::fromLatin1(best)) << words;
  }
  // Only 2021's photos are looked at.
  const std::vector<QString> in2021Only = find("red 2021");
  EXPECT_TRUE(std::find(in2021Only.begin(), in2021Only.end(), QStringLiteral("red.jpg")) == in2021Only.end());
  EXPECT_EQ(find("2019 red"), std::vector<QString>{QStringLiteral("red.jpg")});
  EXPECT_TRUE(find("   ").empty());

  // Places came with the vectors: a square, as no city list is there.
  waitUntil([&] { return places->placeOf(QStringLiteral("roll:%1").arg(in2019 * 1000)).has_value(); });
  EXPECT_EQ(places->placeOf(QStringLiteral("roll:%1").arg(in2019 * 1000)), QStringLiteral("40.4,-80.0"));
  EXPECT_EQ(places->placeOf(QStringLiteral("roll:%1").arg(in2021 * 1000)), QString());

  // A file deleted between indexing and searching is dropped from the answer.
  QFile::remove(inCamera(QStringLiteral("red.jpg")));
  const std::vector<QString> hits = find("red");
  EXPECT_TRUE(std::find(hits.begin(), hits.end(), QStringLiteral("red.jpg")) == hits.end());
}

TEST_F(PhotoSearchTest, ARollStillLoadingForAnotherCallerLeavesTheIndexAsItIs) {
  writeJpeg(inCamera(QStringLiteral("red.jpg")), QColor(230, 20, 20), 1'600'000'000'000);
  writeJpeg(inCamera(QStringLiteral("green.jpg")), QColor(20, 210, 30), 1'600'000'100'000);
  writeJpeg(inCamera(QStringLiteral("blue.jpg")), QColor(20, 30, 220), 1'600'000'200'000);
  makeSearch();
  openAndIndex(3);
  search.reset();
  run(roll->idle());

  // The next run: the home screen begins the roll's load, and the search
  // opens while the roll is still reading its stored list.
  makeSearch();
  testing::PoolLatch held;
  startLogged(roll->load(), "test");
  auto opening = search->open();
  ASSERT_TRUE(waitUntil([&] { return search->counts().total == 3; }));
  int lowest = 3;
  QObject::connect(search.get(), &PhotoSearch::changed, search.get(), [&] { lowest = std::min(lowest, search->counts().total); });
  QTest::qWait(200);
  EXPECT_TRUE(roll->items()->empty());
  held.release();
  run(std::move(opening));
  ASSERT_TRUE(waitUntil([&] { return !search->working() && roll->items()->size() == 3; }, std::chrono::seconds(60)));
  run(roll->idle());
  auto counting = search->open();
  run(std::move(counting));
  EXPECT_EQ(lowest, 3);
  EXPECT_EQ(search->counts().total, 3);
  EXPECT_EQ(search->counts().done, 3);
  EXPECT_EQ(find("red").front(), QStringLiteral("red.jpg"));
}

TEST_F(PhotoSearchTest, APictureTooLargeToReadIsMarkedFailedAndTheNextIsStillIndexed) {
  writeJpeg(inCamera(QStringLiteral("red.jpg")), QColor(230, 20, 20), 1'600'000'000'000);
  // Newer, so it comes first: a sparse file larger than this machine's memory.
  QFile huge(inCamera(QStringLiteral("huge.jpg")));
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  ASSERT_TRUE(huge.resize(64LL * 1024 * 1024 * 1024));
  ASSERT_TRUE(huge.setFileTime(QDateTime::fromMSecsSinceEpoch(1'600'000'100'000), QFileDevice::FileModificationTime));
  huge.close();
  makeSearch();
  // Both are done, the one marked failed.
  openAndIndex(2);
  EXPECT_EQ(search->counts().failed, 1);
  EXPECT_EQ(find("red").front(), QStringLiteral("red.jpg"));
}

TEST_F(PhotoSearchTest, PausingStopsIndexingAndResumingGoesOn) {
  writeJpeg(inCamera(QStringLiteral("red.jpg")), QColor(230, 20, 20), 1'600'000'000'000);
  run(store->setBool(PhotoSearch::kPausedKey, true));
  makeSearch();
  run(search->open());
  ASSERT_TRUE(waitUntil([&] { return search->counts().total == 1; }));
  EXPECT_EQ(search->counts().done, 0);
  EXPECT_TRUE(search->paused());
  search->setPaused(false);
  ASSERT_TRUE(waitUntil([&] { return !search->working() && search->counts().done == 1; }, std::chrono::seconds(60)));
  EXPECT_EQ(store->getBool(PhotoSearch::kPausedKey), false);
  // A search keeps the service's worker: what comes later is still indexed.
  EXPECT_EQ(find("red"), std::vector<QString>{QStringLiteral("red.jpg")});

  // Hidden (minimised), nothing new is indexed until the window shows
  // again; a change of focus meanwhile is not "shown".
  WindowLifecycle::instance().report(true);
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  writeJpeg(inCamera(QStringLiteral("blue.jpg")), QColor(20, 30, 220), 1'600'000'100'000);
  run(roll->rescan());
  search->refresh();
  ASSERT_TRUE(waitUntil([&] { return search->counts().total == 2; }));
  EXPECT_EQ(search->counts().done, 1);
  EXPECT_FALSE(search->working());
  WindowLifecycle::instance().report(false);
  ASSERT_TRUE(waitUntil([&] { return !search->working() && search->counts().done == 2; }, std::chrono::seconds(60)));
}

TEST_F(PhotoSearchTest, WithSearchOffNothingIsIndexedButASearchStillRuns) {
  writeJpeg(inCamera(QStringLiteral("red.jpg")), QColor(230, 20, 20), 1'600'000'000'000);
  run(store->setBool(PhotoSearch::kOnKey, false));
  makeSearch();
  run(search->open());
  search->refresh();
  EXPECT_FALSE(search->enabled());
  EXPECT_FALSE(search->working());
  EXPECT_EQ(search->counts().total, 0);
  // The worker starts on demand; the index is empty.
  EXPECT_TRUE(find("red").empty());
}

TEST_F(PhotoSearchTest, ASearchWithoutTheModelFailsWithItsProblem) {
  model = std::make_unique<ClipModel>(ClipModelFiles{{QStringLiteral("missing.onnx"), 1}, file("text.onnx"),
                                                     file("tokenizer.json"), QStringLiteral(KELVO_STAND_IN_MODELS),
                                                     scratch.file(QStringLiteral("models"))});
  makeSearch();
  try {
    run(search->search(QStringLiteral("red")));
    ADD_FAILURE() << "searched";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(QString::fromUtf8(error.what()),
              QStringLiteral("Photo search could not be set up: its image-text model is not installed. Put its file "
                             "missing.onnx in %1, then search again.")
                  .arg(QDir::toNativeSeparators(scratch.file(QStringLiteral("models")))));
  }
}

// Model files put in place while the program runs are taken at the next
// search, and the index then fills without a restart.
TEST_F(PhotoSearchTest, ModelFilesPutInPlaceWhileRunningAreTakenAtTheNextSearch) {
  const QString models = scratch.file(QStringLiteral("models"));
  model = std::make_unique<ClipModel>(ClipModelFiles{file("vision.onnx"), file("text.onnx"), file("tokenizer.json"),
                                                     scratch.file(QStringLiteral("no-assets")), models});
  writeJpeg(inCamera(QStringLiteral("red.jpg")), QColor(230, 20, 20), 1'600'000'000'000);
  writeJpeg(inCamera(QStringLiteral("blue.jpg")), QColor(20, 30, 220), 1'600'000'100'000);
  makeSearch();
  run(search->open());
  ASSERT_TRUE(waitUntil([&] { return !search->working() && search->counts().total == 2 && model->problem(); },
                        std::chrono::seconds(20)));
  EXPECT_EQ(search->counts().done, 0);
  EXPECT_THROW(run(search->search(QStringLiteral("red"))), std::runtime_error);

  // The user puts the files where the problem says.
  for (const char* name : {"vision.onnx", "text.onnx", "tokenizer.json"})
    ASSERT_TRUE(QFile::copy(standIn(name), QDir(models).filePath(QString::fromLatin1(name))));
  (void)find("red");
  EXPECT_FALSE(model->problem());
  ASSERT_TRUE(waitUntil([&] { return !search->working() && search->counts().done == 2; }, std::chrono::seconds(30)))
      << "indexed " << search->counts().done << " of " << search->counts().total;
  EXPECT_EQ(find("red").front(), QStringLiteral("red.jpg"));
}

// The city list damaged at its length since the last run: indexing still
// ends, the list is put together again from its pieces and the photo with
// a position is placed in its city.
TEST_F(PhotoSearchTest, ACityListDamagedAtItsLengthIsPutTogetherAgainAndIndexingEnds) {
  const CitySources cities{scratch.file(QStringLiteral("city-assets")), scratch.file(QStringLiteral("places"))};
  std::vector<testing::FixtureCity> list{{"Pittsburgh", 40.4406, -79.9959, 20, 9}};
  for (int i = 0; i < 3000; ++i) list.push_back({"Village", -40.0 + i * 0.01, 100.0, 1, 9});
  testing::writeCityList(cities.assetsFolder, list);
  (void)CityStore::open(cities);
  const QString database = QDir(cities.placesFolder).filePath(QStringLiteral("cities-1.db"));
  const qint64 length = QFileInfo(database).size();
  ASSERT_GT(testing::overwritePagesOf(database, {QStringLiteral("places"), QStringLiteral("places_cell")}), 10);
  CityIndex::replaceInstanceForTesting(std::make_unique<CityIndex>(cities));

  const std::int64_t at = 1'600'000'000'000;
  writeJpeg(inCamera(QStringLiteral("red.jpg")), QColor(230, 20, 20), at,
            {QStringLiteral("-GPSLatitude=40 26 46"), QStringLiteral("-GPSLatitudeRef=N"),
             QStringLiteral("-GPSLongitude=79 58 56"), QStringLiteral("-GPSLongitudeRef=W")});
  writeJpeg(inCamera(QStringLiteral("green.jpg")), QColor(20, 210, 30), at + 100'000);
  makeSearch();
  openAndIndex(2);
  EXPECT_EQ(search->counts().total, 2);
  std::optional<QString> place;
  for (const CameraItem& item : *roll->items())
    if (item.name() == QStringLiteral("red.jpg")) place = places->placeOf(QStringLiteral("roll:%1").arg(item.takenAtMicros()));
  EXPECT_EQ(place, QStringLiteral("c:40.4406,-79.9959"));
  EXPECT_EQ(QFileInfo(database).size(), length);
  EXPECT_NO_THROW(CityStore::open(cities)->nearest(40.44, -79.99));
}

// The index damaged once the service has started (the file loses its
// tail, as a failing disk loses pages): the search that meets it has it
// kept aside and told, and the index is built again from the roll, so the
// photos are found again without a new start.
TEST_F(PhotoSearchTest, AnIndexDamagedWhileRunningIsKeptAsideAndBuiltAgain) {
  writeJpeg(inCamera(QStringLiteral("red.jpg")), QColor(230, 20, 20), 1'600'000'000'000);
  writeJpeg(inCamera(QStringLiteral("green.jpg")), QColor(20, 210, 30), 1'600'000'100'000);
  makeSearch();
  openAndIndex(2);
  // The next run starts on a sound index.
  search.reset();
  run(roll->idle());
  makeSearch();
  openAndIndex(2);
  QStringList told;
  int fewestDone = search->counts().done;  // what the counts have said since
  QObject heard;
  QObject::connect(search.get(), &PhotoSearch::indexKeptAside, &heard, [&told](const QString& copy) { told << copy; });
  QObject::connect(search.get(), &PhotoSearch::changed, &heard,
                   [&] { fewestDone = std::min(fewestDone, search->counts().done); });
  const QString index = scratch.file(QStringLiteral("photo_search/index.db"));
  {
    // A change by another writer since, so that the service reads the
    // file again rather than the pages it keeps.
    SqliteDb other(index);
    other.exec("CREATE TABLE written_since (x)");
    other.exec("DROP TABLE written_since");
  }
  ASSERT_TRUE(QFile::resize(index, 4096));
  (void)find("red");
  ASSERT_TRUE(waitUntil([&] { return told.size() == 1; }));
  EXPECT_TRUE(QFileInfo(told[0]).fileName().startsWith(QStringLiteral("index.db.unreadable-"))) << told[0].toStdString();
  // Built again: counted anew, then indexed.
  ASSERT_TRUE(waitUntil([&] { return fewestDone < 2 && search->settled() && search->counts().done == 2; },
                        std::chrono::seconds(60)))
      << search->counts().done << " of " << search->counts().total << ", the fewest since " << fewestDone;
  const std::vector<QString> found = find("red");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front(), QStringLiteral("red.jpg"));
  EXPECT_EQ(told.size(), 1);
}

TEST_F(PhotoSearchTest, SearchedFoldersAreWalkedWithoutLinksHiddenFoldersOrTheCameraFolder) {
  const QString root = scratch.file(QStringLiteral("pictures"));
  writeJpeg(root + QStringLiteral("/top.jpg"), Qt::red, 1'500'000'000'000);
  writeJpeg(root + QStringLiteral("/trip/inner.JPEG"), Qt::blue, 1'500'000'000'000);
  writeJpeg(root + QStringLiteral("/$recycle/skip.jpg"), Qt::blue, 1'500'000'000'000);
  writeJpeg(root + QStringLiteral("/.thumbs/skip.jpg"), Qt::blue, 1'500'000'000'000);
  QFile notes(root + QStringLiteral("/notes.txt"));
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.close();
  ASSERT_TRUE(QFile::link(root + QStringLiteral("/trip"), root + QStringLiteral("/again")));
  ASSERT_TRUE(QFile::link(root + QStringLiteral("/top.jpg"), root + QStringLiteral("/top-link.jpg")));

  std::vector<QString> walked;
  for (const auto& [path, modified] : PhotoSearch::walk(root, QString()).found) {
    walked.push_back(path.mid(root.size() + 1));
    EXPECT_EQ(modified, 1'500'000'000'000);
  }
  std::sort(walked.begin(), walked.end());
  EXPECT_EQ(walked, (std::vector<QString>{QStringLiteral("top.jpg"), QStringLiteral("trip/inner.JPEG")}));
  EXPECT_EQ(PhotoSearch::walk(root, (root + QStringLiteral("/trip")).toLower()).found.size(), 1u);
  EXPECT_THROW(PhotoSearch::walk(scratch.file(QStringLiteral("unplugged")), QString()), std::runtime_error);
  // A root that is itself a link to a folder is walked (still not the links inside).
  const QString linked = scratch.file(QStringLiteral("linked"));
  ASSERT_TRUE(QFile::link(root, linked));
  EXPECT_EQ(PhotoSearch::walk(linked, QString()).found.size(), 2u);

  // The service indexes the roll and the folder; an unplugged folder keeps its rows.
  run(store->setStringList(PhotoSearch::kFoldersKey, {root}));
  makeSearch();
  openAndIndex(2);
  const std::vector<QString> inFolder = find("a photo of blue");
  ASSERT_FALSE(inFolder.empty());
  EXPECT_EQ(inFolder.front(), QStringLiteral("inner.JPEG"));
}

TEST_F(PhotoSearchTest, AnUnpluggedFolderKeepsItsRowsAndTheFoldersAfterItAreStillScanned) {
  const QString first = scratch.file(QStringLiteral("first"));
  const QString second = scratch.file(QStringLiteral("second"));
  writeJpeg(first + QStringLiteral("/red.jpg"), QColor(230, 20, 20), 1'500'000'000'000);
  writeJpeg(second + QStringLiteral("/green.jpg"), QColor(20, 210, 30), 1'500'000'000'000);
  run(store->setStringList(PhotoSearch::kFoldersKey, {first, second}));
  makeSearch();
  openAndIndex(2);
  search.reset();
  run(roll->idle());

  // The first folder's disk is gone; the second has a new photo.
  ASSERT_TRUE(QDir().rename(first, scratch.file(QStringLiteral("elsewhere"))));
  writeJpeg(second + QStringLiteral("/blue.jpg"), QColor(20, 30, 220), 1'500'000'100'000);
  makeSearch();
  openAndIndex(3);
  EXPECT_EQ(search->counts().total, 3);
  EXPECT_EQ(find("a photo of blue").front(), QStringLiteral("blue.jpg"));
}

// The seq of the row of `key` in the index ("none" without a vector,
// "missing" without a row).
TEST_F(PhotoSearchTest, TheLoopsAnswersForAPhotoThatWentNeverLandOnTheNewPhotoInItsRow) {
  // The roll's one photo is a file whose read waits: the loop reads it
  // while the test trashes it and a new photo takes its row.
  ASSERT_TRUE(QDir().mkpath(cameraFolder()));
  testing::SlowFile slow(inCamera(QStringLiteral("slow.jpg")), scratch.file(QStringLiteral("slow-spare")));
  ASSERT_TRUE(slow.made());
  storeRoll(Json::array({testing::storedItem(inCamera(QStringLiteral("slow.jpg")), "photo", "2020-01-01T00:00:00.000Z")}));
  makeSearch();
  run(search->open());
  ASSERT_TRUE(slow.waitUntilRead()) << "the loop never read the slow photo";

  ASSERT_TRUE(QFile::remove(inCamera(QStringLiteral("slow.jpg"))));
  run(roll->rescan());
  search->refresh();
  ASSERT_TRUE(waitUntil([&] { return search->counts().total == 0; }, std::chrono::seconds(10))) << "no sweep";
  writeJpeg(inCamera(QStringLiteral("green.jpg")), QColor(20, 210, 30), 1'600'000'100'000);
  run(roll->rescan());
  search->refresh();
  ASSERT_TRUE(waitUntil([&] { return search->counts().total == 1; }, std::chrono::seconds(10))) << "no new photo";

  // The slow read ends: the picture cannot be read (no failure mark) and
  // has no place, for a photo that is no longer there.
  slow.release("not a picture");
  ASSERT_TRUE(waitUntil([&] { return !search->working() && search->counts().done == 1; }, std::chrono::seconds(60)))
      << search->counts().done;
  EXPECT_EQ(search->counts().failed, 0);
  EXPECT_EQ(find("green"), std::vector<QString>{QStringLiteral("green.jpg")});
}

TEST_F(PhotoSearchTest, PhotosOfAFolderAwayForARunKeepTheirRowsAndVectors) {
  const QString drive = scratch.file(QStringLiteral("drive"));
  const QString red = drive + QStringLiteral("/photos/red.jpg");
  writeJpeg(red, QColor(230, 20, 20), 1'600'000'000'000);
  storeRoll(Json::array({testing::storedItem(red, "photo", "2020-09-13T12:26:40.000Z")}));
  makeSearch();
  openAndIndex(1);
  const QString key = QStringLiteral("roll:") + QString::number(roll->items()->front().takenAtMicros());
  const QString indexed = seqOf(scratch.file(QStringLiteral("photo_search")), key);
  ASSERT_NE(indexed, QStringLiteral("none"));
  search.reset();
  run(roll->idle());

  // The drive is unplugged for one run: the roll hides the photo and the
  // index keeps it.
  ASSERT_TRUE(QDir().rename(drive, scratch.file(QStringLiteral("unplugged"))));
  makeSearch();
  run(search->open());
  ASSERT_TRUE(waitUntil([&] { return !search->working(); }, std::chrono::seconds(60)));
  EXPECT_TRUE(roll->items()->empty());
  EXPECT_EQ(search->counts().total, 1);
  EXPECT_EQ(search->counts().done, 1);
  search.reset();
  run(roll->idle());

  // Back again: found at once, with the vector it had.
  ASSERT_TRUE(QDir().rename(scratch.file(QStringLiteral("unplugged")), drive));
  makeSearch();
  openAndIndex(1);
  EXPECT_EQ(seqOf(scratch.file(QStringLiteral("photo_search")), key), indexed);
  EXPECT_EQ(find("red"), std::vector<QString>{QStringLiteral("red.jpg")});
}

TEST_F(PhotoSearchTest, ANamedPipeInAPhotosPlaceFailsThatPhotoOnlyAndHoldsNoThread) {
  ASSERT_TRUE(QDir().mkpath(cameraFolder()));
  writeJpeg(inCamera(QStringLiteral("red.jpg")), QColor(230, 20, 20), 1'600'000'000'000,
            {QStringLiteral("-GPSLatitude=40 26 46"), QStringLiteral("-GPSLatitudeRef=N"),
             QStringLiteral("-GPSLongitude=79 58 56"), QStringLiteral("-GPSLongitudeRef=W")});
  writeJpeg(inCamera(QStringLiteral("blue.jpg")), QColor(20, 30, 220), 1'600'000'000'000);
  testing::NamedPipe named(inCamera(QStringLiteral("pipe.jpg")));
  ASSERT_TRUE(named.made());
  const QString pipe = named.path();
  storeRoll(Json::array({testing::storedItem(inCamera(QStringLiteral("red.jpg")), "photo", "2020-01-03T00:00:00.000Z"),
                         testing::storedItem(pipe, "photo", "2020-01-02T00:00:00.000Z"),
                         testing::storedItem(inCamera(QStringLiteral("blue.jpg")), "photo", "2020-01-01T00:00:00.000Z")}));
  makeSearch();
  run(search->open());
  ASSERT_TRUE(waitUntil([&] { return !search->working() && search->counts().done == 3 && search->counts().failed == 1; },
                        std::chrono::seconds(60)))
      << "the photos with the pipe were never stored: " << search->counts().done << " " << search->counts().failed;
  EXPECT_FALSE(testing::waitsOnAPipe());
  EXPECT_EQ(find("red").front(), QStringLiteral("red.jpg"));
  const QString redKey = QStringLiteral("roll:%1").arg(QDateTime(QDate(2020, 1, 3), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() * 1000);
  ASSERT_TRUE(waitUntil([&] { return places->placeOf(redKey).has_value(); }));
  EXPECT_EQ(places->placeOf(redKey), QStringLiteral("40.4,-80.0"));
  EXPECT_TRUE(places->placesInFiles({pipe}).empty());
  EXPECT_FALSE(testing::waitsOnAPipe());
}

TEST_F(PhotoSearchTest, ASearchWhileAFolderIsAwayKeepsItsRowsAndDropsOnlyFilesGoneForGood) {
  const QString drive = scratch.file(QStringLiteral("drive"));
  const QString red = drive + QStringLiteral("/photos/red.jpg");
  const QString green = inCamera(QStringLiteral("green.jpg"));
  writeJpeg(red, QColor(230, 20, 20), 1'600'000'000'000);
  writeJpeg(green, QColor(20, 210, 30), 1'600'000'000'000);
  storeRoll(Json::array({testing::storedItem(red, "photo", "2020-09-13T12:26:40.000Z"),
                         testing::storedItem(green, "photo", "2020-09-12T12:26:40.000Z")}));
  makeSearch();
  openAndIndex(2);
  const QString index = scratch.file(QStringLiteral("photo_search"));
  const QString redKey = QStringLiteral("roll:") + QString::number(roll->items()->front().takenAtMicros());
  const QString greenKey = QStringLiteral("roll:") + QString::number(roll->items()->back().takenAtMicros());
  const QString indexed = seqOf(index, redKey);
  ASSERT_NE(indexed, QStringLiteral("none"));

  // The drive is unplugged and the green photo deleted: neither is found,
  // and only the deleted one's row goes.
  ASSERT_TRUE(QDir().rename(drive, scratch.file(QStringLiteral("unplugged"))));
  ASSERT_TRUE(QFile::remove(green));
  EXPECT_TRUE(find("red").empty());
  EXPECT_TRUE(find("green").empty());
  ASSERT_TRUE(waitUntil([&] { return seqOf(index, greenKey) == QStringLiteral("missing"); })) << "the deleted photo's row stays";
  EXPECT_EQ(seqOf(index, redKey), indexed);

  // Back again: found at once, with the vector it had.
  ASSERT_TRUE(QDir().rename(scratch.file(QStringLiteral("unplugged")), drive));
  EXPECT_EQ(find("red"), std::vector<QString>{QStringLiteral("red.jpg")});
  EXPECT_EQ(seqOf(index, redKey), indexed);
}

// Drops every capability of the calling thread, so that it meets file
// permissions as any user does (the tests may run as root).
bool dropCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  return ::syscall(SYS_capset, &header, data) == 0;
}

TEST_F(PhotoSearchTest, ASubfolderThatCannotBeListedKeepsItsRows) {
  const QString root = scratch.file(QStringLiteral("pictures"));
  const QString locked = root + QStringLiteral("/locked");
  writeJpeg(root + QStringLiteral("/open.jpg"), Qt::red, 1'500'000'000'000);
  writeJpeg(locked + QStringLiteral("/inside.jpg"), Qt::blue, 1'500'000'000'000);
  writeJpeg(locked + QStringLiteral("/deeper/more.jpg"), Qt::blue, 1'500'000'000'000);
  const QString source = PhotoSources::folder(root);
  // What a scan of the folder merges, then sweeps against.
  const auto scan = [&](PhotoIndexStore& store, std::int64_t stamp) {
    PhotoSearch::FolderWalk walked;
    // On a thread of its own without privileges: the locked folder stays closed.
    std::thread walker([&] {
      if (dropCapabilities()) walked = PhotoSearch::walk(root, QString());
    });
    walker.join();
    std::vector<IndexItem> items;
    for (const auto& [path, modified] : walked.found) {
      IndexItem item;
      item.key = QStringLiteral("file:") + path;
      item.uri = path;
      item.modified = modified;
      item.folder = QFileInfo(path).absolutePath();
      items.push_back(item);
    }
    store.merge(source, stamp, items);
    store.sweep(source, stamp, PhotoIndexStore::Kept{{}, walked.unlisted});
    return walked;
  };
  std::unique_ptr<PhotoIndexStore> store = PhotoIndexStore::open(scratch.file(QStringLiteral("index.db")));
  EXPECT_EQ(scan(*store, 1).found.size(), 3u);
  const auto rows = [&] { return store->db().integer("SELECT COUNT(*) FROM photos"); };
  EXPECT_EQ(rows(), 3);

  // Closed altogether, or readable but not to be entered (its names list,
  // its files cannot be looked at): either counts as not listed.
  std::int64_t stamp = 2;
  for (const QFileDevice::Permissions closed :
       {QFileDevice::Permissions(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther}) {
    SCOPED_TRACE(int(closed));
    ASSERT_TRUE(QFile::setPermissions(locked, closed));
    const PhotoSearch::FolderWalk walked = scan(*store, stamp++);
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EXPECT_EQ(walked.found.size(), 1u);
    EXPECT_EQ(walked.unlisted, std::vector<QString>{locked});
    EXPECT_EQ(rows(), 3);
  }
  // A folder that is simply gone takes its rows with it.
  ASSERT_TRUE(QDir(locked).removeRecursively());
  scan(*store, stamp);
  EXPECT_EQ(rows(), 1);
}

}  // namespace
}  // namespace kelvo
