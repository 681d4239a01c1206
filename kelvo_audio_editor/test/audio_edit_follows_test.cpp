// An unfinished sound edit follows its file: renamed by the camera roll or
// only touched, the sound reopens with its edit, before and after the next
// start's cleaning; other bytes under the same size and name let it go.
#include "audio_edit_fixture.h"

#include "services/camera_roll.h"
#include "services/camera_settings.h"

#include "app_folders.h"
#include "draft_source.h"
#include "preferences.h"
#include "temporary_leftovers.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFile>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

class AudioEditFollowsTest : public AudioEditPageTest {
 protected:
  // Opens `path`, makes one step and a louder output, and leaves by Back:
  // what stays is the draft and its working folder. Answers the step's
  // file name.
  QString leaveAnEdit(const QString& path) {
    AudioEditPage* page = open(path);
    EXPECT_TRUE(page->sound());
    act(page, [&] { page->effect(QStringLiteral("Quieter"), QStringLiteral("volume=0.5")); });
    page->setVolume(1.5, true);
    const QString step = QFileInfo(page->history().at(page->historyIndex())).fileName();
    navigator->pop();
    EXPECT_FALSE(closedWith());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(run(MediaDrafts::instance().load(QStringLiteral("audio_edit"), path)).has_value());
    // The fingerprint is read on a worker after the draft is first kept:
    // until it is in the mark, a touched file cannot be told from another.
    EXPECT_TRUE(waitUntil([&] { return mark(path) && !mark(path)->content.isEmpty(); }))
        << "the edit's mark has no fingerprint";
    return step;
  }
  // The mark of the draft stored for `path`.
  std::optional<DraftSource> mark(const QString& path) {
    const std::optional<Json> draft = run(MediaDrafts::instance().load(QStringLiteral("audio_edit"), path));
    return draft ? DraftSource::fromDraft(*draft) : std::nullopt;
  }
  // Whether `path` opens on the edit left by leaveAnEdit; leaves by Back.
  void expectTheEdit(const QString& path, const QString& step) {
    AudioEditPage* page = open(path);
    ASSERT_TRUE(page->sound());
    EXPECT_EQ(QFileInfo(page->history().front()).fileName(), step) << "the step is lost";
    EXPECT_EQ(QFileInfo(page->history().front()).absolutePath(), QFileInfo(AudioEditPage::workingFolderOf(path)).absoluteFilePath());
    EXPECT_EQ(page->volume(), 1.5);
    EXPECT_TRUE(page->changed());
    navigator->pop();
    EXPECT_FALSE(closedWith());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The next start's cleaning of working folders.
  static void nextStart() {
    const QString support = AppFolders::applicationSupport();
    removeOldWorkFolders(AppFolders::join(support, QStringLiteral("audio_edit")),
                         AppFolders::join(support, QStringLiteral("drafts")),
                         QDateTime::currentDateTimeUtc().addSecs(2 * 24 * 3600));
  }
  static void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(3600), QFileDevice::FileModificationTime));
  }
};

TEST_F(AudioEditFollowsTest, ASoundRenamedByTheRollReopensWithItsEdit) {
  testing::ScratchFolder scratch;
  Preferences store(scratch.file(QStringLiteral("preferences.json")));
  CameraSettings settings(store);
  CameraRoll roll(store, settings, scratch.file(QStringLiteral("support")));
  run(roll.load());
  const CameraItem item = run(roll.add(sound, CameraKind::audio, QStringLiteral("audio/mp4")));
  const QString step = leaveAnEdit(item.path());
  const QString oldFolder = AudioEditPage::workingFolderOf(item.path());

  const CameraItem renamed = run(roll.rename(item, QStringLiteral("beach")));
  ASSERT_NE(renamed.path(), item.path());
  expectTheEdit(renamed.path(), step);
  EXPECT_FALSE(QFileInfo::exists(oldFolder)) << "the old working folder stayed";
  nextStart();
  expectTheEdit(renamed.path(), step);
  run(roll.idle());
}

TEST_F(AudioEditFollowsTest, ATouchedSoundKeepsItsEditAndOtherBytesLetItGo) {
  const QString step = leaveAnEdit(sound);
  touch(sound);
  expectTheEdit(sound, step);
  nextStart();
  expectTheEdit(sound, step);

  // The same size and another time, but other bytes: another sound.
  QFile file(sound);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.seek(file.size() / 2));
  const QByteArray middle = file.peek(16);
  QByteArray other = middle;
  for (char& byte : other) byte = char(~byte);
  file.write(other);
  file.close();
  touch(sound);
  nextStart();
  EXPECT_FALSE(hasDraft()) << "a draft of other bytes stayed";
  EXPECT_FALSE(QFileInfo::exists(AudioEditPage::workingFolderOf(sound)));
}

// Reopened with the size and time its draft's mark holds, the sound is not
// read for its fingerprint: other bytes put there under that time go
// unseen, and the mark keeps the fingerprint of the bytes the edit began on.
TEST_F(AudioEditFollowsTest, TheSoundIsReadForItsFingerprintOnlyWhenItsTimeChanged) {
  const QString step = leaveAnEdit(sound);
  ASSERT_TRUE(mark(sound));
  const QString began = mark(sound)->content;

  const QDateTime time = QFileInfo(sound).lastModified();
  QFile file(sound);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.seek(file.size() / 2));
  QByteArray other = file.peek(16);
  for (char& byte : other) byte = char(~byte);
  ASSERT_EQ(file.write(other), other.size());
  ASSERT_TRUE(file.flush());
  ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
  file.close();
  ASSERT_EQ(QFileInfo(sound).lastModified(), time);

  AudioEditPage* page = open(sound);
  ASSERT_TRUE(page->sound());
  EXPECT_EQ(QFileInfo(page->history().front()).fileName(), step);
  page->setVolume(1.2, true);
  EXPECT_TRUE(waitUntil([&] {
    const std::optional<Json> draft = run(MediaDrafts::instance().load(QStringLiteral("audio_edit"), sound));
    return draft && (*draft)["volume"] == 1.2;
  }));
  ASSERT_TRUE(mark(sound));
  EXPECT_EQ(mark(sound)->content, began) << "the sound was read again";
  navigator->pop();
  EXPECT_FALSE(closedWith());
}

}  // namespace
}  // namespace kelvo
