// Reads FFmpeg's "-progress" output: blocks of key=value lines. The
// processed output time is "out_time_us" (microseconds; "out_time_ms" is
// microseconds too, despite its name).
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace kelvo {

class ProgressReader {
 public:
  // Takes the next bytes of the output and answers the newest processed
  // time in whole milliseconds when it moved on.
  std::optional<std::int64_t> feed(const QByteArray& bytes);

 private:
  QByteArray pending_;
  std::int64_t lastMs_ = -1;
};

}  // namespace kelvo
