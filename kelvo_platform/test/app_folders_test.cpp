/*
 * Checks where the application's folders are placed and which files count as its own, using real
 * scratch folders. Tests that depend on the environment change it through a guard before they call
 * the code, and the guard puts the old value back at the end of the test. The last test sets no
 * variable: it lays out a file, a link and a second folder, and asks about each.
 */
#include "app_folders.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Sets an environment variable for the scope of a test.
class ScopedEnv {
 public:
  // The members are set before the body runs, so the old value is read before it is overwritten.
  // `had_` is needed because qgetenv answers an empty array both for an unset variable and for an
  // empty one. Only the pointer to the name is kept, so the name must outlive the guard, as a
  // literal does.
  ScopedEnv(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value);
  }
  ~ScopedEnv() {
    if (had_) qputenv(name_, old_); else qunsetenv(name_);
  }

 private:
  const char* name_;
  QByteArray old_;
  bool had_;
};

TEST(AppFolders, ApplicationSupportIsMadeUnderTheDataHomeWithCompanyAndProduct) {
  testing::ScratchFolder dataHome;
  ScopedEnv env("XDG_DATA_HOME", dataHome.path().toUtf8());
  const QString support = AppFolders::applicationSupport();
  EXPECT_EQ(support, dataHome.path() + "/Kelvo Norra/Kelvo Norra Camera");
  EXPECT_TRUE(QFileInfo(support).isDir());
}

TEST(AppFolders, ApplicationSupportFallsBackToTheHomeDataFolder) {
  // A variable that is set but empty must count as no data home at all.
  ScopedEnv env("XDG_DATA_HOME", "");
  EXPECT_EQ(AppFolders::applicationSupportPath(), QDir::homePath() + "/.local/share/Kelvo Norra/Kelvo Norra Camera");
}

TEST(AppFolders, AnUnwritableApplicationSupportFolderIsReported) {
  testing::ScratchFolder dataHome;
  // The file takes the name of the upper folder, so the folder below it cannot be made even by
  // root, whom permissions would not stop.
  QFile blocker(dataHome.file("Kelvo Norra"));  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ScopedEnv env("XDG_DATA_HOME", dataHome.path().toUtf8());
  EXPECT_THROW(AppFolders::applicationSupport(), std::runtime_error);
}

TEST(AppFolders, PicturesFallBackInOrder) {
  testing::ScratchFolder home;
  ScopedEnv homeEnv("HOME", home.path().toUtf8());
  ScopedEnv configEnv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
  QDir(home.path()).mkpath(".config");
  const QString documents = home.path() + "/Documents";
  QDir().mkpath(documents);
  auto writeUserDirs = [&](const QString& pictures) {
    QFile dirs(home.path() + "/.config/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dirs.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"%1\"\nXDG_PICTURES_DIR=\"%2\"\n").arg(documents, pictures).toUtf8());
  };

  // 1. The desktop's Pictures folder, when it exists.
  const QString known = home.path() + "/Bilder";
  QDir().mkpath(known);
  // Written once: the later steps leave this file naming the same Pictures folder and only remove
  // folders, so they show that a folder must exist to be chosen.
  writeUserDirs(known);
  EXPECT_EQ(AppFolders::pictures(), known);

  // 2. It does not exist: "Pictures" in the user profile.
  QDir(known).removeRecursively();
  QDir().mkpath(home.path() + "/Pictures");
  EXPECT_EQ(AppFolders::pictures(), home.path() + "/Pictures");

  // 3. Neither: Documents.
  QDir(home.path() + "/Pictures").removeRecursively();
  EXPECT_EQ(AppFolders::pictures(), documents);
}

TEST(AppFolders, OwnFilesLieInTheUsersOrTheProgramsFoldersAfterLinksAreFollowed) {
  testing::ScratchFolder home;  // under the test's home
  const QString photo = home.file("photo.jpg");
  QFile(photo).open(QIODevice::WriteOnly);
  // The link lies in the home but its target does not, and the target decides.
  ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), home.file("passwd.jpg")));
  QTemporaryDir outside(QStringLiteral("/var/tmp/kelvo-roll-XXXXXX"));  // neither the home nor the temporary folder
  ASSERT_TRUE(outside.isValid());
  const QString rollFile = outside.filePath("clip.mp4");
  QFile(rollFile).open(QIODevice::WriteOnly);
  EXPECT_TRUE(AppFolders::holdsOwnFile(photo));
  // The same photo reached through the parent folder, as in "/tmp/x/../x/photo.jpg".
  EXPECT_TRUE(AppFolders::holdsOwnFile(home.path() + QStringLiteral("/../") + QFileInfo(home.path()).fileName() +
                                       QStringLiteral("/photo.jpg")));
  EXPECT_FALSE(AppFolders::holdsOwnFile(QStringLiteral("/etc/passwd")));
  EXPECT_FALSE(AppFolders::holdsOwnFile(home.file("passwd.jpg")));
  EXPECT_FALSE(AppFolders::holdsOwnFile(home.file("missing.jpg")));
  EXPECT_FALSE(AppFolders::holdsOwnFile(rollFile));
  EXPECT_TRUE(AppFolders::holdsOwnFile(rollFile, {outside.path()}));  // a roll folder of its own
  // Naming the root as an extra folder must not let in every file on the disk.
  EXPECT_FALSE(AppFolders::holdsOwnFile(QStringLiteral("/etc/passwd"), {QStringLiteral("/")}));
}

}  // namespace
}  // namespace kelvo
