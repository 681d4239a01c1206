// The one reader of outside files, at its edges: the size limit to the
// byte (also for a file that grows while it is read), what counts as
// missing, and a file there that cannot be read; and the names stored
// files are kept aside under.
#include "regular_file.h"

#include "clock.h"
#include "disk_conditions.h"
#include "kept_aside.h"
#include "named_pipe.h"
#include "test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

void write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(RegularFile, TheLimitHoldsToTheByteAlsoForAFileThatGrowsWhileItIsRead) {
  testing::ScratchFolder folder;
  const QString path = folder.file("stored.json");
  constexpr std::int64_t kLimit = 100;
  struct Case {
    const char* what;
    qsizetype size;
    bool taken;
  };
  for (const Case& c : {Case{"one byte short of the limit", kLimit - 1, true}, Case{"exactly the limit", kLimit, true},
                        Case{"one byte past it", kLimit + 1, false}}) {
    SCOPED_TRACE(c.what);
    write(path, QByteArray(c.size, 'a'));
    const StoredRead read = readStoredFile(path, kLimit);
    EXPECT_EQ(read.status == JsonReadStatus::ok, c.taken);
    EXPECT_EQ(read.tooLarge, !c.taken);
    if (c.taken) {
      EXPECT_EQ(read.bytes, QByteArray(c.size, 'a'));
    }
  }

  // Measured at the limit when it was opened, then grown past it before a
  // byte was read: refused, never taken cut short at the limit.
  write(path, QByteArray(kLimit, 'a'));
  setOpenGateForTesting([](const QString& opened) {
    QFile more(opened);
    if (more.open(QIODevice::Append)) more.write("grown");
  });
  const StoredRead grown = readStoredFile(path, kLimit);
  setOpenGateForTesting({});
  EXPECT_NE(grown.status, JsonReadStatus::ok);
  EXPECT_TRUE(grown.tooLarge);
  EXPECT_TRUE(grown.bytes.isEmpty());

  // The head of a longer file is its first bytes, whatever its size.
  write(path, "0123456789");
  EXPECT_EQ(readFileHead(path, 4).bytes, "0123");
  EXPECT_EQ(readFileHead(path, 40).bytes, "0123456789");
}

// Missing is only a name that leads nowhere (also through a file standing
// where a folder was); a file that is there but cannot be opened is
// inaccessible, never missing or damaged; a pipe or a folder is damaged.
TEST(RegularFile, WhatIsMissingWhatIsThereButClosedAndWhatIsNoFile) {
  testing::ScratchFolder folder;
  write(folder.file("a file"), "x");
  write(folder.file("closed.json"), "{}");
  QDir(folder.path()).mkdir(QStringLiteral("a folder"));
  testing::NamedPipe pipe(folder.file("pipe.json"));
  ASSERT_TRUE(pipe.made());

  struct Case {
    QString path;
    JsonReadStatus status;
  };
  for (const Case& c : {Case{folder.file("nothing here"), JsonReadStatus::missing},
                        Case{folder.file("a file/under it.json"), JsonReadStatus::missing},
                        Case{folder.file("a folder"), JsonReadStatus::unreadable},
                        Case{pipe.path(), JsonReadStatus::unreadable}}) {
    SCOPED_TRACE(c.path.toStdString());
    const StoredRead read = readStoredFile(c.path, 1024);
    EXPECT_EQ(read.status, c.status);
    EXPECT_EQ(read.error.isEmpty(), c.status == JsonReadStatus::missing) << read.error.toStdString();
  }
  // Root opens a file of no permissions; an ordinary user cannot.
  ASSERT_TRUE(testing::openToOthers(folder.path()));
  ASSERT_TRUE(testing::closedByItsMode(folder.file("closed.json")));
  const testing::AsOrdinaryUser user;
  const StoredRead closed = readStoredFile(folder.file("closed.json"), 1024);
  EXPECT_EQ(closed.status, JsonReadStatus::inaccessible);
  EXPECT_TRUE(closed.error.contains(QStringLiteral("Permission denied"))) << closed.error.toStdString();
}

// Two damaged copies of one store within the same second are both kept,
// each under a name of its own.
TEST(KeptAside, EachCopyWithinOneSecondGetsANameOfItsOwn) {
  testing::ScratchFolder folder;
  const Clock::Override fixed([] { return QDateTime(QDate(2026, 12, 20), QTime(1, 2, 3)); });
  const QString path = folder.file("roll.json");
  QStringList kept;
  for (const QByteArray& damage : {QByteArray("{\"first"), QByteArray("[\"second"), QByteArray("third")}) {
    write(path, damage);
    const std::optional<QString> aside = moveAside(path);
    ASSERT_TRUE(aside.has_value()) << "the copy of " << damage.toStdString() << " was not kept";
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(contents(*aside), damage);
    kept.append(*aside);
  }
  EXPECT_EQ(kept, (QStringList{path + ".unreadable-20261220-010203", path + ".unreadable-20261220-010203-2",
                               path + ".unreadable-20261220-010203-3"}));
}

}  // namespace
}  // namespace kelvo
