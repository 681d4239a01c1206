// Where a running recording is written: a folder of its own in
// "recording_parts" holding "session.json" (the recording's start), the
// recording as its one piece and the folder's lock file. A recording cut
// off by a crash or a kill is then found and filed by the recovery at the
// next start. The folder stays locked (see RecordingLock) from its making
// until the roll holds a copy of the recording, so no recovery, of this
// program or of a second one running, takes a recording that is still
// being written or handed over; only then is the folder removed.
#pragma once

#include "services/camera_item.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

namespace kelvo {

class CameraRoll;

class RecordingFolder {
 public:
  RecordingFolder() = delete;

  // Makes a new recording folder, locked, with its "session.json" for a
  // recording started at `startedAt` and answers the path its piece is to
  // be written at. Throws std::runtime_error when the folder cannot be
  // made, with the disk-full sentence when its disk has no room for a
  // recording (nothing is made then).
  static QCoro::Task<QString> make(QDateTime startedAt);

  // Removes the folder of the piece at `piece` with what is left in it,
  // letting go of its lock; a path outside "recording_parts" is left
  // alone. Failures are logged.
  static QCoro::Task<void> remove(QString piece);

  // Lets go of the lock of the piece's folder and leaves the folder for
  // the recovery at the next start.
  static void release(const QString& piece);

  // What of the stopped recording at `piece` is filed, judged as the
  // recovery at the next start judges a piece (RecordingSession::
  // playableOf): the piece itself when all of it plays; else a copy of
  // what plays of it in the temporary folder, which from then on stands
  // for the piece: fileIn files it under the recording's time, and
  // remove and release take the piece's folder by it (and delete it).
  // Nothing when nothing of it plays. Decodes the recording, through
  // FFmpeg.
  static QCoro::Task<std::optional<QString>> playable(QString piece);

  // Files the stopped recording at `piece` in `roll` as the recovery
  // does: once, under the recording's start time, so that a copy the roll
  // stored before a kill cut this short is recognised at the next start.
  // The folder goes once the roll holds the copy. When the roll cannot
  // take it, the folder is let go for the next start and the error thrown.
  // A file outside the recording folders is simply added.
  static QCoro::Task<CameraItem> fileIn(CameraRoll& roll, QString piece, QString mime);

  // Whether `path` is a piece in a recording folder, or what plays of one.
  static bool holds(const QString& path);
};

}  // namespace kelvo
