// The running copy's lock and hand-over on real files and sockets: a lock
// file no process holds is taken over whatever its mode, one that is held
// never is, nothing at its place holds a start up, and the hand-over
// socket is never made in a runtime folder that belongs to another user.
#include "held_lock_linux.h"
#include "running_copy_linux.h"

#include "disk_conditions.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fcntl.h>

namespace kelvo::host {
namespace {

// A lock file of no permissions is still this user's to test and remove:
// checked without root's override of file permissions, which would open it
// whatever its mode.
TEST(HeldLock, ALockOfNoPermissionsIsTakenOverUnlessItIsHeld) {
  if (testing::ranWithoutFileOverride()) return;
  testing::ScratchFolder folder;
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "held by no one");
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
    ASSERT_TRUE(QFile::setPermissions(lock, QFileDevice::Permissions()));
    ASSERT_FALSE(QFile(lock).open(QIODevice::ReadOnly)) << "this process opens a file of no permissions";
    EXPECT_EQ(RemoveLockNoOneHolds(lock), !held);
    EXPECT_EQ(QFileInfo::exists(lock), held);
    ::close(holder);
    QFile::remove(lock);
  }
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
// later starts as the program's loop does, for as long as this lives.
class RunningElsewhere final : public QThread {
 public:
  explicit RunningElsewhere(QString support) : support_(std::move(support)) {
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
    exec();
  }

 private:
  QString support_;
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

}  // namespace
}  // namespace kelvo::host
