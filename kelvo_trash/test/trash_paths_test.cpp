/*
 * Exercises the path helpers of the trash, first as pure text and then on real files in scratch
 * folders. The text tests cover joining, naming and containment for both Windows and Unix
 * separators. The file tests cover picking a free name, moving without replacing, and removing. A
 * move between file systems is a copy followed by a delete, so those tests need a second file
 * system and skip themselves without one. One of them puts its own function in place of the folder
 * flush to see the state of the disk at that moment.
 */
#include "trash_paths.h"

#include "disk_flush.h"
#include "test_support.h"
#include "trash_test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::contents;
using testing::makeFile;
using testing::ScratchFolder;

TEST(TrashPaths, TextOperations) {
  // A folder that already ends in a separator keeps it and gets no second one.
  EXPECT_EQ(TrashPaths::join(QStringLiteral("C:\\a\\"), QStringLiteral("x")), QStringLiteral("C:\\a\\x"));
  EXPECT_EQ(TrashPaths::join(QStringLiteral("/a/"), QStringLiteral("x")), QStringLiteral("/a/x"));
  EXPECT_EQ(TrashPaths::join(QStringLiteral("/a"), QStringLiteral("x")), QStringLiteral("/a/x"));

  EXPECT_EQ(TrashPaths::nameOf(QStringLiteral("C:\\a\\b.jpg")), QStringLiteral("b.jpg"));
  EXPECT_EQ(TrashPaths::nameOf(QStringLiteral("/a/b//")), QStringLiteral("b"));
  // With nothing but separators there is no last part to return, so the text comes back unchanged.
  EXPECT_EQ(TrashPaths::nameOf(QStringLiteral("//")), QStringLiteral("//"));

  struct Inside {
    const char* path;
    const char* folder;
    bool inside;
  };
  // This containment ignores case and the kind of separator, and a folder counts as inside itself.
  // C:\Photos2 is outside C:\Photos because a match has to end at a separator, not in the middle
  // of a name.
  const Inside insides[] = {
      {"C:\\Photos\\a.jpg", "c:/photos/", true},
      {"C:\\Photos", "C:\\Photos\\", true},
      {"C:\\Photos2", "C:\\Photos", false},
      {"/data/Bin/x", "/data/bin", true},
  };
  for (const Inside& c : insides) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(TrashPaths::inside(QString::fromUtf8(c.path), QString::fromUtf8(c.folder)), c.inside);
  }

  // The direct check is stricter: case counts, the item must sit exactly one level down, and a
  // path with a .. step is refused even though its text begins with the folder.
  const Inside direct[] = {
      {"/bin/1_a.jpg", "/bin", true},   {"/bin/1_a.jpg", "/bin/", true}, {"/bin/sub/1_a", "/bin", false},
      {"/bin/../1_a", "/bin", false},   {"/bin/..", "/bin", false},      {"/bin", "/bin", false},
      {"/Bin/1_a.jpg", "/bin", false},  {"1_a.jpg", "/bin", false},
  };
  for (const Inside& c : direct) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(TrashPaths::directlyIn(QString::fromUtf8(c.path), QString::fromUtf8(c.folder)), c.inside);
  }
}

TEST(TrashPaths, FreeNameCountsPastTakenNames) {
  ScratchFolder scratch;
  EXPECT_EQ(TrashPaths::freeName(scratch.path(), QStringLiteral("a.jpg")), scratch.file(QStringLiteral("a.jpg")));
  makeFile(scratch.file(QStringLiteral("a.jpg")), "1");
  makeFile(scratch.file(QStringLiteral("a (2).jpg")), "2");
  // With a.jpg and a (2).jpg taken, the count moves on to 3 and goes before the extension.
  EXPECT_EQ(TrashPaths::freeName(scratch.path(), QStringLiteral("a.jpg")), scratch.file(QStringLiteral("a (3).jpg")));
  QDir().mkpath(scratch.file(QStringLiteral(".profile")));
  // The leading dot of .profile starts no extension, so the count goes at the end. Folders take up
  // a name just as files do.
  EXPECT_EQ(TrashPaths::freeName(scratch.path(), QStringLiteral(".profile")),
            scratch.file(QStringLiteral(".profile (2)")));
  // A dangling link is something: it is never replaced.
  QFile::link(scratch.file(QStringLiteral("nowhere")), scratch.file(QStringLiteral("l.jpg")));
  // QFileInfo::exists follows links and would call this one missing, so a check built on it alone
  // would hand out the taken name.
  EXPECT_EQ(TrashPaths::freeName(scratch.path(), QStringLiteral("l.jpg")), scratch.file(QStringLiteral("l (2).jpg")));
}

TEST(TrashPaths, RelocateNeverReplacesAndMakesFolders) {
  ScratchFolder scratch;
  makeFile(scratch.file(QStringLiteral("a")), "a");
  makeFile(scratch.file(QStringLiteral("b")), "b");
  // A refused move must leave both files as they were, which the contents checked next prove.
  EXPECT_THROW(TrashPaths::relocate(scratch.file(QStringLiteral("a")), scratch.file(QStringLiteral("b"))),
               TrashFileError);
  EXPECT_EQ(contents(scratch.file(QStringLiteral("b"))), "b");
  EXPECT_EQ(contents(scratch.file(QStringLiteral("a"))), "a");

  TrashPaths::relocate(scratch.file(QStringLiteral("a")), scratch.file(QStringLiteral("x/y/a")));
  EXPECT_EQ(contents(scratch.file(QStringLiteral("x/y/a"))), "a");
  try {
    // The move above took this file away, so the source is missing now and the error must carry
    // the path of the source, not of the target.
    TrashPaths::relocate(scratch.file(QStringLiteral("a")), scratch.file(QStringLiteral("c")));
    FAIL() << "moved nothing";
  } catch (const TrashFileError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("It is gone"));
    EXPECT_EQ(error.path(), scratch.file(QStringLiteral("a")));
  }
}

// /dev/shm is another file system here: renames across it fail and the
// move copies, checks and deletes.
TEST(TrashPaths, RelocateAcrossFileSystemsCopiesThenDeletes) {
  ScratchFolder scratch;
  const auto otherFolder = testing::folderOnAnotherFileSystem(scratch.path());
  if (!otherFolder) GTEST_SKIP() << "no second file system";
  QTemporaryDir& other = *otherFolder;
  const QString album = other.filePath(QStringLiteral("album"));
  makeFile(album + QStringLiteral("/1.jpg"), QByteArray(100000, 'x'));
  makeFile(album + QStringLiteral("/inner/2.jpg"), "two");
  // The link holds the relative text 1.jpg, so it should still work after the album has moved as a
  // whole.
  QFile::link(QStringLiteral("1.jpg"), album + QStringLiteral("/link.jpg"));

  const QString target = scratch.file(QStringLiteral("bin/1_album"));
  TrashPaths::relocate(album, target);
  EXPECT_FALSE(QFileInfo::exists(album));
  EXPECT_EQ(contents(target + QStringLiteral("/1.jpg")), QByteArray(100000, 'x'));
  EXPECT_EQ(contents(target + QStringLiteral("/inner/2.jpg")), "two");
  // symLinkTarget resolves against the folder of the link. A path inside the target shows that the
  // link was copied as a link and now points at the moved photo, not back to the old album.
  EXPECT_EQ(QFileInfo(target + QStringLiteral("/link.jpg")).symLinkTarget(), target + QStringLiteral("/1.jpg"));
  // No half-made copy under the .part name may outlive a finished move.
  EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));

  // The way back takes a single file instead of a folder tree.
  TrashPaths::relocate(target + QStringLiteral("/inner/2.jpg"), other.filePath(QStringLiteral("2.jpg")));
  EXPECT_EQ(contents(other.filePath(QStringLiteral("2.jpg"))), "two");
  EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/inner/2.jpg")));
}

// Between file systems the original goes only once the copy and its name
// are flushed to the disk; a copy whose folder cannot be flushed is taken
// back and the original stays.
TEST(TrashPaths, AMoveAcrossFileSystemsFlushesTheCopyBeforeTheOriginalGoes) {
  ScratchFolder scratch;
  const auto otherFolder = testing::folderOnAnotherFileSystem(scratch.path());
  if (!otherFolder) GTEST_SKIP() << "no second file system";
  const QString photo = otherFolder->filePath(QStringLiteral("photo.jpg"));
  makeFile(photo, "jpeg");
  const QString bin = scratch.file(QStringLiteral("bin"));
  const QString target = bin + QStringLiteral("/1_photo.jpg");

  QStringList flushed;
  bool originalThere = false;
  // This flush reports failure, so the move must throw, remove its copy and keep the original.
  setFolderFlushForTesting([&](const QString& folder) {
    flushed << folder;
    originalThere = QFileInfo::exists(photo);
    return false;
  });
  EXPECT_THROW(TrashPaths::relocate(photo, target), TrashFileError);
  EXPECT_EQ(flushed, QStringList{bin});
  EXPECT_EQ(contents(photo), "jpeg");
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));

  flushed.clear();
  setFolderFlushForTesting([&](const QString& folder) {
    flushed << folder;
    // Recorded while the flush runs: the original must still exist and the copy must already be
    // complete under its final name. Checking after the move could not show this order.
    originalThere = QFileInfo::exists(photo) && contents(target) == "jpeg";
    return true;
  });
  TrashPaths::relocate(photo, target);
  // The installed function refers to local variables, so it has to be taken out before they go.
  setFolderFlushForTesting(nullptr);
  EXPECT_EQ(flushed, QStringList{bin});
  EXPECT_TRUE(originalThere) << "the folder was flushed after the original went";
  EXPECT_FALSE(QFileInfo::exists(photo));
  EXPECT_EQ(contents(target), "jpeg");
}

TEST(TrashPaths, RemoveItemSaysWhetherItIsGone) {
  ScratchFolder scratch;
  makeFile(scratch.file(QStringLiteral("d/e/f")), "f");
  EXPECT_TRUE(TrashPaths::removeItem(scratch.file(QStringLiteral("d"))));
  EXPECT_FALSE(QFileInfo::exists(scratch.file(QStringLiteral("d"))));
  // A path that never existed counts as gone, so callers can repeat a removal without getting a
  // failure.
  EXPECT_TRUE(TrashPaths::removeItem(scratch.file(QStringLiteral("never"))));
  EXPECT_EQ(TrashPaths::entity(scratch.path()), TrashPaths::Kind::folder);
  EXPECT_FALSE(TrashPaths::entity(scratch.file(QStringLiteral("d"))));
}

}  // namespace
}  // namespace kelvo
