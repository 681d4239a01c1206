/*
 * Both overloads end in one print to standard error, made and flushed under a mutex so that lines
 * from different threads do not mix.
 */
#include "debug_log.h"

#include <cstdio>
#include <mutex>

namespace kelvo {

void debugLog(std::string_view area, const QString& error) {
  static std::mutex lock;
  const QByteArray text = error.toUtf8();
  std::lock_guard guard(lock);
  std::fprintf(stderr, "%.*s: %s\n", int(area.size()), area.data(), text.constData());
  std::fflush(stderr);
}

void debugLog(std::string_view area, const std::exception& error) {
  debugLog(area, QString::fromUtf8(error.what()));
}

}  // namespace kelvo
