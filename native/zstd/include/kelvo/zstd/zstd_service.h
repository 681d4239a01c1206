// What the application sees of the zstd service: streaming decompression
// with a cap on the output, so that hostile input never exhausts memory.
#pragma once

#include "kelvo_zstd_plugin.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace kelvo {

// What one decompression gave.
struct ZstdOutput {
  enum class Status {
    done,      // `bytes` holds the whole output
    damaged,   // not zstd data, or cut short
    tooLarge,  // the output would pass the limit; decompression stopped there
  };
  Status status = Status::damaged;
  QByteArray bytes;  // the output when done, else empty
  QString error;     // why not, when not done
};

class ZstdService {
 public:
  static constexpr const char* kRegistrarName = KELVO_ZSTD_REGISTRAR_NAME;
  virtual ~ZstdService() = default;

  // Decompresses `input`, one or more whole zstd frames, and stops as soon
  // as the output would pass `outputLimit` bytes. Synchronous and safe to
  // call from several threads at once: it is CPU work, so callers run it on
  // a worker, never on the application thread.
  virtual ZstdOutput decompress(const QByteArray& input, std::int64_t outputLimit) const = 0;
};

}  // namespace kelvo
