// The clock every service asks for "now" and waits on, so tests can set the
// time and move it by hand.
#pragma once

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <vector>

namespace kelvo {

class Clock {
 public:
  using Source = std::function<QDateTime()>;

  // Now, in local time.
  static QDateTime now();
  // Now, in microseconds since the epoch.
  static std::int64_t nowMicros();

  // Completes after `delay` on the application thread: a real timer, or
  // the manual clock's time while one is set.
  static QCoro::Task<void> pause(std::chrono::milliseconds delay);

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

  // A clock the test moves by hand (tests): while it lives, now() answers
  // its time and pause() waits for advance() to reach the pause's end.
  // Pauses still waiting when it goes never complete.
  class Manual {
   public:
    explicit Manual(QDateTime start);
    ~Manual();
    Manual(const Manual&) = delete;
    Manual& operator=(const Manual&) = delete;

    // Moves the time on by `step`. Each pause that ends on the way is woken
    // in the order of its end, at its end's time, and what it runs (new
    // pauses included) runs before the next one wakes.
    void advance(std::chrono::milliseconds step);
    // The pauses started since the clock was set, and those still waiting.
    int started() const { return started_; }
    int waiting() const { return int(waiting_.size()); }

   private:
    friend class Clock;
    struct Waiting {
      std::int64_t endMs;
      int order;
      std::coroutine_handle<> resume;
    };
    struct Wait;
    Wait until(std::int64_t endMs);

    std::int64_t nowMs_;
    int started_ = 0;
    std::vector<Waiting> waiting_;
    Override override_;
    Manual* previous_;
  };

 private:
  static Source& source();
  static Manual*& manual();
};

}  // namespace kelvo
