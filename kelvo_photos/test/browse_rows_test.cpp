/*
 * Checks how browse entries are laid out as rows of headings, day bars, grid cells or cards, and
 * what a scrolling view then asks of them. A row's height includes its spacing, so each top is the
 * sum of the heights before it, and a newly measured card moves the rows after it.
 */
#include "ui/browse_rows.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Kind = BrowseRow::Kind;

// Each day starts at 20:00 and goes back an hour per entry, so days given newest first make a
// newest-first list. The hours stay valid for up to 21 entries a day.
std::vector<CameraEntry> entriesOn(const std::vector<std::pair<QDate, int>>& days) {
  std::vector<CameraEntry> entries;
  for (const auto& [day, count] : days)
    for (int i = 0; i < count; ++i) {
      const std::int64_t micros = QDateTime(day, QTime(20 - i, 0)).toMSecsSinceEpoch() * 1000;
      entries.push_back(CameraEntry::roll(CameraItem(QStringLiteral("/r/%1.jpg").arg(micros), QStringLiteral("%1.jpg").arg(micros),
                                                     QStringLiteral("image/jpeg"), CameraKind::photo, micros)));
    }
  return entries;
}

std::vector<Kind> kindsOf(const BrowseRows& rows) {
  std::vector<Kind> kinds;
  for (const BrowseRow& row : rows.rows()) kinds.push_back(row.kind);
  return kinds;
}

// The columns are the fewest that keep a cell within 120. Two cells and their gap fill 244
// exactly; 245 takes a third column, (245 - 8) / 3 = 79. A width of 0 still gives one column.
TEST(BrowseRowsTest, GridCellsAreAtMost120WideAnd4Apart) {
  struct Case {
    int width, columns;
    double cell;
  };
  for (const Case& c : std::vector<Case>{{120, 1, 120}, {121, 2, 58.5}, {244, 2, 120}, {245, 3, 79},
                                         {1000, 9, (1000 - 32) / 9.0}, {0, 1, 1}})
    EXPECT_EQ(GridMetrics::forWidth(c.width).columns, c.columns) << c.width;
  EXPECT_DOUBLE_EQ(GridMetrics::forWidth(245).cell, 79);
  EXPECT_DOUBLE_EQ(GridMetrics::forWidth(244).cell, 120);
}

TEST(BrowseRowsTest, DayGroupedGridHasHeadingsBarsAndRowsOfCells) {
  const auto shown = entriesOn({{QDate(2024, 2, 1), 3}, {QDate(2024, 1, 31), 1}, {QDate(2024, 1, 5), 2}});
  // Width 244 holds two cells of 120, so the three entries of 1 February take two rows, each 120 +
  // 4 high.
  const BrowseRows rows = BrowseRows::layOut(shown, true, BrowseRows::Run::grid, 244, {});
  EXPECT_EQ(kindsOf(rows), (std::vector<Kind>{Kind::heading, Kind::dayBar, Kind::grid, Kind::grid, Kind::heading,
                                              Kind::dayBar, Kind::grid, Kind::dayBar, Kind::grid}));
  const auto& r = rows.rows();
  EXPECT_EQ(r[0].text, QStringLiteral("February 2024"));
  EXPECT_EQ(r[1].text, QStringLiteral("Thu 1 Feb 2024 · 3"));
  EXPECT_EQ(r[2].count, 2u);
  EXPECT_EQ(r[3].first, 2u);
  EXPECT_EQ(r[3].count, 1u);
  // Counted through the whole list: 3 + 1 entries come before 5 January.
  EXPECT_EQ(r[8].first, 4u);
  EXPECT_EQ(r[8].count, 2u);
  EXPECT_EQ(r[2].height, 124);
  EXPECT_EQ(rows.height(), 2 * 52 + 3 * 36 + 4 * 124);

  // A flat list: one run, no bars, nothing pinned.
  const BrowseRows flat = BrowseRows::layOut(shown, false, BrowseRows::Run::cards, 244, {{shown[1].id(), 100}});
  EXPECT_EQ(kindsOf(flat), std::vector<Kind>(6, Kind::card));
  // The measured 100 plus 12 of spacing. Cards without a measured height stand at kCardGuess + 12.
  EXPECT_EQ(flat.rows()[1].height, 112);
  EXPECT_EQ(flat.rows()[2].top, BrowseRows::kCardGuess + 12 + 112);
  EXPECT_FALSE(flat.pinnedBar(500));
  EXPECT_TRUE(BrowseRows::layOut({}, true, BrowseRows::Run::grid, 244, {}).rows().empty());
}

TEST(BrowseRowsTest, RowsInViewPinnedBarsAndMeasuredHeights) {
  const auto shown = entriesOn({{QDate(2024, 1, 9), 2}, {QDate(2024, 1, 8), 2}});
  BrowseRows rows = BrowseRows::layOut(shown, true, BrowseRows::Run::cards, 400, {});
  // heading 0..52, bar 52..88, cards 88..520..952, bar 952..988, cards ...
  EXPECT_EQ(kindsOf(rows), (std::vector<Kind>{Kind::heading, Kind::dayBar, Kind::card, Kind::card, Kind::dayBar,
                                              Kind::card, Kind::card}));
  EXPECT_EQ(rows.rowsIn(0, 60), (std::pair<std::size_t, std::size_t>{0, 2}));
  // The result is half-open, and rows that only touch the range are left out: the heading ends at
  // 52 and the first card starts at 88.
  EXPECT_EQ(rows.rowsIn(52, 88), (std::pair<std::size_t, std::size_t>{1, 2}));
  EXPECT_EQ(rows.rowsIn(600, 1000), (std::pair<std::size_t, std::size_t>{3, 6}));
  EXPECT_EQ(rows.rowsIn(99999, 100000).first, rows.rows().size());

  EXPECT_FALSE(rows.pinnedBar(0));   // the heading is at the top
  EXPECT_FALSE(rows.pinnedBar(52));  // the bar sits in its own place
  // A bar is pinned once its own top has scrolled past, until the next bar's top arrives at 952.
  EXPECT_EQ(rows.pinnedBar(60), 1u);
  EXPECT_EQ(rows.pinnedBar(900), 1u);
  EXPECT_FALSE(rows.pinnedBar(952));
  EXPECT_EQ(rows.pinnedBar(1000), 4u);

  // The result tells whether the height changed. 200 + 12 replaces 432, so the rows below move up
  // by 220.
  EXPECT_TRUE(rows.setHeight(2, 200));
  EXPECT_FALSE(rows.setHeight(2, 200));
  EXPECT_FALSE(rows.setHeight(1, 200));  // a day bar keeps its height
  EXPECT_EQ(rows.rows()[3].top, 88 + 212);
  EXPECT_EQ(rows.rows()[4].top, 88 + 212 + 432);
  EXPECT_EQ(rows.height(), 52 + 2 * 36 + 212 + 3 * 432);
}

}  // namespace
}  // namespace kelvo
