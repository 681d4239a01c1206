// Stored spoken words: a list, and each element alone; what reads survives
// its own stored form.
#include "fuzz_support.h"

#include "json_files.h"
#include "services/timed_words.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<kelvo::Json> value = kelvo::parseJson(kelvo::fuzz::textOf(data, size));
  if (!value) return 0;
  (void)kelvo::TimedWords::fromJson(*value);
  const auto list = kelvo::TimedWords::listFromJson(*value);
  if (!list) return 0;
  const auto again = kelvo::TimedWords::listFromJson(kelvo::TimedWords::listToJson(*list));
  if (!again || *again != *list) std::abort();
  return 0;
}
