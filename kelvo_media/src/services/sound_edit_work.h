// Where the sound editor keeps the working files of an unfinished edit:
// a folder named by the edited file's path in the "audio_edit" folder of
// the application-support folder, named in the edit's "audio_edit" draft
// ("work" the current working file, "clip" the copied part).
#pragma once

#include "json_files.h"

#include <QString>

namespace kelvo {

// The 64-bit FNV-1a hash of the path's UTF-8 bytes in lower-case hex.
QString soundEditFingerprint(const QString& path);
// The working folder of an edited file.
QString soundEditFolderOf(const QString& path);

// The draft of `from` made ready to be the draft of `to` (the file renamed):
// the working files it names in `from`'s working folder are linked, else
// copied, into `to`'s, and the answer names them there. The old files stay
// until the old draft has gone. Throws std::runtime_error when a file
// cannot be put there. Reads and writes the disk: run it on a worker.
Json carrySoundEditWork(const Json& draft, const QString& from, const QString& to);

}  // namespace kelvo
