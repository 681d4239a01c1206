// One answer that many tasks on the application thread wait for: the
// first caller starts the work, every caller awaits the same answer, also
// after it has come.
//
//   auto answer = std::make_shared<SharedAnswer<int>>();
//   ... later: answer->set(42);
//   int value = co_await answer->wait();   // keep `answer` in a named local
//
// Waiters resume from the event loop, never inside set(). The awaiter holds
// a plain pointer (g++ 12 may destroy a co_await temporary twice), so the
// waiting task must keep the answer alive in a named local.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <optional>
#include <utility>
#include <vector>

namespace kelvo {

template <class T>
class SharedAnswer {
 public:
  bool ready() const { return value_.has_value(); }
  const std::optional<T>& value() const { return value_; }

  void set(T value) {
    value_ = std::move(value);
    for (std::coroutine_handle<> waiter : std::exchange(waiters_, {}))
      QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
  }

  class Awaiter {
   public:
    explicit Awaiter(SharedAnswer* answer) : answer_(answer) {}
    bool await_ready() const noexcept { return answer_->ready(); }
    void await_suspend(std::coroutine_handle<> waiter) { answer_->waiters_.push_back(waiter); }
    T await_resume() const { return *answer_->value_; }

   private:
    SharedAnswer* answer_;
  };

  Awaiter wait() { return Awaiter(this); }

 private:
  std::optional<T> value_;
  std::vector<std::coroutine_handle<>> waiters_;
};

}  // namespace kelvo
