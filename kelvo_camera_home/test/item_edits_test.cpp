// The editor and transcriber hand-overs through their hooks, with stand-ins
// for the editors and the transcriber (their own packages are not here).
#include <algorithm>
#include "home_test_support.h"

#include "services/media_drafts.h"
#include "services/photo_editor_hooks.h"
#include "background.h"
#include "messages/notification_bar.h"
#include "services/sound_editor_hooks.h"
#include "services/video_editor_hooks.h"
#include "banner_log.h"

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <QLabel>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::testing {
namespace {

// Drives edits of roll items from the page down to the roll, with lambdas and a small transcriber
// set in the static hooks in place of real editors. Each test sets its hook before it opens the
// page it checks, starts the action from a tile, an item action or a direct call, and waits for
// the roll to change, since the actions run as coroutines. Tests of an optional tile first open a
// page with the hook empty, then drop window and roll and open again. The hooks are shared by the
// whole process, so they have to be emptied after each test that sets them.
class ItemEdits : public HomeTest {
 protected:
  // Static hooks outlive the fixture. One left set here would show its tile in a later test that
  // first expects a page without it.
  ~ItemEdits() override {
    PhotoEditHooks::editPhoto = {};
    VideoEditHooks::editVideo = {};
    PhotoEditHooks::pickFilter = {};
    SoundEditHooks::chunkedTranscriber.reset();
  }
};

// Encodes a plain green picture in memory. The buffer writes into `bytes` without owning it, so
// `bytes` is declared first and outlives it. JPEG is lossy, so a caller can expect a pixel near
// (0, 255, 0), not exactly that.
QByteArray greenJpeg() {
  QImage image(32, 32, QImage::Format_RGB32);
  image.fill(Qt::green);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes;
}

// Answers after `release` is set, with one span.
class StandInTranscriber final : public ChunkedTranscriber {
 public:
  // Shared between the test and the suspended task, so either may let go of it first. While it is
  // false the transcription stays at 50%, which gives the test time to look at the running state.
  std::shared_ptr<bool> release = std::make_shared<bool>(false);
  QCoro::Task<std::optional<QString>> problem() override { co_return std::nullopt; }
  // Progress is reported before the first suspension, so 50 is already known when the task starts
  // to wait. The single span runs from 0 to 1 second.
  QCoro::Task<std::vector<TimedWords>> transcribeTimed(QString, std::function<void(int)> onProgress) override {
    onProgress(50);
    auto waiting = waitUntilTask(release);
    co_await std::move(waiting);
    co_return std::vector<TimedWords>{TimedWords(std::chrono::seconds(0), std::chrono::seconds(1), "spoken")};
  }
};

TEST_F(ItemEdits, EditPhotoIsOfferedWithTheEditorAndItsResultReplacesThePhotoKeepingItsTime) {
  writePhoto(inCamera(QStringLiteral("e.jpg")));
  auto seenKey = std::make_shared<QString>();
  // The hook is a static that can outlive the test body, so it holds the seen key by shared
  // pointer and not by reference to a local.
  PhotoEditHooks::editPhoto = [seenKey](QWidget*, QByteArray bytes, PhotoEditorConfigs, std::optional<QString> draftKey,
                                        PhotoEditHooks::Keep keep) -> QCoro::Task<std::optional<QByteArray>> {
    *seenKey = draftKey.value_or(QString());
    // Without the photo's bytes there is no result, the item keeps its path, and the wait for a
    // new path below fails.
    if (bytes.isEmpty()) co_return std::nullopt;
    const QByteArray edited = greenJpeg();
    auto keeping = keep(edited);
    co_await std::move(keeping);
    co_return edited;
  };
  CameraPage& shown = openPage();
  // A copy, because the roll's own front item is replaced by the edit and the old path and time
  // are still needed afterwards.
  const CameraItem before = items().front();
  // A filter chosen on the filter page and not applied yet; the photo
  // editor's own draft, of the photo as it was.
  MediaDrafts& drafts = MediaDrafts::instance();
  const QString filter = QString::fromLatin1(MediaDrafts::kFilter);
  const QString photoEdit = QString::fromLatin1(MediaDrafts::kPhotoEdit);
  // Both drafts are saved under the path of the unedited photo, so the edit has to treat two
  // drafts with the same path differently.
  drafts.save(filter, before.path(), Json{{"filter", "sepia"}});
  drafts.save(photoEdit, before.path(), Json{{"history", Json::object()}});
  TakenCard* card = shown.list()->cards().front();
  EXPECT_EQ(labelsOf(card).front(), QStringLiteral("Edit photo"));
  tileOf(card, QStringLiteral("Edit photo"))->click();
  // The edited photo is kept under a new path, so a changed path is the sign that the replacement
  // has happened.
  ASSERT_TRUE(waitUntil([&] { return items().front().path() != before.path(); }));
  EXPECT_EQ(*seenKey, before.path());
  EXPECT_EQ(items().front().takenAtMicros(), before.takenAtMicros());
  // The threshold of 200 leaves room for JPEG loss around the full green of 255.
  EXPECT_EQ(QImage(items().front().path()).pixelColor(4, 4).green() > 200, true);
  // The item changes while the edit is still finishing. The drafts are looked at only once its
  // screen is closed and nothing is busy.
  EXPECT_TRUE(waitUntil([&] { return shown.taken().openScreens().empty() && !shown.taken().busy(); }));
  // The chosen filter follows the edited photo; the editor's own draft went
  // with the photo it was made on.
  const QString edited = items().front().path();
  EXPECT_EQ(run(drafts.load(filter, edited)), std::optional<Json>(Json{{"filter", "sepia"}}));
  EXPECT_EQ(run(drafts.load(filter, before.path())), std::nullopt);
  EXPECT_EQ(run(drafts.load(photoEdit, edited)), std::nullopt);
  EXPECT_EQ(run(drafts.load(photoEdit, before.path())), std::nullopt);
  // The drafts object is one instance for the process, so the moved draft is removed here and not
  // left for later tests.
  run(drafts.clear(filter, edited));
}

// A photo that cannot be edited says why, and the editor never opens: one
// deleted behind the program's back, one far larger than any photo (a
// sparse file, so its size costs no disk), and one that is a pipe (whose
// reading would never end).
TEST_F(ItemEdits, AnUnreadablePhotoSaysWhyAndNothingOfItIsRead) {
  auto opened = std::make_shared<int>(0);
  PhotoEditHooks::editPhoto = [opened](QWidget*, QByteArray, PhotoEditorConfigs, std::optional<QString>,
                                       PhotoEditHooks::Keep) -> QCoro::Task<std::optional<QByteArray>> {
    ++*opened;
    co_return std::nullopt;
  };
  const QString gone = writePhoto(inCamera(QStringLiteral("gone.jpg")));
  // Starts as an ordinary photo so that the page lists it, and is grown only afterwards.
  const QString large = writePhoto(inCamera(QStringLiteral("large.jpg")));
  CameraPage& shown = openPage();
  ASSERT_EQ(items().size(), 2u);
  const QString pipe = inCamera(QStringLiteral("pipe.jpg"));
  // Made after the page has opened, so the roll has not listed it. Its item is built by hand
  // below.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  // A copy of the list as it was with both photos present, so the item of the deleted one can
  // still be found and handed to the editor.
  std::vector<CameraItem> listed = items();
  listed.emplace_back(pipe, QStringLiteral("pipe.jpg"), QStringLiteral("image/jpeg"), CameraKind::photo, 0);
  {
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // 300 * 1024 * 1024 is 314,572,800 bytes, above the limit of 256 MB, which is 268,435,456.
    ASSERT_EQ(::ftruncate(file.handle(), 300LL * 1024 * 1024), 0);
  }
  ASSERT_TRUE(QFile::remove(gone));
  struct Case {
    QString path;
    QString said;
  };
  for (const Case& c : {Case{gone, QStringLiteral("Could not open the photo: The photo is gone.")},
                        Case{large, QStringLiteral("Could not open the photo: The photo is too large to edit "
                                                   "(more than 256 MB).")},
                        Case{pipe, QStringLiteral("Could not open the photo: This is not a photo file.")}}) {
    // A known text goes up before each case, so any other text must come from this case and not
    // from the one before it.
    NotificationBar::show(window->page(), QStringLiteral("before"));
    const auto item = std::find_if(listed.begin(), listed.end(), [&](const CameraItem& i) { return i.path() == c.path; });
    ASSERT_NE(item, listed.end());
    startLogged(shown.taken().edit(*item), "test");
    EXPECT_TRUE(waitUntil([&] { return kelvo::testing::lastBanner() != QStringLiteral("before"); }))
        << c.said.toStdString();
    EXPECT_EQ(kelvo::testing::lastBanner(), c.said);
  }
  // Checked after all three cases, so a single opening in any of them fails the test.
  EXPECT_EQ(*opened, 0);
}

// The filter page is reached from a photo's and a video's tiles (not a
// recording's); what it makes comes first in the roll beside the item.
TEST_F(ItemEdits, FiltersIsOfferedOnPhotosAndVideosAndWhatItMakesIsAddedFirst) {
  const QString photo = writePhoto(inCamera(QStringLiteral("p.jpg")));
  const QString video = writeFile(inCamera(QStringLiteral("v.mp4")), "video");
  const QString recording = writeFile(soundFolder() + QStringLiteral("/r.m4a"), "sound");
  // The times fall from photo to video to recording, which puts the photo's card first for the
  // check of its tile below.
  storeRoll(Json::array({storedItem(photo, "photo", "2024-05-03T10:00:00.000Z"),
                         storedItem(video, "video", "2024-05-02T10:00:00.000Z"),
                         storedItem(recording, "audio", "2024-05-01T10:00:00.000Z")}));
  auto asked = std::make_shared<std::vector<std::pair<QString, bool>>>();
  const QString madePhoto = writePhoto(scratch.file(QStringLiteral("filtered/out.jpg")), Qt::blue);
  const QString madeVideo = writeFile(scratch.file(QStringLiteral("filtered/out.mp4")), "filtered");
  // Answers with a file made beforehand, chosen by `isVideo`, so a wrong flag would also show as a
  // wrong mime and kind in the roll.
  PhotoEditHooks::pickFilter = [asked, madePhoto, madeVideo](QWidget*, QString path,
                                                             bool isVideo) -> QCoro::Task<std::optional<QString>> {
    asked->emplace_back(path, isVideo);
    co_return std::optional<QString>(isVideo ? madeVideo : madePhoto);
  };
  CameraPage& shown = openPage();
  ASSERT_EQ(items().size(), 3u);
  ASSERT_NE(tileOf(shown.list()->cards().front(), QStringLiteral("Filters")), nullptr);
  // The action of an item, as its card's tile and its hold menu run it.
  const auto filtersOf = [&](const QString& path) -> std::function<void()> {
    // The items are read anew on each call, because the roll grows between the cases. When no
    // action has the label, the empty function returned tests as false, which is how the recording
    // is checked at the end.
    for (const CameraItem& item : items())
      if (item.path() == path)
        for (const ItemAction& action : shown.taken().itemActions(CameraEntry::roll(item)))
          if (action.label == QStringLiteral("Filters")) return action.onTap;
    return {};
  };
  struct Case {
    QString path;
    bool video;
    QString mime;
    QString said;
  };
  for (const Case& c : {Case{photo, false, "image/jpeg", "The filtered photo is at the top of the list."},
                        Case{video, true, "video/mp4", "The filtered video is at the top of the list."}}) {
    SCOPED_TRACE(c.mime.toStdString());
    // Taken inside the loop since each case adds an item: the photo's case goes from 3 to 4, the
    // video's from 4 to 5.
    const std::size_t before = items().size();
    const std::function<void()> filters = filtersOf(c.path);
    ASSERT_TRUE(filters);
    filters();
    ASSERT_TRUE(waitUntil([&] { return items().size() == before + 1; }));
    EXPECT_EQ(asked->back(), std::make_pair(c.path, c.video));
    EXPECT_EQ(items().front().mime(), c.mime);
    EXPECT_EQ(items().front().kind(), c.video ? CameraKind::video : CameraKind::photo);
    // A filter adds an item beside the original, unlike an edit, so the original file must still
    // be there.
    EXPECT_TRUE(QFileInfo::exists(c.path));
    EXPECT_TRUE(waitUntil([&] { return kelvo::testing::lastBanner() == std::optional<QString>(c.said); }));
    EXPECT_TRUE(waitUntil([&] { return shown.taken().openScreens().empty(); }));
  }
  EXPECT_FALSE(filtersOf(recording));
}

TEST_F(ItemEdits, EditVideoIsOfferedWithTheEditorAndANewFileItAnswersReplacesTheVideo) {
  const QString video = writeFile(inCamera(QStringLiteral("v.mp4")), "video");
  storeRoll(Json::array({storedItem(video, "video", "2024-05-02T10:00:00.000Z")}));
  CameraPage& without = openPage();
  EXPECT_FALSE(std::ranges::count(labelsOf(without.list()->cards().front()), QStringLiteral("Edit video")));
  // The window is dropped before the roll its page shows. `without` and its cards are gone from
  // here on, and the next openPage builds a page with the hook set.
  window.reset();
  roll.reset();

  const QString edited = writeFile(scratch.file(QStringLiteral("edited.mp4")), "edited");
  auto asked = std::make_shared<QString>();
  // The editor keeps its result through the roll before it answers.
  VideoEditHooks::editVideo = [asked, edited](QWidget*, QString path,
                                              VideoEditHooks::KeepEdited keep) -> QCoro::Task<std::optional<QString>> {
    *asked = path;
    auto keeping = keep(edited);
    co_await std::move(keeping);
    co_return std::optional<QString>(edited);
  };
  CameraPage& shown = openPage();
  TakenCard* card = shown.list()->cards().front();
  ASSERT_EQ(std::ranges::count(labelsOf(card), QStringLiteral("Edit video")), 1);
  tileOf(card, QStringLiteral("Edit video"))->click();
  // The emptiness test comes first because front() on an empty list is undefined, should the roll
  // be seen with no item during the swap.
  ASSERT_TRUE(waitUntil([&] { return !items().empty() && items().front().path() != video; }));
  EXPECT_EQ(*asked, video);
  EXPECT_EQ(items().front().mime(), QStringLiteral("video/mp4"));
  // The file held "video" before, so its content shows that the editor's file took its place and
  // not just that the path changed.
  EXPECT_EQ(readFile(items().front().path()), QByteArray("edited"));
  EXPECT_TRUE(waitUntil([&] { return shown.taken().openScreens().empty() && !shown.taken().busy(); }));
}

TEST_F(ItemEdits, TranscribeIsOfferedWithATranscriberAndUnavailableOnEveryItemWhileItRuns) {
  const QString a = writeFile(soundFolder() + QStringLiteral("/a.m4a"), "a");
  const QString b = writeFile(soundFolder() + QStringLiteral("/b.m4a"), "b");
  // The later time puts `a` first, so cards()[0] is the item transcribed and cards()[1] the one
  // that only waits.
  storeRoll(Json::array({storedItem(a, "audio", "2024-05-02T10:00:00.000Z"),
                         storedItem(b, "audio", "2024-05-01T10:00:00.000Z")}));
  CameraPage& withoutHook = openPage();
  EXPECT_EQ(labelsOf(withoutHook.list()->cards().front()).front(), QStringLiteral("Show in folder"));
  window.reset();
  roll.reset();

  auto transcriber = std::make_shared<StandInTranscriber>();
  SoundEditHooks::chunkedTranscriber = transcriber;
  CameraPage& shown = openPage();
  ASSERT_EQ(shown.list()->cards().size(), 2u);
  tileOf(shown.list()->cards()[0], QStringLiteral("Transcribe audio"))->click();
  ASSERT_TRUE(waitUntil([&] { return shown.taken().transcribing(); }));
  // Can be compared exactly, because the transcriber reports 50 once and then waits for `release`.
  EXPECT_EQ(shown.taken().progress(), 50);
  auto* progress = shown.list()->cards()[0]->findChild<QLabel*>(QStringLiteral("TranscriptionProgress"));
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->text(), QStringLiteral("The transcriber is writing it down… 50%"));
  for (TakenCard* card : shown.list()->cards())
    EXPECT_FALSE(tileOf(card, QStringLiteral("Transcribe audio"))->isEnabled());
  // The card grows by the progress view, neither squeezed nor stretched,
  // and grows again by its transcript.
  const auto keepsItsOwnHeight = [&] {
    TakenCard* card = shown.list()->cards()[0];
    // A card with wrapped text has a height that depends on its width, so that height is used
    // where there is one and the size hint otherwise.
    const int own = card->hasHeightForWidth() ? card->heightForWidth(card->width()) : card->sizeHint().height();
    return card->height() == own;
  };
  // Polled, since the layout settles only after events have run. This has to pass before `release`
  // is set, while the progress view is still shown.
  EXPECT_TRUE(waitUntil(keepsItsOwnHeight));
  *transcriber->release = true;
  ASSERT_TRUE(waitUntil([&] { return !shown.taken().transcribing(); }));
  EXPECT_TRUE(waitUntil(keepsItsOwnHeight));
  ASSERT_EQ(items().front().words().size(), 1u);
  EXPECT_EQ(items().front().words().front().text(), QStringLiteral("spoken"));
  // The second item was never transcribed, so its tile being enabled again shows that the end of
  // the run frees the other items too.
  EXPECT_TRUE(tileOf(shown.list()->cards()[1], QStringLiteral("Transcribe audio"))->isEnabled());
}

TEST_F(ItemEdits, EditSoundIsOfferedWithTheEditorAndANewFileItAnswersReplacesTheRecording) {
  const QString recording = writeFile(soundFolder() + QStringLiteral("/r.m4a"), "sound");
  storeRoll(Json::array({storedItem(recording, "audio", "2024-05-02T10:00:00.000Z")}));
  CameraPage& without = openPage();
  // Used on both pages, so the missing and the present tile are judged by the same search.
  const auto offersEdit = [](TakenCard* card) {
    const auto labels = labelsOf(card);
    return std::find(labels.begin(), labels.end(), QStringLiteral("Edit sound")) != labels.end();
  };
  EXPECT_FALSE(offersEdit(without.list()->cards().front()));
  window.reset();
  roll.reset();

  const QString edited = writeFile(scratch.file(QStringLiteral("edited.m4a")), "edited");
  auto asked = std::make_shared<QString>();
  // The editor keeps its result through the roll's keep before it answers.
  SoundEditHooks::editAudioRecording = [asked, edited](QWidget*, QString path,
                                                       SoundEditHooks::Keep keep) -> QCoro::Task<std::optional<QString>> {
    *asked = path;
    auto keeping = keep(edited);
    co_await std::move(keeping);
    co_return std::optional<QString>(edited);
  };
  // The fixture's destructor does not empty this hook. A local object does it at the end of the
  // body, also when a failed ASSERT returns early.
  struct Unhook {
    ~Unhook() { SoundEditHooks::editAudioRecording = {}; }
  } unhook;
  CameraPage& shown = openPage();
  TakenCard* card = shown.list()->cards().front();
  ASSERT_TRUE(offersEdit(card));
  tileOf(card, QStringLiteral("Edit sound"))->click();
  // The edited sound in the recording's place, under the recording's name.
  ASSERT_TRUE(waitUntil([&] {
    // The path stays the same here, so it cannot show that the edit is done. The content, "sound"
    // before and "edited" after, is what tells.
    return !items().empty() && items().front().path() == recording && readFile(recording) == "edited";
  })) << (items().empty() ? std::string("no item") : items().front().path().toStdString());
  EXPECT_EQ(*asked, recording);
  EXPECT_EQ(items().front().mime(), QStringLiteral("audio/mp4"));
  EXPECT_TRUE(waitUntil([&] { return shown.taken().openScreens().empty() && !shown.taken().busy(); }));
}

}  // namespace
}  // namespace kelvo::testing
