/*
 * Supplies periodic ticks either from a QTimer or from a clock moved on by hand. Ticker::create()
 * picks the kind by whether a ManualClock exists at that moment, and the ticker keeps that kind
 * for life. Manual tickers are listed in a shared vector, which advance() searches for the next
 * one due.
 */
#include "ticker.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <vector>

namespace kelvo {

namespace {

class TimerTicker final : public Ticker {
 public:
  explicit TimerTicker(QObject* parent) : Ticker(parent), timer_(new QTimer(this)) {
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &Ticker::tick);
  }
  void start(int interval) override { timer_->start(interval); }
  void stop() override { timer_->stop(); }
  bool isActive() const override { return timer_->isActive(); }

 private:
  QTimer* timer_;
};

class ManualTicker;
Ticker::ManualClock*& activeClock() {
  static Ticker::ManualClock* clock = nullptr;
  return clock;
}
// The parents own the tickers, so the list holds QPointers, which turn null when a ticker is
// destroyed.
std::vector<QPointer<ManualTicker>>& manualTickers() {
  static auto* tickers = new std::vector<QPointer<ManualTicker>>;
  return *tickers;
}

class ManualTicker final : public Ticker {
 public:
  explicit ManualTicker(QObject* parent) : Ticker(parent) {}
  void start(int interval) override {
    // With an interval of 0, fire() would never move due_ on and advance() would not end.
    interval_ = std::max(1, interval);
    due_ = (activeClock() ? activeClock()->now() : 0) + interval_;
    active_ = true;
  }
  void stop() override { active_ = false; }
  bool isActive() const override { return active_; }
  qint64 due() const { return due_; }
  void fire() {
    // Moved on before the signal, so a slot that calls start() has the last word on the next due
    // time.
    due_ += interval_;
    emit tick();
  }

 private:
  qint64 interval_ = 1;
  qint64 due_ = 0;
  bool active_ = false;
};

}  // namespace

Ticker* Ticker::create(QObject* parent) {
  if (ManualClock* clock = activeClock()) {
    auto* ticker = new ManualTicker(parent);
    (void)clock;
    manualTickers().push_back(ticker);
    return ticker;
  }
  return new TimerTicker(parent);
}

Ticker::ManualClock::ManualClock() { activeClock() = this; }

Ticker::ManualClock::~ManualClock() {
  // A clock created later may have taken over, and its registration must stay.
  if (activeClock() == this) activeClock() = nullptr;
  manualTickers().clear();
}

// Fires ticks in order of time. With intervals of 10 and 25 both started at 0, advance(30) fires
// at 10, 20, 25 and 30.
void Ticker::ManualClock::advance(int milliseconds) {
  const qint64 end = now_ + milliseconds;
  for (;;) {
    // Searched anew each round, because a tick's slots may create, delete, start or stop tickers.
    auto& tickers = manualTickers();
    tickers.erase(std::remove_if(tickers.begin(), tickers.end(), [](const auto& t) { return t.isNull(); }), tickers.end());
    QPointer<ManualTicker> next;
    qint64 due = std::numeric_limits<qint64>::max();
    for (const auto& t : tickers) {
      // The strict comparison lets the ticker created first win a tie.
      if (t->isActive() && t->due() < due) {
        due = t->due();
        next = t;
      }
    }
    if (!next || due > end) break;
    // Set before firing, so a start() made in a slot counts from this tick's time, not from the
    // end of the advance.
    now_ = due;
    next->fire();
  }
  now_ = end;
}

}  // namespace kelvo
