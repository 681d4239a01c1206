// The front the places code calls: the city list opened once per run on
// first use (every caller shares that one open, kept even when it failed),
// and its lookups, which answer none while the list is not open. A lookup
// the file cannot answer (a page damaged since it was opened) answers none,
// and the list is put together again from its pieces and opened anew.
#pragma once

#include "services/places/city_store.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace kelvo {

class CityIndex {
 public:
  // The list of the application's assets.
  static CityIndex& instance();
  // Tests: the instance becomes `index` (none: a fresh one on the standard sources).
  static void replaceInstanceForTesting(std::unique_ptr<CityIndex> index);

  explicit CityIndex(CitySources sources);
  ~CityIndex();

  // Completes when the open has finished, whether it succeeded or not.
  QCoro::Task<void> ensureLoaded();
  bool isOpen() const { return store_ != nullptr; }

  std::optional<City> nearest(double latitude, double longitude, double withinKm = CityStore::kDefaultWithinKm);
  std::optional<City> at(double latitude, double longitude);
  // How many lookups have failed in this run: a none given for want of an
  // answer, not for want of a city.
  int failures() const { return failures_; }

 private:
  struct Opening;
  QCoro::Task<void> open(std::shared_ptr<Opening> opening, bool assembleAgain);
  void lookupFailed(const std::exception& error);

  int failures_ = 0;

  CitySources sources_;
  std::shared_ptr<CityStore> store_;
  std::shared_ptr<Opening> opening_;
};

}  // namespace kelvo
