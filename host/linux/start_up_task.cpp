/*
 * Ties a callable's thread to an object's lifetime.
 */
#include "start_up_task.h"

#include <QThread>

namespace kelvo::host {

StartUpTask::StartUpTask(const QString& name, std::function<void()> work)
    : thread_(QThread::create(std::move(work))) {
  // Named before the start, when QThread passes the name on to the system.
  thread_->setObjectName(name);
  thread_->start();
}

StartUpTask::~StartUpTask() { thread_->wait(); }

}  // namespace kelvo::host
