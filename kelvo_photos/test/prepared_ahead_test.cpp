/*
 * Checks a walk over a list in which a plain function prepares items off the application's thread
 * while a coroutine consumes the results in order. Shared atomic counters record how many
 * preparations have begun, and comparing them with the consumer's position shows how far the work
 * runs ahead. The second test covers the ways a walk ends: a consumer answering false, an
 * exception from either function, and an empty list.
 */
#include "services/photo_search/prepared_ahead.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QThread>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace kelvo {
namespace {

using testing::run;

// Turns the event loop until `done` holds (at most ten seconds).
QCoro::Task<bool> until(std::function<bool()> done) {
  for (int i = 0; i < 10000 && !done(); ++i) {
    // Suspending here lets the event loop run between checks, where a blocking wait would hold up
    // the thread.
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(1));
    co_await std::move(pause);
  }
  co_return done();
}

TEST(PreparedAheadTest, ConsumesInOrderWhileTheNextItemIsPrepared) {
  auto started = std::make_shared<std::atomic<int>>(0);
  auto offThread = std::make_shared<std::atomic<bool>>(true);
  QThread* app = QCoreApplication::instance()->thread();
  std::vector<int> consumed;
  bool overlapped = true;
  auto walking = preparedAhead(
      std::vector<int>{1, 2, 3, 4},
      [started, offThread, app](const int& i) {
        offThread->store(offThread->load() && QThread::currentThread() != app);
        started->fetch_add(1);
        return i * 10;
      },
      [&](const int& i, int prepared) -> QCoro::Task<bool> {
        consumed.push_back(prepared);
        // The next item's preparation starts while this one is handled.
        if (i < 4) {
          // While item 2 is handled, the count must reach 3. If preparation waited for the
          // consumer to return, this would time out and answer false. The last item has no
          // successor to wait for.
          auto waiting = until([&] { return started->load() >= i + 1; });
          overlapped = overlapped && co_await std::move(waiting);
        }
        co_return true;
      });
  run(std::move(walking));
  EXPECT_EQ(consumed, (std::vector<int>{10, 20, 30, 40}));
  EXPECT_TRUE(overlapped);
  EXPECT_TRUE(offThread->load());
}

TEST(PreparedAheadTest, StopsWhenAskedOrOnAFailureAndWaitsForTheStartedPreparation) {
  auto prepared = std::make_shared<std::atomic<int>>(0);
  auto prepare = [prepared](const int& i) {
    prepared->fetch_add(1);
    if (i == 9) throw std::runtime_error("unreadable");
    return i;
  };
  std::vector<int> seen;
  run(preparedAhead(std::vector<int>{1, 2, 3, 4}, prepare, [&](const int& i, int) -> QCoro::Task<bool> {
    seen.push_back(i);
    co_return i < 2;
  }));
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  // Items 1 and 2 were consumed and 3 was already under way when the consumer answered false; 4
  // was never begun.
  EXPECT_EQ(prepared->load(), 3);

  seen.clear();
  EXPECT_THROW(run(preparedAhead(std::vector<int>{1, 9, 3}, prepare,
                                 [&](const int& i, int) -> QCoro::Task<bool> {
                                   seen.push_back(i);
                                   co_return true;
                                 })),
               std::runtime_error);
  // The failure on 9 surfaces only after 1 has been consumed, and 3 is not handed over.
  EXPECT_EQ(seen, std::vector<int>{1});

  EXPECT_THROW(run(preparedAhead(std::vector<int>{1, 2}, prepare,
                                 [&](const int&, int) -> QCoro::Task<bool> {
                                   throw std::logic_error("store failed");
                                   // Never reached, but a co_return makes the lambda a coroutine,
                                   // so the exception travels through its task.
                                   co_return true;
                                 })),
               std::logic_error);
  run(preparedAhead(std::vector<int>{}, prepare, [&](const int&, int) -> QCoro::Task<bool> { co_return true; }));
}

}  // namespace
}  // namespace kelvo
