// The temporary files of atomic writes that a kill left: a write goes to a
// name of its own beside its target ("preferences.json.Ab12Cd") and is
// renamed over the target, so one killed between the two leaves that name
// behind, and nothing else ever uses it again.
#pragma once

#include <QDateTime>
#include <QString>

namespace kelvo {

// Removes from `folder` (not below it) the user's own regular files named
// "<name>.json.<six letters or digits>" last changed before `now` (this
// start: only one copy of the program runs, so no write of another copy
// can own them). Answers how many went. Reads the disk: run it on a worker.
int removeWriteLeftovers(const QString& folder, const QDateTime& now);

}  // namespace kelvo
