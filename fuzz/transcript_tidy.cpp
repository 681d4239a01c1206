// The recogniser's text as the transcriber tidies it: no bracketed tag,
// no run of white space, nothing at either end, and "" without a letter.
#include "fuzz_support.h"

#include "services/kelvo_transcriber.h"

#include <QRegularExpression>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString tidied = kelvo::WhisperTranscriber::tidy(QString::fromUtf8(kelvo::fuzz::bytesOf(data, size)));
  if (tidied.isEmpty()) return 0;
  static const QRegularExpression tag(QStringLiteral("\\[[^\\]]*\\]"));
  if (tidied != tidied.trimmed() || tidied.contains(QStringLiteral("  ")) || tidied.contains(tag)) std::abort();
  return 0;
}
