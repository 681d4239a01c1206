#include "clock.h"

namespace kelvo {

Clock::Source& Clock::source() {
  static Source current;
  return current;
}

QDateTime Clock::now() {
  const Source& current = source();
  return current ? current() : QDateTime::currentDateTime();
}

std::int64_t Clock::nowMicros() {
  const Source& current = source();
  if (!current) {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  return current().toMSecsSinceEpoch() * 1000;
}

Clock::Override::Override(Source replacement) : previous_(std::move(source())) {
  source() = std::move(replacement);
}

Clock::Override::~Override() { source() = std::move(previous_); }

}  // namespace kelvo
