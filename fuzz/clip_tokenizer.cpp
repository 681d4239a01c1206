// The photo search tokenizer file: what parses encodes any text into its
// 77 framed ids.
#include "fuzz_support.h"

#include "services/photo_search/clip_tokenizer.h"

#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Declared outside the try block so that encoding runs after it: only a refused file may throw,
  // and a runtime_error from encode is not caught.
  std::optional<kelvo::ClipTokenizer> tokenizer;
  try {
    tokenizer.emplace(kelvo::ClipTokenizer::fromJson(kelvo::fuzz::textOf(data, size)));
  } catch (const std::runtime_error&) {
    return 0;
  }
  for (const QString& text : {QStringLiteral("a dog on the beach"), QStringLiteral("caf\u00e9 2019 it's"), QString()}) {
    const std::vector<std::int64_t> ids = tokenizer->encode(text);
    // The empty text must fill the whole length too; the size is compared first, so front() is not
    // reached on an empty list.
    if (ids.size() != std::size_t(kelvo::ClipTokenizer::kLength) || ids.front() != kelvo::ClipTokenizer::kStart) std::abort();
    (void)tokenizer->idsOf(text);
  }
  return 0;
}
