#include "pool_latch.h"

#include <QSemaphore>

namespace kelvo::testing {

// Shared with the holders, which may still be waking when the latch is gone.
struct PoolLatch::Gate {
  QSemaphore running;
  QSemaphore open;
  QSemaphore ended;
};

PoolLatch::PoolLatch(QThreadPool* pool) : gate_(std::make_shared<Gate>()), held_(pool->maxThreadCount()) {
  for (int i = 0; i < held_; ++i) {
    pool->start([gate = gate_] {
      gate->running.release();
      gate->open.acquire();
      gate->ended.release();
    });
  }
  // Every thread is taken once each holder runs: nothing queued later starts.
  gate_->running.acquire(held_);
}

PoolLatch::~PoolLatch() { release(); }

void PoolLatch::release() {
  if (held_ == 0) return;
  gate_->open.release(held_);
  // The hold ends only once every holder has: none is left waiting, on the
  // pool's threads, for a test that has moved on.
  gate_->ended.acquire(held_);
  held_ = 0;
}

}  // namespace kelvo::testing
