#include "services/places/city_index.h"
#include "services/places/city_store.h"
#include "services/places/places.h"

#include "city_fixture.h"
#include "damaged_pages.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::FixtureCity;
using testing::ScratchFolder;

class CityStoreTest : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  CitySources sources{scratch.file(QStringLiteral("assets")), scratch.file(QStringLiteral("places"))};

  std::unique_ptr<CityStore> open(const std::vector<FixtureCity>& cities) {
    testing::writeCityList(sources.assetsFolder, cities);
    return CityStore::open(sources);
  }
};

TEST_F(CityStoreTest, TheGridClampsThePolesAndWrapsTheAntimeridian) {
  EXPECT_EQ(CityStore::rowOf(90), 1799);
  EXPECT_EQ(CityStore::rowOf(-90), 0);
  EXPECT_EQ(CityStore::columnOf(180), 0);
  EXPECT_EQ(CityStore::columnOf(-180), 0);
  EXPECT_EQ(CityStore::columnOf(179.95), 3599);
}

TEST_F(CityStoreTest, NearestPrefersABigCityWhoseReachCoversThePoint) {
  auto store = open({{"Village", 48.0180, 2.0, 10, 1}, {"Big", 48.1350, 2.0, 20, 1}, {"Pole", 89.95, 44.0, 5, 9}});
  // Big is 15 km away with a reach of about 19.4 km; Village 2 km away with 0.6 km.
  const std::optional<City> winner = store->nearest(48.0, 2.0);
  ASSERT_TRUE(winner.has_value());
  EXPECT_EQ(winner->name, QStringLiteral("Big"));
  EXPECT_NEAR(winner->reach(), 19.4, 0.05);
  EXPECT_EQ(winner->label(), QStringLiteral("Big, Île-de-France, France"));
  // Out of Big's reach, the nearest within the radius wins.
  EXPECT_EQ(store->nearest(47.95, 2.0).value_or(City{}).name, QStringLiteral("Village"));
  // Only places within 50 m count with that radius.
  EXPECT_FALSE(store->nearest(48.0185, 2.0, 0.05).has_value());
  EXPECT_EQ(store->nearest(48.0182, 2.0, 0.05).value_or(City{}).name, QStringLiteral("Village"));
  // A latitude of exactly 90 lies in the last row, where every column is near.
  const City pole = store->nearest(90.0, 45.0).value_or(City{});
  EXPECT_EQ(pole.name, QStringLiteral("Pole"));
  EXPECT_EQ(pole.label(), QStringLiteral("Pole"));
  EXPECT_FALSE(store->nearest(10.0, 10.0).has_value());
}

TEST_F(CityStoreTest, AmongCoveringCitiesOfOneSizeTheNearerWins) {
  // Two neighbours 4.1 km apart whose reaches both cover either; the one
  // listed first lies to the west, so a scan meets it first.
  auto store = open({{"Punta Cardon", 11.65806, -70.215, 17, 1}, {"Punto Fijo", 11.69152, -70.19918, 17, 1}});
  EXPECT_EQ(store->nearest(11.69152, -70.19918).value_or(City{}).name, QStringLiteral("Punto Fijo"));
  EXPECT_EQ(store->nearest(11.65806, -70.215).value_or(City{}).name, QStringLiteral("Punta Cardon"));
  EXPECT_EQ(store->nearest(11.676, -70.205).value_or(City{}).name, QStringLiteral("Punto Fijo"));
}

TEST_F(CityStoreTest, NearestLooksAcrossTheAntimeridian) {
  auto store = open({{"Dateline", 0.0, -179.98, 3, 2}});
  const std::optional<City> found = store->nearest(0.0, 179.95);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->name, QStringLiteral("Dateline"));
  EXPECT_NEAR(found->longitude, -179.98, 1e-9);
  EXPECT_FALSE(store->nearest(0.0, 179.95, 7.7).has_value());
  EXPECT_TRUE(store->nearest(0.0, 179.95, 7.9).has_value());
}

TEST_F(CityStoreTest, AtFindsTheCityStoredExactlyThere) {
  auto store = open({{"Tokyo", 35.6895, 139.6917, 24, 2}, {"Lost", -33.9, -70.6, 8, 9}});
  EXPECT_EQ(store->at(35.6895, 139.6917).value_or(City{}).label(), QStringLiteral("Tokyo, Kanto, Japan"));
  EXPECT_FALSE(store->at(35.6896, 139.6917).has_value());
  EXPECT_EQ(store->at(-33.9, -70.6).value_or(City{}).label(), QStringLiteral("Lost"));
}

TEST_F(CityStoreTest, AManifestOfAnotherSizeAssemblesAgainAndLeavesOneFile) {
  open({{"One", 1.0, 1.0, 1, 1}});
  QFile stray(QDir(sources.placesFolder).filePath(QStringLiteral("cities-1.db.part")));
  ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
  stray.close();
  std::vector<FixtureCity> more;
  for (int i = 0; i < 500; ++i) more.push_back({"Many", 1.0 + i * 0.01, 1.0, 1, 1});
  auto store = open(more);
  EXPECT_EQ(QDir(sources.placesFolder).entryList(QDir::Files), QStringList{QStringLiteral("cities-1.db")});
  EXPECT_EQ(store->nearest(3.0, 1.0).value_or(City{}).name, QStringLiteral("Many"));

  // A new version is a new file; the old one goes.
  testing::writeCityList(sources.assetsFolder, {{"Two", 2.0, 2.0, 1, 1}}, QStringLiteral("2"));
  CityStore::open(sources);
  EXPECT_EQ(QDir(sources.placesFolder).entryList(QDir::Files), QStringList{QStringLiteral("cities-2.db")});
}

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The list as its pieces make it.
QByteArray assembled(const CitySources& sources) {
  return bytesOf(QDir(sources.assetsFolder).filePath(QStringLiteral("cities-1.a"))) +
         bytesOf(QDir(sources.assetsFolder).filePath(QStringLiteral("cities-1.b")));
}

// The places of the list overwritten at its length, before a run and while
// it runs: the lookups answer no city instead of failing, and the list is
// put together again from its pieces.
TEST_F(CityStoreTest, AListDamagedAtItsLengthIsPutTogetherAgain) {
  std::vector<FixtureCity> cities{{"Paris", 48.8566, 2.3522, 22, 1}};
  for (int i = 0; i < 3000; ++i) cities.push_back({"Village", -40.0 + i * 0.01, 100.0, 1, 9});
  open(cities);
  const QString list = QDir(sources.placesFolder).filePath(QStringLiteral("cities-1.db"));
  ASSERT_GT(testing::overwritePagesOf(list, {QStringLiteral("places"), QStringLiteral("places_cell")}), 10);
  ASSERT_EQ(QFileInfo(list).size(), assembled(sources).size());
  EXPECT_EQ(CityStore::open(sources)->nearest(48.86, 2.34).value_or(City{}).name, QStringLiteral("Paris"));
  EXPECT_EQ(bytesOf(list), assembled(sources));

  CityIndex::replaceInstanceForTesting(std::make_unique<CityIndex>(sources));
  CityIndex& index = CityIndex::instance();
  kelvo::testing::run(index.ensureLoaded());
  ASSERT_TRUE(index.isOpen());
  testing::overwritePagesOf(list, {QStringLiteral("places"), QStringLiteral("places_cell")});
  testing::markChanged(list);
  EXPECT_FALSE(index.nearest(48.86, 2.34).has_value());
  EXPECT_EQ(index.failures(), 1);
  // While the list is put together again a lookup answers none; once it is
  // open again (the reopen may finish before this looks), the right city.
  if (const std::optional<City> meanwhile = index.at(48.8566, 2.3522)) {
    EXPECT_EQ(meanwhile->label(), QStringLiteral("Paris, Île-de-France, France"));
  }
  kelvo::testing::run(index.ensureLoaded());
  EXPECT_EQ(index.nearest(48.86, 2.34).value_or(City{}).name, QStringLiteral("Paris"));
  EXPECT_EQ(index.at(48.8566, 2.3522).value_or(City{}).label(), QStringLiteral("Paris, Île-de-France, France"));
  EXPECT_EQ(bytesOf(list), assembled(sources));
  EXPECT_EQ(index.failures(), 1);
  CityIndex::replaceInstanceForTesting(nullptr);
}

TEST_F(CityStoreTest, AMissingListLeavesTheIndexClosedAndPlacesFallBackToSquares) {
  CityIndex::replaceInstanceForTesting(std::make_unique<CityIndex>(sources));
  Places::forgetForTesting();
  kelvo::testing::run(CityIndex::instance().ensureLoaded());
  EXPECT_FALSE(CityIndex::instance().isOpen());
  EXPECT_EQ(Places::resolve(QStringLiteral("12.3457,45.6789")), QStringLiteral("12.3,45.7"));
  EXPECT_EQ(Places::label(QStringLiteral("12.3,45.7")), QStringLiteral("12.3° N, 45.7° E"));
  EXPECT_EQ(Places::label(QStringLiteral("c:48.9000,-2.4000")), QStringLiteral("48.9° N, 2.4° W"));

  // The open is not tried again in the run.
  testing::writeCityList(sources.assetsFolder, {{"Paris", 48.8566, 2.3522, 22, 1}});
  kelvo::testing::run(CityIndex::instance().ensureLoaded());
  EXPECT_FALSE(CityIndex::instance().isOpen());
  CityIndex::replaceInstanceForTesting(nullptr);
}

TEST_F(CityStoreTest, PlacesResolveToTheWinningCityAndItsLabel) {
  testing::writeCityList(sources.assetsFolder, {{"Paris", 48.8566, 2.3522, 22, 1}, {"Tokyo", 35.6895, 139.6917, 24, 2}});
  CityIndex::replaceInstanceForTesting(std::make_unique<CityIndex>(sources));
  Places::forgetForTesting();
  kelvo::testing::run(CityIndex::instance().ensureLoaded());
  ASSERT_TRUE(CityIndex::instance().isOpen());
  EXPECT_EQ(Places::resolve(QStringLiteral("48.8600,2.3400")), QStringLiteral("c:48.8566,2.3522"));
  EXPECT_EQ(Places::resolve(QStringLiteral("c:1.0000,1.0000")), QStringLiteral("c:1.0000,1.0000"));
  EXPECT_EQ(Places::resolve(QString()), QString());
  EXPECT_EQ(Places::resolve(QStringLiteral("near,here")), QStringLiteral("near,here"));
  EXPECT_EQ(Places::label(QStringLiteral("c:48.8566,2.3522")), QStringLiteral("Paris, Île-de-France, France"));
  EXPECT_EQ(Places::label(QStringLiteral("c:35.6895,139.6917")), QStringLiteral("Tokyo, Kanto, Japan"));
  // A square is resolved again around its centre.
  EXPECT_EQ(Places::resolve(QStringLiteral("35.7,139.7")), QStringLiteral("c:35.6895,139.6917"));
  CityIndex::replaceInstanceForTesting(nullptr);
}

}  // namespace
}  // namespace kelvo
