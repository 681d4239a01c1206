#include "kept_aside_drafts.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <utility>

namespace kelvo {

KeptAsideDrafts& KeptAsideDrafts::instance() {
  static KeptAsideDrafts* record = [] {
    auto* made = new KeptAsideDrafts();
    // It lives with the application, whichever thread first kept a draft aside.
    if (QCoreApplication* application = QCoreApplication::instance()) made->moveToThread(application->thread());
    return made;
  }();
  return *record;
}

void KeptAsideDrafts::add(const QString& copy) {
  {
    const QMutexLocker locker(&mutex_);
    untold_.append(copy);
  }
  emit added();
}

QStringList KeptAsideDrafts::take() {
  const QMutexLocker locker(&mutex_);
  return std::exchange(untold_, {});
}

}  // namespace kelvo
