// The compact forms of a picture's embedding and the numeric tools around
// them: unit length, 8-bit codes with one scale plus one sign bit per
// element, the lookup table that scores sign codes against a query, and a
// bounded list of the best scores.
#pragma once

#include <cstdint>
#include <vector>

namespace kelvo {

// Vectors of the index have this many elements (64 sign bytes).
inline constexpr int kEmbeddingSize = 512;
inline constexpr int kSignBytes = kEmbeddingSize / 8;

// Unit Euclidean length, or all zeros when every value is zero.
std::vector<float> normalized(const std::vector<double>& values);

// The stored form of one unit vector. Element i reads back as
// codes[i] * scale / 127.
struct PackedVector {
  std::vector<std::int8_t> codes;
  double scale = 0;
  std::vector<std::uint8_t> signs;  // bit i % 8 of byte i / 8 set when element i > 0
};

PackedVector pack(const std::vector<float>& unit);

// The dot products of `query` with `count` 8-bit codes of `length` bytes
// each, laid end to end, into `out`: each the sum over k below the smaller
// length of query[k] * code[k] in double precision, added in order of k.
// Several codes are summed side by side.
void codeDots(const std::vector<float>& query, const std::int8_t* codes, std::size_t length, std::size_t count,
              double* out);

// The lookup table of a query q: entry j * 256 + b is the sum over the bits
// k of b of +q[8j + k] where the bit is set and -q[8j + k] where it is clear.
class CoarseQuery {
 public:
  explicit CoarseQuery(const std::vector<float>& q);
  const std::vector<float>& table() const { return table_; }
  // The score of a 64-byte sign code.
  double score(const std::uint8_t* signs) const {
    double sum = 0;
    for (int j = 0; j < kSignBytes; ++j) sum += table_[static_cast<std::size_t>(j * 256 + signs[j])];
    return sum;
  }
  // The scores of `count` consecutive sign codes into `out`, each the very
  // sum score() gives; several codes are summed side by side, so the adds of
  // one do not wait for each other.
  void scores(const std::uint8_t* signs, std::size_t count, double* out) const;

 private:
  std::vector<float> table_;
};

// The best entries offered so far, at most `capacity` of them; offering
// allocates nothing.
class TopScores {
 public:
  struct Entry {
    std::int64_t id = 0;
    double score = 0;
  };

  explicit TopScores(int capacity);
  void add(std::int64_t id, double score);
  // Whether add would keep an entry of this score now.
  bool takes(double score) const { return count_ < capacity_ || (capacity_ > 0 && score > scores_[0]); }
  // Highest score first; equal scores in any order.
  std::vector<Entry> best() const;
  // The same entries in no order.
  std::vector<Entry> entries() const;
  int size() const { return count_; }

 private:
  int capacity_;
  std::vector<std::int64_t> ids_;
  std::vector<double> scores_;
  int count_ = 0;
};

}  // namespace kelvo
