// The running copy's lock and hand-over on real files and sockets: a lock
// file no process holds is taken over whatever its mode, one that is held
// never is, nothing at its place holds a start up, and the hand-over
// socket is never made in a runtime folder that belongs to another user.
#include "held_lock_linux.h"
#include "running_copy_linux.h"

#include "disk_conditions.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

namespace kelvo::host {
namespace {

// Every entry of `folder` that a start moved aside as no lock.
QStringList movedAside(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("running.lock.not-a-lock-*")},
                                QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
}

// This user's lock file that no process holds is taken over (removed, not
// kept aside: a crash leaves one behind every time) whatever its mode; one
// that is held never is. A lock of no permissions is still this user's to
// test and remove: checked without root's override of file permissions,
// which would open it whatever its mode.
TEST(HeldLock, ThisUsersLockIsRemovedWhateverItsModeUnlessItIsHeld) {
  if (testing::ranWithoutFileOverride()) return;
  testing::ScratchFolder folder;
  const auto readWrite = QFile::ReadOwner | QFile::WriteOwner;
  for (const QFileDevice::Permissions mode : {QFileDevice::Permissions(readWrite), QFileDevice::Permissions()}) {
    for (const bool held : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (held ? "held" : "held by no one") << ", mode " << int(mode));
      const QString lock = folder.file(QStringLiteral("running.lock"));
      QFile made(lock);
      ASSERT_TRUE(made.open(QIODevice::WriteOnly));
      made.close();
      // Its holder took its native lock before its mode was taken away.
      const int holder = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(holder, 0);
      if (held) {
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
      }
      ASSERT_TRUE(QFile::setPermissions(lock, mode));
      if (mode == QFileDevice::Permissions()) {
        ASSERT_FALSE(QFile(lock).open(QIODevice::ReadOnly)) << "this process opens a file of no permissions";
      }
      EXPECT_EQ(RemoveLockNoOneHolds(lock), !held);
      EXPECT_EQ(QFileInfo::exists(lock), held);
      EXPECT_EQ(movedAside(folder.path()), QStringList()) << "this user's own lock was kept aside";
      ::close(holder);
      QFile::remove(lock);
    }
  }
}

// A copy that gives its lock up removes only its own file: one that took
// its name meanwhile (another start's fresh lock) stays.
TEST(HeldLock, GivingTheLockUpLeavesAFileThatTookItsName) {
  testing::ScratchFolder folder;
  const QString path = folder.file(QStringLiteral("running.lock"));
  LockFile lock(path);
  ASSERT_EQ(lock.TryLock(), LockFile::Attempt::taken);
  QFile fresh(folder.file(QStringLiteral("fresh")));
  ASSERT_TRUE(fresh.open(QIODevice::WriteOnly) && fresh.write("another start's lock\n") > 0);
  fresh.close();
  ASSERT_EQ(::rename(QFile::encodeName(fresh.fileName()).constData(), QFile::encodeName(path).constData()), 0);
  lock.Unlock();
  QFile kept(path);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "the other start's lock was removed";
  EXPECT_EQ(kept.readAll(), QByteArray("another start's lock\n"));
}

mode_t kindAt(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// What stands at the lock file's place and is no lock file of this user's
// is never followed nor opened to be read (a pipe's open waits for a
// writer, a device's reads never end): another file a link leads to keeps
// its mode, a pipe a link leads to is left as it is, and whatever stood
// there is moved aside whole under a name that says so, so that the start
// goes on with a lock of its own. Checked without root's override of file
// permissions, which would open another user's file whatever its mode.
TEST(HeldLock, WhatStandsAtTheLocksPlaceIsNeverFollowedAndMovedAsideForTheStart) {
  if (testing::ranWithoutFileOverride()) return;
  struct Case {
    const char* name;
    std::function<void(const QString& lock, const QString& other, const QString& pipe)> place;
  };
  const Case cases[] = {
      {"a link to another file of no permissions", [](const QString& lock, const QString& other, const QString&) {
         ASSERT_TRUE(QFile::link(other, lock));
       }},
      {"a link that leads nowhere", [](const QString& lock, const QString& other, const QString&) {
         ASSERT_TRUE(QFile::link(other + QStringLiteral(".gone"), lock));
       }},
      {"a folder", [](const QString& lock, const QString&, const QString&) {
         ASSERT_TRUE(QDir().mkpath(lock));
         QFile kept(lock + QStringLiteral("/kept.txt"));
         ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
       }},
      {"a named pipe", [](const QString& lock, const QString&, const QString&) {
         ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
       }},
      {"a link to a named pipe", [](const QString& lock, const QString&, const QString& pipe) {
         ASSERT_TRUE(QFile::link(pipe, lock));
       }},
      {"a link to /dev/zero", [](const QString& lock, const QString&, const QString&) {
         ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), lock));
       }},
      {"a device", [](const QString& lock, const QString&, const QString&) {
         // The same device as /dev/zero, under the lock's name.
         ASSERT_EQ(::mknod(QFile::encodeName(lock).constData(), S_IFCHR | 0600, makedev(1, 5)), 0) << std::strerror(errno);
       }},
      {"another user's file", [](const QString& lock, const QString&, const QString&) {
         QFile made(lock);
         ASSERT_TRUE(made.open(QIODevice::WriteOnly));
         made.close();
         ASSERT_TRUE(QFile::setPermissions(lock, QFile::ReadOwner | QFile::WriteOwner));
         ASSERT_EQ(::chown(QFile::encodeName(lock).constData(), 65534, 65534), 0) << std::strerror(errno);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::strcmp(c.name, "a device") == 0 && ::geteuid() != 0) continue;  // only root makes devices
    if (std::strcmp(c.name, "another user's file") == 0 && ::geteuid() != 0) continue;  // only root gives files away
    testing::ScratchFolder home;
    const QString support = home.file(QStringLiteral("support"));
    ASSERT_TRUE(QDir().mkpath(support));
    const QString lock = support + QStringLiteral("/running.lock");
    const QString other = home.file(QStringLiteral("other file"));
    QFile made(other);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    ASSERT_TRUE(QFile::setPermissions(other, QFileDevice::Permissions()));
    const QString pipe = home.file(QStringLiteral("a pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    c.place(lock, other, pipe);
    const QString leadsTo = QFileInfo(lock).symLinkTarget();
    const mode_t kind = kindAt(lock);

    RunningCopy running(support);
    EXPECT_EQ(running.Claim(), StartClaim::first);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(other).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0u) << "the other file's mode was changed";
    EXPECT_EQ(kindAt(pipe), mode_t(S_IFIFO)) << "the pipe a link led to was changed";
    ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) << "the start holds no lock file of its own";
    const QFileInfoList aside = QDir(support).entryInfoList({QStringLiteral("running.lock.not-a-lock-*")},
                                                            QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(kindAt(aside[0].filePath()), kind);
    EXPECT_EQ(aside[0].symLinkTarget(), leadsTo);
    if (kind == S_IFDIR) {
      EXPECT_TRUE(QFileInfo::exists(aside[0].filePath() + QStringLiteral("/kept.txt")));
    }
  }
}

// A running copy whose event loop runs on a thread of its own, answering
// later starts as the program's loop does, for as long as this lives; its
// loop turns `answerAfter` after it holds the folder.
class RunningElsewhere final : public QThread {
 public:
  explicit RunningElsewhere(QString support, std::chrono::milliseconds answerAfter = {})
      : support_(std::move(support)), answerAfter_(answerAfter) {
    start();
    claimed_.acquire();
  }
  ~RunningElsewhere() override {
    quit();
    wait();
  }
  RunningElsewhere(const RunningElsewhere&) = delete;
  RunningElsewhere& operator=(const RunningElsewhere&) = delete;

  StartClaim claim() const { return claim_; }

 protected:
  void run() override {
    RunningCopy copy(support_);
    claim_ = copy.Claim();
    claimed_.release();
    QThread::msleep(static_cast<unsigned long>(answerAfter_.count()));
    exec();
  }

 private:
  QString support_;
  std::chrono::milliseconds answerAfter_;
  StartClaim claim_ = StartClaim::noAnswer;
  QSemaphore claimed_;
};

class RuntimeFolder {
 public:
  explicit RuntimeFolder(const QString& folder) : before_(qgetenv("XDG_RUNTIME_DIR")) {
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
  }
  ~RuntimeFolder() { qputenv("XDG_RUNTIME_DIR", before_); }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;

 private:
  QByteArray before_;
};

// Where no socket can be made beside the lock, the runtime folder is used
// when it is this user's; one of another user's (anyone may write in it)
// is passed over, and a later start still finds the running copy.
TEST(RunningCopyHandOver, TheRuntimeFolderIsUsedOnlyWhenItIsThisUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  for (const bool others : {false, true}) {
    SCOPED_TRACE(others ? "another user's runtime folder" : "this user's runtime folder");
    testing::ScratchFolder home;
    const QString support = home.file(QStringLiteral("support"));
    // What stands in the socket's place beside the lock cannot be replaced by one.
    ASSERT_TRUE(QDir().mkpath(support + QStringLiteral("/running.socket/kept")));
    const QString runtime = home.file(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                   QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                                   QFile::WriteOther | QFile::ExeOther));
    if (others) {
      ASSERT_EQ(::chown(QFile::encodeName(runtime).constData(), 65534, 65534), 0);
    }
    const RuntimeFolder set(runtime);
    const RunningElsewhere running(support);
    ASSERT_EQ(running.claim(), StartClaim::first);
    const QStringList inRuntime = QDir(runtime).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(inRuntime.size(), others ? 0 : 1) << inRuntime.join(' ').toStdString();
    RunningCopy later(support);
    EXPECT_EQ(later.Claim(), StartClaim::handedOver);
  }
}

// `name` in the folder held open as `folder`, by a path short enough for a
// socket's address however long the folder's own path is.
QString throughOpenFolder(int folder, const char* name) {
  return QStringLiteral("/proc/self/fd/%1/").arg(folder) + QLatin1String(name);
}

// A copy of the program in a process of its own that holds the folder (its
// lock file locked, its socket listening) and is stopped, as by a
// terminal's Ctrl+Z or a debugger, for as long as this lives.
class StoppedCopy {
 public:
  explicit StoppedCopy(const QString& support) {
    const int folder = ::open(QFile::encodeName(support).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const QByteArray lockPath = QFile::encodeName(support + QStringLiteral("/running.lock"));
    const QByteArray socketPath = QFile::encodeName(throughOpenFolder(folder, "running.socket"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
    int ready[2] = {-1, -1};
    if (folder < 0 || ::pipe2(ready, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only calls that are safe in the child of a process with threads.
      const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0 || listening < 0 ||
          ::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
          ::listen(listening, 8) != 0)
        ::_exit(1);
      const char byte = 1;
      if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    const bool listening = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    ::close(folder);
    int status = 0;
    stopped_ = listening && ::kill(pid_, SIGSTOP) == 0 && ::waitpid(pid_, &status, WUNTRACED) == pid_ &&
               WIFSTOPPED(status);
  }
  ~StoppedCopy() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  StoppedCopy(const StoppedCopy&) = delete;
  StoppedCopy& operator=(const StoppedCopy&) = delete;

  bool stopped() const { return stopped_; }

 private:
  pid_t pid_ = -1;
  bool stopped_ = false;
};

// The kernel takes a later start's request even for a copy that is
// stopped: the later start tells it once the copy has neither answered nor
// worked for a moment, long before the longest wait it gives a copy that
// works on.
TEST(RunningCopyHandOver, AStoppedCopyIsToldAfterAMoment) {
  testing::ScratchFolder home;
  const QString support = home.file(QStringLiteral("support"));
  ASSERT_TRUE(QDir().mkpath(support));
  const StoppedCopy stopped(support);
  ASSERT_TRUE(stopped.stopped());
  RunningCopy later(support);
  QElapsedTimer waited;
  waited.start();
  EXPECT_EQ(later.Claim(), StartClaim::noAnswer);
  // A moment is two seconds; the longest wait, ten.
  EXPECT_LT(waited.elapsed(), 6000) << "the stopped copy was waited for as one that works on";
}

// A copy that is busy when asked (its processor time grows while its main
// thread waits for nothing, as it waits for a worker's result) is given
// more than a moment to answer, and answers.
TEST(RunningCopyHandOver, ACopyThatWorksOnIsGivenMoreThanAMoment) {
  testing::ScratchFolder home;
  const QString support = home.file(QStringLiteral("support"));
  // It answers a little later than a moment; its workers work all the
  // while, several of them, so that its time grows on a starved machine too.
  const RunningElsewhere busy(support, std::chrono::milliseconds(2500));
  ASSERT_EQ(busy.claim(), StartClaim::first);
  std::atomic<bool> answered{false};
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&] {
      while (!answered.load(std::memory_order_relaxed)) {
      }
    });
  // The later start asks from a thread of its own, so that the process's
  // main thread (the one the kernel tells the state of) waits for nothing
  // but its end.
  StartClaim claim = StartClaim::noAnswer;
  std::thread later([&] {
    RunningCopy copy(support);
    claim = copy.Claim();
  });
  later.join();
  answered = true;
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(claim, StartClaim::handedOver);
}

// A copy on its way out: it holds the folder's lock and listens, and at the
// first request closes the connection unanswered and gives the lock up, as
// a copy does that is closing.
class LeavingCopy final : public QThread {
 public:
  explicit LeavingCopy(QString support) : support_(std::move(support)) {
    start();
    ready_.acquire();
  }
  ~LeavingCopy() override {
    quit();
    wait();
  }
  LeavingCopy(const LeavingCopy&) = delete;
  LeavingCopy& operator=(const LeavingCopy&) = delete;

  bool holds() const { return holds_; }

 protected:
  void run() override {
    const int folder = ::open(QFile::encodeName(support_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    LockFile lock(support_ + QStringLiteral("/running.lock"));
    QLocalServer server;
    holds_ = folder >= 0 && lock.TryLock() == LockFile::Attempt::taken &&
             server.listen(throughOpenFolder(folder, "running.socket"));
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&] {
      if (QLocalSocket* socket = server.nextPendingConnection()) socket->abort();
      server.close();
      lock.Unlock();
    });
    ready_.release();
    exec();
    if (folder >= 0) ::close(folder);
  }

 private:
  QString support_;
  bool holds_ = false;
  QSemaphore ready_;
};

TEST(RunningCopyHandOver, ACopyOnItsWayOutIsWaitedOutAndTheFolderTaken) {
  testing::ScratchFolder home;
  const QString support = home.file(QStringLiteral("support"));
  ASSERT_TRUE(QDir().mkpath(support));
  const LeavingCopy leaving(support);
  ASSERT_TRUE(leaving.holds());
  RunningCopy later(support);
  EXPECT_EQ(later.Claim(), StartClaim::first);
}

}  // namespace
}  // namespace kelvo::host
