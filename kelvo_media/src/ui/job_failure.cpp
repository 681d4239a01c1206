/*
 * Awaits a job inside one try block, so a throw while the task is being made is put into words
 * like one thrown later.
 */
#include "ui/job_failure.h"

#include "messages/failure_text.h"
#include "messages/friendly_error.h"

#include <exception>

namespace kelvo {

QCoro::Task<std::optional<QString>> failureOf(std::function<QCoro::Task<void>()> job) {
  try {
    auto running = job();
    co_await std::move(running);
  } catch (const std::exception& error) {
    co_return failureText(error);
  } catch (...) {
    co_return friendlyError(std::current_exception());
  }
  co_return std::nullopt;
}

}  // namespace kelvo
