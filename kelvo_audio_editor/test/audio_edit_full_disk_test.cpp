// The sound editor on a nearly full disk: FFmpeg ends its jobs with the
// code 0 although their files are cut off, and the page must believe none
// of them. Done keeps nothing and says the disk is full, the roll's sound
// stays byte for byte and the draft stays; a Cut leaves the sound, its
// selection and its play line as they were; a working copy that does not
// fit is never shown as the sound.
#include "audio_edit_fixture.h"

#include "app_folders.h"
#include "disk_conditions.h"
#include "services/camera_media.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Less than a file's end, a little more, and most of a small result.
const std::vector<qint64> kRoomLeft = {4 * 1024, 24 * 1024, 150 * 1024};

QByteArray digestOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class AudioEditFullDisk : public AudioEditPageTest {
 protected:
  // The roll's sound, `seconds` long. Every result must be larger than the
  // room left, and is short: FFmpeg 5.1 ends a job of up to about 2.5 s of
  // sound with the code 0 however little of it reached the disk.
  void soundOf(double seconds) { sound = makeTone(QStringLiteral("REC 1.m4a"), seconds, 440); }
  // Leaves the page with Back.
  void leave() {
    navigator->pop();
    closedWith();
  }
};

TEST_F(AudioEditFullDisk, DoneOnAFullDiskKeepsNothingAndSaysSo) {
  soundOf(12);  // its M4A takes 190 KB
  const QByteArray before = digestOf(sound);
  for (const qint64 free : kRoomLeft) {
    SCOPED_TRACE(QStringLiteral("%1 KB free").arg(free / 1024).toStdString());
    // The roll's keep: the result takes the sound's place.
    int kept = 0;
    AudioEditPage* page = open(sound, [&kept, s = sound](QString path) -> QCoro::Task<void> {
      ++kept;
      QFile::remove(s);
      QFile::copy(path, s);
      co_return;
    });
    ASSERT_TRUE(page->sound());
    page->setVolume(2, true);
    ASSERT_TRUE(hasDraft());
    {
      testing::SmallDisk disk(AppFolders::temporary() + QStringLiteral("/camera"), free);
      if (!disk.mounted()) GTEST_SKIP() << "no small disk can be mounted here";
      act(page, [&] { page->done(); });
    }
    EXPECT_EQ(kept, 0) << "a result that is not whole was kept";
    EXPECT_EQ(digestOf(sound), before);
    EXPECT_EQ(navigator->current()->content(), page) << "the page closed";
    EXPECT_EQ(page->errorText(), QString::fromLatin1(kDiskFullSentence));
    EXPECT_TRUE(hasDraft());
    leave();
  }
}

// The working copy is in its folder; the disk holding that folder then has
// little room left, and Cut (a clip of the selection, then the cut) fails.
TEST_F(AudioEditFullDisk, ACutOnAFullDiskLeavesTheSoundItsSelectionAndItsPlayLine) {
  soundOf(2.4);  // the sound left after the cut takes 194 KB
  const QString folder = AudioEditPage::workingFolderOf(sound);
  for (const qint64 free : kRoomLeft) {
    SCOPED_TRACE(QStringLiteral("%1 KB free").arg(free / 1024).toStdString());
    testing::SmallDisk disk(folder, 4 << 20);
    if (!disk.mounted()) GTEST_SKIP() << "no small disk can be mounted here";
    AudioEditPage* page = open(sound);
    ASSERT_TRUE(page->sound());
    const std::int64_t length = page->length();
    ASSERT_NEAR(double(length), 2400, 50);
    page->moveTo(100);
    page->setSelection(MsRange{200, 400});
    const QStringList history = page->history();
    disk.leaveFree(free);
    act(page, [&] { page->copySelection(true); });
    EXPECT_EQ(page->errorText(), QString::fromLatin1(kDiskFullSentence));
    EXPECT_EQ(page->length(), length);
    EXPECT_EQ(page->history(), history);
    EXPECT_EQ(page->selection(), (std::optional<MsRange>(MsRange{200, 400})));
    EXPECT_EQ(page->playLine(), 100);
    leave();
  }
}

TEST_F(AudioEditFullDisk, AWorkingCopyThatDoesNotFitIsNeverShown) {
  soundOf(2);  // its working copy takes 176 KB
  const QString folder = AudioEditPage::workingFolderOf(sound);
  for (const qint64 free : kRoomLeft) {
    SCOPED_TRACE(QStringLiteral("%1 KB free").arg(free / 1024).toStdString());
    testing::SmallDisk disk(folder, free);
    if (!disk.mounted()) GTEST_SKIP() << "no small disk can be mounted here";
    AudioEditPage* page = open(sound);
    EXPECT_FALSE(page->sound()) << "a cut-off working copy is shown as the sound";
    EXPECT_EQ(page->errorText(), QStringLiteral("Could not open the sound: ") + QString::fromLatin1(kDiskFullSentence));
    leave();
  }
}

}  // namespace
}  // namespace kelvo
