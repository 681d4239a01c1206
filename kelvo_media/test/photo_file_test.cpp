// A photo's file is read whole or not at all: never part of one taken for
// the whole, whether the file is swapped while it is opened or its reading
// fails.
#include "services/photo_file.h"

#include "services/camera_media.h"

#include "test_support.h"

#include <QDeadlineTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace kelvo {
namespace {

using testing::ScratchFolder;

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// Another program swaps a small photo and a large one back and forth
// under the same name while it is read: each read is one of them, whole.
TEST(PhotoFile, APhotoSwappedWhileItIsOpenedIsReadWhole) {
  ScratchFolder folder;
  const QString path = folder.file(QStringLiteral("photo.jpg"));
  const QString other = folder.file(QStringLiteral("other.jpg"));
  const QByteArray small(512, 's');
  const QByteArray large(256 * 1024, 'L');
  writeAll(path, small);
  writeAll(other, large);
  const QByteArray from = QFile::encodeName(path);
  const QByteArray to = QFile::encodeName(other);
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  std::thread swapping([&] {
    while (!stop.load()) {
      if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0) return;
      ++swaps;
    }
  });
  int reads = 0;
  int partial = 0;
  const QDeadlineTimer time(std::chrono::seconds(10));
  while (reads < 60000 && !time.hasExpired()) {
    const QByteArray bytes = readPhotoFile(path);
    ++reads;
    if (bytes != small && bytes != large) {
      ++partial;
      break;
    }
  }
  stop = true;
  swapping.join();
  if (swaps.load() == 0) GTEST_SKIP() << "this file system cannot swap two files";
  EXPECT_EQ(partial, 0) << "part of a photo was read as the whole, after " << reads << " reads";
}

// A plain file whose reading fails (here the loopback network link's speed,
// which the system refuses to give): "The photo could not be read.", never
// the bytes read before the failure.
TEST(PhotoFile, AReadThatFailsIsToldNotTakenForThePhoto) {
  const QString failing = QStringLiteral("/sys/class/net/lo/speed");
  const int handle = ::open(QFile::encodeName(failing).constData(), O_RDONLY);
  char byte = 0;
  const bool refused = handle >= 0 && ::read(handle, &byte, 1) < 0 && errno == EINVAL;
  if (handle >= 0) ::close(handle);
  if (!refused) GTEST_SKIP() << "no file here whose reading fails";
  try {
    const QByteArray bytes = readPhotoFile(failing);
    ADD_FAILURE() << "a failed read answered " << bytes.size() << " bytes";
  } catch (const CameraMediaException& error) {
    EXPECT_EQ(error.message(), QStringLiteral("The photo could not be read."));
  }
}

}  // namespace
}  // namespace kelvo
