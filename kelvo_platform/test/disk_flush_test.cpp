// A flush answers what the system answered: one the system refuses (a
// pipe, a folder of a file system without flushes) is told as failed, so a
// caller never takes bytes for safe on the disk that were never flushed.
#include "disk_flush.h"

#include "test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace kelvo {
namespace {

using testing::ScratchFolder;

TEST(DiskFlush, AFlushIsAskedOfTheSystemAndItsRefusalIsTold) {
  ScratchFolder folder;
  QFile file(folder.file(QStringLiteral("photo.jpg")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write("bytes"), 5);
  ASSERT_TRUE(file.flush());
  EXPECT_TRUE(flushHandle(file.handle()));
  EXPECT_TRUE(flushFile(file.fileName()));
  EXPECT_TRUE(flushFolder(folder.path()));
  EXPECT_TRUE(flushFolderOf(file.fileName()));

  // A pipe and the process file system's folders take no flush.
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_FALSE(flushHandle(ends[1])) << "a pipe's flush was answered as done";
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_FALSE(flushFolder(QStringLiteral("/proc"))) << "a folder that takes no flush was answered as flushed";
  EXPECT_FALSE(flushFolder(folder.file(QStringLiteral("missing"))));
}

}  // namespace
}  // namespace kelvo
