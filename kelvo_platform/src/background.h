// Starting work without waiting for it: a failure is written to the debug
// log under the caller's area and swallowed.
//
//   startLogged(Preferences::instance().setBool(key, on), "camera settings");
#pragma once

#include "debug_log.h"

#include <qcoro/qcorotask.h>

#include <string>

namespace kelvo {

namespace detail {
inline QCoro::Task<void> awaitLogged(QCoro::Task<void> task, std::string area) {
  try {
    co_await std::move(task);
  } catch (const std::exception& error) {
    debugLog(area, error);
  } catch (...) {
    debugLog(area, QStringLiteral("unknown error"));
  }
}
}  // namespace detail

inline void startLogged(QCoro::Task<void> task, std::string area) {
  (void)detail::awaitLogged(std::move(task), std::move(area));
}

}  // namespace kelvo
