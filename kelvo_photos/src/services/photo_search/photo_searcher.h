// Text search inside the index worker: the sign codes and the 8-bit codes of
// every indexed photo in flat arrays, one slot a row (a row stored again
// takes its new codes in its own slot, and the slots of rows that went are
// given back before the arrays grow), a coarse pass over all
// sign codes with the query's lookup table, then exact scoring of the best
// candidates from their 8-bit codes in memory; only the rows that can be
// answered are read from the store, to check them and take their texts.
// Used on the worker's thread only; a large coarse pass and the exact
// scoring are shared with a few threads of the searcher's own.
#pragma once

#include "services/photo_search/photo_index_store.h"
#include "services/photo_search/photo_search_types.h"
#include "services/photo_search/photo_vectors.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class QThreadPool;

namespace kelvo {

class PhotoSearcher {
 public:
  static constexpr int kCoarseCandidates = 3000;
  static constexpr int kCatchUpPage = 20000;
  static constexpr int kFineBatch = 500;
  // The coarse pass is cut into at most this many parts of at least
  // kSlotsPerPart slots, run side by side; the exact scoring into batches of
  // kFineBatch candidates, as many side by side.
  static constexpr int kCoarseParts = 4;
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
  void grow(std::size_t need);
  // A slot for a row not held yet: after the last one in use, given back
  // slots first, else the arrays grow by room for the `pageLeft` rows the
  // page being read may still bring, and half as much again.
  std::size_t newSlot(std::size_t pageLeft);
  // Gives back the slots no row holds any more (a row deleted or without a
  // vector now), keeping the order of the others.
  void giveBackUnheld();
  int sourceNumber(const QString& source);
  // The searcher's threads, made on first need.
  QThreadPool& pool();
  // How many helper threads a coarse pass over `slotCount` slots takes.
  std::size_t helpersFor(std::size_t slotCount);
  // The coarse pass: the rowids of the best slots, best first, each once.
  std::vector<std::int64_t> coarseCandidates(const std::vector<float>& query, const SearchFilter& filter);
  // The candidates' exact scores from their latest 8-bit codes, best first;
  // a candidate whose row has no vector now is left out.
  std::vector<TopScores::Entry> exactScores(const std::vector<std::int64_t>& candidates,
                                            const std::vector<float>& query);
  // The hits of `scored` that the store still holds as they were scored and
  // the filter lets through, best first, at most `limit`, down to a floor
  // 0.1 below the best of them (and never below 0.1).
  std::vector<PhotoHit> answered(const std::vector<TopScores::Entry>& scored, const SearchFilter& filter, int limit);

  PhotoIndexStore& store_;
  std::int64_t lastSeq_ = 0;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
  std::vector<std::int64_t> rowids_;
  std::vector<std::uint8_t> kinds_;
  std::vector<std::int64_t> takens_;
  std::vector<std::uint16_t> sourceNumbers_;
  std::vector<std::uint8_t> signCodes_;
  // kEmbeddingSize bytes a slot, a shorter stored code padded with zeros.
  std::vector<std::int8_t> fineCodes_;
  std::vector<double> scales_;
  // The slot that holds each row's latest vector; a row whose vector went
  // has none.
  std::unordered_map<std::int64_t, std::size_t> latest_;
  std::vector<QString> sources_;
  QHash<QString, int> sourceIndex_;
  std::unique_ptr<QThreadPool> pool_;
};

}  // namespace kelvo
