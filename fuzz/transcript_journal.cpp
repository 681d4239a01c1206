// A long recording's transcript journal ("transcripts/<name>.json"): the
// pieces it holds, stored again, read back the same.
#include "fuzz_support.h"

#include "transcript_journal.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<kelvo::TranscriptJournal::Pieces> pieces =
      kelvo::TranscriptJournal::readPieces(kelvo::fuzz::bytesOf(data, size));
  if (!pieces) return 0;
  const kelvo::Json stored = kelvo::TranscriptJournal::toJson(*pieces);
  const std::optional<kelvo::TranscriptJournal::Pieces> again =
      kelvo::TranscriptJournal::readPieces(QByteArray::fromStdString(stored.dump()));
  if (!again || kelvo::TranscriptJournal::toJson(*again) != stored) std::abort();
  return 0;
}
