/*
 * Pins down how a trash entry becomes JSON and comes back, how its times are parsed and printed,
 * and how a row words the time it has left. Entries leave through toJson and return through
 * fromJson, which gives an empty optional for input it refuses. In memory a time is a count of
 * microseconds since the epoch; in JSON it is ISO text, read as local time when it names no zone.
 * Expected values are therefore built from QDateTime in the zone the test runs in.
 */
#include "local_time_text.h"
#include "trash_entry.h"
#include "trash_row.h"

#include "clock.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// QDateTime stops at milliseconds, so the result ends in three zeros; tests add finer digits as
// plain integers, such as + 456.
std::int64_t microsOf(const QDateTime& time) { return time.toMSecsSinceEpoch() * 1000; }

const QDateTime kLocal(QDate(2024, 1, 31), QTime(14, 23, 5, 123));

TEST(TrashEntry, WritesItsKeysInOrderWithLocalTimes) {
  // Whole milliseconds print three fraction digits, and an entry without extra data writes no
  // extra key at all.
  const TrashEntry plain(QStringLiteral("/bin/1_a.jpg"), QStringLiteral("/p/a.jpg"), microsOf(kLocal), false);
  EXPECT_EQ(plain.toJson().dump(),
            R"({"bin":"/bin/1_a.jpg","from":"/p/a.jpg","at":"2024-01-31T14:23:05.123","folder":false})");
  // The added 456 microseconds turn .123 into .123456. The trailing backslash in the origin must
  // not leave name() empty.
  const TrashEntry precise(QStringLiteral("/bin/1_d"), QStringLiteral("C:\\p\\d\\"), microsOf(kLocal) + 456, true,
                           Json{{"cameraItem", {{"kind", "video"}}}});
  EXPECT_EQ(precise.toJson().dump(),
            R"({"bin":"/bin/1_d","from":"C:\\p\\d\\","at":"2024-01-31T14:23:05.123456","folder":true,)"
            R"("extra":{"cameraItem":{"kind":"video"}}})");
  EXPECT_EQ(precise.name(), QStringLiteral("d"));
  EXPECT_EQ(TrashEntry::fromJson(precise.toJson()), precise);
  EXPECT_EQ(TrashEntry::fromJson(plain.toJson()), plain);
}

TEST(TrashEntry, ReadsOnlyWellFormedObjects) {
  const std::int64_t utc = QDateTime(QDate(2024, 1, 31), QTime(14, 23, 5), Qt::UTC).toMSecsSinceEpoch() * 1000;
  struct Case {
    const char* json;
    // Empty means that fromJson must refuse the whole object.
    std::optional<std::int64_t> at;
    bool folder = false;
    bool extra = false;
  };
  // A zone offset is applied: 16:23:05+02:00 is 14:23:05 UTC. A seventh fraction digit is cut, not
  // rounded, so .1234567 gives 123456. A wrongly typed folder or extra falls back to its default,
  // while a missing or wrongly typed path or an impossible date such as 30 February refuses the
  // entry. The number 20240131 is read by its digits as a date.
  const Case cases[] = {
      {R"({"bin":"b","from":"f","at":"2024-01-31T14:23:05Z"})", utc},
      {R"({"bin":"b","from":"f","at":"2024-01-31T16:23:05.000250+02:00","folder":true})", utc + 250, true},
      {R"({"bin":"b","from":"f","at":"20240131T142305.1234567z","folder":"true"})", utc + 123456},
      {R"({"bin":"b","from":"f","at":"2024-01-31T14:23:05.123","extra":{"k":1}})", microsOf(kLocal), false, true},
      {R"({"bin":"b","from":"f","at":"2024-01-31 14:23:05.123","extra":[1]})", microsOf(kLocal)},
      {R"({"bin":"b","from":"f","at":"2024-01-31"})", microsOf(QDateTime(QDate(2024, 1, 31), QTime(0, 0)))},
      {R"({"bin":"b","from":"f","at":"2024-02-30T00:00:00"})", std::nullopt},
      {R"({"bin":"b","from":"f","at":"yesterday"})", std::nullopt},
      {R"({"bin":"b","from":"f","at":20240131})", microsOf(QDateTime(QDate(2024, 1, 31), QTime(0, 0)))},
      {R"({"bin":"b","from":"f","at":2024})", std::nullopt},
      {R"({"bin":"b","at":"2024-01-31T14:23:05"})", std::nullopt},
      {R"({"bin":1,"from":"f","at":"2024-01-31T14:23:05"})", std::nullopt},
      {R"(["b","f"])", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto entry = TrashEntry::fromJson(Json::parse(c.json));
    ASSERT_EQ(entry.has_value(), c.at.has_value());
    if (!entry) continue;
    EXPECT_EQ(entry->at(), *c.at);
    EXPECT_EQ(entry->folder(), c.folder);
    EXPECT_EQ(entry->extra().has_value(), c.extra);
  }
}

TEST(TrashEntry, ATimeWhoseMicrosecondsNoInt64HoldsIsNoTime) {
  // Year 999999 either way is a valid date, but about 3 * 10^19 microseconds from the epoch.
  for (const char* at : {"-999999-01-01T00:00:00Z", "+999999-12-31T23:59:59.999999Z", "-999999-01-01"})
    EXPECT_FALSE(parseIsoTime(QString::fromLatin1(at))) << at;
  // Year 200000 is about 6.2 * 10^18 microseconds away, still below the int64 limit of about 9.2 *
  // 10^18.
  EXPECT_EQ(parseIsoTime(QStringLiteral("+200000-01-01T00:00:00Z")),
            std::optional<std::int64_t>(QDateTime(QDate(200000, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() * 1000));
}

TEST(TrashEntry, LocalTimesRoundTripToTheMicrosecond) {
  // The value -1 lies just before the epoch: it must split into millisecond -1 plus 999
  // microseconds, which division rounding toward zero would get wrong.
  for (std::int64_t micros : {microsOf(kLocal), microsOf(kLocal) + 1, microsOf(kLocal) - 1, std::int64_t(-1)}) {
    SCOPED_TRACE(micros);
    EXPECT_EQ(parseIsoTime(localTimeText(micros)), micros);
  }
}

TEST(TrashRow, GoesInCountsWholeDaysThenHours) {
  const QDateTime now(QDate(2024, 1, 31), QTime(12, 0));
  Clock::Override clock([&] { return now; });
  constexpr std::int64_t kMinute = 60'000'000;
  struct Case {
    std::int64_t left;
    const char* text;
  };
  // Parts are cut, never rounded up: 30 days less ten minutes is 29 days, and 90 minutes is 1
  // hour. Hours take over below 24 hours, and a deadline already past reads as 0 hours.
  const Case cases[] = {
      {30LL * 24 * 60 * kMinute - 10 * kMinute, "in 29 days"},
      {25 * 60 * kMinute, "in 1 day"},
      {48 * 60 * kMinute, "in 2 days"},
      {90 * kMinute, "in 1 hour"},
      {20 * kMinute, "in 0 hours"},
      {23 * 60 * kMinute + 59 * kMinute, "in 23 hours"},
      {-5 * 60 * kMinute, "in 0 hours"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TrashRow row{QString(), QString(), 0, microsOf(now) + c.left, nullptr,
                 TrashEntry(QString(), QString(), 0, false), std::nullopt, std::nullopt};
    EXPECT_EQ(row.goesIn(), QString::fromLatin1(c.text));
  }
}

}  // namespace
}  // namespace kelvo
