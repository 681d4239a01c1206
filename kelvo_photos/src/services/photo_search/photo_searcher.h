// Text search inside the index worker: the sign codes of every indexed
// photo in flat arrays that only grow, a coarse pass over all of them with
// the query's lookup table, then exact scoring of the best candidates from
// their 8-bit codes read from the store. Used on the worker's thread only;
// a large coarse pass is shared with a few threads of the searcher's own,
// and so are the exact scoring's batches, each thread reading over a
// connection of its own that only reads.
#pragma once

#include "services/photo_search/photo_index_store.h"
#include "services/photo_search/photo_search_types.h"
#include "services/photo_search/photo_vectors.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QThreadPool;

namespace kelvo {

class PhotoSearcher {
 public:
  static constexpr int kCoarseCandidates = 3000;
  static constexpr int kCatchUpPage = 20000;
  static constexpr int kFineBatch = 500;
  // The coarse pass is cut into at most this many parts of at least
  // kSlotsPerPart slots, run side by side.
  static constexpr int kCoarseParts = 4;
  // The exact scoring reads its batches over at most this many connections
  // side by side: every batch of a full candidate list at once.
  static constexpr int kFineParts = kCoarseCandidates / kFineBatch;
  static constexpr std::size_t kSlotsPerPart = 16384;

  explicit PhotoSearcher(PhotoIndexStore& store);
  ~PhotoSearcher();

  // Hits for a unit query vector, best first.
  std::vector<PhotoHit> search(const std::vector<float>& query, const SearchFilter& filter, int limit);
  // Loads the vectors stored since the last call.
  void catchUp();
  // Forgets everything; the next search reads the whole table again.
  void reset();

  std::int64_t lastSeq() const { return lastSeq_; }
  std::size_t count() const { return count_; }

 private:
  // One batch of the exact scoring: its best rows and their hits.
  struct FineBatch {
    TopScores best;
    QHash<std::int64_t, PhotoHit> rows;
  };

  void grow(std::size_t need);
  int sourceNumber(const QString& source);
  // The searcher's threads, made on first need.
  QThreadPool& pool();
  // How many helper threads a coarse pass over `slotCount` slots takes.
  std::size_t helpersFor(std::size_t slotCount);
  // The coarse pass: the rowids of the best slots, best first, each once.
  std::vector<std::int64_t> coarseCandidates(const std::vector<float>& query, const SearchFilter& filter);
  // How many helper threads read the exact scoring's `batches` (opening
  // their connections first).
  std::size_t fineHelpers(std::size_t batches);
  // The store's connection for part 0, a reader of its own for each helper.
  SqliteDb& connectionFor(std::size_t part);
  static FineBatch fineBatch(SqliteDb& db, const std::int64_t* rowids, std::size_t count,
                             const std::vector<float>& query, const SearchFilter& filter, int limit);

  PhotoIndexStore& store_;
  std::int64_t lastSeq_ = 0;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
  std::vector<std::int64_t> rowids_;
  std::vector<std::uint8_t> kinds_;
  std::vector<std::int64_t> takens_;
  std::vector<std::uint16_t> sourceNumbers_;
  std::vector<std::uint8_t> signCodes_;
  std::vector<QString> sources_;
  QHash<QString, int> sourceIndex_;
  std::unique_ptr<QThreadPool> pool_;
  std::vector<std::unique_ptr<SqliteDb>> readers_;
};

}  // namespace kelvo
