/*
 * Finds the photos nearest to a query vector in narrowing steps over an in-memory copy of the
 * stored codes. A search first loads the rows stored since the last one into parallel arrays
 * indexed by slot, then scans the short sign codes for candidates, scores those again with the
 * finer codes, and checks the best against the store before answering. The map from rowid to slot
 * ties the steps together: a slot it does not point to is stale and never supplies a final score.
 * Pool threads read the arrays without a lock, so calls on one object must not overlap.
 */
#include "services/photo_search/photo_searcher.h"

#include "services/photo_search/photo_vectors.h"
#include "services/photo_search/shared_pieces.h"

#include <QHash>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_set>

namespace kelvo {
namespace {

// Arrays keep their first `count` slots when they grow.
template <class T>
void regrow(std::vector<T>& array, std::size_t capacity, std::size_t keep) {
  std::vector<T> grown(capacity);
  std::copy_n(array.begin(), keep, grown.begin());
  array.swap(grown);
}

}  // namespace

PhotoSearcher::PhotoSearcher(PhotoIndexStore& store) : store_(store) {}

PhotoSearcher::~PhotoSearcher() = default;

void PhotoSearcher::grow(std::size_t need) {
  if (capacity_ >= need) return;
  // Growing by half and 1024 more keeps copies rare: a need of 2000 gives 2000 + 1000 + 1024 =
  // 4024 slots.
  const std::size_t capacity = need + need / 2 + 1024;
  regrow(rowids_, capacity, count_);
  regrow(kinds_, capacity, count_);
  regrow(takens_, capacity, count_);
  regrow(sourceNumbers_, capacity, count_);
  regrow(signCodes_, capacity * kSignBytes, count_ * kSignBytes);
  regrow(fineCodes_, capacity * kEmbeddingSize, count_ * kEmbeddingSize);
  regrow(scales_, capacity, count_);
  capacity_ = capacity;
}

// Numbers follow the order of first sight and stay fixed until reset(): slots store them, and
// coarseCandidates() uses them as indexes into its table of allowed sources.
int PhotoSearcher::sourceNumber(const QString& source) {
  const auto found = sourceIndex_.constFind(source);
  if (found != sourceIndex_.constEnd()) return *found;
  const int number = static_cast<int>(sources_.size());
  sources_.push_back(source);
  sourceIndex_.insert(source, number);
  return number;
}

// Tries to free stale slots before it allocates, and then makes room for the rest of the page at
// once. Slots may move here, so a slot number read from the map earlier no longer holds after this
// call.
std::size_t PhotoSearcher::newSlot(std::size_t pageLeft) {
  if (count_ == capacity_) giveBackUnheld();
  if (count_ == capacity_) grow(count_ + pageLeft);
  return count_++;
}

void PhotoSearcher::giveBackUnheld() {
  if (count_ == 0) return;
  // The rows read so far that hold a vector: when nearly every slot is one
  // of theirs, a pass would give back too little to be worth it.
  std::int64_t holding = 0;
  {
    SqliteStatement counting(store_.db().handle(), "SELECT COUNT(*) FROM photos WHERE seq IS NOT NULL AND seq <= ?");
    counting.bind(1, lastSeq_);
    if (counting.step()) holding = counting.integer(0);
  }
  // With 8000 slots and 7500 holding rows the 500 to gain are below 8000 / 8 = 1000, so nothing is
  // done; with 6000 holding rows the pass runs. The inner min keeps the unsigned difference from
  // wrapping when more rows hold a vector than there are slots.
  if (count_ - std::min(count_, static_cast<std::size_t>(std::max<std::int64_t>(0, holding))) < count_ / 8) return;
  // The rows that hold a vector now; a slot that is not the latest of one
  // of them (its row went, lost its vector or took another slot) is given
  // back, the others keep their order.
  std::unordered_set<std::int64_t> live;
  live.reserve(latest_.size() * 2);
  {
    SqliteStatement rows(store_.db().handle(), "SELECT rowid FROM photos WHERE seq IS NOT NULL");
    while (rows.step()) live.insert(rows.integer(0));
  }
  std::size_t kept = 0;
  for (std::size_t slot = 0; slot < count_; ++slot) {
    const auto found = latest_.find(rowids_[slot]);
    if (found == latest_.end() || found->second != slot) continue;
    if (!live.count(found->first)) {
      // The entry must go with its slot, or it would point at a slot that soon belongs to another
      // row.
      latest_.erase(found);
      continue;
    }
    // Rows move only to lower slots, so the arrays can be packed in place: if slots 1 and 3 of
    // five are given back, 2 moves to 1, 4 moves to 2, and the count becomes 3.
    if (kept != slot) {
      rowids_[kept] = rowids_[slot];
      kinds_[kept] = kinds_[slot];
      takens_[kept] = takens_[slot];
      sourceNumbers_[kept] = sourceNumbers_[slot];
      std::memcpy(&signCodes_[kept * kSignBytes], &signCodes_[slot * kSignBytes], kSignBytes);
      std::memcpy(&fineCodes_[kept * kEmbeddingSize], &fineCodes_[slot * kEmbeddingSize], kEmbeddingSize);
      scales_[kept] = scales_[slot];
      found->second = kept;
    }
    ++kept;
  }
  count_ = kept;
}

// Reads in order of seq from the last one seen, page by page, until a page comes back empty. A row
// is read again only when its seq has risen above that mark. A deleted row leaves nothing to read
// here, so its slot lingers until giveBackUnheld(), and answered() has to pass over it.
void PhotoSearcher::catchUp() {
  SqliteStatement page(store_.db().handle(),
                       "SELECT rowid, seq, kind, taken, source, code, scale, vec FROM photos "
                       "WHERE seq > ? ORDER BY seq LIMIT ?");
  while (true) {
    page.reset();
    page.bind(1, lastSeq_).bind(2, kCatchUpPage);
    int read = 0;
    while (page.step()) {
      ++read;
      // The mark moves before the row is judged, so a row skipped below is not read again with the
      // next page.
      lastSeq_ = page.integer(1);
      const std::int64_t rowid = page.integer(0);
      int size = 0;
      const std::uint8_t* code = page.blobData(5, &size);
      int vecSize = 0;
      const auto* vec = reinterpret_cast<const std::int8_t*>(page.blobData(7, &vecSize));
      const int number = code != nullptr && size == kSignBytes && vec != nullptr ? sourceNumber(page.text(4)) : -1;
      const auto held = latest_.find(rowid);
      // Sources beyond what a slot can number stay out of search, as do
      // rows without both codes; an older slot of the row answers no more.
      if (number < 0 || number > 0xFFFF) {
        if (held != latest_.end()) latest_.erase(held);
        continue;
      }
      // A row stored again takes its new codes in the slot it holds.
      std::size_t slot = 0;
      if (held != latest_.end()) {
        slot = held->second;
      } else {
        // The current row is already counted in `read`, hence the + 1: the first row of a page
        // asks for room for the whole page, the last for one slot.
        slot = newSlot(static_cast<std::size_t>(kCatchUpPage - read + 1));
        latest_[rowid] = slot;
      }
      rowids_[slot] = rowid;
      kinds_[slot] = static_cast<std::uint8_t>(page.integer(2));
      takens_[slot] = page.integer(3);
      sourceNumbers_[slot] = static_cast<std::uint16_t>(number);
      std::memcpy(&signCodes_[slot * kSignBytes], code, kSignBytes);
      std::int8_t* fine = &fineCodes_[slot * kEmbeddingSize];
      // A longer vector is cut and a shorter one is filled with zeros, so that nothing of the
      // codes held earlier in a reused slot remains.
      const std::size_t kept = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, vecSize)), kEmbeddingSize);
      std::memcpy(fine, vec, kept);
      std::fill(fine + kept, fine + kEmbeddingSize, std::int8_t{0});
      scales_[slot] = page.real(6);
    }
    if (read == 0) return;
  }
}

// Puts the seq mark back to 0, so the next catchUp() loads the whole store again. The capacity
// must fall with the emptied arrays, or newSlot() would hand out slots that have no storage.
void PhotoSearcher::reset() {
  lastSeq_ = 0;
  count_ = 0;
  capacity_ = 0;
  rowids_ = {};
  kinds_ = {};
  takens_ = {};
  sourceNumbers_ = {};
  signCodes_ = {};
  fineCodes_ = {};
  scales_ = {};
  latest_.clear();
  sources_.clear();
  sourceIndex_.clear();
}

// Made on first need, so a small index never starts it. One core is left for the calling thread,
// and there are no more threads than the busier of the two scoring stages can use.
QThreadPool& PhotoSearcher::pool() {
  if (!pool_) {
    pool_ = std::make_unique<QThreadPool>();
    pool_->setObjectName(QStringLiteral("photo search"));
    pool_->setMaxThreadCount(
        std::clamp(QThread::idealThreadCount() - 1, 1, std::max(kCoarseParts, kCoarseCandidates / kFineBatch) - 1));
  }
  return *pool_;
}

// Counts the threads wanted besides the caller's. Slots for five parts and a pool of three threads
// give min(5, 4) - 1 = 3, if kCoarseParts allows it; below two parts the caller scans alone.
std::size_t PhotoSearcher::helpersFor(std::size_t slotCount) {
  if (slotCount < kSlotsPerPart * 2) return 0;
  return std::min<std::size_t>({slotCount / kSlotsPerPart, static_cast<std::size_t>(pool().maxThreadCount()) + 1,
                                static_cast<std::size_t>(kCoarseParts)}) -
         1;
}

// Scores each slot by its sign code and returns the rowids of the best, highest first. The filter
// is turned into two lookup tables first, so that the scan compares no strings.
std::vector<std::int64_t> PhotoSearcher::coarseCandidates(const std::vector<float>& query, const SearchFilter& filter) {
  std::vector<char> allowedSource(sources_.size());
  for (std::size_t i = 0; i < sources_.size(); ++i) allowedSource[i] = filter.allows(sources_[i]);
  bool kindAllowed[256] = {};
  for (const int kind : filter.kinds)
    if (kind >= 0 && kind < 256) kindAllowed[kind] = true;
  const CoarseQuery coarse(query);

  // The slots in pieces of half a part, each part with its own best list.
  const auto scan = [&](std::size_t begin, std::size_t end, TopScores& top) {
    constexpr std::size_t kBlock = 256;
    double scores[kBlock];
    for (std::size_t at = begin; at < end; at += kBlock) {
      const std::size_t n = std::min(kBlock, end - at);
      coarse.scores(&signCodes_[at * kSignBytes], n, scores);
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t slot = at + i;
        // Filtering before the best list matters: photos the filter hides would otherwise use up
        // candidate places and push out ones that may be shown.
        if (!kindAllowed[kinds_[slot]] || !allowedSource[sourceNumbers_[slot]] || !filter.inRange(takens_[slot])) continue;
        if (top.takes(scores[i])) top.add(rowids_[slot], scores[i]);
      }
    }
  };
  const std::size_t helpers = helpersFor(count_);
  const std::size_t pieces = helpers == 0 ? 1 : (count_ + kSlotsPerPart / 2 - 1) / (kSlotsPerPart / 2);
  std::vector<TopScores> tops(helpers + 1, TopScores(kCoarseCandidates));
  // Ten slots in three pieces give 0-3, 3-6 and 6-10, without gap or overlap. Each part writes to
  // its own list without a lock, so two pieces running at once must never share a part number.
  const auto piece = [&](std::size_t number, std::size_t part) {
    scan(count_ * number / pieces, count_ * (number + 1) / pieces, tops[part]);
  };
  if (helpers == 0)
    piece(0, 0);
  else
    runPieces(pool(), helpers, pieces, piece);
  // The best of all parts is the best of their best lists together.
  std::vector<TopScores::Entry> best = tops[0].entries();
  for (std::size_t part = 1; part <= helpers; ++part) {
    const std::vector<TopScores::Entry> entries = tops[part].entries();
    best.insert(best.end(), entries.begin(), entries.end());
  }
  const auto higher = [](const TopScores::Entry& a, const TopScores::Entry& b) { return a.score > b.score; };
  const auto kept = best.begin() + std::min<std::ptrdiff_t>(kCoarseCandidates, static_cast<std::ptrdiff_t>(best.size()));
  std::partial_sort(best.begin(), kept, best.end(), higher);

  std::vector<std::int64_t> candidates;
  // A rowid can turn up twice: a row that lost its codes leaves its old slot behind and gets a
  // second one when it is stored again. Only the higher entry is kept, so fewer than
  // kCoarseCandidates may be returned.
  std::unordered_set<std::int64_t> taken;
  taken.reserve(static_cast<std::size_t>(kCoarseCandidates) * 2);
  for (auto entry = best.begin(); entry != kept; ++entry) {
    if (taken.insert(entry->id).second) candidates.push_back(entry->id);
  }
  return candidates;
}

// Works from rowids rather than slots, so a candidate found through a stale slot is scored with
// the row's current codes, or dropped when the row has no slot any more.
std::vector<TopScores::Entry> PhotoSearcher::exactScores(const std::vector<std::int64_t>& candidates,
                                                         const std::vector<float>& query) {
  std::vector<std::size_t> chosen;
  std::vector<std::int64_t> ids;
  chosen.reserve(candidates.size());
  ids.reserve(candidates.size());
  for (const std::int64_t rowid : candidates) {
    const auto found = latest_.find(rowid);
    if (found == latest_.end()) continue;
    chosen.push_back(found->second);
    ids.push_back(rowid);
  }
  // Each batch gathers its codes end to end and scores them side by side.
  std::vector<TopScores::Entry> scored(chosen.size());
  const std::size_t batches = (chosen.size() + kFineBatch - 1) / kFineBatch;
  // Each batch fills its own range of `scored`, so batches can run side by side without a lock;
  // the last takes what is left over.
  const auto score = [&](std::size_t number, std::size_t) {
    const std::size_t begin = number * kFineBatch;
    const std::size_t count = std::min<std::size_t>(kFineBatch, chosen.size() - begin);
    std::vector<std::int8_t> codes(count * kEmbeddingSize);
    for (std::size_t i = 0; i < count; ++i)
      std::memcpy(&codes[i * kEmbeddingSize], &fineCodes_[chosen[begin + i] * kEmbeddingSize], kEmbeddingSize);
    std::vector<double> dots(count);
    codeDots(query, codes.data(), kEmbeddingSize, count, dots.data());
    // The row's own scale makes scores of different rows comparable: a dot of 254 with a scale of
    // 0.2 gives 254 * 0.2 / 127 = 0.4.
    for (std::size_t i = 0; i < count; ++i)
      scored[begin + i] = {ids[begin + i], dots[i] * scales_[chosen[begin + i]] / 127};
  };
  // Three batches and a pool of seven threads give min(3, 8) - 1 = 2 helpers; a single batch stays
  // on the calling thread.
  const std::size_t helpers =
      batches < 2 ? 0 : std::min(batches, static_cast<std::size_t>(pool().maxThreadCount()) + 1) - 1;
  if (helpers == 0) {
    for (std::size_t number = 0; number < batches; ++number) score(number, 0);
  } else {
    runPieces(pool(), helpers, batches, score);
  }
  // The sort is stable, so rows with equal scores keep their coarse order.
  std::stable_sort(scored.begin(), scored.end(),
                   [](const TopScores::Entry& a, const TopScores::Entry& b) { return a.score > b.score; });
  return scored;
}

std::vector<PhotoHit> PhotoSearcher::answered(const std::vector<TopScores::Entry>& scored, const SearchFilter& filter,
                                              int limit) {
  std::vector<PhotoHit> hits;
  // Answered are the best `limit` rows that the store still holds with a
  // vector and the filter lets through, down to a floor below the best of
  // them. Rows are read best first, a few until the best is known and then
  // only those above the floor: a row that went, lost its vector or no
  // longer passes the filter since it was loaded is passed over.
  std::optional<double> floor;
  // While no row has passed, the reads double from 16 to 32 and on up to kFineBatch, so a long run
  // of vanished rows costs few queries.
  std::size_t step = 16;
  std::size_t at = 0;
  while (at < scored.size() && static_cast<int>(hits.size()) < limit) {
    std::size_t count = std::min(step, scored.size() - at);
    if (floor) {
      // The scores fall from here on, so counting can stop at the first one below the floor, and a
      // count of zero ends the search.
      count = 0;
      while (at + count < scored.size() && count < kFineBatch && scored[at + count].score >= *floor) ++count;
      if (count == 0) break;
    }
    QByteArray sql("SELECT rowid, key, uri, kind, source, taken, folder FROM photos "
                   "WHERE vec IS NOT NULL AND rowid IN (");
    // One placeholder for each id; the batch size has to stay within SQLite's limit on bound
    // parameters.
    for (std::size_t i = 0; i < count; ++i) sql += i == 0 ? "?" : ",?";
    sql += ")";
    SqliteStatement batch(store_.db().handle(), sql.constData());
    for (std::size_t i = 0; i < count; ++i) batch.bind(static_cast<int>(i + 1), scored[at + i].id);
    // The query returns rows in no order of score, so they are gathered by rowid and then picked
    // in the order of `scored`.
    QHash<std::int64_t, PhotoHit> rows;
    while (batch.step()) {
      QString source = batch.text(4);
      if (!filter.sees(static_cast<int>(batch.integer(3)), source, batch.integer(5))) continue;
      rows.insert(batch.integer(0), PhotoHit{batch.text(1), batch.text(2), std::move(source), batch.text(6)});
    }
    for (std::size_t i = at; i < at + count && static_cast<int>(hits.size()) < limit; ++i) {
      // Needed for the batch that set the floor, which was read before the floor was known.
      if (floor && scored[i].score < *floor) break;
      const auto row = rows.constFind(scored[i].id);
      if (row == rows.constEnd()) continue;
      // A best score of 0.32 sets the floor at 0.22, and one of 0.15 at the minimum of 0.1. A best
      // score of 0.05 also gets 0.1, fails the next test itself, and the answer is empty.
      if (!floor) floor = std::clamp(scored[i].score - 0.1, 0.1, 1.0);
      if (scored[i].score >= *floor) hits.push_back(*row);
    }
    at += count;
    step = std::min<std::size_t>(step * 2, kFineBatch);
  }
  return hits;
}

std::vector<PhotoHit> PhotoSearcher::search(const std::vector<float>& query, const SearchFilter& filter, int limit) {
  // Runs even when the limit is 0 or less, so such a call still loads the new rows.
  catchUp();
  if (limit <= 0) return {};
  return answered(exactScores(coarseCandidates(query, filter), query), filter, limit);
}

}  // namespace kelvo
