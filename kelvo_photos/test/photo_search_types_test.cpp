/*
 * Checks how a search text is split into a year's time range and the remaining words, and how a
 * filter decides which indexed items it admits. The year tests first point the process at a zone
 * through a scope object, because yearIn works in local time, and then compare its bounds with
 * midnights built from a zone given by name. The filter test uses plain numbers as times, so it
 * needs no zone.
 */
#include "services/photo_search/photo_search_types.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace kelvo {
namespace {

// Sets the process's time zone while it lives.
class ZoneOverride {
 public:
  // The old value is copied before setenv, since the pointer from getenv may not survive that
  // call. had_ keeps an unset TZ apart from an empty one, so the destructor can unset it again.
  explicit ZoneOverride(const char* zone) : old_(std::getenv("TZ") ? std::getenv("TZ") : "") {
    had_ = std::getenv("TZ") != nullptr;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneOverride() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

std::int64_t newYear(int year, const char* zone) {
  return QDateTime(QDate(year, 1, 1), QTime(0, 0), QTimeZone(zone)).toMSecsSinceEpoch();
}

TEST(YearInTest, SplitsTheYearWithLocalMidnightBoundsInEveryZone) {
  for (const char* zone : {"UTC", "Europe/Berlin", "America/Los_Angeles", "Asia/Kathmandu", "Pacific/Kiritimati"}) {
    SCOPED_TRACE(zone);
    ZoneOverride local(zone);
    const YearSplit split = yearIn(QStringLiteral("dogs 2019 beach"));
    EXPECT_EQ(split.from, newYear(2019, zone));
    EXPECT_EQ(split.until, newYear(2020, zone));
    EXPECT_EQ(split.rest, QStringLiteral("dogs beach"));
  }
}

TEST(YearInTest, FindsOnlyAFreeStandingYearFrom1900To2099) {
  ZoneOverride local("Europe/Berlin");
  struct Case {
    const char* query;
    std::optional<int> year;
    const char* rest;
  };
  // Only the first free-standing year is taken; a second one stays in the rest. Inner blanks
  // collapse when a year is cut out, but without a year the text is only trimmed, so "red   green"
  // keeps its three spaces.
  const Case cases[] = {
      {"2019", 2019, ""},
      {"photos 2019 and 2021", 2019, "photos and 2021"},
      {"  a\t1999\n  b  ", 1999, "a b"},
      {"1899", std::nullopt, "1899"},
      {"2100", std::nullopt, "2100"},
      {"20190", std::nullopt, "20190"},
      {"x2019", std::nullopt, "x2019"},
      {"2019.", std::nullopt, "2019."},
      {"  red   green  ", std::nullopt, "red   green"},
      {"beach 20２３", std::nullopt, "beach 20２３"},  // full-width digits
      {"٢٠١٩ 2019", 2019, "٢٠١٩"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const YearSplit split = yearIn(QString::fromUtf8(c.query));
    EXPECT_EQ(split.rest, QString::fromUtf8(c.rest));
    if (c.year) {
      EXPECT_EQ(split.from, newYear(*c.year, "Europe/Berlin"));
      EXPECT_EQ(split.until, newYear(*c.year + 1, "Europe/Berlin"));
    } else {
      EXPECT_FALSE(split.from.has_value());
      EXPECT_FALSE(split.until.has_value());
    }
  }
}

TEST(SearchFilterTest, SeesOnlyAllowedKindsSourcesAndTimes) {
  SearchFilter filter{{kIndexKindPhoto}, {PhotoSources::roll}, 1000, 2000};
  EXPECT_TRUE(filter.sees(kIndexKindPhoto, PhotoSources::roll, 1000));
  // The range is half-open: 1000 is inside, 2000 is not.
  EXPECT_FALSE(filter.sees(kIndexKindPhoto, PhotoSources::roll, 2000));
  EXPECT_FALSE(filter.sees(kIndexKindPhoto, PhotoSources::roll, 999));
  EXPECT_FALSE(filter.sees(kIndexKindVideo, PhotoSources::roll, 1500));
  EXPECT_FALSE(filter.sees(kIndexKindPhoto, PhotoSources::folder(QStringLiteral("C:\\Pictures")), 1500));

  // An empty source set allows no source, rather than standing for all of them.
  EXPECT_FALSE((SearchFilter{{0, 1}, {}, {}, {}}.allows(PhotoSources::roll)));
  EXPECT_FALSE((SearchFilter{{0}, {PhotoSources::roll}, 5, 5}.sees(0, PhotoSources::roll, 5)));
  EXPECT_EQ(PhotoSources::folder(QStringLiteral("C:\\Pictures")), QStringLiteral("dir:C:\\Pictures"));
}

}  // namespace
}  // namespace kelvo
