// Heavy work off the application thread, as a task:
//
//   QImage picture = co_await onWorker([path] { return decode(path); });
//
// The function runs on a thread pool (Qt's global one unless given); the
// awaiting code resumes on the application thread. An exception thrown by
// the function is thrown again at the co_await. The work starts at the call,
// whether or not the task is awaited.
//
// g++ 12 destroys a temporary that stands inside a co_await expression
// twice. Inside a coroutine, never write co_await onWorker([...] {...}) with
// a lambda that captures anything with a destructor: make the task a named
// local first, then co_await std::move(task). The same holds for any
// temporary with a destructor in a co_await operand.
#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace kelvo {
namespace detail {

template <class Result>
struct WorkerOutcome {
  std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
  std::exception_ptr error;
};

template <class Result, class Function>
WorkerOutcome<Result> runCaught(Function& function) {
  WorkerOutcome<Result> outcome;
  try {
    if constexpr (std::is_void_v<Result>) {
      function();
      outcome.value = true;
    } else {
      outcome.value.emplace(function());
    }
  } catch (...) {
    outcome.error = std::current_exception();
  }
  return outcome;
}

// The coroutine half holds only the future: the function itself never
// lives in a coroutine frame.
template <class Result>
QCoro::Task<Result> awaitOutcome(QFuture<WorkerOutcome<Result>> future) {
  WorkerOutcome<Result> outcome = co_await future;
  if (outcome.error) std::rethrow_exception(outcome.error);
  if constexpr (!std::is_void_v<Result>) co_return std::move(*outcome.value);
}

}  // namespace detail

template <class Function, class Result = std::invoke_result_t<Function>>
QCoro::Task<Result> onWorker(Function function, QThreadPool* pool = QThreadPool::globalInstance()) {
  auto future = QtConcurrent::run(pool, [function = std::move(function)]() mutable {
    return detail::runCaught<Result>(function);
  });
  return detail::awaitOutcome<Result>(std::move(future));
}

}  // namespace kelvo
