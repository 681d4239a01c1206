// Saving a copy of a media file where the user chooses, through the
// system's save dialog.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kelvo {

// The file to save, named by its path; made by the caller for one call.
struct FileToSave {
  QString path;
};

// Asks where to save a copy of `file`, suggesting `name`, and copies it
// there, replacing a file of that name: answers "Saved.", or nothing when
// the user cancels. Choosing the file itself answers "Saved." and copies
// nothing. The copy goes to a temporary name first and is renamed, so a
// failed copy leaves the target as it was. A failure to copy fails.
QCoro::Task<std::optional<QString>> saveFileToDevice(FileToSave file, QString name);

// The copy step alone (on the calling thread): `source` onto `target`. A
// write that fails says the disk's own reason ("No space left on device"),
// also when it first stopped short.
void copyFileReplacing(const QString& source, const QString& target);

}  // namespace kelvo
