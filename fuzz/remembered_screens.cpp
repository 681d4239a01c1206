// The remembered open screens ("camera.openScreens").
#include "fuzz_support.h"

#include "ui/taken_items.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  // An empty result passes, whatever the text was; a single list, string, number or null among the
  // screens aborts.
  for (const kelvo::Json& screen : kelvo::TakenItems::rememberedScreens(text))
    if (!screen.is_object()) std::abort();
  return 0;
}
