/*
 * Checks the browse filters: their JSON form, their copies and which entries they let through. One
 * matching month is enough within the month filter, but different filters must all agree, and an
 * empty list asks for nothing. Place filters also depend on a MediaPlaces, which the fixture makes
 * anew for each test over a city index that has no list.
 */
#include "ui/camera_filters.h"

#include "services/places/city_index.h"
#include "services/places/media_places.h"
#include "services/places/places.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::ScratchFolder;

std::int64_t localMicros(int year, int month, int day, int hour = 12) {
  return QDateTime(QDate(year, month, day), QTime(hour, 0)).toMSecsSinceEpoch() * 1000;
}

// A pairId makes the entry part of a dual recording; without one dualOnly turns it away.
CameraEntry entryAt(std::int64_t micros, std::optional<QString> pairId = std::nullopt) {
  return CameraEntry::roll(CameraItem(QStringLiteral("/roll/%1.jpg").arg(micros), QStringLiteral("%1.jpg").arg(micros),
                                      QStringLiteral("image/jpeg"), CameraKind::photo, micros, {}, std::move(pairId)));
}

// Throws on text that is not JSON, so the cases below are well-formed and differ only in shape.
Json parsed(const char* text) { return Json::parse(text); }

class CameraFiltersTest : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  std::unique_ptr<MediaPlaces> places;
  void SetUp() override {
    // No city list: places resolve to squares of their own.
    CityIndex::replaceInstanceForTesting(std::make_unique<CityIndex>(
        CitySources{scratch.file(QStringLiteral("none")), scratch.file(QStringLiteral("places"))}));
    Places::forgetForTesting();
    places = std::make_unique<MediaPlaces>(scratch.file(QStringLiteral("camera_places_v2.json")));
  }
  // The index is shared by the whole process, so it is dropped here rather than left with paths
  // into this test's folder.
  void TearDown() override { CityIndex::replaceInstanceForTesting(nullptr); }
};

TEST_F(CameraFiltersTest, JsonFormKeepsOrderAndReadsLeniently) {
  const CameraFilters empty;
  EXPECT_FALSE(empty.any());
  // dualOnly is written only when it is true; the three lists are written even when empty.
  EXPECT_EQ(empty.toJson().dump(), R"({"months":[],"folders":[],"places":[]})");

  // The second 202403 is dropped and the first keeps its place, so months stay in the order chosen
  // and are not sorted.
  const CameraFilters chosen({202403, 202401, 202403}, {QStringLiteral("roll")}, {QString(), QStringLiteral("x")}, true);
  EXPECT_EQ(chosen.toJson().dump(), R"({"months":[202403,202401],"folders":["roll"],"places":["","x"],"dualOnly":true})");
  EXPECT_EQ(CameraFilters::fromJson(chosen.toJson()), chosen);

  struct Case {
    const char* text;
    CameraFilters expected;
  };
  // One bad value does not spoil its list: the text, the fraction and the number beyond 32 bits
  // are dropped, while -1 stays because months are not checked for range. A form that is not an
  // object reads as no filters, and dualOnly needs a real true, not 1 or "true".
  const std::vector<Case> cases = {
      {"3", {}},
      {R"("months")", {}},
      {"null", {}},
      {"[202403]", {}},
      {R"({"months": [202403, "202404", 202405.5, -1, 99999999999], "dualOnly": "true"})", CameraFilters({202403, -1}, {}, {}, false)},
      {R"({"months": 202403, "folders": ["roll", 3, null], "places": "x"})", CameraFilters({}, {QStringLiteral("roll")}, {}, false)},
      {R"({"dualOnly": 1})", {}},
      {R"({"dualOnly": true})", CameraFilters({}, {}, {}, true)},
  };
  for (const Case& c : cases) EXPECT_EQ(CameraFilters::fromJson(parsed(c.text)), c.expected) << c.text;
}

TEST_F(CameraFiltersTest, CopyWithReplacesOnlyWhatIsGiven) {
  const CameraFilters base({202403}, {QStringLiteral("roll")}, {QStringLiteral("p")}, false);
  // An empty list that is given clears the field; a field left out keeps the base's value.
  const CameraFilters copy = base.copyWith({.places = std::vector<QString>{}});
  EXPECT_EQ(copy, CameraFilters({202403}, {QStringLiteral("roll")}, {}, false));
  EXPECT_EQ(base.copyWith({.dualOnly = true}), CameraFilters({202403}, {QStringLiteral("roll")}, {QStringLiteral("p")}, true));
  EXPECT_TRUE(CameraFilters().copyWith({.dualOnly = true}).any());
  EXPECT_TRUE(CameraFilters().copyWith({.folders = std::vector<QString>{QStringLiteral("roll")}}).any());
}

TEST_F(CameraFiltersTest, PassesByDualMonthAndFolder) {
  // The two entries are an hour apart across the end of the month in local time, and only the
  // second has a pair.
  const CameraEntry march = entryAt(localMicros(2024, 3, 31, 23));
  const CameraEntry april = entryAt(localMicros(2024, 4, 1, 0), QStringLiteral("pair-1"));
  // Each case holds the expected answers for march and april. With 202403 and dualOnly together
  // neither passes: march is not dual and april is in the wrong month.
  const std::vector<std::pair<CameraFilters, std::pair<bool, bool>>> cases = {
      {CameraFilters(), {true, true}},
      {CameraFilters({202403}, {}, {}, false), {true, false}},
      {CameraFilters({202404, 202403}, {}, {}, false), {true, true}},
      {CameraFilters({}, {}, {}, true), {false, true}},
      {CameraFilters({202403}, {}, {}, true), {false, false}},
      {CameraFilters({}, {QStringLiteral("roll")}, {}, false), {true, true}},
      {CameraFilters({}, {QStringLiteral("elsewhere")}, {}, false), {false, false}},
  };
  for (const auto& [filters, expected] : cases) {
    EXPECT_EQ(filters.passes(march, *places), expected.first) << filters.toJson().dump();
    EXPECT_EQ(filters.passes(april, *places), expected.second) << filters.toJson().dump();
  }
}

TEST_F(CameraFiltersTest, PlacesFilterWaitsForKnownPlaces) {
  const CameraEntry far = entryAt(localMicros(2024, 5, 1));
  const CameraEntry none = entryAt(localMicros(2024, 5, 2));
  // The empty place asks for entries known to have no location. Before indexing nothing is known,
  // so it matches neither entry.
  const CameraFilters unknownPlace({}, {}, {QString()}, false);
  EXPECT_FALSE(unknownPlace.passes(far, *places));
  EXPECT_FALSE(unknownPlace.passes(none, *places));

  // Now far has coordinates and none is known to have no location, so the two answers part.
  places->takeIndexed({{far.id(), QStringLiteral("40.4461,-79.9822")}, {none.id(), QString()}});
  // Holds a value only once the entry is indexed, so it must follow takeIndexed.
  const QString farPlace = *places->placeOf(far.id());
  EXPECT_FALSE(unknownPlace.passes(far, *places));
  EXPECT_TRUE(unknownPlace.passes(none, *places));
  const CameraFilters chosen({}, {}, {farPlace}, false);
  EXPECT_TRUE(chosen.passes(far, *places));
  EXPECT_FALSE(chosen.passes(none, *places));
  EXPECT_TRUE(CameraFilters().passes(none, *places));
}

// The flag means ascending: false gives the down arrow, true the up arrow.
TEST(SortLabelTest, NamesTheMemberAndTheWay) {
  EXPECT_EQ(sortLabel(CameraSortBy::date, false), QStringLiteral("Date ↓"));
  EXPECT_EQ(sortLabel(CameraSortBy::size, true), QStringLiteral("Size ↑"));
  EXPECT_EQ(sortLabel(CameraSortBy::name, false), QStringLiteral("File name ↓"));
}

}  // namespace
}  // namespace kelvo
