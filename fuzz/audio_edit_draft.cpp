// The sound editor's "audio_edit" draft: what reads stores a draft that
// reads back the same.
#include "fuzz_support.h"

#include "json_files.h"
#include "services/audio_edit_draft.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<kelvo::Json> stored = kelvo::parseJson(kelvo::fuzz::textOf(data, size));
  if (!stored) return 0;
  const kelvo::Json map = kelvo::AudioEditDraft::fromJson(*stored).toJson();
  if (kelvo::AudioEditDraft::fromJson(map).toJson() != map) std::abort();
  return 0;
}
