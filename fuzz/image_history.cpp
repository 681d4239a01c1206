// The image editor's stored edit history (the versioned map form of a
// draft): what reads writes a map that reads back to the same map.
#include "fuzz_support.h"

#include "model/editor_error.h"
#include "model/history_map.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<kelvo::EditHistory> history;
  try {
    history.emplace(kelvo::historyFromText(kelvo::fuzz::textOf(data, size)));
  } catch (const kelvo::ImageEditorError&) {
    return 0;
  }
  const nlohmann::ordered_json map = kelvo::historyToMap(*history);
  if (kelvo::historyToMap(kelvo::historyFromMap(map)) != map) std::abort();
  return 0;
}
