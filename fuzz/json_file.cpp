// readJsonFile, the reader of every stored JSON file (and of the media
// drafts): with the default limit and with one the input may pass.
#include "fuzz_support.h"

#include "json_files.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = kelvo::fuzz::writeFile(QStringLiteral("stored.json"), kelvo::fuzz::bytesOf(data, size));
  const kelvo::JsonRead whole = kelvo::readJsonFile(path);
  if (whole.status == kelvo::JsonReadStatus::missing) std::abort();
  const kelvo::JsonRead bounded = kelvo::readJsonFile(path, 64);
  if (bounded.status == kelvo::JsonReadStatus::ok && size > 64) std::abort();
  return 0;
}
