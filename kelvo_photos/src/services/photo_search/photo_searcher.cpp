#include "services/photo_search/photo_searcher.h"

#include "services/photo_search/photo_vectors.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>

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

void PhotoSearcher::grow(std::size_t need) {
  if (capacity_ >= need) return;
  const std::size_t capacity = need + need / 2 + 1024;
  regrow(rowids_, capacity, count_);
  regrow(kinds_, capacity, count_);
  regrow(takens_, capacity, count_);
  regrow(sourceNumbers_, capacity, count_);
  regrow(signCodes_, capacity * kSignBytes, count_ * kSignBytes);
  capacity_ = capacity;
}

int PhotoSearcher::sourceNumber(const QString& source) {
  const auto found = sourceIndex_.constFind(source);
  if (found != sourceIndex_.constEnd()) return *found;
  const int number = static_cast<int>(sources_.size());
  sources_.push_back(source);
  sourceIndex_.insert(source, number);
  return number;
}

void PhotoSearcher::catchUp() {
  SqliteStatement page(store_.db().handle(),
                       "SELECT rowid, seq, kind, taken, source, code FROM photos WHERE seq > ? ORDER BY seq LIMIT ?");
  while (true) {
    page.reset();
    page.bind(1, lastSeq_).bind(2, kCatchUpPage);
    bool any = false;
    while (page.step()) {
      if (!any) grow(count_ + kCatchUpPage);
      any = true;
      lastSeq_ = page.integer(1);
      int size = 0;
      const std::uint8_t* code = page.blobData(5, &size);
      if (size != kSignBytes || code == nullptr) continue;
      const int number = sourceNumber(page.text(4));
      // Sources beyond what a slot can number stay out of search.
      if (number > 0xFFFF) continue;
      rowids_[count_] = page.integer(0);
      kinds_[count_] = static_cast<std::uint8_t>(page.integer(2));
      takens_[count_] = page.integer(3);
      sourceNumbers_[count_] = static_cast<std::uint16_t>(number);
      std::memcpy(&signCodes_[count_ * kSignBytes], code, kSignBytes);
      ++count_;
    }
    if (!any) return;
  }
}

void PhotoSearcher::reset() {
  lastSeq_ = 0;
  count_ = 0;
  capacity_ = 0;
  rowids_ = {};
  kinds_ = {};
  takens_ = {};
  sourceNumbers_ = {};
  signCodes_ = {};
  sources_.clear();
  sourceIndex_.clear();
}

std::vector<PhotoHit> PhotoSearcher::search(const std::vector<float>& query, const SearchFilter& filter, int limit) {
  catchUp();
  std::vector<char> allowedSource(sources_.size());
  for (std::size_t i = 0; i < sources_.size(); ++i) allowedSource[i] = filter.allows(sources_[i]);
  bool kindAllowed[256] = {};
  for (const int kind : filter.kinds)
    if (kind >= 0 && kind < 256) kindAllowed[kind] = true;

  const CoarseQuery coarse(query);
  TopScores top(kCoarseCandidates);
  for (std::size_t slot = 0; slot < count_; ++slot) {
    if (!kindAllowed[kinds_[slot]] || !allowedSource[sourceNumbers_[slot]] || !filter.inRange(takens_[slot])) continue;
    top.add(rowids_[slot], coarse.score(&signCodes_[slot * kSignBytes]));
  }
  std::vector<std::int64_t> candidates;
  QSet<std::int64_t> taken;
  for (const TopScores::Entry& entry : top.best()) {
    if (taken.contains(entry.id)) continue;
    taken.insert(entry.id);
    candidates.push_back(entry.id);
  }

  TopScores fine(limit);
  QHash<std::int64_t, PhotoHit> rows;
  for (std::size_t start = 0; start < candidates.size(); start += kFineBatch) {
    const std::size_t end = std::min(candidates.size(), start + kFineBatch);
    QByteArray sql("SELECT rowid, key, uri, kind, source, taken, name, folder, scale, vec FROM photos "
                   "WHERE vec IS NOT NULL AND rowid IN (");
    for (std::size_t i = start; i < end; ++i) sql += i == start ? "?" : ",?";
    sql += ")";
    SqliteStatement batch(store_.db().handle(), sql.constData());
    for (std::size_t i = start; i < end; ++i) batch.bind(static_cast<int>(i - start + 1), candidates[i]);
    while (batch.step()) {
      const QString source = batch.text(4);
      if (!filter.sees(static_cast<int>(batch.integer(3)), source, batch.integer(5))) continue;
      int size = 0;
      const auto* codes = reinterpret_cast<const std::int8_t*>(batch.blobData(9, &size));
      const std::size_t n = std::min(query.size(), static_cast<std::size_t>(size));
      double dot = 0;
      for (std::size_t k = 0; k < n; ++k) dot += static_cast<double>(query[k]) * codes[k];
      const double score = dot * batch.real(8) / 127;
      const std::int64_t rowid = batch.integer(0);
      rows.insert(rowid, PhotoHit{batch.text(1), batch.text(2), source, batch.text(7)});
      if (limit > 0) fine.add(rowid, score);
    }
  }

  const std::vector<TopScores::Entry> best = fine.best();
  if (best.empty()) return {};
  const double threshold = std::clamp(best.front().score - 0.1, 0.1, 1.0);
  std::vector<PhotoHit> hits;
  for (const TopScores::Entry& entry : best)
    if (entry.score >= threshold) hits.push_back(rows.value(entry.id));
  return hits;
}

}  // namespace kelvo
