// A list worked through in order, each item prepared one step ahead:
//
//   auto walking = preparedAhead(photos, [](const PendingPhoto& p) { return decode(p); },
//                                [&](const PendingPhoto& p, Decoded d) -> QCoro::Task<bool> { ... });
//   co_await std::move(walking);
//
// `prepare` runs on a worker for item i + 1 while `consume` (on the calling
// thread) handles item i; `consume` sees the items in list order and
// answers whether to go on. `prepare` must own everything it uses: a
// preparation already started when the list is left is still awaited, and
// its result dropped. A failure of either ends the walk and is thrown.
#pragma once

#include "worker.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelvo {

namespace detail {
// Awaits a started preparation whose result nobody wants.
template <class Prepared>
QCoro::Task<void> dropPrepared(std::optional<QCoro::Task<Prepared>>& next) {
  if (!next) co_return;
  QCoro::Task<Prepared> rest = std::move(*next);
  next.reset();
  try {
    (void)co_await std::move(rest);
  } catch (...) {
    // The walk was left before this item: its failure changes nothing.
  }
}
}  // namespace detail

template <class Item, class Prepare, class Consume>
QCoro::Task<void> preparedAhead(std::vector<Item> items, Prepare prepare, Consume consume) {
  using Prepared = std::invoke_result_t<Prepare&, const Item&>;
  auto start = [&prepare](const Item& item) { return onWorker([prepare, item] { return prepare(item); }); };
  std::optional<QCoro::Task<Prepared>> next;
  if (!items.empty()) next.emplace(start(items[0]));
  std::exception_ptr failed;
  for (std::size_t i = 0; i < items.size(); ++i) {
    QCoro::Task<Prepared> current = std::move(*next);
    next.reset();
    Prepared ready = co_await std::move(current);
    if (i + 1 < items.size()) next.emplace(start(items[i + 1]));
    bool goOn = false;
    try {
      auto consuming = consume(items[i], std::move(ready));
      goOn = co_await std::move(consuming);
    } catch (...) {
      failed = std::current_exception();
    }
    if (failed || !goOn) break;
  }
  auto dropping = detail::dropPrepared(next);
  co_await std::move(dropping);
  if (failed) std::rethrow_exception(failed);
}

}  // namespace kelvo
