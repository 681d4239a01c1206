/*
 * Opens the city list on a worker, once for all who wait, and passes lookups on to it. The state
 * is store_, null whenever no list is open, and opening_, which waiters share. A lookup that
 * throws drops the store and starts another open that rebuilds the file.
 */
#include "services/places/city_index.h"

#include "services/photo_search/outcome_slot.h"

#include "debug_log.h"
#include "worker.h"

namespace kelvo {

struct CityIndex::Opening : OutcomeSlot<bool> {};

namespace {
std::unique_ptr<CityIndex>& current() {
  static std::unique_ptr<CityIndex> index;
  return index;
}
}  // namespace

CityIndex& CityIndex::instance() {
  if (!current()) current() = std::make_unique<CityIndex>(CitySources::standard());
  return *current();
}

void CityIndex::replaceInstanceForTesting(std::unique_ptr<CityIndex> index) { current() = std::move(index); }

CityIndex::CityIndex(CitySources sources) : sources_(std::move(sources)) {}
CityIndex::~CityIndex() = default;

QCoro::Task<void> CityIndex::ensureLoaded() {
  std::shared_ptr<Opening> opening = opening_;
  if (!opening) {
    opening = std::make_shared<Opening>();
    // Set before open() starts, so callers that arrive while it is suspended wait on the same
    // opening.
    opening_ = opening;
    (void)open(opening, false);
  }
  auto waiting = opening->wait();
  co_await waiting;
}

QCoro::Task<void> CityIndex::open(std::shared_ptr<Opening> opening, bool assembleAgain) {
  try {
    // The store is made and read on a worker, then used here only.
    const CitySources sources = sources_;
    // The lambda holds its own copy of the sources, so the worker does not touch this object.
    auto opened = onWorker([sources, assembleAgain] {
      return std::shared_ptr<CityStore>(CityStore::open(sources, assembleAgain).release());
    });
    store_ = co_await std::move(opened);
  } catch (const std::exception& error) {
    debugLog("cities", error);
  }
  // Reached after a logged failure too: the waiters are released and store_ stays null.
  opening->succeed(true);
}

std::optional<City> CityIndex::nearest(double latitude, double longitude, double withinKm) {
  if (!store_) return std::nullopt;
  try {
    return store_->nearest(latitude, longitude, withinKm);
  } catch (const std::exception& error) {
    lookupFailed(error);
    return std::nullopt;
  }
}

std::optional<City> CityIndex::at(double latitude, double longitude) {
  if (!store_) return std::nullopt;
  try {
    return store_->at(latitude, longitude);
  } catch (const std::exception& error) {
    lookupFailed(error);
    return std::nullopt;
  }
}

// While store_ is null, lookups return before they can throw, so one failure starts one rebuild.
void CityIndex::lookupFailed(const std::exception& error) {
  debugLog("cities", QStringLiteral("a lookup failed, the list is put together again: ") + QString::fromUtf8(error.what()));
  ++failures_;
  // Closed before the file is written again; later lookups answer none
  // until the new list is open, and ensureLoaded waits for it.
  store_.reset();
  auto opening = std::make_shared<Opening>();
  opening_ = opening;
  (void)open(opening, true);
}

}  // namespace kelvo
