// What a draft remembers of its file, on real files: another size is
// another file whatever its time says, a mark is taken only as it was
// stored, and a file that cannot be read gives no mark.
#include "draft_source.h"

#include "disk_conditions.h"
#include "test_support.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace kelvo {
namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// Gives the file the last change `ms` (milliseconds since the epoch).
void setChangedMs(const QString& path, std::int64_t ms) {
  const timespec at{time_t(ms / 1000), long(ms % 1000) * 1'000'000};
  const timespec times[2] = {at, at};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

TEST(DraftSource, AFileRewrittenAtAnotherSizeIsAnotherFileWhateverItsTimeSays) {
  testing::ScratchFolder folder;
  const QString sound = folder.file("voice.m4a");
  writeFile(sound, "the sound as it was");
  setChangedMs(sound, 1700000000123);
  const std::optional<DraftSource> mark = DraftSource::of(sound);
  ASSERT_TRUE(mark);
  ASSERT_EQ(mark->changedMs, 1700000000123);

  struct Case {
    const char* name;
    QByteArray bytes;
    std::int64_t changedMs;
    bool another;
  };
  const Case cases[] = {
      {"the same bytes, touched", "the sound as it was", 1700000000999, false},
      {"the same bytes and time", "the sound as it was", 1700000000123, false},
      {"other bytes of the same size, touched", "THE SOUND AS IT WAS", 1700000000999, true},
      // A tool that keeps the old time on what it writes.
      {"longer, with the old time", "the edited sound, longer than it was", 1700000000123, true},
      {"shorter, with the old time", "cut", 1700000000123, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(sound, c.bytes);
    setChangedMs(sound, c.changedMs);
    EXPECT_EQ(mark->outdated(), c.another);
    const std::optional<DraftSource> now = DraftSource::of(sound);
    ASSERT_TRUE(now);
    EXPECT_EQ(mark->sameContent(*now), !c.another);
  }
  // The size alone tells, even of a mark kept before it held a fingerprint.
  DraftSource unprinted = *mark;
  unprinted.content.clear();
  writeFile(sound, "the edited sound, longer than it was");
  setChangedMs(sound, 1700000000123);
  EXPECT_FALSE(unprinted.sameContent(*DraftSource::of(sound)));
}

TEST(DraftSource, AStoredMarkIsTakenOnlyWhole) {
  const Json whole = {{"path", "/home/me/Music/voice.m4a"}, {"size", 19}, {"changed", 1700000000123}, {"content", "ab12"}};
  const std::optional<DraftSource> taken = DraftSource::fromDraft({{"source", whole}});
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, (DraftSource{"/home/me/Music/voice.m4a", 19, 1700000000123, "ab12"}));

  struct Case {
    const char* name;
    Json source;
  };
  const auto without = [&](const char* field) {
    Json mark = whole;
    mark.erase(field);
    return mark;
  };
  const auto with = [&](const char* field, Json value) {
    Json mark = whole;
    mark[field] = std::move(value);
    return mark;
  };
  // A relative path would name a file of whatever folder the program was
  // started in.
  const Case cases[] = {
      {"a relative path", with("path", "Music/voice.m4a")},
      {"a path beginning with a dot", with("path", "./voice.m4a")},
      {"an empty path", with("path", "")},
      {"no path", without("path")},
      {"no size", without("size")},
      {"no time", without("changed")},
      {"a size in words", with("size", "nineteen")},
      {"not an object", Json::array({"/home/me/Music/voice.m4a", 19})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DraftSource::fromDraft({{"source", c.source}}));
  }
  EXPECT_FALSE(DraftSource::fromDraft(Json::object()));
}

// Checked as an ordinary user, whom a file's permissions refuse (root is
// never refused); the folder is open to everyone, so only the file refuses.
TEST(DraftSource, AFileThatCannotBeReadGivesNoMark) {
  testing::ScratchFolder folder;
  ASSERT_TRUE(testing::openToOthers(folder.path()));
  const QString sound = folder.file("voice.m4a");
  writeFile(sound, "the sound as it was");
  ASSERT_TRUE(QFile::setPermissions(sound, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
  {
    testing::AsOrdinaryUser user;
    EXPECT_TRUE(DraftSource::of(sound)) << "a file others may read gives its mark";
  }
  ASSERT_TRUE(QFile::setPermissions(sound, QFileDevice::Permissions()));
  testing::AsOrdinaryUser user;
  ASSERT_TRUE(QFileInfo(sound).isFile());
  EXPECT_FALSE(DraftSource::of(sound));
}

}  // namespace
}  // namespace kelvo
