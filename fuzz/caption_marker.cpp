// The caption work's marker files ("encoder.txt", "decoder.txt").
#include "fuzz_support.h"

#include "services/ffmpeg_media_io.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = kelvo::fuzz::writeFile(QStringLiteral("encoder.txt"), kelvo::fuzz::bytesOf(data, size));
  const std::optional<QString> text = kelvo::rememberedText(path);
  // The file was just written, so even empty input must give a text; the limit counts UTF-16
  // units, not bytes.
  if (!text || text->size() > 256) std::abort();
  return 0;
}
