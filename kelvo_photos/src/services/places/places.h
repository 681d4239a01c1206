// Place keys, the texts that stand for places everywhere: "" (looked for,
// no usable position), a raw position "lat,lon" with 4 decimals, a city
// "c:lat,lon" (the city's own position) and a 0.1-degree square "lat,lon"
// with 1 decimal. Zero is always written without a minus sign.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace kelvo {

class Places {
 public:
  // The raw key of a position; "" when either value is missing or not a
  // number, out of range, or the position is exactly 0, 0.
  static QString keyOf(std::optional<double> latitude, std::optional<double> longitude);
  // Degrees from degrees, minutes and seconds; "S" and "W" references negate.
  static std::optional<double> fromDms(const std::vector<double>& values, const std::optional<QString>& reference);
  // A raw or square key resolved to the city that wins around it (within
  // 30 km), else its 0.1-degree square; "" and city keys stay as they are.
  static QString resolve(const QString& key);
  // The name a user reads: a city's label, "48.9° N, 2.4° W", or "Unknown place".
  static QString label(const QString& key);

  // Tests: forget the resolved keys and labels of the run.
  static void forgetForTesting();

 private:
  static QString square(double latitude, double longitude);
};

// "n" with exactly `decimals` decimals, rounded half away from zero, never "-0".
QString fixedDecimals(double value, int decimals);

}  // namespace kelvo
