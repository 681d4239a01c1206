// Runs a task to its end on the event loop of the benchmark's application.
#pragma once

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kelvo::bench {

template <class T>
T finish(QCoro::Task<T> task) {
  std::optional<T> result;
  bool done = false;
  auto waiting = [&]() -> QCoro::Task<void> {
    result.emplace(co_await std::move(task));
    done = true;
  }();
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return std::move(*result);
}

}  // namespace kelvo::bench
