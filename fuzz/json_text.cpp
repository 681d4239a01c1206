// parseJson: any text either parses or answers nothing, and what parses
// survives its own dump.
#include "fuzz_support.h"

#include "json_files.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<kelvo::Json> parsed = kelvo::parseJson(kelvo::fuzz::textOf(data, size));
  if (!parsed) return 0;
  const std::optional<kelvo::Json> again = kelvo::parseJson(parsed->dump());
  if (!again || *again != *parsed) std::abort();
  if (parsed->is_object()) {
    (void)kelvo::jsonString(*parsed, "a");
    (void)kelvo::jsonInteger(*parsed, "a");
    (void)kelvo::jsonNumber(*parsed, "a");
    (void)kelvo::jsonBool(*parsed, "a");
  }
  return 0;
}
