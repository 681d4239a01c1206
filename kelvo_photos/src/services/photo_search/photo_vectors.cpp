/*
 * Shrinks an embedding to compact codes and ranks such codes against a query. pack() is made for
 * the unit vectors that normalized() gives and yields 8-bit codes with one scale, plus sign bits.
 * CoarseQuery scores sign bits by table lookup, codeDots() scores the 8-bit codes more finely, and
 * TopScores keeps the best of the scores it is offered.
 */
#include "services/photo_search/photo_vectors.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

std::vector<float> normalized(const std::vector<double>& values) {
  double s = 0;
  for (const double v : values) s += v * v;
  std::vector<float> out(values.size(), 0.0f);
  if (s == 0) return out;
  const double factor = 1 / std::sqrt(s);
  for (std::size_t i = 0; i < values.size(); ++i) out[i] = static_cast<float>(values[i] * factor);
  return out;
}

PackedVector pack(const std::vector<float>& unit) {
  PackedVector p;
  for (const float x : unit) p.scale = std::max(p.scale, std::abs(static_cast<double>(x)));
  // The largest magnitude maps to 127: with scale 0.5 the factor is 254, so -0.25 becomes -63.5
  // and rounds away from zero to -64. An all-zero vector takes factor 0 instead of dividing by
  // zero.
  const double factor = p.scale == 0 ? 0 : 127 / p.scale;
  p.codes.resize(unit.size());
  p.signs.assign((unit.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < unit.size(); ++i) {
    const double code = std::clamp(std::round(static_cast<double>(unit[i]) * factor), -127.0, 127.0);
    p.codes[i] = static_cast<std::int8_t>(code);
    // Zero counts as not positive, so its bit stays clear. Element 10 is bit 2 of byte 1.
    if (unit[i] > 0) p.signs[i / 8] = static_cast<std::uint8_t>(p.signs[i / 8] | (1u << (i % 8)));
  }
  return p;
}

CoarseQuery::CoarseQuery(const std::vector<float>& q) : table_(static_cast<std::size_t>(kSignBytes) * 256) {
  for (int j = 0; j < kSignBytes; ++j) {
    for (int b = 0; b < 256; ++b) {
      double sum = 0;
      for (int k = 0; k < 8; ++k) {
        const std::size_t i = static_cast<std::size_t>(8 * j + k);
        // A query shorter than the table adds nothing for the elements it lacks.
        if (i >= q.size()) continue;
        sum += (b >> k) & 1 ? q[i] : -static_cast<double>(q[i]);
      }
      table_[static_cast<std::size_t>(j * 256 + b)] = static_cast<float>(sum);
    }
  }
}

void CoarseQuery::scores(const std::uint8_t* signs, std::size_t count, double* out) const {
  constexpr std::size_t kSide = 8;
  const float* table = table_.data();
  std::size_t at = 0;
  for (; at + kSide <= count; at += kSide) {
    const std::uint8_t* code = signs + at * kSignBytes;
    double sum[kSide] = {};
    // Byte j of all eight codes is added before byte j + 1, so each sum keeps the order of adds in
    // score() and comes out identical.
    for (int j = 0; j < kSignBytes; ++j) {
      const float* row = table + j * 256;
#pragma GCC unroll 8
      for (std::size_t l = 0; l < kSide; ++l) sum[l] += row[code[l * kSignBytes + static_cast<std::size_t>(j)]];
    }
    for (std::size_t l = 0; l < kSide; ++l) out[at + l] = sum[l];
  }
  // With 20 codes, 16 go through the blocks above and the last 4 through score().
  for (; at < count; ++at) out[at] = score(signs + at * kSignBytes);
}

// The sums leave out each vector's scale, so scores of different vectors compare only after
// multiplying each by its scale / 127.
void codeDots(const std::vector<float>& query, const std::int8_t* codes, std::size_t length, std::size_t count,
              double* out) {
  constexpr std::size_t kSide = 4;
  const std::size_t n = std::min(query.size(), length);
  const float* q = query.data();
  std::size_t at = 0;
  for (; at + kSide <= count; at += kSide) {
    const std::int8_t* code = codes + at * length;
    double sum[kSide] = {};
    for (std::size_t k = 0; k < n; ++k) {
      const double x = q[k];
#pragma GCC unroll 4
      for (std::size_t l = 0; l < kSide; ++l) sum[l] += x * code[l * length + k];
    }
    for (std::size_t l = 0; l < kSide; ++l) out[at + l] = sum[l];
  }
  for (; at < count; ++at) {
    const std::int8_t* code = codes + at * length;
    double sum = 0;
    for (std::size_t k = 0; k < n; ++k) sum += static_cast<double>(q[k]) * code[k];
    out[at] = sum;
  }
}

TopScores::TopScores(int capacity)
    : capacity_(std::max(0, capacity)),
      ids_(static_cast<std::size_t>(capacity_)),
      scores_(static_cast<std::size_t>(capacity_)) {}

// A min-heap with the worst kept score at index 0, so a full list turns an offer down after one
// comparison; an equal score is refused. Entries slide into the gap and the new one is written
// once. With scores 0.2, 0.5, 0.4 and room for three, adding 0.45 drops 0.2, lifts 0.4 to the top
// and puts 0.45 where 0.4 was.
void TopScores::add(std::int64_t id, double score) {
  if (count_ < capacity_) {
    int slot = count_++;
    while (slot > 0) {
      const int parent = (slot - 1) / 2;
      if (!(score < scores_[static_cast<std::size_t>(parent)])) break;
      ids_[static_cast<std::size_t>(slot)] = ids_[static_cast<std::size_t>(parent)];
      scores_[static_cast<std::size_t>(slot)] = scores_[static_cast<std::size_t>(parent)];
      slot = parent;
    }
    ids_[static_cast<std::size_t>(slot)] = id;
    scores_[static_cast<std::size_t>(slot)] = score;
    return;
  }
  if (capacity_ == 0 || !(score > scores_[0])) return;
  int slot = 0;
  while (true) {
    const int left = 2 * slot + 1;
    if (left >= count_) break;
    const int right = left + 1;
    int child = left;
    if (right < count_ && scores_[static_cast<std::size_t>(right)] < scores_[static_cast<std::size_t>(left)])
      child = right;
    if (score <= scores_[static_cast<std::size_t>(child)]) break;
    ids_[static_cast<std::size_t>(slot)] = ids_[static_cast<std::size_t>(child)];
    scores_[static_cast<std::size_t>(slot)] = scores_[static_cast<std::size_t>(child)];
    slot = child;
  }
  ids_[static_cast<std::size_t>(slot)] = id;
  scores_[static_cast<std::size_t>(slot)] = score;
}

std::vector<TopScores::Entry> TopScores::entries() const {
  std::vector<Entry> out;
  out.reserve(static_cast<std::size_t>(count_));
  for (int i = 0; i < count_; ++i)
    out.push_back({ids_[static_cast<std::size_t>(i)], scores_[static_cast<std::size_t>(i)]});
  return out;
}

std::vector<TopScores::Entry> TopScores::best() const {
  std::vector<Entry> out = entries();
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.score > b.score; });
  return out;
}

}  // namespace kelvo
