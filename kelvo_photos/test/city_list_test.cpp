// The city list the build makes from the public data resolves places to
// the names a user expects.
#include "services/places/city_index.h"
#include "services/places/places.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(CityListTest, PlacesResolveToTheNamesAUserExpects) {
  testing::ScratchFolder scratch;
  CityIndex::replaceInstanceForTesting(
      std::make_unique<CityIndex>(CitySources{QStringLiteral(KELVO_CITY_LIST_DIR), scratch.file(QStringLiteral("places"))}));
  Places::forgetForTesting();
  testing::run(CityIndex::instance().ensureLoaded());
  ASSERT_TRUE(CityIndex::instance().isOpen());
  struct Case {
    const char* where;
    const char* label;
  };
  const Case cases[] = {
      {"48.8584,2.2945", "Paris, Île-de-France, France"},      // the Eiffel Tower
      {"35.6586,139.7454", "Tokyo, Japan"},                    // Tokyo Tower
      {"51.5007,-0.1246", "London, England, United Kingdom"},  // Westminster, among the villages of the list
      {"40.7484,-73.9857", "New York City, New York, United States of America"},
  };
  for (const Case& c : cases) {
    const QString place = Places::resolve(QString::fromLatin1(c.where));
    EXPECT_TRUE(place.startsWith(QStringLiteral("c:"))) << c.where;
    EXPECT_EQ(Places::label(place), QString::fromUtf8(c.label)) << c.where;
  }
  // Exactly on a city, its equal-size neighbour 4.1 km away does not take its name.
  EXPECT_TRUE(Places::label(Places::resolve(QStringLiteral("11.6915,-70.1992"))).startsWith(QStringLiteral("Punto Fijo, ")));
  EXPECT_TRUE(Places::label(Places::resolve(QStringLiteral("11.6581,-70.2150"))).startsWith(QStringLiteral("Punta Cardón, ")));
  // The open sea has no city near.
  EXPECT_EQ(Places::resolve(QStringLiteral("0.0000,-30.0000")), QStringLiteral("0.0,-30.0"));
  CityIndex::replaceInstanceForTesting(nullptr);
}

}  // namespace
}  // namespace kelvo
