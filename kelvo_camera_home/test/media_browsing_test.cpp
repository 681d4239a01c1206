// The browse section on the home screen over a real roll: the day-grouped
// grid, the kind switches and the empty-list texts, the filter chips, and
// the scroll place kept by taken time and brought back at the next start.
#include "home_test_support.h"

#include "ui/browse_list.h"
#include "ui/camera_tile.h"
#include "ui/filter_sheets.h"
#include "ui/roll_picture.h"
#include "ui/selection_frame.h"
#include "ui/size_tag.h"
#include "services/photo_editor_hooks.h"

#include "controls/chips.h"
#include "controls/fast_scroller.h"
#include "controls/pop_button.h"
#include "dialogs/menu_sheet.h"
#include "dialogs/sheets.h"
#include "look/fitted_scroll_area.h"
#include "navigation/routes.h"
#include "messages/notification_bar.h"
#include "ticker.h"
#include "banner_log.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::run;
using testing::storedItem;

class MediaBrowsingTest : public testing::HomeTest {
 protected:
  // Photos at local noon on the given days, newest last in `days`.
  void storePhotos(const std::vector<QDate>& days, const Json& pair = Json()) {
    Json list = Json::array();
    int n = 0;
    for (const QDate& day : days) {
      const QString path = writePhoto(inCamera(QStringLiteral("p%1.jpg").arg(n++)));
      const QString at = QDateTime(day, QTime(12, 0)).toUTC().toString(Qt::ISODateWithMs);
      Json more = Json::object();
      if (!pair.is_null() && n <= 2) more = Json{{"pairId", "pair"}, {"side", n == 1 ? "back" : "front"}};
      list.insert(list.begin(), storedItem(path, "photo", at.toStdString().c_str(), more));
    }
    storeRoll(list);
  }
  void compact() { run(store->setBool(QStringLiteral("camera.compact"), true)); }
  BrowseList* list() { return page().list()->list(); }
  QStringList rowTexts() {
    QStringList texts;
    for (const BrowseRow& row : list()->rows().rows())
      if (row.kind != BrowseRow::Kind::grid && row.kind != BrowseRow::Kind::card) texts << row.text;
    return texts;
  }
  // The one in view (a row being replaced waits hidden for its deletion).
  template <class T>
  T* named(const QString& name) {
    for (T* found : page().findChildren<T*>(name))
      if (found->isVisibleTo(&page())) return found;
    return nullptr;
  }
};

TEST_F(MediaBrowsingTest, TheGridIsGroupedByDayUnderMonthHeadingsWithMarks) {
  compact();
  storePhotos({QDate(2024, 1, 5), QDate(2024, 1, 5), QDate(2024, 2, 1)});
  CameraPage& shown = openPage();
  EXPECT_EQ(rowTexts(), (QStringList{"February 2024", "Thu 1 Feb 2024 · 1", "January 2024", "Fri 5 Jan 2024 · 2"}));
  EXPECT_EQ(shown.list()->datedEntries().size(), 3u);
  EXPECT_EQ(shown.list()->fastScroller()->controller(), shown.scroller()->verticalScrollBar());
  std::size_t tiles = 0;
  for (const auto& [key, widget] : list()->made()) tiles += widget->findChildren<CameraTile*>().size();
  EXPECT_EQ(tiles, 3u);
  EXPECT_TRUE(shown.list()->cards().empty());

  // Sorted by name: one flat run, nothing dated.
  settings->setSort(CameraSortBy::name, true);
  EXPECT_TRUE(rowTexts().isEmpty());
  EXPECT_TRUE(shown.list()->datedEntries().empty());
}

// The fast scroller's bubble names a place once two entries show; its
// month marks come with four.
TEST_F(MediaBrowsingTest, TheScrollersBubbleNeedsTwoEntriesAndItsMarksFour) {
  struct Case {
    std::vector<QDate> days;
    bool bubble;
    bool marks;
  };
  const QDate dec(2026, 12, 20), nov(2026, 11, 2);
  for (const Case& c : {Case{{dec}, false, false}, Case{{nov, dec}, true, false}, Case{{nov, nov, dec}, true, false},
                        Case{{nov, nov, dec, dec}, true, true}}) {
    SCOPED_TRACE(c.days.size());
    window.reset();
    roll.reset();
    storePhotos(c.days);
    CameraPage& shown = openPage();
    const KelvoFastScroller* scroller = shown.list()->fastScroller();
    for (double fraction : {0.0, 0.5, 1.0}) EXPECT_EQ(scroller->labelAt(fraction).has_value(), c.bubble);
    EXPECT_EQ(!scroller->marks().empty(), c.marks);
  }
}

TEST_F(MediaBrowsingTest, KindSwitchesAndFiltersNarrowTheListAndSayWhyItIsEmpty) {
  storePhotos({QDate(2024, 1, 5), QDate(2024, 2, 1)}, Json("pair"));
  CameraPage& shown = openPage();
  MediaBrowsing& browsing = *shown.list();
  ASSERT_NE(named<KelvoFilterChip>(QStringLiteral("DualChip")), nullptr);
  EXPECT_EQ(named<QPushButton>(QStringLiteral("ClearFilters")), nullptr);
  // The pair's front half is listed by its back half.
  EXPECT_EQ(browsing.visibleEntries().size(), 1u);

  QTest::mouseClick(named<KelvoToggleChip>(QStringLiteral("PhotosSwitch")), Qt::LeftButton);
  EXPECT_TRUE(browsing.visibleEntries().empty());
  EXPECT_TRUE(browsing.emptyText()->isVisibleTo(&shown));
  EXPECT_EQ(browsing.emptyText()->text(), QStringLiteral("Nothing to show here: what there is may be hidden."));
  QTest::mouseClick(named<KelvoToggleChip>(QStringLiteral("VideosSwitch")), Qt::LeftButton);
  EXPECT_EQ(browsing.kinds().size(), 0u);
  EXPECT_EQ(browsing.emptyText()->text(), QStringLiteral("Nothing to show: turn on Photos or Videos above."));
  QTest::mouseClick(named<KelvoToggleChip>(QStringLiteral("PhotosSwitch")), Qt::LeftButton);
  EXPECT_FALSE(browsing.emptyText()->isVisibleTo(&shown));

  browsing.setFilters(CameraFilters({202312}, {}, {}, false));
  EXPECT_EQ(browsing.emptyText()->text(), QStringLiteral("Nothing matches the Dates, Folders or Places chosen."));
  EXPECT_EQ(named<KelvoFilterChip>(QStringLiteral("DatesChip"))->selected(), true);
  QPushButton* clear = named<QPushButton>(QStringLiteral("ClearFilters"));
  ASSERT_NE(clear, nullptr);
  clear->click();
  QCoreApplication::processEvents();
  EXPECT_FALSE(browsing.filters().any());
  EXPECT_EQ(browsing.visibleEntries().size(), 1u);
  EXPECT_EQ(shown.taken().openList().size(), 1u);
}

// A photo's file replaced (as an editor's Done does: same id, new path):
// its tile follows with the new picture and size without a remake.
TEST_F(MediaBrowsingTest, AReplacedPhotoShowsItsNewPictureAndSizeAtOnce) {
  compact();
  storePhotos({QDate(2024, 1, 5), QDate(2024, 2, 1)});
  const CameraEntry entry = openPage().list()->visibleEntries().at(0);
  const auto tileOfId = [&](const QString& id) -> CameraTile* {
    for (CameraTile* tile : list()->findChildren<CameraTile*>())
      if (tile->isVisibleTo(list()) && tile->entry().id() == id) return tile;
    return nullptr;
  };
  const CameraItem old = entry.item();
  const QString id = entry.id();
  ASSERT_TRUE(testing::waitUntil([&] {
    CameraTile* tile = tileOfId(id);
    return tile && !tile->findChild<RollPicture*>()->image().isNull();
  }));

  // A larger blue picture, so the size differs too.
  const QString edited = inCamera(QStringLiteral("edited.jpg"));
  QImage big(640, 480, QImage::Format_RGB32);
  for (int y = 0; y < big.height(); ++y)
    for (int x = 0; x < big.width(); ++x) big.setPixel(x, y, qRgb(0, (x * y) % 64, 200 + (x + y) % 56));
  ASSERT_TRUE(big.save(edited, "JPEG", 95));
  run(roll->replace(old, edited, QStringLiteral("image/jpeg")));
  QCoreApplication::processEvents();

  CameraTile* tile = tileOfId(id);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->entry().item().path(), edited);
  EXPECT_EQ(tile->findChild<SizeTag*>()->text(), formatBytes(QFileInfo(edited).size()));
  ASSERT_TRUE(testing::waitUntil([&] {
    CameraTile* now = tileOfId(id);
    const QImage image = now ? now->findChild<RollPicture*>()->image() : QImage();
    return !image.isNull() && qBlue(image.pixel(image.width() / 2, image.height() / 2)) > 150;
  }));
}

// Sorting by size reads the sizes of the files as they are now: a photo
// written over in place by another program moves to its new place.
TEST_F(MediaBrowsingTest, SortingBySizeFollowsAFileWrittenOverInPlace) {
  compact();
  storePhotos({QDate(2024, 1, 5), QDate(2024, 2, 1)});
  MediaBrowsing& browsing = *openPage().list();
  settings->setSort(CameraSortBy::size, true);
  const auto names = [&] {
    QStringList shown;
    for (const CameraEntry& entry : browsing.visibleEntries()) shown << entry.item().name();
    return shown;
  };
  // Equal sizes: the newer first.
  EXPECT_EQ(names(), QStringList({QStringLiteral("p1.jpg"), QStringLiteral("p0.jpg")}));
  QImage noisy(640, 480, QImage::Format_RGB32);
  for (int y = 0; y < noisy.height(); ++y)
    for (int x = 0; x < noisy.width(); ++x) noisy.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
  ASSERT_TRUE(noisy.save(inCamera(QStringLiteral("p1.jpg")), "JPEG", 95));
  EXPECT_EQ(names(), QStringList({QStringLiteral("p0.jpg"), QStringLiteral("p1.jpg")}));
  settings->setSort(CameraSortBy::size, false);
  EXPECT_EQ(names(), QStringList({QStringLiteral("p1.jpg"), QStringLiteral("p0.jpg")}));
}

// Rows leaving the view while scrolling are kept and pointed at the rows
// coming in: every tile in view shows its own entry (never a picture, size,
// name or length of the entry it showed before), with its own name for
// screen readers.
TEST_F(MediaBrowsingTest, TilesInViewShowTheirOwnEntriesWhileTheGridScrolls) {
  compact();
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta, Qt::cyan, Qt::white, Qt::black};
  constexpr int kColours = 8;
  Json list = Json::array();
  for (int i = 0; i < 240; ++i) {
    // Nine a day; every seventh a sound, which shows its name. Names of
    // this test's own: sizes are learnt once a file in the program's run.
    const bool sound = i % 7 == 3;
    const QString path = sound ? inCamera(QStringLiteral("s%1.m4a").arg(i))
                               : writePhoto(inCamera(QStringLiteral("t%1.jpg").arg(i)), colours[i % kColours]);
    if (sound) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(100 + i, 'x'));
    }
    const QDateTime at(QDate(2023, 1, 1).addDays(i / 9), QTime(8, 0).addSecs(60 * (i % 9)));
    list.insert(list.begin(), storedItem(path, sound ? "audio" : "photo",
                                         at.toUTC().toString(Qt::ISODateWithMs).toStdString().c_str()));
  }
  storeRoll(list);
  CameraPage& shown = openPage();
  QScrollBar* bar = shown.scroller()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 2000);

  // The entry a tile's place in the list stands for.
  const auto entryAt = [&](CameraTile* tile) -> const CameraEntry* {
    const QPoint at = tile->mapTo(this->list(), QPoint(0, 0));
    const auto [first, last] = this->list()->rows().rowsIn(at.y(), at.y() + 1);
    if (first == last) return nullptr;
    const BrowseRow& row = this->list()->rows().rows()[first];
    const GridMetrics grid = GridMetrics::forWidth(this->list()->width());
    const auto column = std::size_t(std::lround(at.x() / (grid.cell + GridMetrics::kGap)));
    if (row.kind != BrowseRow::Kind::grid || column >= row.count) return nullptr;
    return &this->list()->entries()[row.first + column];
  };
  const auto check = [&](const char* where) {
    SCOPED_TRACE(where);
    int seen = 0;
    for (CameraTile* tile : this->list()->findChildren<CameraTile*>()) {
      if (!tile->isVisibleTo(this->list())) continue;
      ++seen;
      const CameraEntry* entry = entryAt(tile);
      ASSERT_NE(entry, nullptr);
      const CameraItem& item = entry->item();
      ASSERT_EQ(tile->entry().item().path(), item.path());
      EXPECT_EQ(tile->accessibleName(), item.name());
      EXPECT_EQ(tile->findChild<QAbstractButton*>(QStringLiteral("tilePress"))->accessibleName(), item.name());
      const auto* tag = tile->findChild<SizeTag*>();
      EXPECT_EQ(tag->text(), formatBytes(QFileInfo(item.path()).size()));
      QLabel* name = nullptr;
      for (QLabel* label : tile->findChildren<QLabel*>(QStringLiteral("name")))
        if (label->isVisibleTo(tile)) name = label;
      if (item.kind() == CameraKind::audio) {
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), item.name());
      } else {
        EXPECT_EQ(name, nullptr);
        // No picture yet, or this photo's colour.
        const QImage image = tile->findChild<RollPicture*>()->image();
        if (!image.isNull()) {
          const int n = QFileInfo(item.path()).baseName().mid(1).toInt();
          const QColor want = colours[n % kColours];
          const QColor got = image.pixelColor(image.width() / 2, image.height() / 2);
          EXPECT_LT(std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
                        std::abs(got.blue() - want.blue()),
                    90)
              << item.name().toStdString();
        }
      }
    }
    EXPECT_GT(seen, 20);
  };
  check("at the top");
  for (const int step : {bar->maximum() / 3, bar->maximum() / 3 + 130, bar->maximum(), bar->maximum() / 2, 0}) {
    bar->setValue(step);
    QCoreApplication::processEvents();
    check("just scrolled");
    testing::waitUntil([&] {
      for (RollPicture* picture : this->list()->findChildren<RollPicture*>())
        if (picture->isVisibleTo(this->list()) && picture->pending()) return false;
      return true;
    });
    check("pictures come");
  }
}

TEST_F(MediaBrowsingTest, TheDatesChipOpensTheSheetWhoseAnswerFiltersTheList) {
  compact();
  storePhotos({QDate(2024, 1, 5), QDate(2024, 2, 1), QDate(2024, 2, 3)});
  CameraPage& shown = openPage();
  named<KelvoFilterChip>(QStringLiteral("DatesChip"))->click();
  QCoreApplication::processEvents();
  auto* surface = qobject_cast<KelvoSheetSurface*>(window->top());
  ASSERT_NE(surface, nullptr);
  auto* sheet = qobject_cast<ChoiceSheet*>(surface->content());
  ASSERT_NE(sheet, nullptr);
  sheet->setChosen({QStringLiteral("202402")}, true);
  sheet->doneButton()->click();
  testing::waitUntil([&] { return shown.list()->filters().any(); });
  EXPECT_EQ(shown.list()->filters().months(), std::vector<int>{202402});
  EXPECT_EQ(shown.list()->visibleEntries().size(), 2u);
  EXPECT_EQ(rowTexts(), (QStringList{"February 2024", "Sat 3 Feb 2024 · 1", "Thu 1 Feb 2024 · 1"}));
}

// The filter row's own buttons take the keyboard when clicked; the row
// made again in their place keeps the list where it is, the row in view.
TEST_F(MediaBrowsingTest, ClearAfterADatesFilterKeepsTheListWhereItIsWithTheFilterRowInView) {
  std::vector<QDate> days;
  for (int i = 0; i < 6; ++i) days.push_back(QDate(2025, 3, 1 + i));
  for (int i = 0; i < 6; ++i) days.push_back(QDate(2026, 3, 1 + i));
  storePhotos(days);
  CameraPage& shown = openPage();
  window->root.resize(1600, 1000);
  window->navigator->resize(1600, 1000);
  QScrollBar* bar = shown.scroller()->verticalScrollBar();
  ASSERT_TRUE(testing::waitUntil([&] { return bar->maximum() > 1000; }));
  // The filter row wholly inside the page's view.
  const auto rowInView = [&] {
    QWidget* row = named<QWidget>(QStringLiteral("FilterRow"));
    if (row == nullptr) return false;
    const QWidget* view = shown.scroller()->viewport();
    const QRect placed(row->mapTo(view, QPoint(0, 0)), row->size());
    return view->rect().contains(placed);
  };

  QTest::mouseClick(named<KelvoFilterChip>(QStringLiteral("DatesChip")), Qt::LeftButton);
  auto* surface = qobject_cast<KelvoSheetSurface*>(window->top());
  ASSERT_NE(surface, nullptr);
  auto* sheet = qobject_cast<ChoiceSheet*>(surface->content());
  ASSERT_NE(sheet, nullptr);
  sheet->setChosen({QStringLiteral("202603")}, true);
  QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
  ASSERT_TRUE(testing::waitUntil([&] { return shown.list()->filters().any() && named<QPushButton>(QStringLiteral("ClearFilters")); }));
  ASSERT_TRUE(testing::waitUntil([&] { return window->depth() == 1u; }));
  ASSERT_EQ(shown.list()->visibleEntries().size(), 6u);
  const int before = bar->value();
  EXPECT_TRUE(rowInView());

  QTest::mouseClick(named<QPushButton>(QStringLiteral("ClearFilters")), Qt::LeftButton);
  ASSERT_TRUE(testing::waitUntil(
      [&] { return !shown.list()->filters().any() && named<QPushButton>(QStringLiteral("ClearFilters")) == nullptr; }));
  EXPECT_EQ(shown.list()->visibleEntries().size(), 12u);
  EXPECT_EQ(bar->value(), before);
  EXPECT_TRUE(rowInView());
}

TEST_F(MediaBrowsingTest, TheScrollPlaceIsKeptByDateAndRestoredAtTheNextStart) {
  compact();
  std::vector<QDate> days;
  for (int i = 0; i < 400; ++i) days.push_back(QDate(2023, 1, 1).addDays(i));
  storePhotos(days);
  CameraPage& shown = openPage();
  QScrollBar* bar = shown.scroller()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 1000);
  bar->setValue(bar->maximum() / 2);
  QCoreApplication::processEvents();
  const std::vector<CameraEntry> dated = shown.list()->datedEntries();
  const std::size_t index = *indexAtOffset(bar->value(), bar->maximum(), dated.size());
  const std::int64_t kept = dated[index].item().takenAtMicros() / 1000;
  window.reset();
  EXPECT_EQ(store->getInt(MediaBrowsing::kScrollDateKey), kept);
  EXPECT_TRUE(store->getInt(MediaBrowsing::kLastSeenKey));

  CameraPage& again = openPage();
  QScrollBar* restored = again.scroller()->verticalScrollBar();
  testing::waitUntil([&] { return restored->value() > 0; });
  const std::size_t back = *indexAtOffset(restored->value(), restored->maximum(), dated.size());
  EXPECT_LE(std::abs(long(back) - long(index)), 1L);
}

QAbstractButton* buttonIn(QWidget* root, const QString& text) {
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
    if (button->text() == text && button->isVisible()) return button;
  return nullptr;
}

// At 1280x720 the hold menu shows whole, its last row ("Delete") inside
// the window and inside the part of the sheet that is seen.
TEST_F(MediaBrowsingTest, TheHoldMenuShowsItsLastRowInsideTheSmallWindow) {
  // The rows the program offers on a photo: its editor and filters too.
  struct Unhook {
    ~Unhook() {
      PhotoEditHooks::editPhoto = {};
      PhotoEditHooks::pickFilter = {};
    }
  } unhook;
  PhotoEditHooks::editPhoto = [](QWidget*, QByteArray, PhotoEditorConfigs, std::optional<QString>,
                                 PhotoEditHooks::Keep) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
  PhotoEditHooks::pickFilter = [](QWidget*, QString, bool) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
  storePhotos({QDate(2024, 1, 5), QDate(2024, 2, 1)});
  CameraPage& shown = openPage();
  window->root.resize(1280, 720);
  window->navigator->resize(1280, 720);
  MediaBrowsing& browsing = *shown.list();
  auto holding = browsing.held(browsing.visibleEntries().front());
  auto* surface = qobject_cast<KelvoSheetSurface*>(window->top());
  ASSERT_NE(surface, nullptr);
  auto* menu = qobject_cast<KelvoMenuSheet*>(surface->content());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->tiles().size(), 8u);
  QAbstractButton* last = menu->tiles().back();
  EXPECT_EQ(last->text(), QStringLiteral("Delete"));
  const auto seenWhole = [&] {
    const QWidget* view = menu->findChild<FittedScrollArea*>()->viewport();
    const QRect visible(view->mapTo(&window->root, QPoint(0, 0)), view->size());
    const QRect placed(last->mapTo(&window->root, QPoint(0, 0)), last->size());
    return last->isVisible() && last->height() >= last->heightForWidth(last->width()) && visible.contains(placed) &&
           window->root.rect().contains(placed);
  };
  EXPECT_TRUE(testing::waitUntil(seenWhole)) << "the sheet is " << surface->height() << " high at " << surface->y();
  closeRouteOf(menu);
  run(std::move(holding));
}

TEST_F(MediaBrowsingTest, HoldMenuSelectsManyAndTheirDeleteIsUndoneInOrder) {
  compact();
  storePhotos({QDate(2024, 1, 5), QDate(2024, 2, 1), QDate(2024, 2, 3)});
  CameraPage& shown = openPage();
  roll->bin().setIndexWriterForTesting([](const QString& path, const QByteArray& bytes) {
    if (bytes.contains("stuck.jpg")) throw std::runtime_error("No space left on device");
    writeIndexFileAtomic(path, bytes);
  });
  MediaBrowsing& browsing = *shown.list();
  const QStringList before = paths();
  const std::vector<CameraEntry> entries = browsing.visibleEntries();
  ASSERT_EQ(entries.size(), 3u);

  auto holding = browsing.held(entries[0]);
  auto* menu = qobject_cast<KelvoMenuSheet*>(qobject_cast<KelvoSheetSurface*>(window->top())->content());
  ASSERT_NE(menu, nullptr);
  ASSERT_GE(menu->tiles().size(), 2u);
  QTest::mouseClick(menu->tiles()[1], Qt::LeftButton);  // "Select many"
  run(std::move(holding));
  EXPECT_TRUE(browsing.selecting());
  browsing.tapped(entries[2]);
  auto again = browsing.held(entries[0]);  // a hold while selecting toggles
  run(std::move(again));
  browsing.tapped(entries[0]);
  QCoreApplication::processEvents();
  EXPECT_EQ(browsing.selected().size(), 2u);
  EXPECT_TRUE(browsing.selectionBar()->isVisibleTo(&shown));
  EXPECT_EQ(named<QLabel>(QStringLiteral("SelectedCount"))->text(), QStringLiteral("2 selected"));
  EXPECT_EQ(named<QPushButton>(QStringLiteral("SelectAllOrNone"))->text(), QStringLiteral("All"));
  std::size_t ticks = 0;
  for (const auto& [key, widget] : list()->made()) ticks += widget->findChildren<QWidget*>(QStringLiteral("SelectTick")).size();
  EXPECT_EQ(ticks, 3u);

  auto deleting = browsing.deleteSelected();
  QAbstractButton* confirm = buttonIn(window->top(), QStringLiteral("Move to trash"));
  ASSERT_NE(confirm, nullptr);
  EXPECT_TRUE(buttonIn(window->top(), QStringLiteral("Cancel")));
  confirm->click();
  run(std::move(deleting));
  EXPECT_FALSE(browsing.selecting());
  EXPECT_EQ(paths(), QStringList{before[1]});
  ASSERT_TRUE(testing::waitUntil([] { return kelvo::testing::lastBanner() == QStringLiteral("Moved 2 to trash"); }));
  auto* undo = NotificationBar::currentBanner()->findChild<PopButton*>(QStringLiteral("BannerAction"));
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->surface()->accessibleName(), QStringLiteral("Undo"));
  QTest::mouseClick(undo->surface(), Qt::LeftButton);
  EXPECT_TRUE(testing::waitUntil([&] { return paths().size() == 3; }));
  EXPECT_EQ(paths(), before);
}

TEST_F(MediaBrowsingTest, AChosenTilesFrameFadesInOnceAndShowsAtOnceWhenMadeAgain) {
  Ticker::ManualClock clock;
  compact();
  storePhotos({QDate(2024, 1, 5), QDate(2024, 2, 1)});
  MediaBrowsing& browsing = *openPage().list();
  const std::vector<CameraEntry> entries = browsing.visibleEntries();
  ASSERT_EQ(entries.size(), 2u);
  // The frame over the tile of `entry` made now, if any.
  const auto frameOf = [&](const CameraEntry& entry) -> SelectionFrame* {
    for (const auto& [key, widget] : list()->made())
      for (CameraTile* tile : widget->findChildren<CameraTile*>())
        if (tile->entry().id() == entry.id()) return tile->parentWidget()->findChild<SelectionFrame*>();
    return nullptr;
  };

  browsing.setSelection(std::vector<CameraEntry>{entries[0]});
  ASSERT_TRUE(testing::waitUntil([&] { return frameOf(entries[0]) != nullptr; }));
  SelectionFrame* first = frameOf(entries[0]);
  EXPECT_EQ(first->opacity(), 0.0);
  clock.advance(SelectionFrame::kFadeMs / 2);
  EXPECT_GT(first->opacity(), 0.0);
  EXPECT_LT(first->opacity(), 1.0);
  clock.advance(SelectionFrame::kFadeMs / 2);
  EXPECT_EQ(first->opacity(), 1.0);

  // Another chosen: the tiles are made again, the first frame whole at
  // once, the new one fading in.
  browsing.tapped(entries[1]);
  ASSERT_TRUE(testing::waitUntil([&] { return frameOf(entries[1]) != nullptr; }));
  EXPECT_EQ(frameOf(entries[0])->opacity(), 1.0);
  EXPECT_EQ(frameOf(entries[1])->opacity(), 0.0);

  // Let go and chosen again: it fades in afresh.
  browsing.tapped(entries[0]);
  ASSERT_TRUE(testing::waitUntil([&] { return frameOf(entries[0]) == nullptr; }));
  browsing.tapped(entries[0]);
  ASSERT_TRUE(testing::waitUntil([&] { return frameOf(entries[0]) != nullptr; }));
  EXPECT_EQ(frameOf(entries[0])->opacity(), 0.0);
}

// A photo whose move to the trash cannot be finished (the bin's list
// cannot be written with it, as on a disk that fills at that moment): the
// move is taken back and its file stays.
TEST_F(MediaBrowsingTest, AnItemThatCannotBeMovedIsCountedAndStaysWhileUndoBringsTheOthersBack) {
  compact();
  const QString stuck = writePhoto(inCamera(QStringLiteral("stuck.jpg")));
  storeRoll(Json::array({storedItem(writePhoto(inCamera(QStringLiteral("c.jpg"))), "photo", "2024-02-03T12:00:00.000Z"),
                         storedItem(stuck, "photo", "2024-02-02T12:00:00.000Z"),
                         storedItem(writePhoto(inCamera(QStringLiteral("a.jpg"))), "photo", "2024-02-01T12:00:00.000Z")}));
  CameraPage& shown = openPage();
  roll->bin().setIndexWriterForTesting([](const QString& path, const QByteArray& bytes) {
    if (bytes.contains("stuck.jpg")) throw std::runtime_error("No space left on device");
    writeIndexFileAtomic(path, bytes);
  });
  MediaBrowsing& browsing = *shown.list();
  const QStringList before = paths();
  const std::vector<CameraEntry> entries = browsing.visibleEntries();
  ASSERT_EQ(entries.size(), 3u);
  const auto confirmedDelete = [&] {
    auto deleting = browsing.deleteSelected();
    QAbstractButton* confirm = buttonIn(window->top(), QStringLiteral("Move to trash"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    run(std::move(deleting));
  };

  // Chosen newest last: the two that move are put back in the order moved.
  browsing.setSelection(std::vector<CameraEntry>{entries[2], entries[1], entries[0]});
  confirmedDelete();
  EXPECT_FALSE(browsing.selecting());
  EXPECT_EQ(paths(), QStringList{stuck});
  EXPECT_TRUE(QFileInfo::exists(stuck));
  ASSERT_TRUE(testing::waitUntil(
      [] { return kelvo::testing::lastBanner() == QStringLiteral("Moved 2 to trash, 1 could not be moved"); }));
  auto* undo = NotificationBar::currentBanner()->findChild<PopButton*>(QStringLiteral("BannerAction"));
  ASSERT_NE(undo, nullptr);
  QTest::mouseClick(undo->surface(), Qt::LeftButton);
  ASSERT_TRUE(testing::waitUntil([&] { return paths().size() == 3; }));
  EXPECT_EQ(paths(), before);

  // Every move failing: said plainly, with nothing to undo; the item stays.
  browsing.setSelection(std::vector<CameraEntry>{browsing.visibleEntries()[1]});
  confirmedDelete();
  EXPECT_FALSE(browsing.selecting());
  ASSERT_TRUE(testing::waitUntil(
      [] { return kelvo::testing::lastBanner() == QStringLiteral("1 could not be moved to the trash."); }));
  EXPECT_EQ(NotificationBar::currentBanner()->findChild<PopButton*>(QStringLiteral("BannerAction")), nullptr);
  EXPECT_EQ(paths(), before);
  EXPECT_TRUE(QFileInfo::exists(stuck));
}

// A wrapping row of chips is one row high, as high as its highest chip,
// from its first chip on, before any width is known (what its card shows
// before its first layout); given a width, it takes the rows that width
// needs.
TEST(WrapRowHeight, IsOneRowHighUntilGivenAWidthThenAsHighAsItsRows) {
  QWidget holder;
  auto* row = new WrapRow(8, &holder);
  struct Chip final : QWidget {
    explicit Chip(int height) : height_(height) {}
    QSize sizeHint() const override { return {60, height_}; }
    int height_;
  };
  const auto chip = [](int height) { return new Chip(height); };
  row->add(chip(40));
  EXPECT_EQ(row->height(), 40);
  row->add(chip(52));
  row->add(chip(40));
  EXPECT_EQ(row->height(), 52);
  holder.show();
  row->resize(130, row->height());  // two chips a row
  EXPECT_EQ(row->height(), 52 + 8 + 40);
}

}  // namespace
}  // namespace kelvo
