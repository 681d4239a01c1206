// Helpers for tests: run a task to its end, wait for a condition while the
// event loop turns, and the temporary home the test main made.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <functional>

namespace kelvo::testing {

// The temporary HOME of this test program (XDG_DATA_HOME, XDG_CONFIG_HOME
// and TMPDIR lie inside it).
QString homeFolder();

// The visible push button showing `text` in any window, or none; with
// `enabled`, only an enabled one.
QPushButton* shownButton(const QString& text, bool enabled = false);

// Turns the event loop until `condition` holds or the time is up.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

namespace detail {
template <class T>
struct Finished {
  std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
  std::exception_ptr error;
  bool done = false;
};

template <class T>
QCoro::Task<void> finish(QCoro::Task<T> task, std::shared_ptr<Finished<T>> out) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
    } else {
      out->value.emplace(co_await std::move(task));
    }
  } catch (...) {
    out->error = std::current_exception();
  }
  out->done = true;
}
}  // namespace detail

// Runs the event loop until `task` has finished (at most `timeout`);
// answers its result or throws its exception. (QCoro::waitFor never
// returns when the task throws.)
template <class T>
T run(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  // Shared with the waiting coroutine: a task that finishes after the
  // time-out still has somewhere to put its answer.
  auto finished = std::make_shared<detail::Finished<T>>();
  QCoro::Task<void> waiting = detail::finish(std::move(task), finished);
  if (!waitUntil([&] { return finished->done; }, timeout)) throw std::runtime_error("the task did not finish in time");
  if (finished->error) std::rethrow_exception(finished->error);
  if constexpr (!std::is_void_v<T>) return std::move(*finished->value);
}

// Work that blocks rather than turns the event loop (offline rendering,
// a blocking read) gets one of these around it: when it has not ended
// within `limit`, the program ends at once, saying what did not come, in
// place of running into the test runner's far longer time-out.
class Deadline {
 public:
  Deadline(std::string what, std::chrono::milliseconds limit);
  ~Deadline();
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  std::mutex lock_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread watch_;
};

// A fresh empty folder under the temporary home, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder();
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
};

}  // namespace kelvo::testing
