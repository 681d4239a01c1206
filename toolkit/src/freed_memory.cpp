#include "freed_memory.h"

#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kelvo {
namespace {

// A closed page goes at the next turn of the event loop, and the players'
// threads finish a moment later.
constexpr auto kAfterClosing = std::chrono::milliseconds(300);

std::atomic<bool> pending{false};

}  // namespace

void returnLargeBlocksWhenFreed() {
#if defined(__GLIBC__)
  // A size set here also ends the library's raising of it.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

void returnFreedMemorySoon() {
#if defined(__GLIBC__)
  if (pending.exchange(true)) return;
  QTimer::singleShot(kAfterClosing, [] {
    QThreadPool::globalInstance()->start([] {
      pending = false;
      malloc_trim(0);
    });
  });
#endif
}

}  // namespace kelvo
