// The clock every service asks for "now", so tests can set the time.
#pragma once

#include <QDateTime>

#include <cstdint>
#include <functional>

namespace kelvo {

class Clock {
 public:
  using Source = std::function<QDateTime()>;

  // Now, in local time.
  static QDateTime now();
  // Now, in microseconds since the epoch.
  static std::int64_t nowMicros();

  // Replaces the clock until the returned override goes (tests).
  class Override {
   public:
    explicit Override(Source source);
    ~Override();
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

   private:
    Source previous_;
  };

 private:
  static Source& source();
};

}  // namespace kelvo
