#include "services/photo_search/shared_pieces.h"

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace kelvo {
namespace {

struct Shared {
  explicit Shared(std::size_t count, const std::function<void(std::size_t, std::size_t)>& run)
      : pieces(count), work(&run) {}
  const std::size_t pieces;
  // Touched only with a piece claimed: until that piece is done, the caller
  // (who owns the function) waits.
  const std::function<void(std::size_t, std::size_t)>* work;
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::condition_variable finished;
  std::size_t done = 0;       // pieces ended, under `lock`
  std::exception_ptr failure;  // the first a piece threw, under `lock`
};

void takePieces(Shared& state, std::size_t part) {
  std::size_t ended = 0;
  std::exception_ptr failure;
  for (std::size_t piece; (piece = state.next.fetch_add(1)) < state.pieces; ++ended) {
    // After a failure the pieces left are still claimed, so the count
    // reaches the end, but not run.
    if (failure) continue;
    try {
      (*state.work)(piece, part);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (ended == 0) return;
  const std::lock_guard<std::mutex> guard(state.lock);
  state.done += ended;
  if (failure && !state.failure) state.failure = failure;
  state.finished.notify_all();
}

}  // namespace

void runPieces(QThreadPool& pool, std::size_t helpers, std::size_t pieces,
               const std::function<void(std::size_t piece, std::size_t part)>& work) {
  if (pieces == 0) return;
  const auto shared = std::make_shared<Shared>(pieces, work);
  for (std::size_t part = 1; part <= helpers; ++part) pool.start([shared, part] { takePieces(*shared, part); });
  takePieces(*shared, 0);
  std::unique_lock<std::mutex> guard(shared->lock);
  shared->finished.wait(guard, [&] { return shared->done == pieces; });
  if (shared->failure) std::rethrow_exception(shared->failure);
}

}  // namespace kelvo
