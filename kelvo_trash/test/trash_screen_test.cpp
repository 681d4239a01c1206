// The trash screen with real widgets offscreen: over a stand-in source for
// the screen's logic, and over the real trash bin where files matter.
#include "kelvo_trash.h"
#include "kelvo_trash_page.h"
#include "trash_days.h"
#include "trash_picture_tile.h"
#include "trash_row_icon.h"

#include "trash_test_files.h"

#include "banner_log.h"
#include "clock.h"
#include "controls/tool_button.h"
#include "dialogs/dialog_frame.h"
#include "icon_button.h"
#include "messages/notification_bar.h"
#include "navigator.h"
#include "overlay_host.h"
#include "test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

#include <ctime>
#include <stdexcept>

namespace kelvo {
namespace {

using testing::run;
using testing::waitUntil;

// The date and time are taken in the local zone, the one the day groups are built from.
std::int64_t microsAt(const QDate& date, const QTime& time) {
  return QDateTime(date, time).toMSecsSinceEpoch() * 1000;
}

// The row gets no source and no deadline here; FakeSource::add fills in both.
TrashRow rowOf(const QString& name, std::int64_t at, std::optional<Json> extra = std::nullopt) {
  return TrashRow{.key = QStringLiteral("trash:") + name,
                  .name = name,
                  .at = at,
                  .entry = TrashEntry(QStringLiteral("/bin/") + name, QStringLiteral("/photos/") + name, at, false,
                                      std::move(extra))};
}

// An in-memory source: rows the test sets, listing that can fail, and
// operations that can be held until the test lets them go.
class FakeSource final : public TrashSource {
  Q_OBJECT
 public:
  // A deadline of 0 stands for the normal keeping time counted from the deletion. The source
  // pointer ties the row to this object, and the caller gets a copy equal to the stored row. No
  // change is signalled, so a screen already open needs a refresh to show it.
  TrashRow add(const QString& name, std::int64_t at, std::int64_t goes = 0) {
    TrashRow row = rowOf(name, at);
    row.goes = goes ? goes : at + KelvoTrash::kKeepMicros;
    row.source = this;
    items.push_back(row);
    return row;
  }
  // A row whose origin the bin does not know.
  TrashRow addLost(const QString& name, std::int64_t at) {
    TrashRow row = add(name, at);
    row.entry = TrashEntry(QStringLiteral("/bin/1_") + name, QString(), at, false);
    // add has already stored the row with an origin, so the stored copy is replaced as well;
    // otherwise the list and the returned row would disagree.
    items.back() = row;
    return row;
  }
  QCoro::Task<std::vector<TrashRow>> rows() override {
    // Counted before the failure below, so tests also see attempts that failed.
    ++listings;
    if (failListing) throw std::runtime_error("the bin cannot be read");
    // A copy is handed out, so later changes to items reach the view only through a new listing.
    co_return std::vector<TrashRow>(items);
  }
  QCoro::Task<void> eraseRows(std::vector<TrashRow> rows) override {
    // Failing before the first removal keeps all items, which lets tests check that nothing was
    // lost.
    if (failOperations) throw std::runtime_error("the disk is full");
    for (const TrashRow& row : rows) removeKey(row.key);
    erased += int(rows.size());
    // Sent while the operation is still running, so the view hears of the change before it is done
    // waiting for this task.
    emit changed();
    co_return;
  }
  QCoro::Task<TrashPutBack> restoreRows(std::vector<TrashRow> rows) override {
    // Waits here until the test emits released, which leaves the view in the middle of an
    // operation for as long as the test needs.
    if (hold) co_await qCoro(this, &FakeSource::released);
    if (failOperations) throw std::runtime_error("the disk is full");
    TrashPutBack restored;
    for (const TrashRow& row : rows) {
      // A row that is no longer in the list adds 0, and a total of 0 is how the view learns that
      // the item was gone.
      const int n = removeKey(row.key);
      restored.count += n;
      // Only rows without a known origin report where they went, and only when something was
      // really put back.
      if (n > 0 && !row.entry.originKnown()) restored.placed << QStringLiteral("/home/me/Pictures/Kelvo Norra/") + row.name;
    }
    emit changed();
    co_return restored;
  }
  int removeKey(const QString& key) {
    const auto before = items.size();
    std::erase_if(items, [&](const TrashRow& row) { return row.key == key; });
    return int(before - items.size());
  }

  std::vector<TrashRow> items;
  int listings = 0;
  int erased = 0;
  bool failListing = false;
  bool failOperations = false;
  // Read only when restoreRows starts; deletions do not wait for it.
  bool hold = false;

 signals:
  void released();
};

// A window with a navigator and the trash page on it.
class Screen {
 public:
  // The sources are kept as plain pointers, so a test has to declare them before its Screen. The
  // navigator goes on a root that already has its overlay host, and the page is built during push,
  // so view() works right after it. The wait lets the first listing finish, so tests start from a
  // filled screen and can count listings from there.
  explicit Screen(std::vector<TrashSource*> sources, TrashPreview preview = nullptr) {
    root.resize(600, 800);
    OverlayHost::install(&root);
    navigator = new Navigator(&root);
    navigator->resize(root.size());
    (void)navigator->push(std::make_unique<PageRoute>([this, sources, preview] {
      page = new KelvoTrashPage(sources, QStringLiteral("Kept 30 days."), trashRowPicture, preview);
      return page;
    }));
    root.show();
    waitUntil([this] { return view()->rows().has_value(); });
  }
  KelvoTrashView* view() const { return page->view(); }
  // A tool the view does not show under this label counts as disabled too, which matters for
  // labels that swap, such as Tick all and Untick all.
  bool enabled(const QString& tool) const { return view()->tool(tool) && view()->tool(tool)->isEnabled(); }
  void press(const QString& tool) const { QTest::mouseClick(view()->tool(tool), Qt::LeftButton); }
  std::vector<TrashPictureTile*> tiles() const {
    std::vector<TrashPictureTile*> shown;
    // The search also returns hidden tiles, so they are filtered out. isVisibleTo asks about the
    // state below the view only, so a tile scrolled out of sight still counts.
    for (auto* tile : view()->findChildren<TrashPictureTile*>())
      if (tile->isVisibleTo(view())) shown.push_back(tile);
    return shown;
  }
  TrashPictureTile* tile(const QString& name) const {
    for (auto* tile : tiles())
      if (tile->row().name == name) return tile;
    return nullptr;
  }
  QStringList texts(const QString& objectName) const {
    QStringList found;
    for (auto* label : view()->findChildren<QLabel*>(objectName))
      if (label->isVisibleTo(view())) found << label->text();
    return found;
  }
  // The open confirmation's title; answers it.
  QString answer(bool confirm) {
    // The dialog opens from a coroutine, so its button is waited for instead of expected at once.
    EXPECT_TRUE(waitUntil([&] { return findButton("Delete forever") != nullptr; }));
    QString title;
    // The title is read before the click, because the click closes the dialog.
    for (QWidget* widget : QApplication::allWidgets())
      if (auto* frame = qobject_cast<KelvoDialogFrame*>(widget); frame && frame->isVisible())
        if (auto* label = qobject_cast<QLabel*>(frame->titleControl())) title = label->text();
    QPushButton* button = findButton(confirm ? "Delete forever" : "Cancel");
    if (button) QTest::mouseClick(button, Qt::LeftButton);
    return title;
  }
  // Searches the widgets of the whole application, since a dialog need not be a child of the view.
  // The visibility check skips buttons of dialogs that have closed but are not yet destroyed.
  static QPushButton* findButton(const QString& text) {
    for (QWidget* widget : QApplication::allWidgets())
      if (auto* button = qobject_cast<QPushButton*>(widget); button && button->isVisible() && button->text() == text)
        return button;
    return nullptr;
  }

  QWidget root;
  Navigator* navigator = nullptr;
  KelvoTrashPage* page = nullptr;
};

class TrashScreenTest : public ::testing::Test {
 protected:
  QDateTime noon = QDateTime(QDate(2024, 5, 10), QTime(12, 0));
  // The clock reads noon again at each call, so a test can set another moment before it builds its
  // screen. noon is declared first so that it exists before the clock can ask for it.
  Clock::Override clock{[this] { return noon; }};
  std::int64_t now() const { return noon.toMSecsSinceEpoch() * 1000; }
};

TEST_F(TrashScreenTest, WithNoRowsOnlyRefreshWorksAndAPullReloads) {
  FakeSource source;
  Screen screen({&source});
  EXPECT_EQ(screen.texts("empty"), QStringList{"The Trash is empty."});
  EXPECT_FALSE(screen.enabled("Tick all"));
  EXPECT_FALSE(screen.enabled("Put back"));
  EXPECT_FALSE(screen.enabled("Delete forever"));
  EXPECT_FALSE(screen.enabled("Empty Trash"));
  EXPECT_TRUE(screen.enabled("Refresh"));
  // The constructor has already listed once, so only the difference counts.
  const int before = source.listings;
  QWidget* area = screen.view()->listArea()->viewport();
  QTest::mousePress(area, Qt::LeftButton, {}, QPoint(100, 10));
  // Dragging down 110 pixels from the top of the list is a pull, and it must cause exactly one new
  // listing.
  QTest::mouseMove(area, QPoint(100, 120));
  QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(100, 120));
  EXPECT_TRUE(waitUntil([&] { return source.listings == before + 1; }));
  screen.press("Refresh");
  EXPECT_TRUE(waitUntil([&] { return source.listings == before + 2; }));
}

// Alt+Left with the focus in the list (which scrolls on arrow keys) is the
// system back action.
TEST_F(TrashScreenTest, AltLeftWithTheFocusInTheListGoesBack) {
  FakeSource source;
  source.add("IMG_1.jpg", now() - 1000);
  Screen screen({&source});
  KelvoTrashPage* opened = nullptr;
  (void)screen.navigator->push(std::make_unique<PageRoute>([&] {
    return opened = new KelvoTrashPage({&source}, QStringLiteral("Kept 30 days."), trashRowPicture, nullptr);
  }));
  ASSERT_NE(opened, nullptr);
  QScrollArea* list = opened->view()->listArea();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Left, Qt::AltModifier);
  EXPECT_TRUE(waitUntil([&] { return screen.navigator->routes().size() == 1u; }));
}

TEST_F(TrashScreenTest, TickAllBecomesUntickAllAndTicksFollowTaps) {
  FakeSource source;
  source.add("IMG_1.jpg", now() - 1000);
  source.add("IMG_2.jpg", now() - 2000);
  int previews = 0;
  // This preview only counts its calls and ends at once, which makes it easy to tell a tap that
  // previews from one that ticks.
  Screen screen({&source}, [&previews](QWidget*, TrashRow, TrashPreviewActions) -> QCoro::Task<void> {
    ++previews;
    co_return;
  });
  ASSERT_EQ(screen.tiles().size(), 2u);
  // No tick: a tap previews.
  QTest::mouseClick(screen.tile("IMG_1.jpg"), Qt::LeftButton);
  EXPECT_EQ(previews, 1);
  QTest::mouseClick(screen.tile("IMG_1.jpg")->tickButton(), Qt::LeftButton);
  EXPECT_EQ(screen.texts("ticked"), QStringList{"1 ticked"});
  EXPECT_EQ(screen.tile("IMG_1.jpg")->tickButton()->toolTip(), "Untick");
  // Something ticked: a tap ticks instead.
  QTest::mouseClick(screen.tile("IMG_2.jpg"), Qt::LeftButton);
  EXPECT_EQ(previews, 1);
  EXPECT_EQ(screen.view()->ticked().size(), 2u);
  // A long press toggles a tick too.
  QTest::mousePress(screen.tile("IMG_2.jpg"), Qt::LeftButton);
  // The condition never holds, so this merely keeps the event loop running until the long press
  // timer has fired, with 150 ms to spare.
  waitUntil([] { return false; }, std::chrono::milliseconds(TrashPictureTile::kLongPressMs + 150));
  // The release must not count as a tap as well: that would tick the tile again and leave 2 ticked
  // instead of 1.
  QTest::mouseRelease(screen.tile("IMG_2.jpg"), Qt::LeftButton);
  EXPECT_EQ(screen.view()->ticked().size(), 1u);
  EXPECT_EQ(previews, 1);
  // Ticks the second tile again; with all tiles ticked the tool changes its label.
  QTest::mouseClick(screen.tile("IMG_2.jpg"), Qt::LeftButton);
  ASSERT_TRUE(screen.view()->tool("Untick all"));
  screen.press("Untick all");
  EXPECT_TRUE(screen.view()->ticked().empty());
  ASSERT_TRUE(screen.view()->tool("Tick all"));
  screen.press("Tick all");
  EXPECT_EQ(screen.view()->ticked().size(), 2u);
  EXPECT_TRUE(screen.view()->tool("Untick all"));
}

TEST_F(TrashScreenTest, DeleteForeverNamesWhatItDeletesAndCancellingKeepsIt) {
  FakeSource source;
  // Each item is a second's thousandth older than the one before, so IMG_1 is the newest.
  for (int i = 1; i <= 3; ++i) source.add(QStringLiteral("IMG_%1.jpg").arg(i), now() - i * 1000);
  Screen screen({&source});
  QTest::mouseClick(screen.tile("IMG_1.jpg")->tickButton(), Qt::LeftButton);
  screen.press("Delete forever");
  EXPECT_EQ(screen.answer(false), "Delete \"IMG_1.jpg\" forever?");
  // Waits for the first dialog to go, or the next answer could find its buttons instead of those
  // of the new one.
  EXPECT_TRUE(waitUntil([] { return Screen::findButton("Cancel") == nullptr; }));
  EXPECT_EQ(source.items.size(), 3u);

  // IMG_1 is still ticked after the cancelled deletion, and Tick all completes the set to three
  // instead of clearing it.
  screen.press("Tick all");
  screen.press("Delete forever");
  EXPECT_EQ(screen.answer(true), "Delete 3 items forever?");
  EXPECT_TRUE(waitUntil([&] { return screen.tiles().empty() && !screen.view()->busy(); }));
  EXPECT_EQ(source.erased, 3);
  EXPECT_TRUE(screen.view()->ticked().empty());

  source.add("IMG_9.jpg", now());
  // The new item was added silently, so the view has to be told to list again.
  screen.press("Refresh");
  ASSERT_TRUE(waitUntil([&] { return screen.tiles().size() == 1; }));
  // Emptying needs no ticks and has its own question, even when just one item is left.
  screen.press("Empty Trash");
  EXPECT_EQ(screen.answer(true), "Delete everything in the Trash forever?");
  EXPECT_TRUE(waitUntil([&] { return screen.tiles().empty(); }));
}

TEST_F(TrashScreenTest, DayGroupsFollowCalendarDatesNewestFirst) {
  // Five past midnight puts late.jpg only six minutes back, yet on the day before; groups go by
  // date, not by hours passed. The rows are added oldest first to show that the order comes from
  // the view.
  noon = QDateTime(QDate(2024, 5, 10), QTime(0, 5));
  FakeSource source;
  source.add("old.jpg", microsAt(QDate(2024, 1, 31), QTime(9, 0)));
  source.add("late.jpg", microsAt(QDate(2024, 5, 9), QTime(23, 59)));
  source.add("early.jpg", microsAt(QDate(2024, 5, 10), QTime(0, 1)));
  Screen screen({&source});
  EXPECT_EQ(screen.texts("dayHeader"),
            QStringList({"Deleted today · 1", "Deleted yesterday · 1", "Deleted Wed, Jan 31 · 1"}));
}

TEST(TrashDays, ADaylightSavingChangeNeverMovesADay) {
  // A null value means that the variable was not set, which is kept apart from an empty one so
  // that it can be restored exactly.
  const QByteArray zone = qgetenv("TZ");
  qputenv("TZ", "Europe/Berlin");
  ::tzset();
  // The night of 31 March 2024 has 23 hours in Berlin.
  EXPECT_EQ(trashDayWords(QDate(2024, 3, 30), QDate(2024, 3, 31)), "Deleted yesterday");
  // The other change of the year: 27 October 2024 has 25 hours in Berlin.
  EXPECT_EQ(trashDayWords(QDate(2024, 10, 26), QDate(2024, 10, 27)), "Deleted yesterday");
  // The clock skips from 2:00 to 3:00 that night, so these two moments are only three hours apart
  // and still belong to two days.
  const TrashRow before = rowOf("a", microsAt(QDate(2024, 3, 30), QTime(23, 30)));
  const TrashRow after = rowOf("b", microsAt(QDate(2024, 3, 31), QTime(3, 30)));
  const auto groups = trashDayGroups({after, before});
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].day, QDate(2024, 3, 31));
  EXPECT_EQ(groups[1].day, QDate(2024, 3, 30));
  // The zone applies to the whole process, so it is put back for the tests that follow.
  if (zone.isNull()) qunsetenv("TZ");
  else qputenv("TZ", zone);
  ::tzset();
}

TEST_F(TrashScreenTest, ATileShowsTheHoursLeftAndDescribesItself) {
  FakeSource source;
  // The deadline is 5 hours and 1 minute away, and the odd minute is dropped from the text.
  source.add("IMG_5.jpg", now() - 1000, now() + 5 * 3'600'000'000LL + 60'000'000);
  Screen screen({&source});
  TrashPictureTile* tile = screen.tile("IMG_5.jpg");
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->badgeText(), "goes in 5 hours");
  EXPECT_EQ(tile->accessibleName(), "IMG_5.jpg, goes in 5 hours");
  EXPECT_EQ(tile->tickButton()->toolTip(), "Tick");
}

TEST_F(TrashScreenTest, AChangeDuringPutBackWaitsForTheEndAndAFailureSaysSoAndReloads) {
  FakeSource source;
  source.add("IMG_1.jpg", now() - 1000);
  source.add("IMG_2.jpg", now() - 2000);
  Screen screen({&source});
  screen.press("Tick all");
  // Set before the press, because restoreRows looks at the flag as soon as it starts.
  source.hold = true;
  screen.press("Put back");
  EXPECT_TRUE(screen.view()->busy());
  EXPECT_FALSE(screen.enabled("Refresh"));
  // Ticks stay usable during an operation, while tools that would start another listing are shut
  // off.
  EXPECT_TRUE(screen.enabled("Untick all"));
  const int before = source.listings;
  emit source.changed();  // the view answers a change at once: a listing would have begun
  EXPECT_EQ(source.listings, before);
  emit source.released();
  EXPECT_TRUE(waitUntil([&] { return !screen.view()->busy() && screen.tiles().empty(); }));
  // Two changes arrived while the view was busy, one sent by the test and one by restoreRows, and
  // together they cause a single listing at the end.
  EXPECT_EQ(source.listings, before + 1);
  EXPECT_EQ(kelvo::testing::lastBanner(), "Put back 2 items.");

  source.hold = false;
  source.failOperations = true;
  source.add("IMG_3.jpg", now());
  screen.press("Refresh");
  ASSERT_TRUE(waitUntil([&] { return screen.tiles().size() == 1; }));
  screen.press("Tick all");
  screen.press("Delete forever");
  screen.answer(true);
  // The failure says its reason.
  EXPECT_TRUE(waitUntil([&] { return kelvo::testing::lastBanner() == QStringLiteral("Could not do that: the disk is full"); }))
      << kelvo::testing::lastBanner().value_or(QString()).toStdString();
  // The three listings are the one after putting back, the one from Refresh and the reload after
  // the failure. The failed deletion removed nothing, so the tile is still there.
  EXPECT_TRUE(waitUntil([&] { return !screen.view()->busy() && source.listings == before + 3; }));
  EXPECT_EQ(screen.tiles().size(), 1u);
}

TEST_F(TrashScreenTest, PutBackSaysWhereItemsOfUnknownOriginWent) {
  FakeSource source;
  source.add("IMG_1.jpg", now() - 1000);
  source.addLost("IMG_2.jpg", now() - 2000);
  Screen screen({&source});
  screen.press("Tick all");
  screen.press("Put back");
  EXPECT_TRUE(waitUntil([&] { return !screen.view()->busy() && screen.tiles().empty(); }));
  // Both items are counted, but only the one without an origin is named, with the folder it went
  // to instead of its full path.
  EXPECT_EQ(kelvo::testing::lastBanner(),
            "Put back 2 items. Where IMG_2.jpg came from was not known: it is now in /home/me/Pictures/Kelvo Norra.");

  // This row is added after the last listing, and putting it back still works because the action
  // goes through the row's own source.
  const TrashRow lost = source.addLost("IMG_3.jpg", now());
  auto actions = TrashPreviewActions::of(screen.view(), lost);
  run(actions.putBack());
  EXPECT_EQ(kelvo::testing::lastBanner(),
            "Put back \"IMG_3.jpg\". Where IMG_3.jpg came from was not known: it is now in /home/me/Pictures/Kelvo Norra.");
}

TEST_F(TrashScreenTest, ASourceThatCannotBeListedLeavesTheOthers) {
  // The failing source comes first, so a failure that ended the listing early would hide the good
  // one behind it.
  FakeSource broken;
  broken.failListing = true;
  FakeSource fine;
  fine.add("IMG_1.jpg", now());
  Screen screen({&broken, &fine});
  EXPECT_EQ(screen.tiles().size(), 1u);
}

TEST_F(TrashScreenTest, PreviewActionsPutBackAndDeleteOneRow) {
  FakeSource source;
  const TrashRow row = source.add("IMG_1.jpg", now());
  Screen screen({&source});
  auto actions = TrashPreviewActions::of(screen.view(), row);
  run(actions.putBack());
  EXPECT_EQ(kelvo::testing::lastBanner(), "Put back \"IMG_1.jpg\".");
  // The same row again: the source now removes nothing and reports 0, which must read as gone and
  // not as a success.
  run(actions.putBack());
  EXPECT_EQ(kelvo::testing::lastBanner(), "Could not put it back: it was gone.");

  const TrashRow other = source.add("IMG_2.jpg", now());
  auto second = TrashPreviewActions::of(screen.view(), other);
  // The task runs up to the question and waits there. It is kept in a variable so that the test
  // can answer the dialog before collecting the result.
  auto cancelled = second.deleteForever();
  EXPECT_EQ(screen.answer(false), "Delete \"IMG_2.jpg\" forever?");
  EXPECT_FALSE(run(std::move(cancelled)));
  EXPECT_EQ(source.items.size(), 1u);
  // A cancelled deletion does not use up the actions; the same object can ask again.
  auto confirmed = second.deleteForever();
  screen.answer(true);
  EXPECT_TRUE(run(std::move(confirmed)));
  EXPECT_TRUE(source.items.empty());
}

TEST_F(TrashScreenTest, PreviewActionsThatTheBinRefusesSaySo) {
  FakeSource source;
  const TrashRow row = source.add("IMG_3.jpg", now());
  Screen screen({&source});
  source.failOperations = true;
  auto actions = TrashPreviewActions::of(screen.view(), row);
  run(actions.putBack());
  EXPECT_EQ(kelvo::testing::lastBanner(), QStringLiteral("Could not do that: the disk is full"));
  // Both failures give the same text, so another banner in between keeps the last check from
  // passing on the earlier one.
  NotificationBar::show(screen.view(), QStringLiteral("between"));
  auto deleting = actions.deleteForever();
  screen.answer(true);
  // False although the user confirmed: the result tells whether the row was deleted, not what was
  // answered.
  EXPECT_FALSE(run(std::move(deleting)));
  EXPECT_EQ(kelvo::testing::lastBanner(), QStringLiteral("Could not do that: the disk is full"));
  EXPECT_EQ(source.items.size(), 1u);
}

// The real bin: one of three ticked items was removed by hand.
TEST(TrashScreenOnTheBin, PutBackCountsWhatCameBack) {
  testing::ScratchFolder scratch;
  const QStringList roots{scratch.path()};
  KelvoTrash trash([](TrashEntry, QString) -> QCoro::Task<void> { co_return; },
                   [](const TrashEntry&) -> std::optional<QString> { return std::nullopt; },
                   [](const TrashEntry&) -> std::optional<QIcon> { return std::nullopt; },
                   [roots]() -> QCoro::Task<QStringList> { co_return QStringList(roots); });
  std::vector<TrashEntry> entries;
  for (int i = 1; i <= 3; ++i) {
    const QString path = scratch.file(QStringLiteral("IMG_%1.jpg").arg(i));
    testing::makeFile(path);
    // put returns an optional entry, and its bin path is needed below to reach the stored file.
    entries.push_back(*run(trash.put(path)));
  }
  // Takes the second file out of the bin behind the back of the trash. Its row is still listed, so
  // the count must come from what was really moved back.
  QFile::remove(entries[1].bin());
  Screen screen({&trash});
  ASSERT_EQ(screen.tiles().size(), 3u);
  screen.press("Tick all");
  screen.press("Put back");
  EXPECT_TRUE(waitUntil([&] { return kelvo::testing::lastBanner() == "Put back 2 items."; }));
  // The row whose file was missing has to leave the screen as well, although it is not counted as
  // put back.
  EXPECT_TRUE(waitUntil([&] { return !screen.view()->busy() && screen.tiles().empty(); }));
  EXPECT_TRUE(QFile::exists(scratch.file("IMG_1.jpg")));
  EXPECT_TRUE(QFile::exists(scratch.file("IMG_3.jpg")));
}

}  // namespace
}  // namespace kelvo

#include "trash_screen_test.moc"
