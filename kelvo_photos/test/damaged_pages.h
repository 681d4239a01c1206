// Damage as a failing disk leaves it in an SQLite file: pages overwritten
// in place, the file's length kept.
#pragma once

#include <QString>
#include <QStringList>

namespace kelvo::testing {

// Overwrites the pages of the trees (tables or indexes, by name) of the
// closed database at `path`, only those of `pageType` ("leaf", "internal")
// when given, only the lowest with `firstOnly`; answers how many.
int overwritePagesOf(const QString& path, const QStringList& trees, const char* pageType = nullptr, bool firstOnly = false);
// Moves the change counter of a database in rollback mode, as another
// writer would, so a connection that keeps its pages reads them again.
void markChanged(const QString& path);

}  // namespace kelvo::testing
