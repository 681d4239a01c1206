// The browse card's search box on the home screen over a real roll and a
// real photo search on the stand-in models: typing, the typing delay on a
// manual clock, a stale answer dropped, the result line, saved searches
// stored and applied again, and the stored state restored or reset after
// 30 minutes away.
#include "home_test_support.h"

#include "ui/saved_searches_sheet.h"
#include "ui/search_box.h"

#include "services/photo_search/clip_model.h"
#include "services/photo_search/photo_search.h"
#include "services/places/city_index.h"
#include "services/places/media_places.h"
#include "services/places/places.h"

#include "clock.h"
#include "dialogs/dialogs.h"
#include "disk_conditions.h"
#include "dialogs/menu_sheet.h"
#include "dialogs/sheets.h"
#include "messages/notification_bar.h"
#include "onnx_runtime_service_impl.h"
#include "window_lifecycle.h"
#include "banner_log.h"
#include "damaged_pages.h"

#include <QGuiApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using testing::run;
using testing::storedItem;
using testing::waitUntil;

QString standIn(const char* name) { return QStringLiteral(KELVO_STAND_IN_MODELS "/") + QString::fromLatin1(name); }
ClipModelFile modelFile(const char* name) { return {QString::fromLatin1(name), QFileInfo(standIn(name)).size()}; }

// The service's answer, held back on the clock for one query.
QCoro::Task<std::vector<PhotoHit>> heldBack(PhotoSearch* search, QString query, std::set<int> kinds, bool hold,
                                            std::shared_ptr<int> answered) {
  if (hold) {
    auto waiting = Clock::pause(1000ms);
    co_await std::move(waiting);
  }
  auto asking = search->search(std::move(query), std::move(kinds));
  std::vector<PhotoHit> hits = co_await std::move(asking);
  ++*answered;
  co_return hits;
}

// What a sheet asked to store, held until `release` is set.
struct HeldKeep {
  std::vector<std::vector<Json>> asked;
  std::shared_ptr<bool> release = std::make_shared<bool>(false);
};
QCoro::Task<bool> keepHeld(std::shared_ptr<HeldKeep> held, std::vector<Json> left) {
  held->asked.push_back(std::move(left));
  auto waiting = testing::waitUntilTask(held->release);
  co_await std::move(waiting);
  co_return true;
}

class BrowseSearchTest : public testing::HomeTest {
 protected:
  Clock::Manual clock{QDateTime::currentDateTime()};
  std::unique_ptr<OnnxRuntimeService> inference = makeOnnxRuntimeService();
  std::unique_ptr<ClipModel> model;
  std::unique_ptr<MediaPlaces> places;
  std::unique_ptr<PhotoSearch> search;

  BrowseSearchTest() {
    EngineBinding::setServiceForTesting(OnnxRuntimeService::kRegistrarName, inference.get());
    CityIndex::replaceInstanceForTesting(std::make_unique<CityIndex>(
        CitySources{scratch.file(QStringLiteral("no-cities")), scratch.file(QStringLiteral("places"))}));
    Places::forgetForTesting();
    model = std::make_unique<ClipModel>(ClipModelFiles{modelFile("vision.onnx"), modelFile("text.onnx"),
                                                       modelFile("tokenizer.json"), QStringLiteral(KELVO_STAND_IN_MODELS),
                                                       scratch.file(QStringLiteral("models"))});
    places = std::make_unique<MediaPlaces>(scratch.file(QStringLiteral("camera_places_v2.json")));
  }
  ~BrowseSearchTest() override {
    window.reset();
    if (search) waitUntil([&] { return !search->working(); });
    search.reset();
    CityIndex::replaceInstanceForTesting(nullptr);
    EngineBinding::setServiceForTesting(OnnxRuntimeService::kRegistrarName, nullptr);
  }

  PhotoSearch* photoSearchOver(CameraRoll& over) override {
    if (search) waitUntil([&] { return !search->working(); });
    PhotoSearchParts parts;
    parts.model = model.get();
    parts.roll = &over;
    parts.preferences = store.get();
    parts.places = places.get();
    parts.indexFolder = scratch.file(QStringLiteral("photo_search"));
    parts.cameraFolder = [] { return cameraFolder(); };
    search = std::make_unique<PhotoSearch>(parts);
    return search.get();
  }

  // Red, green and blue photos on three days of January 2024, in the roll.
  void storeColours() {
    Json list = Json::array();
    const std::vector<std::pair<const char*, QColor>> colours = {
        {"red", QColor(230, 20, 20)}, {"green", QColor(20, 210, 30)}, {"blue", QColor(20, 30, 220)}};
    int day = 1;
    for (const auto& [name, colour] : colours) {
      const QString path = inCamera(QString::fromLatin1(name) + QStringLiteral(".jpg"));
      QDir().mkpath(QFileInfo(path).absolutePath());
      QImage image(320, 240, QImage::Format_RGB32);
      image.fill(colour);
      ASSERT_TRUE(image.save(path, "JPG", 95));
      const QString at = QDateTime(QDate(2024, 1, day++), QTime(12, 0)).toUTC().toString(Qt::ISODateWithMs);
      list.push_back(storedItem(path, "photo", at.toStdString().c_str()));
    }
    storeRoll(list);
  }
  // The page with its photos indexed.
  MediaBrowsing& openIndexed() {
    storeColours();
    MediaBrowsing& browsing = *openPage().list();
    EXPECT_TRUE(waitUntil([&] { return !search->working() && search->counts().done == 3; }, std::chrono::seconds(60)))
        << search->counts().done;
    return browsing;
  }

  QLineEdit* field() { return page().list()->searchBox()->field(); }
  void submit(const QString& text) {
    field()->setText(text);
    QTest::keyClick(field(), Qt::Key_Return);
  }
  std::vector<QString> shownNames() {
    std::vector<QString> names;
    for (const CameraEntry& entry : page().list()->openList()) names.push_back(entry.item().name());
    return names;
  }
  void waitForAnswer() {
    ASSERT_TRUE(waitUntil([&] { return page().list()->results() && !page().list()->searching(); }, std::chrono::seconds(60)));
  }
  template <class T>
  T* onTop() {
    QWidget* top = window->top();
    if (auto* surface = qobject_cast<KelvoSheetSurface*>(top)) return qobject_cast<T*>(surface->content());
    if (auto* self = qobject_cast<T*>(top)) return self;
    return top ? top->findChild<T*>() : nullptr;
  }
  std::optional<QString> storedText(const QString& key) const { return store->getString(key); }

  // The model on the files of `assets` (none there: the model is missing).
  void modelFrom(const QString& assets) {
    model = std::make_unique<ClipModel>(ClipModelFiles{modelFile("vision.onnx"), modelFile("text.onnx"),
                                                       modelFile("tokenizer.json"), assets,
                                                       scratch.file(QStringLiteral("models"))});
  }
  // The page gone and its search service with it, as at the end of a run.
  void closePage() {
    window.reset();
    if (search) {
      ASSERT_TRUE(waitUntil([&] { return !search->working(); }, std::chrono::seconds(60)));
    }
    search.reset();
  }
  // A search stored a moment ago, to be restored at the next start.
  void storeSearch(const char* query) {
    run(store->setString(MediaBrowsing::kSearchKey,
                         QStringLiteral(R"({"query":"%1","kinds":["photo","video"]})").arg(QString::fromLatin1(query))));
    run(store->setInt(MediaBrowsing::kLastSeenKey, Clock::now().toMSecsSinceEpoch()));
  }
  // Waits until the shown search has settled on what the whole index finds.
  bool answeredOnceIndexed() {
    return waitUntil([&] { return search->settled() && !page().list()->searching() && !shownNames().empty(); },
                     std::chrono::seconds(60));
  }
};

TEST_F(BrowseSearchTest, TypingSearchesAfterThePauseAndTheResultsBecomeTheList) {
  MediaBrowsing& browsing = openIndexed();
  SearchBox* box = browsing.searchBox();
  ASSERT_TRUE(browsing.searchShown());
  EXPECT_TRUE(field()->isVisibleTo(&page()));
  EXPECT_EQ(box->statusText()->text(), QStringLiteral("All 3 indexed"));
  EXPECT_FALSE(box->pauseButton()->isVisibleTo(&page()));

  // A letter typed and taken back within the pause runs nothing.
  QTest::keyClicks(field(), QStringLiteral("x"));
  QTest::keyClick(field(), Qt::Key_Backspace);
  clock.advance(1000ms);
  EXPECT_FALSE(browsing.searching());
  EXPECT_FALSE(browsing.results());

  QTest::keyClicks(field(), QStringLiteral("red"));
  clock.advance(699ms);
  EXPECT_FALSE(browsing.searching());
  clock.advance(1ms);
  EXPECT_TRUE(browsing.searching());
  EXPECT_TRUE(box->runningLine()->isVisibleTo(&page()));
  waitForAnswer();
  ASSERT_FALSE(shownNames().empty());
  EXPECT_EQ(shownNames().front(), QStringLiteral("red.jpg"));
  const std::size_t found = browsing.results()->size();
  EXPECT_EQ(box->resultText()->text(), QStringLiteral("%1 found, best match first.").arg(found));
  // Best match first, not grouped by day.
  EXPECT_TRUE(browsing.datedEntries().empty());
  EXPECT_TRUE(box->clearButton()->isVisibleTo(&page()));

  // Filters narrow the list; the line keeps what the search found.
  browsing.setFilters(CameraFilters({202312}, {}, {}, false));
  EXPECT_TRUE(browsing.openList().empty());
  EXPECT_FALSE(browsing.emptyText()->isVisibleTo(&page()));
  EXPECT_EQ(box->resultText()->text(), QStringLiteral("%1 found, best match first.").arg(found));
  browsing.setFilters(CameraFilters());

  // Clearing goes back to the browse list, grouped by day.
  box->clearButton()->click();
  EXPECT_FALSE(browsing.results());
  EXPECT_TRUE(field()->text().isEmpty());
  EXPECT_FALSE(box->resultText()->isVisibleTo(&page()));
  EXPECT_EQ(browsing.openList().size(), 3u);
  EXPECT_EQ(browsing.datedEntries().size(), 3u);
}

TEST_F(BrowseSearchTest, OnlyTheLatestSearchCountsAndClearingDropsARunningOne) {
  MediaBrowsing& browsing = openIndexed();
  auto answered = std::make_shared<int>(0);
  PhotoSearch* service = search.get();
  browsing.setSearcher([service, answered](QString query, std::set<int> kinds) {
    const bool hold = query == QStringLiteral("green");
    return heldBack(service, std::move(query), std::move(kinds), hold, answered);
  });

  // Typed and sent at once: one search, none more when the pause ends.
  QTest::keyClicks(field(), QStringLiteral("red"));
  QTest::keyClick(field(), Qt::Key_Return);
  waitForAnswer();
  clock.advance(1000ms);
  EXPECT_FALSE(browsing.searching());
  EXPECT_EQ(*answered, 1);
  *answered = 0;

  // "green" is slow, "red" asked after it answers first.
  submit(QStringLiteral("green"));
  submit(QStringLiteral("red"));
  waitForAnswer();
  EXPECT_EQ(*answered, 1);
  EXPECT_EQ(shownNames().front(), QStringLiteral("red.jpg"));
  clock.advance(1000ms);
  ASSERT_TRUE(waitUntil([&] { return *answered == 2; }, std::chrono::seconds(60)));
  QCoreApplication::processEvents();
  EXPECT_EQ(shownNames().front(), QStringLiteral("red.jpg"));
  EXPECT_FALSE(browsing.searching());

  // Cleared while it runs: its answer is dropped.
  submit(QStringLiteral("green"));
  EXPECT_TRUE(browsing.searching());
  browsing.searchBox()->clearButton()->click();
  EXPECT_FALSE(browsing.searching());
  clock.advance(1000ms);
  ASSERT_TRUE(waitUntil([&] { return *answered == 3; }, std::chrono::seconds(60)));
  QCoreApplication::processEvents();
  EXPECT_FALSE(browsing.results());
  EXPECT_EQ(browsing.openList().size(), 3u);
}

TEST_F(BrowseSearchTest, TheProgressLineFollowsTheIndexAndResumesIt) {
  run(store->setBool(PhotoSearch::kPausedKey, true));
  storeColours();
  MediaBrowsing& browsing = *openPage().list();
  SearchBox* box = browsing.searchBox();
  ASSERT_TRUE(waitUntil([&] { return search->counts().total == 3; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(box->statusText()->text(), QStringLiteral("Indexed 0 of 3 · Paused"));
  ASSERT_TRUE(box->pauseButton()->isVisibleTo(&page()));
  EXPECT_EQ(box->pauseButton()->text(), QStringLiteral("Resume"));
  // Nothing indexed and nothing found; a search meanwhile leaves indexing able to go on.
  submit(QStringLiteral("red"));
  waitForAnswer();
  EXPECT_EQ(box->resultText()->text(), QStringLiteral("Nothing found yet: your photos are still being indexed."));

  box->pauseButton()->click();
  EXPECT_FALSE(search->paused());
  ASSERT_TRUE(waitUntil([&] { return box->statusText()->text() == QStringLiteral("All 3 indexed"); }, std::chrono::seconds(60)));
  EXPECT_FALSE(box->pauseButton()->isVisibleTo(&page()));
  // The search shown is asked again now that everything is indexed.
  EXPECT_TRUE(waitUntil([&] { return !shownNames().empty() && !browsing.searching(); }, std::chrono::seconds(60)));
  ASSERT_FALSE(shownNames().empty());
  EXPECT_EQ(shownNames().front(), QStringLiteral("red.jpg"));
  EXPECT_EQ(box->resultText()->text(), QStringLiteral("%1 found, best match first.").arg(browsing.results()->size()));

  // A photo added to the roll is indexed too.
  const QString added = inCamera(QStringLiteral("yellow.jpg"));
  QImage image(320, 240, QImage::Format_RGB32);
  image.fill(QColor(240, 230, 20));
  ASSERT_TRUE(image.save(added, "JPG", 95));
  run(roll->add(added, CameraKind::photo, QStringLiteral("image/jpeg")));
  EXPECT_TRUE(waitUntil([&] { return box->statusText()->text() == QStringLiteral("All 4 indexed"); }, std::chrono::seconds(60)))
      << box->statusText()->text().toStdString();
}

TEST_F(BrowseSearchTest, AFailingSearchSaysWhyAndKeepsThePreviousResults) {
  MediaBrowsing& browsing = openIndexed();
  submit(QStringLiteral("red"));
  waitForAnswer();
  const std::size_t found = browsing.results()->size();
  browsing.setSearcher([](QString, std::set<int>) -> QCoro::Task<std::vector<PhotoHit>> {
    throw std::runtime_error("Photo search could not be set up: <b>the model</b> is missing.");
    co_return std::vector<PhotoHit>{};
  });
  submit(QStringLiteral("blue"));
  ASSERT_TRUE(waitUntil([&] { return !browsing.searching(); }));
  EXPECT_EQ(kelvo::testing::lastBanner(), QStringLiteral("Photo search could not be set up: <b>the model</b> is missing."));
  ASSERT_TRUE(browsing.results());
  EXPECT_EQ(browsing.results()->size(), found);
}

TEST_F(BrowseSearchTest, ASavedSearchIsStoredInOrderAndAppliedAgain) {
  MediaBrowsing& browsing = openIndexed();
  submit(QStringLiteral("red"));
  waitForAnswer();
  browsing.setKind(CameraKind::video, false);
  waitForAnswer();
  settings->setSort(CameraSortBy::size, true);

  // Dismissed: nothing is saved.
  KelvoTextDialog* dialog = nullptr;
  page().findChild<QPushButton*>(QStringLiteral("SaveSearch"))->click();
  ASSERT_TRUE(waitUntil([&] { return (dialog = onTop<KelvoTextDialog>()) != nullptr; }));
  QTest::keyClick(window->top()->parentWidget(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return onTop<KelvoTextDialog>() == nullptr; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(storedText(MediaBrowsing::kSavedSearchesKey));

  page().findChild<QPushButton*>(QStringLiteral("SaveSearch"))->click();
  ASSERT_TRUE(waitUntil([&] { return (dialog = onTop<KelvoTextDialog>()) != nullptr; }));
  EXPECT_EQ(dialog->lineField()->text(), QStringLiteral("red"));
  dialog->lineField()->setText(QStringLiteral("  Reds "));
  dialog->okButton()->click();
  ASSERT_TRUE(waitUntil([&] { return storedText(MediaBrowsing::kSavedSearchesKey).has_value(); }));
  EXPECT_EQ(*storedText(MediaBrowsing::kSavedSearchesKey),
            QStringLiteral(R"([{"name":"Reds","query":"red","kinds":["photo"],)"
                           R"("filters":{"months":[],"folders":[],"places":[]},"sortBy":"size","ascending":true}])"));
  EXPECT_TRUE(waitUntil([] { return kelvo::testing::lastBanner() == QStringLiteral("Search saved as \"Reds\"."); }));

  // Back to browsing everything, newest first.
  browsing.searchBox()->clearButton()->click();
  browsing.setKind(CameraKind::video, true);
  settings->setSort(CameraSortBy::date, false);

  page().findChild<QPushButton*>(QStringLiteral("LoadSearch"))->click();
  SavedSearchesSheet* sheet = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (sheet = onTop<SavedSearchesSheet>()) != nullptr; }));
  ASSERT_EQ(sheet->menu()->tiles().size(), 1u);
  EXPECT_FALSE(sheet->noneLeft()->isVisibleTo(sheet));
  sheet->menu()->tiles().front()->click();
  waitForAnswer();
  EXPECT_EQ(field()->text(), QStringLiteral("red"));
  EXPECT_EQ(browsing.kinds(), std::vector<CameraKind>{CameraKind::photo});
  EXPECT_EQ(settings->sortBy(), CameraSortBy::size);
  EXPECT_TRUE(settings->sortAscending());
  EXPECT_EQ(shownNames().front(), QStringLiteral("red.jpg"));

  // Deleting the last one leaves an empty list, stored at once.
  page().findChild<QPushButton*>(QStringLiteral("LoadSearch"))->click();
  ASSERT_TRUE(waitUntil([&] { return (sheet = onTop<SavedSearchesSheet>()) != nullptr; }));
  auto* remove = sheet->findChild<QAbstractButton*>(QStringLiteral("DeleteSavedSearch"));
  ASSERT_NE(remove, nullptr);
  remove->click();
  ASSERT_TRUE(waitUntil([&] { return sheet->saved().empty(); }));
  EXPECT_TRUE(sheet->noneLeft()->isVisibleTo(sheet));
  EXPECT_TRUE(waitUntil([&] { return storedText(MediaBrowsing::kSavedSearchesKey) == QStringLiteral("[]"); }));
  QTest::keyClick(window->top()->parentWidget(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return onTop<SavedSearchesSheet>() == nullptr; }));
  page().findChild<QPushButton*>(QStringLiteral("LoadSearch"))->click();
  EXPECT_TRUE(waitUntil([] {
    return kelvo::testing::lastBanner() == QStringLiteral("No saved searches yet: Save search keeps the one shown.");
  }));
}

// The settings on a disk that fills up: a search that could not be stored
// is never said to be saved, and the list stays as it was.
TEST_F(BrowseSearchTest, ASearchThatCannotBeStoredSaysWhyAndTheListStaysAsItWas) {
  const QString disk = scratch.file(QStringLiteral("disk"));
  testing::SmallDisk small(disk, 512 * 1024);
  ASSERT_TRUE(small.mounted()) << "a file system could not be mounted on " << disk.toStdString();
  const QString path = disk + QStringLiteral("/preferences.json");
  store = std::make_unique<Preferences>(path);
  const QString before = QStringLiteral(R"([{"name":"Reds","query":"red"}])");
  run(store->setString(MediaBrowsing::kSavedSearchesKey, before));
  openIndexed();
  submit(QStringLiteral("green"));
  waitForAnswer();
  small.fill();

  KelvoTextDialog* dialog = nullptr;
  page().findChild<QPushButton*>(QStringLiteral("SaveSearch"))->click();
  ASSERT_TRUE(waitUntil([&] { return (dialog = onTop<KelvoTextDialog>()) != nullptr; }));
  dialog->lineField()->setText(QStringLiteral("Holiday"));
  dialog->okButton()->click();
  EXPECT_TRUE(waitUntil([] {
    return kelvo::testing::lastBanner() == QStringLiteral("The search could not be saved: the disk is full.");
  })) << kelvo::testing::lastBanner().value_or(QString()).toStdString();
  EXPECT_EQ(storedText(MediaBrowsing::kSavedSearchesKey), before);
  EXPECT_EQ(Preferences(path).getString(MediaBrowsing::kSavedSearchesKey), before);
  window.reset();
  QFile::remove(disk + QStringLiteral("/filler"));
}

// A deletion in the sheet that cannot be stored is told, and the list on
// the disk stays as it was.
// A deletion that could not be stored leaves the search in the sheet as in
// the store, so the next deletion stores the list with it.
TEST_F(BrowseSearchTest, ASavedSearchThatCannotBeDeletedSaysWhyAndStaysStoredAndShown) {
  const QString before = QStringLiteral(R"([{"name":"Reds","query":"red"},{"name":"Greens","query":"green"}])");
  run(store->setString(MediaBrowsing::kSavedSearchesKey, before));
  openIndexed();
  page().findChild<QPushButton*>(QStringLiteral("LoadSearch"))->click();
  SavedSearchesSheet* sheet = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (sheet = onTop<SavedSearchesSheet>()) != nullptr; }));
  setAtomicByteWriterForTesting([](QIODevice&, const QByteArray&) -> qint64 {
    throw WriteFailure(std::strerror(ENOSPC), true);
  });
  sheet->findChildren<QAbstractButton*>(QStringLiteral("DeleteSavedSearch")).front()->click();
  EXPECT_TRUE(waitUntil([] {
    return kelvo::testing::lastBanner() == QStringLiteral("The saved search could not be deleted: the disk is full.");
  })) << kelvo::testing::lastBanner().value_or(QString()).toStdString();
  ASSERT_TRUE(waitUntil([&] { return !sheet->storing(); }));
  setAtomicByteWriterForTesting(nullptr);
  EXPECT_EQ(storedText(MediaBrowsing::kSavedSearchesKey), before);
  EXPECT_EQ(Preferences(scratch.file(QStringLiteral("preferences.json"))).getString(MediaBrowsing::kSavedSearchesKey),
            before);
  ASSERT_EQ(sheet->saved().size(), 2u);
  EXPECT_EQ(sheet->menu()->tiles().size(), 2u);

  // The disk works again: deleting the other one keeps the first.
  QCoreApplication::processEvents();
  sheet->findChildren<QAbstractButton*>(QStringLiteral("DeleteSavedSearch")).back()->click();
  const QString left = QStringLiteral(R"([{"name":"Reds","query":"red"}])");
  EXPECT_TRUE(waitUntil([&] { return storedText(MediaBrowsing::kSavedSearchesKey) == left; }))
      << storedText(MediaBrowsing::kSavedSearchesKey).value_or(QString()).toStdString();
  ASSERT_TRUE(waitUntil([&] { return sheet->saved().size() == 1u; }));
  EXPECT_EQ(sheet->menu()->tiles().size(), 1u);
}

// A second Delete while the first deletion is being stored does nothing:
// the list stored holds every row shown, and the next Delete after it runs.
TEST_F(BrowseSearchTest, ASecondDeleteWhileTheFirstIsStoredRunsNothing) {
  const std::vector<Json> saved{{{"name", "Reds"}, {"query", "red"}}, {{"name", "Greens"}, {"query", "green"}},
                                {{"name", "Blues"}, {"query", "blue"}}};
  auto held = std::make_shared<HeldKeep>();
  SavedSearchesSheet sheet(saved, [held](std::vector<Json> left) { return keepHeld(held, std::move(left)); });
  const auto deleteRow = [&](int row) {
    sheet.findChildren<QAbstractButton*>(QStringLiteral("DeleteSavedSearch")).at(row)->click();
    QCoreApplication::processEvents();
  };
  deleteRow(0);
  ASSERT_TRUE(sheet.storing());
  deleteRow(0);
  deleteRow(1);
  EXPECT_EQ(held->asked.size(), 1u);
  *held->release = true;
  ASSERT_TRUE(waitUntil([&] { return !sheet.storing(); }));
  EXPECT_EQ(sheet.saved(), (std::vector<Json>{saved[1], saved[2]}));
  ASSERT_EQ(held->asked.size(), 1u);
  EXPECT_EQ(held->asked[0], (std::vector<Json>{saved[1], saved[2]}));

  deleteRow(1);
  ASSERT_TRUE(waitUntil([&] { return !sheet.storing(); }));
  ASSERT_EQ(held->asked.size(), 2u);
  EXPECT_EQ(held->asked[1], std::vector<Json>{saved[1]});
  EXPECT_EQ(sheet.saved(), std::vector<Json>{saved[1]});
}

// A photo index found damaged at two starts: each is kept aside under a
// name of its own and each start says where, once, that the index is being
// built again.
TEST_F(BrowseSearchTest, EachDamagedPhotoIndexIsKeptAsideAndToldAtItsStart) {
  const QString index = scratch.file(QStringLiteral("photo_search/index.db"));
  const auto copies = [&] {
    return QDir(QFileInfo(index).path()).entryList({QStringLiteral("index.db.unreadable-*")}, QDir::Files, QDir::Name);
  };
  QStringList told;
  for (const char fill : {'x', 'y'}) {
    SCOPED_TRACE(fill);
    window.reset();
    if (search) {
      ASSERT_TRUE(waitUntil([&] { return !search->working(); }, std::chrono::seconds(60)));
    }
    search.reset();
    QDir().mkpath(QFileInfo(index).path());
    QFile damaged(index);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(QByteArray(4096, fill));
    damaged.close();
    openIndexed();
    const QStringList now = copies();
    ASSERT_EQ(now.size(), told.size() + 1);
    QString copy;
    for (const QString& name : now)
      if (!told.contains(name)) copy = name;
    told << copy;
    EXPECT_TRUE(waitUntil([&] {
      return kelvo::testing::lastBanner() ==
             QStringLiteral("The photo search index could not be read; it was kept aside as %1, and the index is "
                            "being built again.")
                 .arg(QDir::toNativeSeparators(QFileInfo(index).dir().filePath(copy)));
    })) << kelvo::testing::lastBanner().value_or(QString()).toStdString();
    QFile kept(QFileInfo(index).dir().filePath(copy));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(4096, fill));
  }
}

// A search restored at a start, the model files having come since the
// last run: it is asked again once the photos are indexed, and lists them.
TEST_F(BrowseSearchTest, ASearchRestoredAfterTheModelsCameListsWhatItFindsOnceIndexed) {
  storeColours();
  modelFrom(scratch.file(QStringLiteral("no-models")));
  storeSearch("green");
  openPage();
  ASSERT_TRUE(waitUntil([&] { return search->counts().total == 3 && !search->working() && !page().list()->searching(); },
                        std::chrono::seconds(60)));
  EXPECT_EQ(search->counts().done, 0);
  closePage();

  modelFrom(QStringLiteral(KELVO_STAND_IN_MODELS));
  storeSearch("green");
  MediaBrowsing& browsing = *openPage().list();
  EXPECT_EQ(field()->text(), QStringLiteral("green"));
  ASSERT_TRUE(answeredOnceIndexed()) << browsing.searchBox()->resultText()->text().toStdString();
  EXPECT_EQ(shownNames().front(), QStringLiteral("green.jpg"));
  EXPECT_EQ(browsing.searchBox()->statusText()->text(), QStringLiteral("All 3 indexed"));
  EXPECT_EQ(browsing.searchBox()->resultText()->text(),
            QStringLiteral("%1 found, best match first.").arg(browsing.results()->size()));
}

// A leaf of the index's photos table overwritten since the last run: the
// start finds it, keeps the index aside and says so, and the search it
// restores lists what the rebuilt index finds.
TEST_F(BrowseSearchTest, AnIndexWithADamagedTablePageIsKeptAsideToldAndItsRestoredSearchAnsweredOnceRebuilt) {
  openIndexed();
  closePage();
  const QString index = scratch.file(QStringLiteral("photo_search/index.db"));
  ASSERT_EQ(testing::overwritePagesOf(index, {QStringLiteral("photos")}, "leaf", true), 1);
  storeSearch("green");
  MediaBrowsing& browsing = *openPage().list();
  const QString told = QStringLiteral("The photo search index could not be read; it was kept aside as ");
  EXPECT_TRUE(waitUntil([&] { return kelvo::testing::lastBanner().value_or(QString()).startsWith(told); }))
      << kelvo::testing::lastBanner().value_or(QString()).toStdString();
  EXPECT_EQ(QDir(QFileInfo(index).path()).entryList({QStringLiteral("index.db.unreadable-*")}, QDir::Files).size(), 1);
  ASSERT_TRUE(answeredOnceIndexed()) << browsing.searchBox()->resultText()->text().toStdString();
  EXPECT_EQ(shownNames().front(), QStringLiteral("green.jpg"));
  EXPECT_EQ(browsing.searchBox()->statusText()->text(), QStringLiteral("All 3 indexed"));
}

// Without the model files the card says so and where they go, in place of
// a count that would not move and its Pause, and a search says the same.
TEST_F(BrowseSearchTest, WithoutTheModelTheCardAndASearchSayWhereItsFilesGo) {
  storeColours();
  modelFrom(scratch.file(QStringLiteral("no-models")));
  MediaBrowsing& browsing = *openPage().list();
  SearchBox* box = browsing.searchBox();
  ASSERT_TRUE(waitUntil([&] { return search->counts().total == 3 && !search->working() && search->modelProblem(); },
                        std::chrono::seconds(60)));
  QCoreApplication::processEvents();
  const QString said = QStringLiteral("Photo search could not be set up: its image-text model is not installed. Put "
                                      "its files vision.onnx, text.onnx and tokenizer.json in %1, then search again.")
                           .arg(QDir::toNativeSeparators(scratch.file(QStringLiteral("models"))));
  EXPECT_EQ(box->statusText()->text(), said);
  EXPECT_TRUE(box->statusText()->isVisibleTo(&page()));
  EXPECT_FALSE(box->pauseButton()->isVisibleTo(&page()));
  submit(QStringLiteral("red"));
  ASSERT_TRUE(waitUntil([&] { return !browsing.searching(); }));
  EXPECT_EQ(kelvo::testing::lastBanner(), said);
}

// Saved searches cut off half way, or with a part that is no search, are
// kept aside before anything writes over them and told once where; what
// did read stays.
TEST_F(BrowseSearchTest, DamagedSavedSearchesAreKeptAsideAndToldBeforeANewOneIsStored) {
  const QString key = MediaBrowsing::kSavedSearchesKey;
  const auto copies = [&] {
    return QDir(scratch.path()).entryList({QStringLiteral("preferences.json.camera.home.browse.savedSearches.unreadable-*")},
                                          QDir::Files);
  };
  const auto notice = [&] {
    const QStringList found = copies();
    return found.size() != 1 ? QString()
                             : QStringLiteral("The stored list of saved searches could not be read; it was kept aside as %1.")
                                   .arg(scratch.file(found.front()));
  };
  const auto copied = [&] {
    QFile file(scratch.file(copies().value(0)));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  };
  const auto saveAs = [&](const QString& name) {
    KelvoTextDialog* dialog = nullptr;
    page().findChild<QPushButton*>(QStringLiteral("SaveSearch"))->click();
    ASSERT_TRUE(waitUntil([&] { return (dialog = onTop<KelvoTextDialog>()) != nullptr; }));
    dialog->lineField()->setText(name);
    dialog->okButton()->click();
    ASSERT_TRUE(waitUntil([&] { return onTop<KelvoTextDialog>() == nullptr; }));
  };
  const auto names = [&] {
    QStringList list;
    for (const Json& saved : parseJson(storedText(key).value_or(QString()).toStdString()).value_or(Json::array()))
      list << QString::fromStdString(saved.value("name", std::string()));
    return list;
  };
  openIndexed();
  submit(QStringLiteral("blue"));
  waitForAnswer();

  // Cut off: Load search tells where the copy is, not that there is none.
  const QString cutOff = QStringLiteral(R"([{"name":"Reds","query":"red"},{"name":"Gre)");
  run(store->setString(key, cutOff));
  page().findChild<QPushButton*>(QStringLiteral("LoadSearch"))->click();
  ASSERT_TRUE(waitUntil([&] { return !notice().isEmpty() && kelvo::testing::lastBanner() == notice(); }))
      << kelvo::testing::lastBanner().value_or(QString()).toStdString();
  EXPECT_EQ(copied(), cutOff);
  EXPECT_EQ(onTop<SavedSearchesSheet>(), nullptr);
  saveAs(QStringLiteral("Blues"));
  EXPECT_TRUE(waitUntil([] { return kelvo::testing::lastBanner() == QStringLiteral("Search saved as \"Blues\"."); }));
  EXPECT_EQ(names(), QStringList{QStringLiteral("Blues")});
  EXPECT_EQ(copied(), cutOff);
  ASSERT_TRUE(QFile::remove(scratch.file(copies().front())));

  // A part that is no search: Save search keeps the copy first, says so,
  // and stores the new one beside those that read.
  const QString oddPart = QStringLiteral(R"([{"name":"Reds","query":"red"},7])");
  run(store->setString(key, oddPart));
  saveAs(QStringLiteral("Blues"));
  ASSERT_TRUE(waitUntil([&] {
    return !notice().isEmpty() && kelvo::testing::lastBanner() == notice() + QStringLiteral(" Search saved as \"Blues\".");
  })) << kelvo::testing::lastBanner().value_or(QString()).toStdString();
  EXPECT_EQ(copied(), oddPart);
  EXPECT_EQ(names(), (QStringList{QStringLiteral("Reds"), QStringLiteral("Blues")}));
  page().findChild<QPushButton*>(QStringLiteral("LoadSearch"))->click();
  SavedSearchesSheet* sheet = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (sheet = onTop<SavedSearchesSheet>()) != nullptr; }));
  EXPECT_EQ(sheet->menu()->tiles().size(), 2u);
  EXPECT_EQ(copies().size(), 1);  // told once
}

TEST_F(BrowseSearchTest, TheStateIsKeptSoonRestoredWithinHalfAnHourAndResetAfter) {
  MediaBrowsing& browsing = openIndexed();
  QTest::keyClicks(field(), QStringLiteral("blue"));
  browsing.setFilters(CameraFilters({202401}, {}, {}, false));
  clock.advance(499ms);
  EXPECT_FALSE(storedText(MediaBrowsing::kSearchKey));
  clock.advance(1ms);
  const QString kept = QStringLiteral(
      R"({"query":"blue","kinds":["photo","video"],"filters":{"months":[202401],"folders":[],"places":[]}})");
  EXPECT_TRUE(waitUntil([&] { return storedText(MediaBrowsing::kSearchKey) == kept; }));

  // Back 29 minutes later: text and filters come back and the search runs again.
  window.reset();
  run(store->setInt(MediaBrowsing::kLastSeenKey, Clock::now().addSecs(-29 * 60).toMSecsSinceEpoch()));
  MediaBrowsing& again = *openPage().list();
  EXPECT_EQ(field()->text(), QStringLiteral("blue"));
  EXPECT_EQ(again.filters().months(), std::vector<int>{202401});
  waitForAnswer();
  EXPECT_EQ(shownNames().front(), QStringLiteral("blue.jpg"));
  EXPECT_EQ(storedText(MediaBrowsing::kSearchKey), kept);

  // Another window taking the focus and giving it back is not "shown again",
  // however long it had it.
  clock.advance(31min);
  emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(field()->text(), QStringLiteral("blue"));

  // Hidden, the seen time is kept; shown again after exactly 30 minutes the
  // search stays; a moment more and it goes.
  WindowLifecycle& lifecycle = WindowLifecycle::instance();
  lifecycle.report(true);
  EXPECT_EQ(store->getInt(MediaBrowsing::kLastSeenKey), Clock::now().toMSecsSinceEpoch());
  clock.advance(30min);
  lifecycle.report(false);
  EXPECT_EQ(field()->text(), QStringLiteral("blue"));
  // Told "hidden" again while hidden (the window minimised, then its last
  // view gone), the time away still counts from the first.
  lifecycle.report(true);
  clock.advance(20min);
  lifecycle.report(true);
  clock.advance(10min + 1ms);
  lifecycle.report(false);
  EXPECT_TRUE(field()->text().isEmpty()) << "the time away was counted from a repeated report";
  EXPECT_FALSE(again.results());
  EXPECT_FALSE(again.filters().any());
  const QString fresh = QStringLiteral(R"({"query":"","kinds":["photo","video"],"filters":{"months":[],"folders":[],"places":[]}})");
  EXPECT_TRUE(waitUntil([&] { return storedText(MediaBrowsing::kSearchKey) == fresh; }));

  // Away at start (31 minutes, or never seen): the stored state is replaced at once.
  for (const std::optional<std::int64_t>& minutes : {std::optional<std::int64_t>(31), std::optional<std::int64_t>()}) {
    window.reset();
    run(store->setString(MediaBrowsing::kSearchKey, kept));
    if (minutes)
      run(store->setInt(MediaBrowsing::kLastSeenKey, Clock::now().addSecs(-*minutes * 60).toMSecsSinceEpoch()));
    else
      run(store->remove(MediaBrowsing::kLastSeenKey));
    openPage();
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return storedText(MediaBrowsing::kSearchKey) == fresh; }));
  }

  // A stored state that is not JSON is ignored.
  window.reset();
  run(store->setString(MediaBrowsing::kSearchKey, QStringLiteral("{not json")));
  run(store->setInt(MediaBrowsing::kLastSeenKey, Clock::now().toMSecsSinceEpoch()));
  MediaBrowsing& ignored = *openPage().list();
  EXPECT_TRUE(field()->text().isEmpty());
  EXPECT_EQ(ignored.kinds().size(), 2u);
}

}  // namespace
}  // namespace kelvo
