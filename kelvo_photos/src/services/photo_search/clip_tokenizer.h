// The text tokenizer of the photo search model: byte-level byte-pair
// encoding over a vocabulary and a merge list read from the tokenizer file.
// fromJson runs on any thread; a made tokenizer is used by one thread only
// (its cache fills as it goes).
#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo {

class ClipTokenizer {
 public:
  static constexpr std::int64_t kStart = 49406;
  static constexpr std::int64_t kEnd = 49407;  // also any symbol the vocabulary lacks
  static constexpr int kLength = 77;

  // Parses the tokenizer file's text. Throws std::runtime_error: "not a
  // tokenizer" (no top-level object), "no model", "the tokenizer file nests
  // too deep" (more than 64 levels), or why the vocabulary or the merge
  // list cannot be read.
  static ClipTokenizer fromJson(const std::string& text);

  // The 77 ids of a search text: start, at most 75 piece ids, end, zeros.
  std::vector<std::int64_t> encode(const QString& text);
  // The ids of every piece of a text, without start, end or limit.
  std::vector<std::int64_t> idsOf(const QString& text);

 private:
  std::vector<std::int64_t> bpe(const QString& piece) const;

  QHash<QString, std::int64_t> vocab_;
  QHash<QString, int> ranks_;
  QHash<QString, std::vector<std::int64_t>> cache_;
};

}  // namespace kelvo
