// Helpers for tests: run a task to its end, wait for a condition while the
// event loop turns, and the temporary home the test main made.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace kelvo::testing {

// The temporary HOME of this test program (XDG_DATA_HOME, XDG_CONFIG_HOME
// and TMPDIR lie inside it).
QString homeFolder();

// Runs the event loop until `task` has finished; answers its result or
// throws its exception.
template <class T>
T run(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}

// Turns the event loop until `condition` holds or the time is up.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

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
