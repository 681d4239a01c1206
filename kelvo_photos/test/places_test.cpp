/*
 * Checks the conversion of degrees, minutes and seconds, the text keys made from coordinates, and
 * the labels shown for stored keys. fromDms gives signed degrees, which keyOf writes with four
 * decimals or refuses with an empty key. label goes the other way, reading numbers out of a key
 * and falling back to a fixed text when they are no position.
 */
#include "services/places/places.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvo {
namespace {

TEST(PlacesTest, KeysOfPositionsAsATable) {
  struct Case {
    std::optional<double> latitude;
    std::optional<double> longitude;
    const char* key;
  };
  // 40 + 26/60 + 46/3600 gives 40.4461, and " w " counts as west despite its blanks and case. The
  // pair 0, 0 is refused although it is in range, and a value that rounds to zero loses its minus
  // sign.
  const Case cases[] = {
      {Places::fromDms({40, 26, 46}, QStringLiteral("N")), Places::fromDms({79, 58, 56}, QStringLiteral(" w ")),
       "40.4461,-79.9822"},
      {0.0, 0.0, ""},
      {91.0, 10.0, ""},
      {10.0, -180.5, ""},
      {-0.00004, 12.5, "0.0000,12.5000"},
      {90.0, 180.0, "90.0000,180.0000"},
      {1.23445, -1.23455, "1.2345,-1.2346"},
      {std::nullopt, 1.0, ""},
      {std::nan(""), 1.0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Places::keyOf(c.latitude, c.longitude), QString::fromUtf8(c.key)) << c.key;
}

TEST(PlacesTest, DegreesFromDegreesMinutesAndSeconds) {
  EXPECT_FALSE(Places::fromDms({}, QStringLiteral("N")).has_value());
  EXPECT_EQ(Places::fromDms({12.5}, std::nullopt), 12.5);
  EXPECT_EQ(Places::fromDms({12, 30}, QStringLiteral("S")), -12.5);
  // 12 + 30/60 + 36/3600 is 12.51; the fourth number is ignored.
  EXPECT_EQ(Places::fromDms({12, 30, 36, 99}, QStringLiteral("West")), -(12.5 + 0.01));
  EXPECT_FALSE(Places::fromDms({1, std::nan("")}, QStringLiteral("N")).has_value());
}

TEST(PlacesTest, LabelsOfSquaresAndUnknownPlaces) {
  EXPECT_EQ(Places::label(QString()), QStringLiteral("Unknown place"));
  EXPECT_EQ(Places::label(QStringLiteral("48.9,-2.4")), QStringLiteral("48.9° N, 2.4° W"));
  EXPECT_EQ(Places::label(QStringLiteral("-33.9,151.2")), QStringLiteral("33.9° S, 151.2° E"));
  EXPECT_EQ(Places::label(QStringLiteral("nowhere")), QStringLiteral("Unknown place"));
  EXPECT_EQ(Places::label(QStringLiteral("c:x,1")), QStringLiteral("Unknown place"));
  // Numbers from a stored file that are no position on the globe.
  for (const char* stored : {"nan,1", "1,inf", "-inf,0", "1e300,5", "5,-1e300", "90.01,0", "0,180.5", "c:nan,nan", "c:1e300,1"}) {
    EXPECT_EQ(Places::label(QString::fromLatin1(stored)), QStringLiteral("Unknown place")) << stored;
    // resolve hands such a key back unchanged, where label replaces it.
    EXPECT_EQ(Places::resolve(QString::fromLatin1(stored)), QString::fromLatin1(stored)) << stored;
  }
  EXPECT_EQ(fixedDecimals(-0.04, 1), QStringLiteral("0.0"));
  EXPECT_EQ(fixedDecimals(-0.05, 1), QStringLiteral("-0.1"));
}

}  // namespace
}  // namespace kelvo
