// The mark of a recording folder that is in use: a lock file in the folder
// held open with an exclusive OS lock (flock on Linux, LockFileEx on
// Windows) by whoever works on the recording: the recorder while it
// records and until the roll has its copy, the recovery while it files
// it. The OS lets go of the lock when its holder ends, however it ends, so
// a folder left by a crash is free again at once.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace kelvo {

class RecordingLock {
 public:
  // The lock file's name inside a recording folder.
  static inline const QString kName = QStringLiteral("recording.lock");

  // Takes the lock of `folder` (which must exist), without waiting;
  // nothing when another holder has it or the file cannot be made.
  static std::unique_ptr<RecordingLock> take(const QString& folder);

  // Removes from `folder` what the recording made there (isRecordingFile),
  // its lock file too, the pieces before anything else (a kill midway
  // leaves a folder without a piece, which is never filed again), then the
  // folder once nothing else is in it: removed while `lock` (the folder's)
  // is still held, so nobody takes a piece in between, and, where an open
  // lock file keeps a folder, once more after the lock is let go. Anything
  // else in it (a folder, a link, a file of another name) stays, and the
  // folder with it; `notMade`, when given, gets their names. Whether the
  // folder is gone. Blocks.
  static bool removeFolder(const QString& folder, std::shared_ptr<RecordingLock> lock, QStringList* notMade = nullptr);

  ~RecordingLock();  // lets go
  RecordingLock(const RecordingLock&) = delete;
  RecordingLock& operator=(const RecordingLock&) = delete;

 private:
  explicit RecordingLock(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};

}  // namespace kelvo
