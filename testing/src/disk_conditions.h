// Disks as users meet them: a full one, and a file the user may not read.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QString>

#include "test_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#if defined(Q_OS_LINUX)
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#endif

namespace kelvo::testing {

// A small file system of its own (a RAM disk of `bytes`) mounted on
// `folder` while it lives, where the system lets the test mount one (as
// root on Linux); fill it to make a full disk.
class SmallDisk {
 public:
  SmallDisk(const QString& folder, qint64 bytes) : folder_(folder) {
    QDir().mkpath(folder);
#if defined(Q_OS_LINUX)
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       options.constData()) == 0;
#else
    (void)bytes;
#endif
  }
  ~SmallDisk() {
#if defined(Q_OS_LINUX)
    if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
#endif
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }

  // Writes a file "filler" until the disk is full.
  void fill() const {
    QFile filler(folder_ + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
  }

  // Writes a file "filler" until no more than `bytes` are left free (the
  // disk counts whole blocks of 4 KB).
  void leaveFree(qint64 bytes) const {
    QFile filler(folder_ + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return;
    const QByteArray block(4096, 'f');
    while (QStorageInfo(folder_).bytesAvailable() > bytes && filler.write(block) == block.size()) {
    }
  }

  // Nothing can be written on it any more, not even by root.
  bool makeReadOnly() const {
#if defined(Q_OS_LINUX)
    return mounted_ && ::mount(nullptr, QFile::encodeName(folder_).constData(), nullptr,
                               MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
#else
    return false;
#endif
  }

 private:
  QString folder_;
  bool mounted_ = false;
};

#if defined(Q_OS_LINUX)
// While it lives, no file of this process grows beyond `bytes`: a write
// past it fails ("File too large") as a write to a full disk does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &before_);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &before_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit before_{};
};
#endif

// While it lives, this thread's file access is checked as an ordinary
// user's would be (root's access is never refused), so that a file can be
// made unreadable to it with its permissions alone.
class AsOrdinaryUser {
 public:
#if defined(Q_OS_LINUX)
  AsOrdinaryUser() : root_(::geteuid() == 0) {
    if (root_) ::setfsuid(65534);
  }
  ~AsOrdinaryUser() {
    if (root_) ::setfsuid(0);
  }
#else
  AsOrdinaryUser() = default;
#endif
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

 private:
  [[maybe_unused]] bool root_ = false;
};

// Root opens a file whatever its permissions, and the suite runs as root.
// A test that needs a file the program cannot open, where the program opens
// it on threads of its own (a worker, the pool: AsOrdinaryUser holds for the
// calling thread only), begins with
//   if (testing::ranWithoutFileOverride()) return;
// As root, that runs the same test again in a child process without root's
// override of file permissions (capsh drops cap_dac_override and
// cap_dac_read_search), its failures told here, and returns true; in that
// child, and for an ordinary user, it returns false and the test goes on.
inline bool ranWithoutFileOverride() {
#if defined(Q_OS_LINUX)
  constexpr char kChild[] = "KELVO_WITHOUT_FILE_OVERRIDE";
  if (::geteuid() != 0 || qEnvironmentVariableIsSet(kChild)) return false;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString name = QString::fromLatin1(test->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(test->name());
  QProcess child;
  QProcessEnvironment settings = QProcessEnvironment::systemEnvironment();
  settings.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
  child.setProcessEnvironment(settings);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QStringLiteral("capsh"), {QStringLiteral("--drop=cap_dac_override,cap_dac_read_search"), QStringLiteral("--"),
                                        QStringLiteral("-c"), QStringLiteral("exec \"$0\" --gtest_filter=\"$1\""),
                                        QCoreApplication::applicationFilePath(), name});
  const bool ended = child.waitForFinished(10 * 60 * 1000);
  const QByteArray said = child.readAll();
  EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
              said.contains("[  PASSED  ] 1 test."))
      << "without root's file-permission override"
      << (child.error() == QProcess::UnknownError ? std::string() : " (" + child.errorString().toStdString() + ")")
      << ":\n" << said.toStdString();
  return true;
#else
  return false;
#endif
}

// Lets an ordinary user reach `folder` (inside the test's home): the
// folder is opened to everyone and each folder above it, up to the home,
// may be passed through. Returns false when a permission could not be set.
inline bool openToOthers(const QString& folder) {
  if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                         QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                         QFile::ExeOther))
    return false;
  const QString home = QDir(homeFolder()).canonicalPath();
  for (QDir above(QDir(folder).canonicalPath()); above.cdUp() && above.path().startsWith(home);) {
    if (!QFile::setPermissions(above.path(), QFile::permissions(above.path()) | QFile::ExeGroup | QFile::ExeOther))
      return false;
  }
  return true;
}

// Takes every permission from the file at `path`, in a folder opened with
// openToOthers, and checks that an ordinary user is refused it for that
// alone: a file beside it that anyone may read opens for that user (every
// folder on the way can be passed), and this one does not. False when
// either check fails.
inline bool closedByItsMode(const QString& path) {
  const QString beside = path + QStringLiteral(".open-beside");
  {
    QFile open(beside);
    if (!open.open(QIODevice::WriteOnly)) return false;
  }
  bool opens = false;
  bool closed = false;
  if (QFile::setPermissions(beside, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther) &&
      QFile::setPermissions(path, QFileDevice::Permissions())) {
    AsOrdinaryUser user;
    opens = QFile(beside).open(QIODevice::ReadOnly);
    closed = !QFile(path).open(QIODevice::ReadOnly);
  }
  QFile::remove(beside);
  return opens && closed;
}

}  // namespace kelvo::testing
