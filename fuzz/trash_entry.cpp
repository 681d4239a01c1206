// One trash entry's stored form: what reads survives its own stored form.
#include "fuzz_support.h"

#include "json_files.h"
#include "trash_entry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<kelvo::Json> value = kelvo::parseJson(kelvo::fuzz::textOf(data, size));
  if (!value) return 0;
  const std::optional<kelvo::TrashEntry> entry = kelvo::TrashEntry::fromJson(*value);
  if (!entry) return 0;
  (void)entry->name();
  const std::optional<kelvo::TrashEntry> again = kelvo::TrashEntry::fromJson(entry->toJson());
  if (!again || *again != *entry) std::abort();
  return 0;
}
