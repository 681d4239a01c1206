// The photo index worker: one long-lived thread ("photo index") that owns
// the index database and its searcher and answers numbered requests, and
// the handle through which the application thread asks it. Requests and
// replies carry copied values; nothing is shared between the threads.
//
// A request is (id, op, argument), a reply (id, result, error). Ids count
// from 0 per handle and are never reused; replies leave in request order.
// When the database cannot be opened, every request is answered with that
// error, so no request waits forever.
#pragma once

#include "services/photo_search/photo_index_store.h"
#include "services/photo_search/photo_search_types.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kelvo {

// The start of the sentence every request answers when the index cannot
// be opened.
inline const QString kIndexNotOpened = QStringLiteral("The photo search index could not be opened: ");

// The error a request failed with in the worker, carrying its text.
class PhotoIndexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The result of requests that answer nothing.
struct NoResult {};

// Arguments of the requests that take more than one value.
struct MergeRequest {
  QString source;
  std::int64_t seen = 0;
  std::vector<IndexItem> items;
};
struct SweepRequest {
  QString source;
  std::int64_t seen = 0;
  PhotoIndexStore::Kept kept;
};
struct ListRequest {  // "pending" and "placeless"
  int limit = 0;
  SearchFilter filter;
};
struct SearchRequest {
  std::vector<float> query;
  SearchFilter filter;
  int limit = 0;
};
using StoredVectors = std::vector<PhotoIndexStore::Vector>;
using PlacePairs = std::vector<PhotoIndexStore::Place>;

class PhotoIndexWorker {
 public:
  static constexpr int kSearchLimit = 200;

  // Starts the worker on the database at `path`; the handle is ready once
  // the worker listens. A damaged database (every page is read at the
  // start, and any request may meet damage later) is kept aside under a
  // name of its own and a new one made, which answers the request that met
  // it: `keptAside` hears that name on the application thread, once per
  // copy, while the handle lives.
  static QCoro::Task<std::shared_ptr<PhotoIndexWorker>> start(QString path,
                                                              std::function<void(QString copy)> keptAside = {});
  ~PhotoIndexWorker();

  // Sends one request; completes with its result as `R` (NoResult for
  // none), or throws PhotoIndexError with the worker's error text.
  template <class R>
  QCoro::Task<R> ask(QString op, std::any argument = {}) {
    auto asking = send(std::move(op), std::move(argument));
    std::any result = co_await std::move(asking);
    co_return converted<R>(result);
  }

  QCoro::Task<int> merge(QString source, std::int64_t seen, std::vector<IndexItem> items);
  QCoro::Task<int> sweep(QString source, std::int64_t seen, PhotoIndexStore::Kept kept = {});
  QCoro::Task<void> remove(std::vector<QString> keys);
  // Removes the rows whose files a work batch found gone (each only while
  // it is still the row that was read).
  QCoro::Task<void> removeGone(std::vector<IndexRow> rows);
  QCoro::Task<void> setPlaces(PlacePairs places);
  QCoro::Task<void> warm();
  QCoro::Task<IndexCounts> counts(SearchFilter filter);
  QCoro::Task<std::int64_t> bytes();
  QCoro::Task<std::map<QString, QString>> places();
  QCoro::Task<std::vector<PhotoHit>> search(std::vector<float> query, SearchFilter filter);

  // The id the next request will carry.
  std::int64_t nextId() const;

  struct Shared;

 private:
  explicit PhotoIndexWorker(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  QCoro::Task<std::any> send(QString op, std::any argument);
  template <class R>
  static R converted(const std::any& result) {
    if (const R* value = std::any_cast<R>(&result)) return *value;
    throw PhotoIndexError("the index answered a value of another type");
  }

  std::shared_ptr<Shared> shared_;
};

// One request run against the store and the searcher: the worker's
// dispatch, answering the result or throwing. Any op the protocol does not
// name fails with "unknown request " and the op.
class PhotoSearcher;
std::any runIndexRequest(PhotoIndexStore& store, PhotoSearcher& searcher, const QString& op, const std::any& argument);

}  // namespace kelvo
