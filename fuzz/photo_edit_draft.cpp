// The photo editor's "photo_edit" draft: its history and paint layers,
// each read as the editor reads it when the photo opens again.
#include "fuzz_support.h"

#include "json_files.h"
#include "photo_edit_draft.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<kelvo::Json> draft = kelvo::parseJson(kelvo::fuzz::textOf(data, size));
  if (!draft) return 0;
  try {
    (void)kelvo::draftHistory(*draft);
  } catch (const std::runtime_error&) {
  }
  try {
    (void)kelvo::draftPaint(*draft);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
