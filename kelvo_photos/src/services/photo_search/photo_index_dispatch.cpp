/*
 * Turns a request, given as an operation name and a type-erased argument, into a call on the store
 * or the searcher, and hands the result back type-erased too. The names are compared in turn, and
 * the work is done before the call returns. Failures leave as exceptions: PhotoIndexError for an
 * unknown name or a wrong argument type, or whatever the called operation throws.
 */
#include "services/photo_search/photo_index_worker.h"
#include "services/photo_search/photo_searcher.h"

#include <variant>

namespace kelvo {
namespace {

// The type must match exactly, with no conversion: a std::string sent where a QString is expected
// throws. The reference points into `argument` and must not outlive it.
template <class A>
const A& argumentOf(const std::any& argument) {
  if (const A* value = std::any_cast<A>(&argument)) return *value;
  throw PhotoIndexError("the request carried an argument of another type");
}

// The filter is captured by copy, so the returned function does not depend on the caller's object.
PhotoIndexStore::Allowed allowedBy(const SearchFilter& filter) {
  return [filter](const QString& source) { return filter.allows(source); };
}

}  // namespace

std::any runIndexRequest(PhotoIndexStore& store, PhotoSearcher& searcher, const QString& op, const std::any& argument) {
  // The answer of operations with nothing to report, so the returned std::any still holds a value.
  const NoResult none;
  if (op == QLatin1String("merge")) {
    const auto& a = argumentOf<MergeRequest>(argument);
    return store.merge(a.source, a.seen, a.items);
  }
  if (op == QLatin1String("sweep")) {
    const auto& a = argumentOf<SweepRequest>(argument);
    return store.sweep(a.source, a.seen, a.kept);
  }
  if (op == QLatin1String("drop")) return store.dropSource(argumentOf<QString>(argument));
  if (op == QLatin1String("remove")) {
    // Rows a work batch found gone, or keys (a search's hits whose files are gone).
    if (const auto* rows = std::any_cast<std::vector<IndexRow>>(&argument)) store.removeGone(*rows);
    else store.remove(argumentOf<std::vector<QString>>(argument));
    return none;
  }
  if (op == QLatin1String("pending")) {
    const auto& a = argumentOf<ListRequest>(argument);
    return store.pending(a.limit, allowedBy(a.filter));
  }
  if (op == QLatin1String("store")) {
    store.store(argumentOf<StoredVectors>(argument));
    return none;
  }
  if (op == QLatin1String("fail")) {
    store.fail(argumentOf<IndexRow>(argument));
    return none;
  }
  if (op == QLatin1String("placeless")) {
    const auto& a = argumentOf<ListRequest>(argument);
    return store.placeless(a.limit, allowedBy(a.filter));
  }
  if (op == QLatin1String("setPlaces")) {
    store.setPlaces(argumentOf<PlacePairs>(argument));
    return none;
  }
  if (op == QLatin1String("places")) return store.places();
  if (op == QLatin1String("counts")) return store.counts(allowedBy(argumentOf<SearchFilter>(argument)));
  if (op == QLatin1String("bytes")) return store.bytes();
  if (op == QLatin1String("search")) {
    const auto& a = argumentOf<SearchRequest>(argument);
    return searcher.search(a.query, a.filter, a.limit);
  }
  if (op == QLatin1String("warm")) {
    searcher.catchUp();
    return none;
  }
  if (op == QLatin1String("clear")) {
    // If the delete throws, the searcher is left as it was.
    store.clear();
    searcher.reset();
    return none;
  }
  if (op == QLatin1String("close")) {
    store.close();
    return none;
  }
  throw PhotoIndexError("unknown request " + op.toStdString());
}

}  // namespace kelvo
