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
#include <string>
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
  readers_.clear();
  rowids_ = {};
  kinds_ = {};
  takens_ = {};
  sourceNumbers_ = {};
  signCodes_ = {};
  sources_.clear();
  sourceIndex_.clear();
}

QThreadPool& PhotoSearcher::pool() {
  if (!pool_) {
    pool_ = std::make_unique<QThreadPool>();
    pool_->setObjectName(QStringLiteral("photo search"));
    pool_->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, std::max(kCoarseParts, kFineParts) - 1));
  }
  return *pool_;
}

std::size_t PhotoSearcher::helpersFor(std::size_t slotCount) {
  if (slotCount < kSlotsPerPart * 2) return 0;
  return std::min<std::size_t>({slotCount / kSlotsPerPart, static_cast<std::size_t>(pool().maxThreadCount()) + 1,
                                static_cast<std::size_t>(kCoarseParts)}) -
         1;
}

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
        if (!kindAllowed[kinds_[slot]] || !allowedSource[sourceNumbers_[slot]] || !filter.inRange(takens_[slot])) continue;
        if (top.takes(scores[i])) top.add(rowids_[slot], scores[i]);
      }
    }
  };
  const std::size_t helpers = helpersFor(count_);
  const std::size_t pieces = helpers == 0 ? 1 : (count_ + kSlotsPerPart / 2 - 1) / (kSlotsPerPart / 2);
  std::vector<TopScores> tops(helpers + 1, TopScores(kCoarseCandidates));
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
  std::unordered_set<std::int64_t> taken;
  taken.reserve(static_cast<std::size_t>(kCoarseCandidates) * 2);
  for (auto entry = best.begin(); entry != kept; ++entry) {
    if (taken.insert(entry->id).second) candidates.push_back(entry->id);
  }
  return candidates;
}

SqliteDb& PhotoSearcher::connectionFor(std::size_t part) {
  return part == 0 ? store_.db() : *readers_[part - 1];
}

std::size_t PhotoSearcher::fineHelpers(std::size_t batches) {
  if (batches < 2) return 0;
  const std::size_t wanted = std::min({batches, static_cast<std::size_t>(kFineParts),
                                       static_cast<std::size_t>(pool().maxThreadCount()) + 1}) -
                             1;
  // Opened here, on this thread, before any batch needs one. A reader that
  // cannot be opened (a database held in memory has none) leaves the
  // batches to the connections there are.
  while (readers_.size() < wanted) {
    std::unique_ptr<SqliteDb> reader;
    try {
      reader = store_.openReader();
    } catch (const SqliteError&) {
    }
    if (!reader) break;
    readers_.push_back(std::move(reader));
  }
  return std::min(wanted, readers_.size());
}

PhotoSearcher::FineBatch PhotoSearcher::fineBatch(SqliteDb& db, const std::int64_t* rowids, std::size_t count,
                                                  const std::vector<float>& query, const SearchFilter& filter,
                                                  int limit) {
  // The batch's rows that pass the filter, kept until their codes are scored
  // side by side: only a row that can still be among the best has its texts
  // made.
  struct Row {
    std::int64_t rowid = 0;
    double scale = 0;
    QString source;
    std::size_t texts = 0;  // where its key, uri and folder begin in `texts`
    int sizes[3] = {};
    std::optional<double> dot;  // scored at once: a code shorter than the query
  };
  const std::size_t length = query.size();
  std::vector<Row> batchRows;
  std::vector<std::int8_t> codes;
  std::string texts;
  const auto keepText = [&texts](const std::uint8_t* data, int size) {
    if (data != nullptr && size > 0) texts.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
    return std::max(0, size);
  };
  const auto textAt = [&texts](std::size_t& at, int size) {
    const QString text = QString::fromUtf8(texts.data() + at, size);
    at += static_cast<std::size_t>(size);
    return text;
  };

  QByteArray sql("SELECT rowid, key, uri, kind, source, taken, folder, scale, vec FROM photos "
                 "WHERE vec IS NOT NULL AND rowid IN (");
  for (std::size_t i = 0; i < count; ++i) sql += i == 0 ? "?" : ",?";
  sql += ")";
  SqliteStatement batch(db.handle(), sql.constData());
  for (std::size_t i = 0; i < count; ++i) batch.bind(static_cast<int>(i + 1), rowids[i]);
  while (batch.step()) {
    QString source = batch.text(4);
    if (!filter.sees(static_cast<int>(batch.integer(3)), source, batch.integer(5))) continue;
    Row row;
    row.rowid = batch.integer(0);
    row.scale = batch.real(7);
    row.source = std::move(source);
    row.texts = texts.size();
    int size = 0;
    for (int t = 0; t < 3; ++t) {
      const int column = t == 2 ? 6 : t + 1;
      const std::uint8_t* data = batch.blobData(column, &size);
      row.sizes[t] = keepText(data, size);
    }
    const auto* code = reinterpret_cast<const std::int8_t*>(batch.blobData(8, &size));
    if (static_cast<std::size_t>(std::max(0, size)) >= length) {
      codes.insert(codes.end(), code, code + length);
    } else {
      double dot = 0;
      codeDots(query, code, static_cast<std::size_t>(std::max(0, size)), 1, &dot);
      row.dot = dot;
    }
    batchRows.push_back(std::move(row));
  }
  std::vector<double> dots(codes.size() / std::max<std::size_t>(1, length));
  if (length > 0) codeDots(query, codes.data(), length, dots.size(), dots.data());

  FineBatch out{TopScores(limit), {}};
  std::size_t nextDot = 0;
  for (Row& row : batchRows) {
    const double dot = row.dot ? *row.dot : length > 0 ? dots[nextDot++] : 0.0;
    const double score = dot * row.scale / 127;
    if (limit <= 0 || !out.best.takes(score)) continue;
    std::size_t at = row.texts;
    const QString key = textAt(at, row.sizes[0]);
    const QString uri = textAt(at, row.sizes[1]);
    const QString folder = textAt(at, row.sizes[2]);
    out.rows.insert(row.rowid, PhotoHit{key, uri, std::move(row.source), folder});
    out.best.add(row.rowid, score);
  }
  return out;
}

std::vector<PhotoHit> PhotoSearcher::search(const std::vector<float>& query, const SearchFilter& filter, int limit) {
  catchUp();
  const std::vector<std::int64_t> candidates = coarseCandidates(query, filter);

  // The candidates in batches, read side by side over connections of their
  // own, each batch keeping its best; the best of all is among them.
  const std::size_t batches = (candidates.size() + kFineBatch - 1) / kFineBatch;
  std::vector<FineBatch> found(batches, FineBatch{TopScores(0), {}});
  const auto read = [&](std::size_t number, std::size_t part) {
    const std::size_t start = number * kFineBatch;
    const std::size_t count = std::min<std::size_t>(kFineBatch, candidates.size() - start);
    found[number] = fineBatch(connectionFor(part), candidates.data() + start, count, query, filter, limit);
  };
  const std::size_t helpers = fineHelpers(batches);
  if (helpers == 0) {
    for (std::size_t number = 0; number < batches; ++number) read(number, 0);
  } else {
    runPieces(pool(), helpers, batches, read);
  }

  TopScores fine(limit);
  QHash<std::int64_t, PhotoHit> rows;
  for (FineBatch& batch : found) {
    for (const TopScores::Entry& entry : batch.best.entries()) {
      if (limit <= 0 || !fine.takes(entry.score)) continue;
      fine.add(entry.id, entry.score);
      rows.insert(entry.id, batch.rows.value(entry.id));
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
