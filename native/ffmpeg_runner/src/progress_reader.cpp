#include "progress_reader.h"

namespace kelvo {

std::optional<std::int64_t> ProgressReader::feed(const QByteArray& bytes) {
  pending_.append(bytes);
  std::optional<std::int64_t> newest;
  qsizetype lineEnd;
  while ((lineEnd = pending_.indexOf('\n')) >= 0) {
    const QByteArray line = pending_.left(lineEnd).trimmed();
    pending_.remove(0, lineEnd + 1);
    static const QByteArray key("out_time_us=");
    if (!line.startsWith(key)) continue;
    bool ok = false;
    const qlonglong micros = line.mid(key.size()).toLongLong(&ok);
    if (!ok || micros < 0) continue;  // "N/A" before the first frame
    const std::int64_t ms = micros / 1000;
    if (ms != lastMs_) {
      lastMs_ = ms;
      newest = ms;
    }
  }
  // A line never runs this long; drop what cannot be progress.
  if (pending_.size() > 4096) pending_.clear();
  return newest;
}

}  // namespace kelvo
