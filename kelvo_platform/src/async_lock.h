// A lock for tasks on the application thread: one holder at a time, the
// others wait in the order they asked, without blocking the thread.
//
//   AsyncLock::Guard guard{co_await lock.lock()};
//   ... read, change and write back ...
//   // released when the guard goes
//
// The next waiter resumes from the event loop, never inside the releasing
// code. The lock must outlive every task that waits on it.
//
// co_await answers a plain token, not the guard: g++ 12 may destroy an
// object with a destructor that a co_await expression makes twice, which
// for a guard would release the lock twice.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <deque>
#include <utility>

namespace kelvo {

class AsyncLock {
 public:
  AsyncLock() = default;
  AsyncLock(const AsyncLock&) = delete;
  AsyncLock& operator=(const AsyncLock&) = delete;

  // Held while it lives; moving hands the hold on.
  // What co_await lock() answers: the hold, to be taken by a Guard.
  struct Held {
    AsyncLock* lock;
  };

  class Guard {
   public:
    Guard() = default;
    explicit Guard(Held held) : lock_(held.lock) {}
    Guard(Guard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        release();
        lock_ = std::exchange(other.lock_, nullptr);
      }
      return *this;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { release(); }

    void release() {
      if (AsyncLock* lock = std::exchange(lock_, nullptr)) lock->unlock();
    }

   private:
    AsyncLock* lock_ = nullptr;
  };

  class Awaiter {
   public:
    explicit Awaiter(AsyncLock* lock) : lock_(lock) {}
    bool await_ready() noexcept {
      if (lock_->held_) return false;
      lock_->held_ = true;
      return true;
    }
    void await_suspend(std::coroutine_handle<> waiter) { lock_->waiters_.push_back(waiter); }
    Held await_resume() noexcept { return Held{lock_}; }

   private:
    AsyncLock* lock_;
  };

  // Completes with the hold once every earlier holder has released it.
  Awaiter lock() { return Awaiter(this); }

  bool held() const { return held_; }

 private:
  void unlock() {
    if (waiters_.empty()) {
      held_ = false;
      return;
    }
    // The hold passes straight to the next waiter.
    const std::coroutine_handle<> next = waiters_.front();
    waiters_.pop_front();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
  }

  bool held_ = false;
  std::deque<std::coroutine_handle<>> waiters_;
};

}  // namespace kelvo
