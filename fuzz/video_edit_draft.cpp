// The short-video editor's "video_edit" draft: the edit it restores on
// videos of a few lengths, its FFmpeg shape chain, and a draft of that
// edit that restores the same edit.
#include "fuzz_support.h"

#include "json_files.h"
#include "video_edit_state.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<kelvo::Json> draft = kelvo::parseJson(kelvo::fuzz::textOf(data, size));
  if (!draft) return 0;
  for (const std::int64_t lengthMs : {std::int64_t(0), std::int64_t(1), std::int64_t(61234), std::int64_t(1) << 40}) {
    const kelvo::VideoEdit edit = kelvo::editFromDraft(*draft, lengthMs);
    (void)kelvo::shapeChain(edit);
    (void)kelvo::editChanged(edit, lengthMs);
    (void)kelvo::editRemade(edit, lengthMs);
    if (kelvo::editFromDraft(kelvo::draftOf(edit), lengthMs) != edit) std::abort();
  }
  return 0;
}
