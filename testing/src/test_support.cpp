#include "test_support.h"

#include <QThread>

namespace kelvo::testing {

QString homeFolder() { return qEnvironmentVariable("HOME"); }

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  QDeadlineTimer deadline(timeout);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

ScratchFolder::ScratchFolder() : dir_(homeFolder() + QStringLiteral("/scratch-XXXXXX")) {}

}  // namespace kelvo::testing
