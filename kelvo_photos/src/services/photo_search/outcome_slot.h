// One outcome that tasks on the application thread wait for: a value or a
// failure, given once. Every waiter resumes from the event loop, never
// inside the code that gives the outcome.
//
//   auto slot = std::make_shared<OutcomeSlot<int>>();
//   ... later: slot->succeed(42);
//   int v = co_await slot->wait();   // a named awaiter: auto w = slot->wait(); co_await w;
#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kelvo {

template <class T>
class OutcomeSlot : public std::enable_shared_from_this<OutcomeSlot<T>> {
 public:
  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<OutcomeSlot> slot) : slot_(std::move(slot)) {}
    bool await_ready() const noexcept { return slot_->done(); }
    void await_suspend(std::coroutine_handle<> waiter) { slot_->waiters_.push_back(waiter); }
    T await_resume() const {
      if (slot_->error_) std::rethrow_exception(slot_->error_);
      return *slot_->value_;
    }

   private:
    std::shared_ptr<OutcomeSlot> slot_;
  };

  bool done() const { return value_.has_value() || error_ != nullptr; }
  void succeed(T value) {
    if (done()) return;
    value_.emplace(std::move(value));
    wake();
  }
  void fail(std::exception_ptr error) {
    if (done()) return;
    error_ = std::move(error);
    wake();
  }
  Awaiter wait() { return Awaiter(this->shared_from_this()); }

 private:
  void wake() {
    for (const std::coroutine_handle<> waiter : std::exchange(waiters_, {}))
      QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
  }

  std::optional<T> value_;
  std::exception_ptr error_;
  std::vector<std::coroutine_handle<>> waiters_;
};

}  // namespace kelvo
