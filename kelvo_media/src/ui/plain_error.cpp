/*
 * Turns a failure into words that can be shown, with one fixed wording where there is no text.
 */
#include "ui/plain_error.h"

namespace kelvo {

QString plainErrorText(const std::exception& error) {
  const QString text = QString::fromUtf8(error.what()).trimmed();
  return text.isEmpty() ? QStringLiteral("something went wrong") : text;
}

QString plainErrorText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return plainErrorText(failure);
  } catch (...) {
  }
  return QStringLiteral("something went wrong");
}

QCoro::Task<std::optional<QString>> failureOf(std::function<QCoro::Task<void>()> job) {
  try {
    // Calling the job inside the try means a throw before it returns its task is reported like one
    // while it is awaited.
    auto running = job();
    co_await std::move(running);
  } catch (const std::exception& error) {
    co_return plainErrorText(error);
  }
  co_return std::nullopt;
}

}  // namespace kelvo
