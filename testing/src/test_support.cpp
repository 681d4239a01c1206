#include "test_support.h"

#include <QApplication>

#include <QThread>

namespace kelvo::testing {

QPushButton* shownButton(const QString& text, bool enabled) {
  for (QWidget* widget : QApplication::allWidgets()) {
    auto* button = qobject_cast<QPushButton*>(widget);
    if (button && button->isVisible() && (!enabled || button->isEnabled()) && button->text() == text) return button;
  }
  return nullptr;
}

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
