// The playback service's reading of a WAV in another sample form than 16-bit
// PCM: the check whether a copy is needed and the 16-bit copy itself, from a
// file of the input's bytes. A copy made holds a 44-byte header and two bytes
// for each sample the data chunk holds whole, never more.
#include "fuzz_support.h"

#include "wav_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QTemporaryFile in(QDir::temp().filePath(QStringLiteral("fuzz_wav_XXXXXX.wav")));
  if (!in.open() || in.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size) || !in.flush())
    return 0;
  try {
    if (!kelvo::needsSixteenBitCopy(in.fileName())) return 0;
    const QString copy = kelvo::sixteenBitCopy(in.fileName());
    const qint64 made = QFileInfo(copy).size();
    QFile::remove(copy);
    // The copy's samples come from the input's bytes: at most one 16-bit
    // sample for each input byte (8-bit forms), plus the header.
    if (made < 44 || made > 44 + 2 * qint64(size)) std::abort();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
