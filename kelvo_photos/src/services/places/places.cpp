/*
 * Carries a position through its forms: fromDms makes degrees, keyOf a raw key, resolve a city or
 * square key, and label the text to show. Both resolve and label ask the city index and remember
 * answers in two caches that live for the whole run. These caches have no lock, so the two methods
 * must stay on one thread, while fromDms and keyOf share no state and may run on workers.
 */
#include "services/places/places.h"

#include "services/places/city_index.h"

#include <QHash>
#include <QStringList>

#include <cmath>
#include <cstdlib>

namespace kelvo {
namespace {

QHash<QString, QString>& resolvedCache() {
  static QHash<QString, QString> cache;
  return cache;
}

QHash<QString, QString>& labelCache() {
  static QHash<QString, QString> cache;
  return cache;
}

// The two numbers of "lat,lon", or none when either does not parse or lies
// outside the globe ("nan", "inf" and 1e300 come from stored files too).
std::optional<std::pair<double, double>> numbersOf(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(','));
  // Anything after a second comma is ignored.
  if (parts.size() < 2) return std::nullopt;
  bool okLat = false;
  bool okLon = false;
  const double lat = parts[0].trimmed().toDouble(&okLat);
  const double lon = parts[1].trimmed().toDouble(&okLon);
  if (!okLat || !okLon || !std::isfinite(lat) || !std::isfinite(lon)) return std::nullopt;
  if (std::abs(lat) > 90 || std::abs(lon) > 180) return std::nullopt;
  return std::make_pair(lat, lon);
}

// Four decimals match the precision at which label looks the city up again by its position.
QString cityKey(const City& city) {
  return QStringLiteral("c:") + fixedDecimals(city.latitude, 4) + QLatin1Char(',') + fixedDecimals(city.longitude, 4);
}

// The sign becomes a letter, with zero counted as N and E: -33.9 and 151.2 give "33.9° S, 151.2°
// E".
QString squareLabel(double latitude, double longitude) {
  return fixedDecimals(std::abs(latitude), 1) + QStringLiteral("° ") +
         (latitude >= 0 ? QStringLiteral("N") : QStringLiteral("S")) + QStringLiteral(", ") +
         fixedDecimals(std::abs(longitude), 1) + QStringLiteral("° ") +
         (longitude >= 0 ? QStringLiteral("E") : QStringLiteral("W"));
}

}  // namespace

QString fixedDecimals(double value, int decimals) {
  long long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // Rounding the scaled value to an integer first lets a carry reach the whole part: 9.99996 with
  // 4 decimals becomes 100000, then "10.0000". It also drops the sign of -0.04 with 1 decimal,
  // which rounds to 0. The product must be finite and fit a long long.
  const long long n = std::llround(value * static_cast<double>(scale));
  const long long whole = std::llabs(n) / scale;
  const long long part = std::llabs(n) % scale;
  QString text = (n < 0 ? QStringLiteral("-") : QString()) + QString::number(whole);
  // The padding keeps leading zeros: 5.0078 splits into 5 and 78, and 78 must become "0078".
  if (decimals > 0) text += QLatin1Char('.') + QString::number(part).rightJustified(decimals, QLatin1Char('0'));
  return text;
}

QString Places::keyOf(std::optional<double> latitude, std::optional<double> longitude) {
  if (!latitude || !longitude || !std::isfinite(*latitude) || !std::isfinite(*longitude)) return {};
  if (std::abs(*latitude) > 90 || std::abs(*longitude) > 180) return {};
  if (*latitude == 0 && *longitude == 0) return {};
  return fixedDecimals(*latitude, 4) + QLatin1Char(',') + fixedDecimals(*longitude, 4);
}

// Missing minutes or seconds count as zero, and a missing reference as positive: 33, 51, 0 with
// "S" gives -33.85. The range is not checked here but in keyOf.
std::optional<double> Places::fromDms(const std::vector<double>& values, const std::optional<QString>& reference) {
  if (values.empty()) return std::nullopt;
  double degrees = values[0];
  if (values.size() >= 2) degrees += values[1] / 60;
  if (values.size() >= 3) degrees += values[2] / 3600;
  // One NaN among the parts makes the whole sum NaN, so this single test covers them all.
  if (!std::isfinite(degrees)) return std::nullopt;
  const QString ref = reference.value_or(QString()).trimmed().toUpper();
  if (ref.startsWith(QLatin1Char('S')) || ref.startsWith(QLatin1Char('W'))) degrees = -degrees;
  return degrees;
}

QString Places::square(double latitude, double longitude) {
  return fixedDecimals(latitude, 1) + QLatin1Char(',') + fixedDecimals(longitude, 1);
}

QString Places::resolve(const QString& key) {
  if (key.isEmpty() || key.startsWith(QLatin1String("c:"))) return key;
  const auto cached = resolvedCache().constFind(key);
  if (cached != resolvedCache().constEnd()) return *cached;
  const auto numbers = numbersOf(key);
  // Text that is no position passes through unchanged, and label later shows it as unknown.
  if (!numbers) return key;
  CityIndex& cities = CityIndex::instance();
  const std::optional<City> city = cities.nearest(numbers->first, numbers->second);
  const QString resolved = city ? cityKey(*city) : square(numbers->first, numbers->second);
  // A square given for want of the list is not kept.
  if (cities.isOpen()) resolvedCache().insert(key, resolved);
  return resolved;
}

QString Places::label(const QString& key) {
  const QString unknown = QStringLiteral("Unknown place");
  if (key.isEmpty()) return unknown;
  if (key.startsWith(QLatin1String("c:"))) {
    const auto cached = labelCache().constFind(key);
    if (cached != labelCache().constEnd()) return *cached;
    const auto numbers = numbersOf(key.mid(2));
    if (!numbers) return unknown;
    CityIndex& cities = CityIndex::instance();
    std::optional<City> city = cities.at(numbers->first, numbers->second);
    if (!city) city = cities.nearest(numbers->first, numbers->second, 0.05);
    // The square key has no "c:" prefix, so this recursion ends one level down. Its text is not
    // cached, which lets the city's name appear once a later lookup finds it.
    if (!city) return label(square(numbers->first, numbers->second));
    const QString text = city->label();
    labelCache().insert(key, text);
    return text;
  }
  // Raw and square keys both end here, shown with one decimal.
  const auto numbers = numbersOf(key);
  if (!numbers) return unknown;
  return squareLabel(numbers->first, numbers->second);
}

void Places::forgetForTesting() {
  resolvedCache().clear();
  labelCache().clear();
}

}  // namespace kelvo
