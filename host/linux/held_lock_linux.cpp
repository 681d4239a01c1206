#include "held_lock_linux.h"

#include "running_copy.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::host {
namespace {

int OpenForLockTest(const QByteArray& path) {
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int descriptor = ::open(path.constData(), flags);
  // A lock file this user cannot read is still this user's to test: its
  // holder, if any, keeps its native lock whatever the file's mode.
  if (descriptor < 0 && errno == EACCES && ::chmod(path.constData(), S_IRUSR | S_IWUSR) == 0)
    descriptor = ::open(path.constData(), flags);
  return descriptor;
}

}  // namespace

FolderHold::FolderHold(int folderDescriptor) {
  if (folderDescriptor < 0) return;
  // Others hold it for a few system calls; one stopped right then (a
  // terminal's Ctrl+Z) must not stop this start for good.
  const QDeadlineTimer deadline(kRunningCopyWait);
  while (::flock(folderDescriptor, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK || deadline.hasExpired()) return;
    QThread::msleep(1);
  }
  descriptor_ = folderDescriptor;
}

FolderHold::~FolderHold() {
  if (descriptor_ >= 0) ::flock(descriptor_, LOCK_UN);
}

bool RemoveLockNoOneHolds(const QString& lockFile) {
  const QByteArray path = QFile::encodeName(lockFile);
  const int descriptor = OpenForLockTest(path);
  if (descriptor < 0) return errno == ENOENT;
  bool removed = false;
  struct stat opened {}, named {};
  if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::fstat(descriptor, &opened) == 0 &&
      ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
    removed = ::unlink(path.constData()) == 0;
  ::close(descriptor);
  return removed;
}

}  // namespace kelvo::host
