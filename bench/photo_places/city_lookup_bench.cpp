// The nearest-city lookup on the full city list: the median and the worst
// over 10,000 random positions (every latitude, the polar ones included),
// and the same for 10,000 positions near listed places, where most cells
// hold places.
//
// Run from build/bench/: ./city_lookup_bench
#include "services/places/city_index.h"

#include "finish_task.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

void report(const char* what, std::vector<double> micros, int found) {
  std::sort(micros.begin(), micros.end());
  std::printf("  %-34s median %.1f us, worst %.1f us, a city found for %d\n", what, micros[micros.size() / 2],
              micros.back(), found);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QTemporaryDir home;
  kelvo::CityIndex index({QStringLiteral(KELVO_CITY_LIST_DIR), home.filePath(QStringLiteral("places"))});
  const auto opening = Clock::now();
  kelvo::bench::finish([](kelvo::CityIndex* i) -> QCoro::Task<int> {
    auto loading = i->ensureLoaded();
    co_await std::move(loading);
    co_return 0;
  }(&index));
  const double openMs = std::chrono::duration<double, std::milli>(Clock::now() - opening).count();
  if (!index.isOpen()) {
    std::printf("the city list did not open\n");
    return 1;
  }
  std::mt19937 random(99);
  std::uniform_real_distribution<double> latitude(-90, 90), longitude(-180, 180), near(-0.2, 0.2);
  std::vector<double> anywhere, cities;
  int foundAnywhere = 0, foundNear = 0;
  std::vector<std::pair<double, double>> listed;
  for (int i = 0; i < 10000; ++i) {
    const double lat = latitude(random), lon = longitude(random);
    const auto start = Clock::now();
    const auto city = index.nearest(lat, lon);
    anywhere.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (city) {
      ++foundAnywhere;
      listed.emplace_back(city->latitude, city->longitude);
    }
  }
  // Around Europe's dense lists when the random points found too few.
  if (listed.empty()) listed.emplace_back(48.85, 2.35);
  for (int i = 0; i < 10000; ++i) {
    const auto& [lat, lon] = listed[static_cast<std::size_t>(i) % listed.size()];
    const auto start = Clock::now();
    const auto city = index.nearest(lat + near(random), lon + near(random));
    cities.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (city) ++foundNear;
  }
  std::printf("nearest city on the full list (opened and assembled in %.0f ms)\n", openMs);
  report("10,000 random positions:", anywhere, foundAnywhere);
  report("10,000 positions near places:", cities, foundNear);
  return 0;
}
