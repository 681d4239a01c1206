/*
 * Runs one font read between construction and destruction.
 */
#include "font_database_warm_up.h"

#include <QFontDatabase>
#include <QThread>

namespace kelvo::host {

FontDatabaseWarmUp::FontDatabaseWarmUp()
    : thread_(QThread::create([] { (void)QFontDatabase::families(); })) {
  thread_->setObjectName(QStringLiteral("font database"));
  thread_->start();
}

// Deleting a QThread that still runs aborts the program.
FontDatabaseWarmUp::~FontDatabaseWarmUp() { thread_->wait(); }

}  // namespace kelvo::host
