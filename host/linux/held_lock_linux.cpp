#include "held_lock_linux.h"

#include "running_copy.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::host {
namespace {

constexpr int kLockTestFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Opens the lock file to test its native lock, never through a link: a
// link, whether or not it leads anywhere, fails with ELOOP. Answers the
// descriptor, or -1 with errno set.
int OpenForLockTest(const QByteArray& path) {
  const int descriptor = ::open(path.constData(), kLockTestFlags | O_NOFOLLOW);
  if (descriptor >= 0 || errno != EACCES) return descriptor;
  // A lock file this user cannot read is still this user's to test: its
  // holder, if any, keeps its native lock whatever the file's mode. The
  // mode is set on the file held open here, never on what a name leads to.
  const int place = ::open(path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (place < 0) return -1;
  const QByteArray held = "/proc/self/fd/" + QByteArray::number(place);
  struct stat found {};
  int opened = -1;
  int failure = EACCES;
  if (::fstat(place, &found) == 0 && S_ISREG(found.st_mode) && found.st_uid == ::geteuid() &&
      ::chmod(held.constData(), S_IRUSR | S_IWUSR) == 0) {
    opened = ::open(held.constData(), kLockTestFlags);
    if (opened < 0) failure = errno;
  }
  ::close(place);
  errno = failure;
  return opened;
}

// What stands at the lock file's place and is no lock file (a folder, a
// link, a device) is moved aside under a name that says so
// ("running.lock.not-a-lock-<stamp>"), kept whole and named on the error
// stream, so that a lock can be made in its place. True once it is moved.
bool MoveAsideWhatIsNoLock(const QByteArray& path) {
  const QByteArray stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1();
  for (int n = 1; n < 100; ++n) {
    const QByteArray aside = path + ".not-a-lock-" + stamp + (n > 1 ? "-" + QByteArray::number(n) : QByteArray());
    if (::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, aside.constData(), RENAME_NOREPLACE) == 0) {
      std::fprintf(stderr, "host: %s is not a lock file; it was moved aside as %s\n", path.constData(),
                   aside.constData());
      return true;
    }
    if (errno != EEXIST) break;
  }
  std::fprintf(stderr, "host: error: %s is not a lock file and cannot be moved aside: %s\n", path.constData(),
               std::strerror(errno));
  return false;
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
  if (descriptor < 0) {
    if (errno == ENOENT) return true;
    // A link, dangling or not, or a socket.
    if (errno == ELOOP || errno == ENXIO) return MoveAsideWhatIsNoLock(path);
    return false;
  }
  bool removed = false;
  struct stat opened {}, named {};
  if (::fstat(descriptor, &opened) == 0 && !S_ISREG(opened.st_mode)) {
    ::close(descriptor);
    return MoveAsideWhatIsNoLock(path);
  }
  if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::fstat(descriptor, &opened) == 0 &&
      ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
    removed = ::unlink(path.constData()) == 0;
  ::close(descriptor);
  return removed;
}

}  // namespace kelvo::host
