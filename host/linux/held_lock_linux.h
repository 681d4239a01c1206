// Whether any process still holds a lock file, told by the lock itself
// rather than by what the file says. A QLockFile takes an exclusive native
// lock (flock) on its file as it makes it and keeps it while it lives; the
// kernel gives that lock up however the holder ends. A lock file whose
// native lock is free is held by no one, be it empty (a power cut just
// after it was made), damaged, unreadable, or naming a process that has
// come back under another program's or another folder's copy.
#pragma once

#include <QString>

namespace kelvo::host {

// An exclusive native lock on a folder (given as an open descriptor) for as
// long as this lives, under which this program makes, takes over and gives
// up its lock file there, so that a start taking over a lock never removes
// one just being made or given up. Without a descriptor it holds nothing.
class FolderHold {
 public:
  explicit FolderHold(int folderDescriptor);
  ~FolderHold();
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;

 private:
  int descriptor_ = -1;
};

// Removes the lock file when no process holds its native lock; true once
// the file is gone. It is never followed through a link: a folder, a link
// (dangling or not) or anything else that is no file at its place is moved
// aside under a name that says so and named on the error stream, so that
// the start can make its lock there. Call it under the folder's hold.
bool RemoveLockNoOneHolds(const QString& lockFile);

}  // namespace kelvo::host
