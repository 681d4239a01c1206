/*
 * Presses the controls of the month, folder, sort and place sheets and checks their rows, working
 * sets and answers. Some tests build a sheet directly and read its working set; others open it in
 * a window through a pick function, whose task finishes when the sheet is closed. Switches are
 * addressed by position, so the expected row titles also explain the indexes used in the clicks.
 */
#include "ui/filter_sheets.h"

#include "services/places/city_index.h"
#include "services/places/media_places.h"
#include "services/places/places.h"

#include "dialogs/menu_sheet.h"
#include "dialogs/sheets.h"
#include "kit_window.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::KitWindow;
using testing::ScratchFolder;

// The time in microseconds serves as file name and path too, so the days must differ for the
// entries to be distinct. Noon local time keeps each entry well inside its day.
std::vector<CameraEntry> entriesIn(const std::vector<QDate>& days) {
  std::vector<CameraEntry> entries;
  for (const QDate& day : days) {
    const std::int64_t micros = QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch() * 1000;
    entries.push_back(CameraEntry::roll(CameraItem(QStringLiteral("/r/%1.jpg").arg(micros), QStringLiteral("%1.jpg").arg(micros),
                                                   QStringLiteral("image/jpeg"), CameraKind::photo, micros)));
  }
  return entries;
}

std::vector<QAbstractButton*> switchesOf(const ChoiceSheet* sheet) {
  std::vector<QAbstractButton*> found;
  for (QAbstractButton* button : sheet->body()->findChildren<QAbstractButton*>(QStringLiteral("ChoiceSwitch")))
    found.push_back(button);
  return found;
}

QStringList titlesOf(const ChoiceSheet* sheet) {
  QStringList titles;
  for (QAbstractButton* button : switchesOf(sheet)) titles << button->accessibleName();
  return titles;
}

// The second round of events delivers what handling the first may have posted, so the rows are up
// to date when a test reads them again.
void flip(QAbstractButton* button) {
  button->click();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

// Compares the whole text, and looks at hidden labels as well as visible ones.
bool hasText(const ChoiceSheet* sheet, const QString& text) {
  for (const QLabel* label : sheet->body()->findChildren<QLabel*>())
    if (label->text() == text) return true;
  return false;
}

TEST(FilterSheetsTest, DatesSheetChoosesMonthsAndKeepsStaleOnesUntilCleared) {
  // Two entries in March and one in January make the 3 in 2024's line, and January is the one
  // chosen month of two. The chosen 202212 has no entry, so it is the stale one.
  const auto entries = entriesIn({QDate(2024, 3, 2), QDate(2024, 3, 1), QDate(2024, 1, 9), QDate(2023, 7, 4)});
  std::unique_ptr<ChoiceSheet> sheet(monthsSheet(entries, {202401, 202212}));
  sheet->show();
  // 2024 is partly chosen and starts open; 2023 starts folded.
  EXPECT_EQ(titlesOf(sheet.get()), (QStringList{"2024", "March", "January", "2023"}));
  EXPECT_TRUE(hasText(sheet.get(), QStringLiteral("3 · 1 of 2 months")));
  EXPECT_FALSE(sheet->undoButton()->isEnabled());
  EXPECT_TRUE(sheet->selectAllButton()->isEnabled());

  flip(switchesOf(sheet.get())[1]);  // March on
  EXPECT_EQ(sheet->working(), (ChoiceSheet::Keys{"202401", "202212", "202403"}));
  EXPECT_TRUE(sheet->undoButton()->isEnabled());
  // Undo is off again because the set equals the one the sheet opened with, although two clicks
  // were made.
  flip(switchesOf(sheet.get())[1]);  // and off again
  EXPECT_FALSE(sheet->undoButton()->isEnabled());

  sheet->selectAllButton()->click();
  // July 2023 is taken in although its year is folded and shows no month row.
  EXPECT_EQ(sheet->working(), (ChoiceSheet::Keys{"202401", "202212", "202403", "202307"}));
  EXPECT_FALSE(sheet->selectAllButton()->isEnabled());  // the stale month has no row and does not count
  // The year switch of a fully chosen year turns all its months off.
  flip(switchesOf(sheet.get())[0]);
  EXPECT_EQ(sheet->working(), (ChoiceSheet::Keys{"202212", "202307"}));
  // One press returns to the opening set, not just to the state before the last click.
  sheet->undoButton()->click();
  EXPECT_EQ(sheet->working(), (ChoiceSheet::Keys{"202401", "202212"}));
  // Clearing removes the stale month too, which no switch could do.
  sheet->clearButton()->click();
  EXPECT_TRUE(sheet->working().empty());
  EXPECT_FALSE(sheet->clearButton()->isEnabled());

  std::unique_ptr<ChoiceSheet> none(monthsSheet({}, {202401}));
  none->show();
  EXPECT_TRUE(hasText(none.get(), QStringLiteral("Nothing to choose from yet.")));
  EXPECT_FALSE(none->selectAllButton()->isEnabled());
  EXPECT_EQ(none->working(), (ChoiceSheet::Keys{"202401"}));
}

TEST(FilterSheetsTest, DoneAnswersTheWorkingSetAndDismissingAnswersNothing) {
  KitWindow w;
  const auto entries = entriesIn({QDate(2024, 3, 2)});
  auto picking = pickMonths(w.page(), entries, {202212, 202403});
  auto* surface = qobject_cast<KelvoSheetSurface*>(w.top());
  ASSERT_NE(surface, nullptr);
  auto* sheet = qobject_cast<ChoiceSheet*>(surface->content());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->height(), 450);  // 0.75 of the window
  QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
  // The stale 202212 is handed back with the rest, so pressing Done does not lose it.
  EXPECT_EQ(testing::run(std::move(picking)), (std::optional<std::vector<int>>{{202212, 202403}}));

  auto folders = pickFolders(w.page(), entries, {});
  sheet = qobject_cast<ChoiceSheet*>(qobject_cast<KelvoSheetSurface*>(w.top())->content());
  ASSERT_NE(sheet, nullptr);
  // Entries made with CameraEntry::roll share this one folder row.
  EXPECT_EQ(titlesOf(sheet), QStringList{"Taken in Kelvo"});
  // Makes a change first, so that Escape is seen to discard it. The answer is then nullopt, which
  // a caller can tell from an empty choice.
  flip(switchesOf(sheet)[0]);
  QTest::keyClick(w.top()->parentWidget(), Qt::Key_Escape);
  EXPECT_EQ(testing::run(std::move(folders)), std::nullopt);
}

TEST(FilterSheetsTest, SortSheetMarksTheCurrentChoiceAndAnswersTheTappedOne) {
  std::vector<QString> labels;
  for (const auto& [choice, text] : sortChoices()) labels.push_back(text);
  EXPECT_EQ(labels, (std::vector<QString>{"Date: Newest first", "Date: Oldest first", "Size: Largest first",
                                          "Size: Smallest first", "File name: Z to A", "File name: A to Z"}));
  KitWindow w;
  auto picking = pickSort(w.page(), CameraSortBy::size, true);
  auto* menu = qobject_cast<KelvoMenuSheet*>(qobject_cast<KelvoSheetSurface*>(w.top())->content());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->tiles().size(), 6u);
  // Row 3 is "Size: Smallest first", so the `true` passed to pickSort means ascending. No other
  // row may carry the check.
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(menu->tiles()[i]->findChild<QLabel*>(QStringLiteral("SortCheck")) != nullptr, i == 3) << i;
  // Tapping the choice already in force still answers it, unlike dismissing the sheet.
  QTest::mouseClick(menu->tiles()[3], Qt::LeftButton);
  EXPECT_EQ(testing::run(std::move(picking)), (std::optional<std::pair<CameraSortBy, bool>>{{CameraSortBy::size, true}}));
}

TEST(FilterSheetsTest, PlacesSheetGroupsKnownPlacesAndFollowsWhatIsLearnt) {
  ScratchFolder scratch;
  CityIndex::replaceInstanceForTesting(std::make_unique<CityIndex>(
      CitySources{scratch.file(QStringLiteral("none")), scratch.file(QStringLiteral("places"))}));
  Places::forgetForTesting();
  MediaPlaces places(scratch.file(QStringLiteral("camera_places_v2.json")));
  const auto entries = entriesIn({QDate(2024, 3, 4), QDate(2024, 3, 3), QDate(2024, 3, 2), QDate(2024, 3, 1)});
  std::unique_ptr<ChoiceSheet> sheet(placesSheet(entries, {QStringLiteral("gone")}, true, places));
  sheet->show();
  // Nothing is known about any entry yet, so there are no rows, not even for the chosen "gone".
  EXPECT_TRUE(titlesOf(sheet.get()).isEmpty());
  // The first entry was read and has no position, the next two share one, and the fourth is not
  // reported at all. That makes two rows: one place and "Unknown place".
  places.takeIndexed({{entries[0].id(), QString()},
                      {entries[1].id(), QStringLiteral("40.4461,-79.9822")},
                      {entries[2].id(), QStringLiteral("40.4461,-79.9822")}});
  QCoreApplication::processEvents();
  const QString far = Places::label(*places.placeOf(entries[1].id()));
  EXPECT_EQ(titlesOf(sheet.get()), (QStringList{far, QStringLiteral("Unknown place")}));
  sheet->selectAllButton()->click();
  // The empty key stands for "Unknown place", and "gone" stays chosen without a row.
  EXPECT_EQ(sheet->working(), (ChoiceSheet::Keys{"gone", *places.placeOf(entries[1].id()), ""}));
  CityIndex::replaceInstanceForTesting(nullptr);

  // The share is shown as a whole percentage: 0.424 gives 42%.
  EXPECT_EQ(placesNote(false, 0.424), QStringLiteral("Reading where each was taken: 42%"));
  EXPECT_TRUE(placesNote(false, std::nullopt).startsWith(QStringLiteral("Where each was taken, from the position")));
  EXPECT_TRUE(placesNote(true, 0.5).startsWith(QStringLiteral("Read as photo search indexes them: ")));
  EXPECT_TRUE(placesNote(true, std::nullopt).endsWith(QStringLiteral("Names: GeoNames, CC BY 4.0.")));
}

}  // namespace
}  // namespace kelvo
