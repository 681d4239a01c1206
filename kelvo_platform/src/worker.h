// Heavy work off the application thread, as a task:
//
//   QImage picture = co_await onWorker([path] { return decode(path); });
//
// The function runs on Qt's global thread pool; the awaiting code resumes
// on the application thread. An exception thrown by the function is thrown
// again at the co_await.
#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>

namespace kelvo {

template <class Function, class Result = std::invoke_result_t<Function>>
QCoro::Task<Result> onWorker(Function function, QThreadPool* pool = QThreadPool::globalInstance()) {
  struct Outcome {
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
    std::exception_ptr error;
  };
  QFuture<Outcome> future = QtConcurrent::run(pool, [function = std::move(function)]() mutable {
    Outcome outcome;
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
  });
  Outcome outcome = co_await future;
  if (outcome.error) std::rethrow_exception(outcome.error);
  if constexpr (!std::is_void_v<Result>) co_return std::move(*outcome.value);
}

}  // namespace kelvo
