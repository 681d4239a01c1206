// Saving a copy through a stand-in save dialog, on real files.
#include "services/file_save.h"

#include "kelvo/file_dialogs/file_dialogs_service.h"

#include "engine_binding.h"
#include "disk_conditions.h"
#include "test_support.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

class FakeDialogs final : public FileDialogs {
 public:
  FakeDialogs() { EngineBinding::setServiceForTesting(kRegistrarName, static_cast<FileDialogs*>(this)); }
  ~FakeDialogs() override { EngineBinding::setServiceForTesting(kRegistrarName, nullptr); }
  QCoro::Task<std::optional<QString>> saveLocation(QString suggestedName) override {
    suggested = suggestedName;
    co_return answer;
  }
  QCoro::Task<std::optional<QString>> openLocation(QString, QStringList) override { co_return std::nullopt; }
  std::optional<QString> answer;
  QString suggested;
};

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(SaveFileToDevice, CancellingWritesNothingAndConfirmingCopiesByteForByte) {
  FakeDialogs dialogs;
  testing::ScratchFolder folder;
  const QString source = folder.file("IMG_1.jpg");
  QByteArray bytes(300'000, '\0');
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  writeFile(source, bytes);
  const QString target = folder.file("copy.jpg");
  writeFile(target, "old");

  EXPECT_FALSE(testing::run(saveFileToDevice({source}, "IMG_1.jpg")));
  EXPECT_EQ(dialogs.suggested, "IMG_1.jpg");
  EXPECT_EQ(readFile(target), "old");

  dialogs.answer = target;
  EXPECT_EQ(testing::run(saveFileToDevice({source}, "IMG_1.jpg")), "Saved.");
  EXPECT_EQ(readFile(target), bytes);
  EXPECT_EQ(readFile(source), bytes);
}

TEST(SaveFileToDevice, SavingOntoTheSourceItselfKeepsIt) {
  FakeDialogs dialogs;
  testing::ScratchFolder folder;
  const QString source = folder.file("IMG_2.jpg");
  writeFile(source, "the only copy");
  dialogs.answer = folder.path() + "/./IMG_2.jpg";  // the same file by another spelling
  EXPECT_EQ(testing::run(saveFileToDevice({source}, "IMG_2.jpg")), "Saved.");
  EXPECT_EQ(readFile(source), "the only copy");
}

TEST(SaveFileToDevice, AFailedCopyFailsAndLeavesTheTarget) {
  FakeDialogs dialogs;
  testing::ScratchFolder folder;
  const QString target = folder.file("copy.jpg");
  writeFile(target, "old");
  dialogs.answer = target;
  EXPECT_THROW(testing::run(saveFileToDevice({folder.file("gone.jpg")}, "gone.jpg")), std::runtime_error);
  EXPECT_EQ(readFile(target), "old");

  const QString source = folder.file("IMG_3.jpg");
  writeFile(source, "photo");
  dialogs.answer = folder.file("no/such/folder/copy.jpg");
  EXPECT_THROW(testing::run(saveFileToDevice({source}, "IMG_3.jpg")), std::runtime_error);
  // No temporary file is left beside the target.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A source that opens but fails as it is read (a disk's bad block, a share
// that drops): the saved copy is not taken as whole. This process's own
// memory file stands in for it: it opens, and its first page cannot be read.
TEST(SaveFileToDevice, ASourceThatFailsToReadFailsAndLeavesTheTarget) {
  testing::ScratchFolder folder;
  const QString target = folder.file("copy.jpg");
  writeFile(target, "old");
  const QString failing = QStringLiteral("/proc/self/mem");
  QFile probe(failing);
  ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
  ASSERT_TRUE(probe.read(4096).isEmpty());
  ASSERT_NE(probe.error(), QFileDevice::NoError);
  try {
    copyFileReplacing(failing, target);
    ADD_FAILURE() << "a copy of a source that could not be read did not fail";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("could not read the file"), std::string::npos) << error.what();
  }
  EXPECT_EQ(readFile(target), "old");
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"copy.jpg"});
}

TEST(SaveFileToDevice, ACopyOntoAFullDiskFailsAndLeavesTheTarget) {
  testing::ScratchFolder folder;
  testing::SmallDisk disk(folder.file("disk"), 256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no file system can be mounted here";
  const QString target = folder.file("disk/copy.jpg");
  writeFile(target, "old");
  disk.fill();
  // Small enough to sit whole in a write buffer, so only its flush fails.
  const QString source = folder.file("IMG_4.jpg");
  writeFile(source, QByteArray(3000, 'p'));
  try {
    copyFileReplacing(source, target);
    ADD_FAILURE() << "the copy onto a full disk did not fail";
  } catch (const std::runtime_error& error) {
    // The disk's own reason, not the cancel's.
    EXPECT_NE(std::string(error.what()).find("No space left"), std::string::npos) << error.what();
  }
  EXPECT_EQ(readFile(target), "old");
  EXPECT_EQ(QDir(folder.file("disk")).entryList(QDir::Files | QDir::Hidden), (QStringList{"copy.jpg", "filler"}));
}

// With a little room left, the first write of a block stops short without
// an error (the system wrote what fitted): the copy still says that the disk
// is full, never "Unknown error", and the target stays.
TEST(SaveFileToDevice, ACopyThatStopsShortSaysTheDiskIsFull) {
  for (const qint64 free : {4 * 1024, 24 * 1024, 150 * 1024}) {
    SCOPED_TRACE(QStringLiteral("%1 KB free").arg(free / 1024).toStdString());
    testing::ScratchFolder folder;
    testing::SmallDisk disk(folder.file("disk"), 1 << 20);
    if (!disk.mounted()) GTEST_SKIP() << "no file system can be mounted here";
    const QString target = folder.file("disk/copy.mp4");
    writeFile(target, "old");
    disk.leaveFree(free);
    const QString source = folder.file("clip.mp4");
    writeFile(source, QByteArray(400 * 1024, 'v'));
    try {
      copyFileReplacing(source, target);
      ADD_FAILURE() << "the copy onto a nearly full disk did not fail";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "could not write the copy: No space left on device");
    }
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(QDir(folder.file("disk")).entryList(QDir::Files | QDir::Hidden), (QStringList{"copy.mp4", "filler"}));
  }
}

}  // namespace
}  // namespace kelvo
