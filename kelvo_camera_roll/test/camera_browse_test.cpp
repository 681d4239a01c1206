/*
 * Checks the ordering, size texts and grouping that the camera roll is browsed by. The helpers
 * build entries in memory from a name and a time, so no picture files are needed. Sorting and
 * grouping get their keys through functions, which lets the tests feed them plain structs and
 * pairs. Many of the lists are given out of order, so that a result in the right order cannot come
 * from the input alone.
 */
#include "services/camera_browse.h"

#include "roll_fixture.h"

namespace kelvo {
namespace {

TEST(CompareNatural, OrdersNamesAsPeopleRead) {
  struct Case {
    const char* a;
    const char* b;
    int expected;  // the sign
  };
  // Letter case is ignored and runs of digits compare as numbers, so 2 comes before 10. Equal
  // numbers put the one with fewer leading zeros first, a space goes before a hyphen, and a text
  // goes before a longer one that starts with it.
  const std::vector<Case> cases = {
      {"img 2", "IMG 10", -1},
      {"a1", "a01", -1},
      {"Beach", "beach", 0},
      {"10", "a", -1},
      {"b 2", "b-2", -1},
      {"", "a", -1},
      {"", "", 0},
      {"file100", "file99999999999999999999", -1},  // too long for 64 bits: compared as text
      {"clip 9.mp4", "clip 10.mp4", -1},
      {"a", "a b", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    const int order = compareNatural(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
    // Reduces the result to -1, 0 or 1, since only its sign matters and not how large it is.
    EXPECT_EQ((order > 0) - (order < 0), c.expected);
    // Swapping the names must turn the sign round; a sort relies on that to give one stable order.
    const int reverse = compareNatural(QString::fromUtf8(c.b), QString::fromUtf8(c.a));
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.expected);
  }
}

TEST(FormatBytes, WritesSizesForPeople) {
  // The pairs sit on both sides of each rounding edge. 10188 / 1024 is 9.949 and keeps a decimal,
  // while 10189 / 1024 is 9.9502, which rounds to 10 and drops it. 1048064 / 1024 is 1023.5, which
  // would round to 1024 KB and so moves up to 1 MB. TB is the last unit, hence 5120 TB, and
  // negative sizes count as 0.
  const std::vector<std::pair<std::int64_t, const char*>> cases = {
      {-5, "0 B"},         {0, "0 B"},          {1023, "1023 B"},    {1024, "1 KB"},
      {1536, "1.5 KB"},    {10188, "9.9 KB"},   {10189, "10 KB"},    {1048064, "1 MB"},
      {1048576, "1 MB"},   {1572864, "1.5 MB"}, {5LL << 50, "5120 TB"}, {1LL << 30, "1 GB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(formatBytes(bytes), QString::fromLatin1(text)) << bytes;
}

CameraItem itemAt(const char* name, std::int64_t micros) {
  return CameraItem(QStringLiteral("/r/") + QString::fromLatin1(name), QString::fromLatin1(name), QString(),
                    CameraKind::photo, micros);
}

// Carries the size beside the entry, because the paths under /r/ are made up and have no file to
// measure.
struct Sized {
  CameraEntry entry;
  std::int64_t size;
};

TEST(SortedBy, SortsByEachKeyWithTheNewerFirstOnTies) {
  const std::vector<Sized> items = {
      {CameraEntry::roll(itemAt("b.jpg", 3'000'000)), 10},
      {CameraEntry::roll(itemAt("a10.jpg", 1'000'000)), 30},
      {CameraEntry::roll(itemAt("a2.jpg", 2'000'000)), 10},
      {CameraEntry::roll(itemAt("B.jpg", 4'000'000)), 20},
  };
  const std::function<QDateTime(const Sized&)> date = [](const Sized& s) { return s.entry.date(); };
  const std::function<QString(const Sized&)> name = [](const Sized& s) { return s.entry.item().name(); };
  const std::function<std::int64_t(const Sized&)> size = [](const Sized& s) { return s.size; };
  const auto names = [](const std::vector<Sized>& sorted) {
    QStringList list;
    for (const Sized& s : sorted) list << s.entry.item().name();
    return list.join(QLatin1Char(' '));
  };
  // The flag after the sort key means ascending; false gives the newest first, here 4, 3, 2 and 1
  // seconds.
  EXPECT_EQ(names(sortedBy(items, CameraSortBy::date, false, date, name, size)), QStringLiteral("B.jpg b.jpg a2.jpg a10.jpg"));
  EXPECT_EQ(names(sortedBy(items, CameraSortBy::date, true, date, name, size)), QStringLiteral("a10.jpg a2.jpg b.jpg B.jpg"));
  // a2 comes before a10 by number. B.jpg and b.jpg are equal as names, so the date decides: 4
  // seconds before 3.
  EXPECT_EQ(names(sortedBy(items, CameraSortBy::name, true, date, name, size)), QStringLiteral("a2.jpg a10.jpg B.jpg b.jpg"));
  // Z to A, yet the equal names b.jpg and B.jpg keep the newer first.
  EXPECT_EQ(names(sortedBy(items, CameraSortBy::name, false, date, name, size)), QStringLiteral("B.jpg b.jpg a10.jpg a2.jpg"));
  // b.jpg and a2.jpg are both 10 in size, so the newer b.jpg leads even though the sizes ascend.
  EXPECT_EQ(names(sortedBy(items, CameraSortBy::size, true, date, name, size)), QStringLiteral("b.jpg a2.jpg B.jpg a10.jpg"));
  EXPECT_EQ(names(items), QStringLiteral("b.jpg a10.jpg a2.jpg B.jpg"));  // unchanged
}

TEST(CameraEntry, TheIdIsTheTakenTimeInMicroseconds) {
  const CameraEntry entry = CameraEntry::roll(itemAt("a.jpg", 1'714'558'830'123'456));
  // All six decimals of the second stay in the id; cut to milliseconds, two pictures taken within
  // the same millisecond would share one.
  EXPECT_EQ(entry.id(), QStringLiteral("roll:1714558830123456"));
  EXPECT_EQ(entry.kind(), CameraKind::photo);
  EXPECT_EQ(entry.date().timeSpec(), Qt::LocalTime);
}

TEST(MonthGrouping, GroupsYearsAndMonthsNewestFirst) {
  const auto at = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0)); };
  const std::vector<QDateTime> dates = {at(2023, 12, 1), at(2024, 3, 5), at(2024, 3, 9), at(2024, 1, 1), at(2023, 2, 2)};
  const std::vector<YearGroup> years = groupByMonth(dates);
  ASSERT_EQ(years.size(), 2u);
  EXPECT_EQ(years[0].year, 2024);
  EXPECT_EQ(years[0].total, 3);
  // Pairs of month and count, newest month first: two dates in March, one in January.
  EXPECT_EQ(years[0].months, (std::vector<std::pair<int, int>>{{3, 2}, {1, 1}}));
  // A key is year * 100 + month, so 2024 and 3 give 202403, and keys sort by time as plain
  // numbers.
  EXPECT_EQ(years[0].keys(), (std::vector<int>{202403, 202401}));
  EXPECT_EQ(years[1].months, (std::vector<std::pair<int, int>>{{12, 1}, {2, 1}}));
  EXPECT_TRUE(groupByMonth({}).empty());
  EXPECT_EQ(monthKey(at(2024, 3, 31)), 202403);
  // An empty choice of months is no filter: any date passes.
  EXPECT_TRUE(inMonths({}, at(2020, 1, 1)));
  EXPECT_TRUE(inMonths({202403}, at(2024, 3, 1)));
  EXPECT_FALSE(inMonths({202403}, at(2024, 4, 1)));
}

TEST(GroupBy, CountsKeysAndPutsTheEmptyKeyLast) {
  // The empty key occurs three times, more often than any other, so its place at the end cannot
  // come from its count.
  const std::vector<std::pair<QString, QString>> items = {
      {QString(), QStringLiteral("Nowhere")}, {QStringLiteral("c:oslo"), QStringLiteral("Oslo")},
      {QStringLiteral("c:bergen"), QStringLiteral("bergen")}, {QStringLiteral("c:oslo"), QStringLiteral("Oslo again")},
      {QStringLiteral("c:alta"), QStringLiteral("Alta")}, {QString(), QStringLiteral("x")},
      {QString(), QStringLiteral("y")}};
  const std::function<QString(const std::pair<QString, QString>&)> key = [](const auto& p) { return p.first; };
  const std::function<QString(const std::pair<QString, QString>&)> label = [](const auto& p) { return p.second; };
  const std::vector<Group> groups = groupBy(items, key, label);
  ASSERT_EQ(groups.size(), 4u);
  // The larger count goes first, and a group keeps the label of its first item: Oslo, not "Oslo
  // again".
  EXPECT_EQ(groups[0].label, QStringLiteral("Oslo"));
  EXPECT_EQ(groups[0].count, 2);
  // Alta and bergen both count 1, and Alta leads although it comes later in the input.
  EXPECT_EQ(groups[1].label, QStringLiteral("Alta"));
  EXPECT_EQ(groups[2].label, QStringLiteral("bergen"));
  EXPECT_EQ(groups[3].key, QString());
  EXPECT_EQ(groups[3].count, 3);
  // With nothing but empty keys there is still one group, not an empty list.
  const std::vector<std::pair<QString, QString>> none = {{QString(), QStringLiteral("a")}, {QString(), QStringLiteral("b")}};
  EXPECT_EQ(groupBy(none, key, label).size(), 1u);
}

}  // namespace
}  // namespace kelvo
