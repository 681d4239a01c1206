/*
 * Checks how camera items become the browse list: merged into entries, filtered and sorted,
 * grouped by day and tied to scroll positions. The helpers build items from local times and turn
 * results back into taken times, so an expected list is just numbers in order. The scroll tests
 * rest on one rule: in a list of n entries a place is index / (n - 1), so the first entry is at 0
 * and the last at 1.
 */
#include "ui/browse_lists.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Built from local time, so the days and midnights expected below do not depend on the machine's
// zone. Qt counts milliseconds, hence the factor of 1000.
std::int64_t localMicros(int year, int month, int day, int hour = 12, int minute = 0) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute)).toMSecsSinceEpoch() * 1000;
}

// The name joins time and side, so the halves of a dual recording get different paths even at one
// time: 5 with side "back" gives 5_back, 5 without a side 5_x.
CameraItem itemAt(std::int64_t micros, CameraKind kind = CameraKind::photo, std::optional<QString> pairId = std::nullopt,
                  std::optional<QString> side = std::nullopt) {
  const QString name = QStringLiteral("%1_%2").arg(micros).arg(side.value_or(QStringLiteral("x")));
  return CameraItem(QStringLiteral("/roll/") + name, name, QStringLiteral("image/jpeg"), kind, micros, {},
                    std::move(pairId), std::move(side));
}

std::vector<CameraEntry> entriesAt(const std::vector<std::int64_t>& micros) {
  std::vector<CameraEntry> entries;
  for (std::int64_t m : micros) entries.push_back(CameraEntry::roll(itemAt(m)));
  return entries;
}

// Entries are compared by taken time alone, so a test must give its entries different times for
// the order to show.
std::vector<std::int64_t> timesOf(const std::vector<CameraEntry>& entries) {
  std::vector<std::int64_t> times;
  for (const CameraEntry& e : entries) times.push_back(e.item().takenAtMicros());
  return times;
}

// The back side stands for the pair although the front is a microsecond newer: the result holds
// t2, not t2 + 1. The input is out of order, so newest first has to come from rollEntries.
TEST(BrowseListsTest, RollEntriesShowADualRecordingOnceNewestFirst) {
  const std::int64_t t1 = localMicros(2024, 1, 5), t2 = localMicros(2024, 1, 6), t3 = localMicros(2024, 1, 7);
  const CameraItem back = itemAt(t2, CameraKind::video, QStringLiteral("p"), QStringLiteral("back"));
  const CameraItem front = itemAt(t2 + 1, CameraKind::video, QStringLiteral("p"), QStringLiteral("front"));
  const CameraItem lone = itemAt(t3, CameraKind::video, QStringLiteral("q"), QStringLiteral("front"));
  EXPECT_EQ(timesOf(rollEntries({itemAt(t1), front, back, lone})), (std::vector<std::int64_t>{t3, t2, t1}));
  // Once its partner is gone the front side shows.
  EXPECT_EQ(timesOf(rollEntries({itemAt(t1), front})), (std::vector<std::int64_t>{t2 + 1, t1}));
  EXPECT_TRUE(rollEntries({}).empty());
}

// Sounds have no switch of their own: the video switch lets them through and the photo switch
// alone drops them. The times 3, 2 and 1 serve as ids.
TEST(BrowseListsTest, KindSwitchesCountSoundsAsVideos) {
  const std::vector<CameraEntry> entries = {CameraEntry::roll(itemAt(3, CameraKind::photo)),
                                            CameraEntry::roll(itemAt(2, CameraKind::video)),
                                            CameraEntry::roll(itemAt(1, CameraKind::audio))};
  EXPECT_EQ(timesOf(choosableEntries(entries, {CameraKind::photo})), (std::vector<std::int64_t>{3}));
  EXPECT_EQ(timesOf(choosableEntries(entries, {CameraKind::video})), (std::vector<std::int64_t>{2, 1}));
  EXPECT_EQ(choosableEntries(entries, {CameraKind::video, CameraKind::photo}).size(), 3u);
  EXPECT_TRUE(choosableEntries(entries, {}).empty());
}

TEST(BrowseListsTest, VisibleEntriesAreFilteredThenSorted) {
  const std::int64_t a = localMicros(2024, 1, 3), b = localMicros(2024, 1, 2), c = localMicros(2024, 1, 1);
  const std::vector<CameraEntry> entries = entriesAt({a, b, c});
  // b has size 1 and the others 100, so ascending size puts b before a.
  const auto size = [b](const CameraEntry& e) { return std::int64_t(e.item().takenAtMicros() == b ? 1 : 100); };
  // c is the oldest and would lead the ascending date list if it were not filtered out.
  const auto notC = [c](const CameraEntry& e) { return e.item().takenAtMicros() != c; };
  EXPECT_EQ(timesOf(visibleEntries(entries, notC, CameraSortBy::date, true, size)), (std::vector<std::int64_t>{b, a}));
  EXPECT_EQ(timesOf(visibleEntries(entries, notC, CameraSortBy::date, false, size)), (std::vector<std::int64_t>{a, b}));
  EXPECT_EQ(timesOf(visibleEntries(entries, notC, CameraSortBy::size, true, size)), (std::vector<std::int64_t>{b, a}));
  EXPECT_EQ(timesOf(visibleEntries(entries, notC, CameraSortBy::size, false, size)), (std::vector<std::int64_t>{a, b}));
}

// Each row clears one more flag from the left, which shows the ranking: an empty roll outranks
// switched-off kinds, these outrank chosen filters, and the text about hidden items is left for
// last.
TEST(BrowseListsTest, EmptyListTextTakesTheFirstReasonThatApplies) {
  struct Case {
    bool rollEmpty, kindsEmpty, filters;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{
           {true, true, true, "Photos and videos you take here are kept in this list until you delete them."},
           {false, true, true, "Nothing to show: turn on Photos or Videos above."},
           {false, false, true, "Nothing matches the Dates, Folders or Places chosen."},
           {false, false, false, "Nothing to show here: what there is may be hidden."},
       })
    EXPECT_EQ(emptyListText(c.rollEmpty, c.kindsEmpty, c.filters), QString::fromUtf8(c.text));
}

// The first two entries are two minutes apart but on either side of midnight, so they open
// separate groups, while 23:59 and 9:00 on 31 January share one: five entries, four groups.
TEST(BrowseListsTest, DayGroupsSplitAtMidnightAndHeadEachMonth) {
  const std::vector<CameraEntry> newestFirst =
      entriesAt({localMicros(2024, 2, 1, 0, 1), localMicros(2024, 1, 31, 23, 59), localMicros(2024, 1, 31, 9),
                 localMicros(2024, 1, 5, 9), localMicros(2023, 1, 5, 9)});
  const std::vector<DayGroup> groups = dayGroups(newestFirst);
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].heading, QStringLiteral("February 2024"));
  EXPECT_EQ(groups[1].heading, QStringLiteral("January 2024"));
  // An index into the whole list, not into the month: this group covers entries 1 and 2.
  EXPECT_EQ(groups[1].first, 1u);
  EXPECT_EQ(groups[1].count, 2u);
  EXPECT_EQ(dayBarText(groups[1]), QStringLiteral("Wed 31 Jan 2024 · 2"));
  // The group before it already opened January 2024, so this day gets no heading.
  EXPECT_FALSE(groups[2].heading);
  EXPECT_EQ(dayBarText(groups[2]), QStringLiteral("Fri 5 Jan 2024 · 1"));
  // Same month, another year: a heading of its own.
  EXPECT_EQ(groups[3].heading, QStringLiteral("January 2023"));

  // Oldest first: the headings follow the same order.
  const std::vector<CameraEntry> oldestFirst(newestFirst.rbegin(), newestFirst.rend());
  const std::vector<DayGroup> ascending = dayGroups(oldestFirst);
  ASSERT_EQ(ascending.size(), 4u);
  EXPECT_EQ(ascending[0].heading, QStringLiteral("January 2023"));
  // A heading goes to the day that comes first in list order: going up that is 5 January, and 31
  // January at index 2 has none.
  EXPECT_EQ(ascending[1].heading, QStringLiteral("January 2024"));
  EXPECT_EQ(ascending[3].heading, QStringLiteral("February 2024"));
  EXPECT_TRUE(dayGroups({}).empty());
}

TEST(BrowseListsTest, MonthMarksAndLabel) {
  const std::vector<CameraEntry> one = entriesAt({localMicros(2024, 1, 5)});
  EXPECT_TRUE(monthMarks(one).empty());
  // With one entry n - 1 is 0, so each fraction has to land on that entry.
  for (double fraction : {0.0, 0.5, 1.0}) EXPECT_EQ(monthLabelAt(one, fraction), QStringLiteral("Friday\nJan 5, 2024"));
  EXPECT_FALSE(monthLabelAt({}, 0.5));
  EXPECT_TRUE(monthMarks({}).empty());

  // Marks begin at four entries.
  const auto three = entriesAt({localMicros(2024, 3, 2), localMicros(2024, 2, 5), localMicros(2024, 1, 5)});
  EXPECT_TRUE(monthMarks(three).empty());
  const auto four = entriesAt({localMicros(2024, 3, 2), localMicros(2024, 3, 1), localMicros(2024, 2, 5),
                               localMicros(2024, 1, 5)});
  // March begins at index 0, February at 2 and January at 3, the last index: 0, 2/3 and 1. The
  // second March entry adds no mark.
  EXPECT_EQ(monthMarks(four), (std::vector<std::pair<double, QString>>{{0.0, QStringLiteral("Mar 2024")},
                                                                       {2.0 / 3, QStringLiteral("Feb 2024")},
                                                                       {1.0, QStringLiteral("Jan 2024")}}));
  const auto five = entriesAt({localMicros(2024, 3, 2), localMicros(2024, 3, 1), localMicros(2024, 2, 9),
                               localMicros(2024, 2, 8), localMicros(2023, 2, 8)});
  // The year counts too: the last entry is again in February, but of 2023, and gets its own mark
  // at 4 / 4.
  EXPECT_EQ(monthMarks(five), (std::vector<std::pair<double, QString>>{{0.0, QStringLiteral("Mar 2024")},
                                                                       {0.5, QStringLiteral("Feb 2024")},
                                                                       {1.0, QStringLiteral("Feb 2023")}}));
  EXPECT_EQ(monthLabelAt(five, 0.375), QStringLiteral("Friday\nFeb 9, 2024"));  // 1.5 rounds to 2
}

TEST(BrowseListsTest, ScrollPlaceIsKeptAndRestoredByTakenTime) {
  const std::int64_t a = localMicros(2024, 3, 3), b = localMicros(2024, 3, 2), c = localMicros(2024, 3, 1);
  const std::vector<CameraEntry> dated = entriesAt({a, b, c});
  struct Keep {
    double offset, maxExtent;
    std::int64_t micros;
  };
  // The index is offset / maxExtent * (n - 1), rounded and kept inside the list: 249 gives 0.498
  // and so a, 250 gives 0.5 and rounds up to b. An extent of zero or less gives the first entry.
  for (const Keep& k : std::vector<Keep>{{0, 1000, a}, {249, 1000, a}, {250, 1000, b}, {5000, 1000, c},
                                         {-10, 1000, a}, {300, 0, a}, {300, -5, a}})
    EXPECT_EQ(topDate(dated, k.offset, k.maxExtent), k.micros / 1000) << k.offset << " of " << k.maxExtent;
  EXPECT_FALSE(topDate({}, 0, 1000));

  // In milliseconds, as the stored date is, not in the microseconds of the items.
  const std::int64_t hour = 3600 * 1000;
  struct Restore {
    std::int64_t dateMs;
    double offset;
  };
  // The way back takes the entry nearest in time and returns index / (n - 1) * 1000: b is index 1
  // of 0 to 2, so 500.
  for (const Restore& r : std::vector<Restore>{{b / 1000, 500},
                                               {b / 1000 + 5 * hour, 500},    // between b and a, nearer b
                                               {b / 1000 + 12 * hour, 0},     // halfway: the earlier index
                                               {c / 1000 - 100 * hour, 1000},  // older than everything
                                               {a / 1000 + 100 * hour, 0}})
    EXPECT_EQ(restoreOffset(dated, r.dateMs, 1000), r.offset) << r.dateMs;
  // A single entry leaves n - 1 at 0 and so no position to work out; an empty list has no nearest
  // entry. Both give no offset.
  EXPECT_FALSE(restoreOffset(entriesAt({a}), a / 1000, 1000));
  EXPECT_FALSE(restoreOffset({}, a / 1000, 1000));
}

}  // namespace
}  // namespace kelvo
