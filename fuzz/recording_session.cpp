// An interrupted recording's "session.json".
#include "fuzz_support.h"

#include "services/recording_pieces.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // startOf takes the folder, not the file, so the input must already lie inside it under this
  // name.
  kelvo::fuzz::writeFile(QStringLiteral("recording/session.json"), kelvo::fuzz::bytesOf(data, size));
  (void)kelvo::startOf(kelvo::fuzz::folder() + QStringLiteral("/recording"));
  return 0;
}
