// The running copy's lock file, told held by the lock itself rather than
// by what the file says: the copy makes the file anew and takes an
// exclusive native lock (flock) on it for as long as it runs; the kernel
// gives that lock up however the holder ends. A lock file whose native
// lock is free is held by no one, be it empty (a power cut just after it
// was made), damaged, unreadable, or naming a process that has come back
// under another program's or another folder's copy.
//
// Nothing here waits on what stands at the lock's place or follows a link
// there: the file is only ever made (never opened by its name to be
// read), and what is found at its place is looked at without opening it
// before anything opens it, and then only when it is a regular file.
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

// The lock file of one folder, held by this process from a successful
// TryLock until Unlock (or its end). Use it under the folder's hold.
class LockFile {
 public:
  explicit LockFile(const QString& path) : path_(path) {}
  ~LockFile() { Unlock(); }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  enum class Attempt {
    taken,   // made and locked: this process holds it
    held,    // something stands at its place already
    cannot,  // no file can be made there (a full disk, a folder that cannot be written)
  };
  // Makes the file, locks it and writes this process's details into it
  // (its id, its program's name and the machine's, a line each), without
  // waiting and without opening anything that stands at its place.
  Attempt TryLock();
  // Removes the file, while its place still names it, and lets go.
  void Unlock();

  bool IsLocked() const { return descriptor_ >= 0; }
  const QString& FileName() const { return path_; }
  // What the last failed attempt met, in words.
  const QString& Failure() const { return failure_; }

 private:
  QString path_;
  int descriptor_ = -1;
  QString failure_;
};

// Removes the lock file when no process holds its native lock; true once
// the file is gone. What stands at its place is looked at before it is
// opened and never followed: a folder, a link (dangling or not, to a file,
// a pipe or a device), a pipe, a device, a socket, or another user's file
// that no process holds (or that this user may not open), is moved aside
// under a name that says so and named on the error stream, so that the
// start can make its lock there. Call it under the folder's hold.
bool RemoveLockNoOneHolds(const QString& lockFile);

}  // namespace kelvo::host
