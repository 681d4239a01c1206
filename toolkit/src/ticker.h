// A periodic timer on the application thread that tests can drive by hand:
// while a Ticker::ManualClock exists, new tickers follow its advance()
// instead of real time.
//
//   auto ticker = Ticker::create(this);
//   connect(ticker, &Ticker::tick, this, &Countdown::step);
//   ticker->start(250);
#pragma once

#include <QObject>

namespace kelvo {

class Ticker : public QObject {
  Q_OBJECT
 public:
  // A ticker owned by `parent`: real time, or the manual clock's.
  static Ticker* create(QObject* parent);

  virtual void start(int intervalMilliseconds) = 0;  // restarts when running
  virtual void stop() = 0;
  virtual bool isActive() const = 0;

  // Time that moves only when told (tests).
  class ManualClock {
   public:
    ManualClock();
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
    // Moves time on, firing every tick that falls due, in time order.
    void advance(int milliseconds);
    qint64 now() const { return now_; }

   private:
    qint64 now_ = 0;
  };

 signals:
  void tick();

 protected:
  explicit Ticker(QObject* parent) : QObject(parent) {}
};

}  // namespace kelvo
