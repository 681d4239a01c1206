// Runs a task to its end on the event loop of the benchmark's application.
#pragma once

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kelvo::bench {

namespace detail {
template <class T>
QCoro::Task<void> keep(QCoro::Task<T> task, std::optional<T>* result, bool* done) {
  result->emplace(co_await std::move(task));
  *done = true;
}
}  // namespace detail

template <class T>
T finish(QCoro::Task<T> task) {
  std::optional<T> result;
  bool done = false;
  QCoro::Task<void> waiting = detail::keep(std::move(task), &result, &done);
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return std::move(*result);
}

}  // namespace kelvo::bench
