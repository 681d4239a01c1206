// The kept video lengths ("video_lengths.json").
#include "fuzz_support.h"

#include "services/media_facts.h"

#include <chrono>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = kelvo::fuzz::writeFile(QStringLiteral("video_lengths.json"), kelvo::fuzz::bytesOf(data, size));
  std::vector<QString> order;
  try {
    const QHash<QString, kelvo::StoredLength> lengths = kelvo::readLengths(path, &order);
    if (std::size_t(lengths.size()) != order.size()) std::abort();
    // Every length kept can be turned into the microseconds it is used as.
    for (const kelvo::StoredLength& stored : lengths)
      (void)std::chrono::microseconds(std::chrono::milliseconds(stored.millis));
  } catch (const std::runtime_error&) {
  }
  return 0;
}
