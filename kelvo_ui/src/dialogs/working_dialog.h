// Long work behind a blocking progress dialog: it cannot be dismissed, it
// shows the job's latest stage and fraction, and it closes itself before
// the call completes, whether the job succeeds or fails (the failure then
// goes on to the caller unchanged).
//
//   WorkProgress progress;
//   auto working = whileWorking<QString>(this, [&progress] { return exportAll(&progress); },
//                                        "Exporting", "3 files", &progress);
//   QString result = co_await std::move(working);
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace kelvo {

class Route;

struct WorkStage {
  double fraction = 0;  // 0 to 1
  QString stage;
};

// The progress a job reports; the dialog follows changed().
class WorkProgress final : public QObject {
  Q_OBJECT
 public:
  const std::optional<WorkStage>& value() const { return value_; }
  void set(std::optional<WorkStage> value) {
    value_ = std::move(value);
    emit changed();
  }
 signals:
  void changed();

 private:
  std::optional<WorkStage> value_;
};

// The progress line under the bar: nothing without progress, else the
// whole percent and, when `detail` is not empty, " · " and the detail.
QString workProgressLine(const std::optional<WorkStage>& progress, const QString& detail);

namespace working {
// Opens the busy dialog on the root navigator of `context` without waiting.
QPointer<Route> open(const QWidget* context, const QString& title, const QString& detail, WorkProgress* progress);
// Closes it and completes once it has gone.
QCoro::Task<void> close(QPointer<Route> dialog);
}  // namespace working

template <class T>
QCoro::Task<T> whileWorking(const QWidget* context, std::function<QCoro::Task<T>()> job, QString title,
                            QString detail, WorkProgress* progress) {
  QPointer<Route> dialog = working::open(context, title, detail, progress);
  std::exception_ptr failure;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  try {
    auto running = job();
    if constexpr (std::is_void_v<T>) {
      co_await std::move(running);
      value.emplace(true);
    } else {
      value.emplace(co_await std::move(running));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  auto closing = working::close(dialog);
  co_await std::move(closing);
  if (failure) std::rethrow_exception(failure);
  if constexpr (!std::is_void_v<T>) co_return std::move(*value);
}

}  // namespace kelvo
