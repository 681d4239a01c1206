/*
 * Answers the current time and suspends coroutines for a delay, from the system clock or from a
 * replacement. Two process-wide slots hold the replacement source and the manual clock, and now(),
 * nowMicros() and pause() look at them on each call. Manual fills both, so that its reported time
 * and its pauses move together.
 */
#include "clock.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace kelvo {

Clock::Source& Clock::source() {
  static Source current;
  return current;
}

Clock::Manual*& Clock::manual() {
  static Manual* current = nullptr;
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
  // A replaced source counts in whole milliseconds: 1500 ms becomes 1500000 microseconds.
  return current().toMSecsSinceEpoch() * 1000;
}

// The earlier source is kept for the destructor, so nested overrides must go in the reverse order
// of their making.
Clock::Override::Override(Source replacement) : previous_(std::move(source())) {
  source() = std::move(replacement);
}

Clock::Override::~Override() { source() = std::move(previous_); }

struct Clock::Manual::Wait {
  Manual* clock;
  std::int64_t endMs;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    // until() has already raised the count, so it serves as a rising number that wakes pauses with
    // equal ends in the order they started.
    clock->waiting_.push_back(Waiting{endMs, clock->started_, handle});
  }
  void await_resume() const noexcept {}
};

Clock::Manual::Wait Clock::Manual::until(std::int64_t endMs) {
  ++started_;
  return Wait{this, endMs};
}

QCoro::Task<void> Clock::pause(std::chrono::milliseconds delay) {
  if (Manual* clock = manual()) {
    auto waiting = clock->until(clock->nowMs_ + std::max<std::int64_t>(0, delay.count()));
    co_await waiting;
    co_return;
  }
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(delay);
  co_await qCoro(&timer, &QTimer::timeout);
}

Clock::Manual::Manual(QDateTime start)
    : nowMs_(start.toMSecsSinceEpoch()),
      override_([this] { return QDateTime::fromMSecsSinceEpoch(nowMs_); }),
      previous_(manual()) {
  manual() = this;
}

Clock::Manual::~Manual() { manual() = previous_; }

void Clock::Manual::advance(std::chrono::milliseconds step) {
  const std::int64_t target = nowMs_ + std::max<std::int64_t>(0, step.count());
  for (;;) {
    const auto next = std::min_element(waiting_.begin(), waiting_.end(), [](const Waiting& a, const Waiting& b) {
      return a.endMs != b.endMs ? a.endMs < b.endMs : a.order < b.order;
    });
    if (next == waiting_.end() || next->endMs > target) break;
    nowMs_ = std::max(nowMs_, next->endMs);
    const std::coroutine_handle<> resume = next->resume;
    // The entry is copied out and erased before resuming, because the resumed code may add pauses
    // and invalidate the iterator. The search then starts afresh: a pause ending at 10 that starts
    // one of 5 has it woken at 15, ahead of one ending at 30.
    waiting_.erase(next);
    resume.resume();
  }
  nowMs_ = target;
}

}  // namespace kelvo
