// Holds every thread of a pool (Qt's global one, where onWorker runs,
// unless given) from construction until release() or destruction: work
// started meanwhile waits behind it. A test looks at the state before a
// worker's answer while the pool is held and waits for the answer after
// release, so what it sees never depends on how busy the machine is. Never
// wait for work of the pool while it is held.
#pragma once

#include <QThreadPool>

#include <memory>

namespace kelvo::testing {

class PoolLatch {
 public:
  explicit PoolLatch(QThreadPool* pool = QThreadPool::globalInstance());
  ~PoolLatch();
  PoolLatch(const PoolLatch&) = delete;
  PoolLatch& operator=(const PoolLatch&) = delete;
  void release();

 private:
  struct Gate;
  std::shared_ptr<Gate> gate_;
  int held_ = 0;
};

}  // namespace kelvo::testing
