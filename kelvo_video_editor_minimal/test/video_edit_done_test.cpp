// "Done" with a keeper, as the camera roll hands one over: the result is
// kept while the draft is still there, then the draft and the editor's own
// file go; a keeper that fails leaves the page open with its draft, says
// why, and leaves no file behind.
#include "edit_fixture.h"

#include "app_folders.h"
#include "disk_conditions.h"
#include "services/camera_media.h"
#include "services/media_drafts.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kelvo::testing {
namespace {

using namespace std::chrono_literals;

std::optional<Json> storedDraft(const QString& path) { return run(MediaDrafts::instance().load(kVideoEditDraft, path)); }

QStringList madeVideos() {
  return QDir(AppFolders::temporary() + QStringLiteral("/camera")).entryList({QStringLiteral("*.mp4")}, QDir::Files);
}

// What the stand-in roll saw and does.
struct Keeper {
  QString source;
  QString into;
  bool fail = false;
  int calls = 0;
  std::optional<bool> draftWhileKeeping;
};

QCoro::Task<void> keepInto(std::shared_ptr<Keeper> keeper, QString path) {
  ++keeper->calls;
  auto loading = MediaDrafts::instance().load(kVideoEditDraft, keeper->source);
  const std::optional<Json> draft = co_await std::move(loading);
  keeper->draftWhileKeeping = draft.has_value();
  if (keeper->fail) throw std::runtime_error("no space left on the disk");
  QFile::remove(keeper->into);
  if (!QFile::copy(path, keeper->into)) throw std::runtime_error("the copy failed");
}

QCoro::Task<void> collect(QWidget* context, QString path, std::shared_ptr<Keeper> keeper, bool* closed,
                          std::optional<QString>* answer) {
  auto editing = editVideo(context, std::move(path), [keeper](QString made) { return keepInto(keeper, made); });
  *answer = co_await std::move(editing);
  *closed = true;
}

class VideoEditDone : public EditTest {
 protected:
  void SetUp() override { clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1, .size = QStringLiteral("320x180")}); }
  QString clip;
  // The clip's draft, stored: whether it is there.
  bool storeDraft() {
    MediaDrafts::instance().save(kVideoEditDraft, clip, Json{{"turns", 1}});
    return waitUntil([&] { return storedDraft(clip).has_value(); });
  }
  // A stand-in roll that keeps the clip's result as "kept.mp4".
  std::shared_ptr<Keeper> keeperOfClip() {
    auto keeper = std::make_shared<Keeper>();
    keeper->source = clip;
    keeper->into = scratch.file(QStringLiteral("kept.mp4"));
    return keeper;
  }
  bool closed = false;
  std::optional<QString> answer;
};

TEST_F(VideoEditDone, TheResultIsKeptBeforeTheDraftGoesAndAFailedKeepLosesNothing) {
  ASSERT_TRUE(storeDraft());
  auto keeper = keeperOfClip();
  keeper->fail = true;
  const QStringList before = madeVideos();
  (void)collect(window->top(), clip, keeper, &closed, &answer);
  auto* page = qobject_cast<VideoEditPage*>(window->top());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitOpen(*page));
  ASSERT_EQ(page->edit().turns, 1);

  // The keeper fails (a full disk): the old item stays with its draft.
  page->doneButton()->click();
  ASSERT_TRUE(waitUntil([&] { return keeper->calls == 1 && !page->busy(); }, 60s));
  EXPECT_FALSE(closed);
  EXPECT_EQ(page->message(), QStringLiteral("Could not keep the video: no space left on the disk"));
  EXPECT_TRUE(storedDraft(clip));
  EXPECT_EQ(madeVideos(), before) << "the made file goes; the draft can make it again";

  // Kept: only then do the draft and the editor's own file go.
  keeper->fail = false;
  page->doneButton()->click();
  ASSERT_TRUE(waitUntil([&] { return closed; }, 60s));
  EXPECT_EQ(keeper->calls, 2);
  EXPECT_EQ(keeper->draftWhileKeeping, true) << "the draft still stood while the result was kept";
  ASSERT_TRUE(answer);
  EXPECT_NE(*answer, clip);
  EXPECT_NEAR(secondsOf(keeper->into), 1.0, 0.2);
  EXPECT_TRUE(waitUntil([&] { return !storedDraft(clip); }));
  EXPECT_EQ(madeVideos(), before) << "the temporary copy goes once kept";
}

// Left while Done renders (Back, with the page not yet gone): nobody takes
// the result, so it is not kept; it goes, and the draft stays for another
// try. The page is popped inside an event loop of its own, so it is still
// there, out of the stack, when the result comes.
TEST_F(VideoEditDone, AResultMadeAfterThePageLeftIsNotKept) {
  ASSERT_TRUE(storeDraft());
  auto keeper = keeperOfClip();
  const QStringList before = madeVideos();
  (void)collect(window->top(), clip, keeper, &closed, &answer);
  auto* page = qobject_cast<VideoEditPage*>(window->top());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitOpen(*page));
  QPointer<VideoEditPage> alive(page);
  page->doneButton()->click();
  bool made = false, settled = false, waited = false;
  QTimer::singleShot(0, [&] {
    // Popped here, the page is deleted only once this callback has ended.
    window->navigator->pop();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (madeVideos() != before) made = true;
      settled = keeper->calls > 0 || (made && madeVideos() == before);
      if (settled) loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    poll.start(10);
    loop.exec();
    waited = true;
  });
  ASSERT_TRUE(waitUntil([&] { return waited; }, std::chrono::seconds(90)));
  ASSERT_TRUE(settled) << "the render did not end";
  EXPECT_TRUE(alive) << "the page went before the result came: the road was not tried";
  EXPECT_EQ(keeper->calls, 0) << "a result made after the page left was kept";
  EXPECT_EQ(madeVideos(), before) << "the result is left behind";
  EXPECT_TRUE(storedDraft(clip)) << "the draft stays for another try";
}

// Done on a nearly full disk: FFmpeg ends with the code 0 although the made
// video is cut off. Nothing is handed to the roll, its file stays byte for
// byte, the draft stays and the page says the disk is full.
TEST_F(VideoEditDone, DoneOnAFullDiskHandsTheRollNothing) {
  // The turned video takes 400 KB, and is short: FFmpeg 5.1 ends a job of
  // up to about 2.5 s of media with the code 0 however little of it
  // reached the disk.
  clip = makeClip(QStringLiteral("turned.mp4"), {.seconds = 2, .size = QStringLiteral("320x180")});
  const auto digestOf = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray("<missing>");
  };
  const QByteArray before = digestOf(clip);
  for (const qint64 free : {4 * 1024, 24 * 1024, 150 * 1024}) {
    SCOPED_TRACE(QStringLiteral("%1 KB free").arg(free / 1024).toStdString());
    ASSERT_TRUE(storeDraft());
    auto keeper = keeperOfClip();
    keeper->into = clip;  // the roll's own file
    closed = false;
    (void)collect(window->top(), clip, keeper, &closed, &answer);
    auto* page = qobject_cast<VideoEditPage*>(window->top());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitOpen(*page));
    {
      SmallDisk disk(AppFolders::temporary() + QStringLiteral("/camera"), free);
      if (!disk.mounted()) GTEST_SKIP() << "no small disk can be mounted here";
      page->doneButton()->click();
      ASSERT_TRUE(waitUntil([&] { return !page->busy() || closed; }, 60s));
      EXPECT_EQ(QDir(AppFolders::temporary() + QStringLiteral("/camera")).entryList({QStringLiteral("*.mp4")}, QDir::Files),
                QStringList())
          << "a video that is not whole stayed";
    }
    EXPECT_FALSE(closed);
    EXPECT_EQ(keeper->calls, 0) << "the roll was handed a video that is not whole";
    EXPECT_EQ(digestOf(clip), before);
    EXPECT_EQ(page->message(), QString::fromLatin1(kDiskFullSentence));
    EXPECT_TRUE(storedDraft(clip));
    window->navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return closed; }));
  }
}

}  // namespace
}  // namespace kelvo::testing
