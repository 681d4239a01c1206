// A burst archive's head and index, as the archive list and the opening
// read them: readBurstIndex, then the shot count and the frames.
#include "fuzz_support.h"

#include "kelvo/zstd/zstd_service.h"
#include "services/burst_archive.h"
#include "services/burst_index.h"
#include "zstd_decompressor.h"

#include <QFileInfo>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::unique_ptr<kelvo::ZstdService> zstd = kelvo::makeZstdService();
  const QString path =
      kelvo::fuzz::writeFile(QStringLiteral("1700000000000.kelvoburst"), kelvo::fuzz::bytesOf(data, size));
  const kelvo::ZstdService* const services[] = {zstd.get(), nullptr};
  for (const kelvo::ZstdService* service : services) {
    const kelvo::BurstIndex index = kelvo::readBurstIndex(path, service);
    if (index.videoOffset && (*index.videoOffset < kelvo::kBurstHeaderSize || *index.videoOffset > std::int64_t(size)))
      std::abort();
    if (index.index && !index.index->is_object()) std::abort();
    if (kelvo::shotCount(index.index) < 0) std::abort();
    (void)kelvo::framesOf(index.index);
  }
  return 0;
}
