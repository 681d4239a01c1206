#include "held_lock_linux.h"

#include "running_copy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QSysInfo>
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

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the name `path` while it still names the file open as
// `descriptor`: one put in its place meanwhile stays.
bool UnlinkIfStillNamed(const QByteArray& path, int descriptor) {
  struct stat opened {}, named {};
  return ::fstat(descriptor, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && SameFile(opened, named) &&
         ::unlink(path.constData()) == 0;
}

// Opens the regular file found at `path` (and held as `place`, an O_PATH
// descriptor) to test its native lock, never through a link and never
// waiting. Answers the descriptor, or -1 with errno set when this user
// cannot open it or something else took its place meanwhile.
int OpenForLockTest(const QByteArray& path, int place, const struct stat& found) {
  const int descriptor = ::open(path.constData(), kLockTestFlags | O_NOFOLLOW);
  if (descriptor >= 0) {
    struct stat opened {};
    if (::fstat(descriptor, &opened) == 0 && SameFile(opened, found)) return descriptor;
    ::close(descriptor);
    errno = EAGAIN;
    return -1;
  }
  if (errno != EACCES || found.st_uid != ::geteuid()) return -1;
  // A lock file this user cannot read is still this user's to test: its
  // holder, if any, keeps its native lock whatever the file's mode. The
  // mode is set on the file held open here, never on what a name leads to.
  const QByteArray held = "/proc/self/fd/" + QByteArray::number(place);
  if (::chmod(held.constData(), S_IRUSR | S_IWUSR) != 0) {
    errno = EACCES;
    return -1;
  }
  return ::open(held.constData(), kLockTestFlags);
}

// What stands at the lock file's place and is no lock file of this user's
// (a folder, a link, a pipe, a device) is moved aside under a name that
// says so ("running.lock.not-a-lock-<stamp>"), kept whole and named on the
// error stream, so that a lock can be made in its place. True once it is
// moved.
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

bool WriteAll(int descriptor, const QByteArray& bytes) {
  for (qsizetype at = 0; at < bytes.size();) {
    const ssize_t written = ::write(descriptor, bytes.constData() + at, std::size_t(bytes.size() - at));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += written;
  }
  return true;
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

LockFile::Attempt LockFile::TryLock() {
  if (IsLocked()) return Attempt::taken;
  const QByteArray path = QFile::encodeName(path_);
  // Made anew or not at all: whatever stands at the place already, a link
  // included, is never opened here.
  const int made = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                          S_IRUSR | S_IWUSR);
  if (made < 0) {
    const int error = errno;
    failure_ = QString::fromLocal8Bit(std::strerror(error));
    return error == EEXIST ? Attempt::held : Attempt::cannot;
  }
  if (::flock(made, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      // A start that found the file just made tests it: the file is its to
      // remove, once it sees that no one holds it.
      ::close(made);
      failure_ = QStringLiteral("another start is testing it");
      return Attempt::held;
    }
    // A file system without native locks: the file alone marks the folder.
    std::fprintf(stderr, "host: error: cannot take the native lock of %s: %s\n", path.constData(), std::strerror(errno));
  }
  const QByteArray details = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                             QCoreApplication::applicationName().toUtf8() + '\n' +
                             QSysInfo::machineHostName().toUtf8() + '\n';
  if (!WriteAll(made, details)) {
    failure_ = QString::fromLocal8Bit(std::strerror(errno));
    UnlinkIfStillNamed(path, made);
    ::close(made);
    return Attempt::cannot;
  }
  descriptor_ = made;
  return Attempt::taken;
}

void LockFile::Unlock() {
  if (!IsLocked()) return;
  UnlinkIfStillNamed(QFile::encodeName(path_), descriptor_);
  ::close(descriptor_);
  descriptor_ = -1;
}

bool RemoveLockNoOneHolds(const QString& lockFile) {
  const QByteArray path = QFile::encodeName(lockFile);
  // The place itself, never what a link there leads to, and never opened
  // for reading (a pipe's open would wait for a writer).
  const int place = ::open(path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (place < 0) return errno == ENOENT;
  bool removed = false;
  struct stat found {};
  if (::fstat(place, &found) != 0) {
    // Nothing to go by: the next round looks again.
  } else if (!S_ISREG(found.st_mode)) {
    // A folder, a link, a pipe, a device, a socket.
    removed = MoveAsideWhatIsNoLock(path);
  } else if (const int descriptor = OpenForLockTest(path, place, found); descriptor >= 0) {
    // Held by no process: this user's own lock goes; another user's is
    // kept whole, aside.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
      removed = found.st_uid == ::geteuid() ? UnlinkIfStillNamed(path, descriptor) : MoveAsideWhatIsNoLock(path);
    ::close(descriptor);
  } else if (errno == EACCES && found.st_uid != ::geteuid()) {
    // Another user's file that this one may not even open.
    removed = MoveAsideWhatIsNoLock(path);
  }
  ::close(place);
  return removed;
}

}  // namespace kelvo::host
