// The browse section's stored search state and saved searches: reading
// never fails, a state written back reads again as the same state, and
// every saved search can be summarised.
#include "fuzz_support.h"

#include "json_files.h"
#include "ui/search_forms.h"

#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<kelvo::Json> value = kelvo::parseJson(text);
  if (!value) return 0;
  const kelvo::ReadSearch read = kelvo::readSearch(*value, {kelvo::CameraKind::photo});
  const kelvo::ReadSearch again = kelvo::readSearch(kelvo::searchStateJson(read.state, read.sort), {});
  if (again.state.query != read.state.query.trimmed() || again.state.kinds != read.state.kinds ||
      !(again.state.filters == read.state.filters) || again.sort != read.sort)
    std::abort();
  try {
    for (const kelvo::Json& saved : kelvo::savedSearchesOf(text)) (void)kelvo::describeSearch(saved);
  } catch (const std::runtime_error&) {
    std::abort();  // the text was JSON already
  }
  return 0;
}
