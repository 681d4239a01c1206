// Where a running recording is written: a folder of its own in
// "recording_parts" holding "session.json" (the recording's start) and the
// recording as its one piece. A recording cut off by a crash or a kill is
// then found and filed by the recovery at the next start; a recording that
// ends normally is taken out and its folder removed.
#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

namespace kelvo {

class RecordingFolder {
 public:
  RecordingFolder() = delete;

  // Makes a new recording folder with its "session.json" for a recording
  // started at `startedAt` and answers the path its piece is to be written
  // at. Throws std::runtime_error when the folder cannot be made.
  static QCoro::Task<QString> make(QDateTime startedAt);

  // Removes the folder of the piece at `piece` with what is left in it; a
  // path outside "recording_parts" is left alone. Failures are logged.
  static QCoro::Task<void> remove(QString piece);
};

}  // namespace kelvo
