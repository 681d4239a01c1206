/*
 * Tests wait in two ways here: waitUntil turns the event loop on the caller's thread and reports a
 * time-out as false, while a Deadline watches blocking work from a second thread and ends the
 * program.
 */
#include "test_support.h"

#include <QApplication>

#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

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
  // The condition is tested before the clock, so a zero timeout still gets one look.
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

// The thread starts in this initialiser, so watch_ must stay the last member: lock_, ended_ and
// done_ have to exist before it runs.
Deadline::Deadline(std::string what, std::chrono::milliseconds limit)
    : watch_([this, what = std::move(what), limit] {
        std::unique_lock guard(lock_);
        if (ended_.wait_for(guard, limit, [this] { return done_; })) return;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "%s%s%s: %s did not come within %lld ms\n", test ? test->test_suite_name() : "",
                     test ? "." : "", test ? test->name() : "", what.c_str(), static_cast<long long>(limit.count()));
        std::fflush(stderr);
        // _Exit runs no destructors or exit handlers, as the blocked thread may still be using
        // what they would tear down.
        std::_Exit(1);
      }) {}

Deadline::~Deadline() {
  {
    std::lock_guard guard(lock_);
    done_ = true;
  }
  ended_.notify_all();
  watch_.join();
}

ScratchFolder::ScratchFolder() : dir_(homeFolder() + QStringLiteral("/scratch-XXXXXX")) {}

}  // namespace kelvo::testing
