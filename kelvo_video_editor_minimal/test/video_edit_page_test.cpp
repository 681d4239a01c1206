// The editor's page on real clips, the real player and real FFmpeg: the
// opening, the trim and its playback stop, "Done" with nothing changed,
// with a failure and while the page is left, the rotate, mirror and crop
// choices through their dialogs and page, the song and sound controls and
// the draft they keep.
#include "edit_fixture.h"

#include "ui/crop_page.h"
#include "ui/on_dark_button.h"
#include "ui/shape_dialog.h"
#include "ui/tool_tile.h"

#include "app_folders.h"
#include "kelvo/audio_playback/audio_playback_service.h"
#include "engine_binding.h"
#include "background.h"
#include "dialogs/text_entry_sheet.h"
#include "icon_button.h"
#include "messages/notification_bar.h"
#include "services/media_drafts.h"
#include "stored_drafts.h"
#include "switch_button.h"
#include "ui/text_layer.h"
#include "ui/trim_slider.h"
#include "wheel_turn.h"
#include "banner_log.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

namespace kelvo::testing {
namespace {

using namespace std::chrono_literals;

// Gives the result of the load rather than its task, so a test can compare it at once. An empty
// optional means that no draft is stored under that path.
std::optional<Json> storedDraft(const QString& path) { return run(MediaDrafts::instance().load(kVideoEditDraft, path)); }

// Collects the texts in row order, so that one comparison checks the number of tools, their order
// and their wording together.
QStringList labelsOf(const std::vector<ToolTile*>& tiles) {
  QStringList labels;
  for (const ToolTile* tile : tiles) labels << tile->text();
  return labels;
}

// Tests take this listing before an action and compare it afterwards, to see whether a render left
// a file behind. QDir sorts by name unless told otherwise, so two listings of the same files
// compare equal.
QStringList madeVideos() {
  return QDir(AppFolders::temporary() + QStringLiteral("/camera")).entryList({QStringLiteral("*.mp4")}, QDir::Files);
}

// Gives each test its own two-second clip before its body runs. Drafts are stored under the clip's
// path, so a test that wants one restored must save it before it opens the editor.
class VideoEditPageTest : public EditTest {
 protected:
  void SetUp() override { clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 2, .size = QStringLiteral("320x180")}); }
  QString clip;
};

TEST_F(VideoEditPageTest, OpensOnTheWholeVideoAndTheTrimKeepsHalfASecondAndStopsPlaybackAtItsEnd) {
  VideoEditPage& page = openEditor(clip);
  EXPECT_FALSE(page.doneButton()->isEnabled());  // still loading
  ASSERT_TRUE(waitOpen(page));
  ASSERT_FALSE(page.message()) << page.message()->toStdString();
  const std::int64_t length = page.videoLength();
  // The encoded length need not be exactly two seconds, so the checks below use the length the
  // page reports instead of 2000.
  EXPECT_NEAR(double(length), 2000, 60);
  // An untouched trim is a real range from 0 to the full length, not an empty optional.
  EXPECT_EQ(page.edit().trim, (TrimRange{0, double(length)}));
  EXPECT_TRUE(page.doneButton()->isEnabled());
  EXPECT_EQ(page.trimTimes()->text(), QStringLiteral("0:00.0 – ") + trimTimeText(double(length)));
  // Without a transcriber the first row holds two tools.
  EXPECT_EQ(labelsOf(page.firstRow()), (QStringList{"Add text", "Add a song"}));
  EXPECT_EQ(labelsOf(page.secondRow()), (QStringList{"Mirror", "Rotate", "Crop"}));
  EXPECT_TRUE(page.muteTitle()->text() == QStringLiteral("Remove the sound"));
  EXPECT_FALSE(page.songTile()->isVisible());
  // Opening writes no draft.
  EXPECT_FALSE(storedDraft(clip));

  // With a length near 2000 this leaves about a second, well over the half second a trim must
  // keep, so it is taken.
  page.proposeTrim({1000, double(length)});
  EXPECT_EQ(page.edit().trim, (TrimRange{1000, double(length)}));
  page.proposeTrim({1000, 1400});  // 400 ms apart: nothing
  EXPECT_EQ(page.edit().trim, (TrimRange{1000, double(length)}));
  page.proposeTrim({500, 1900});
  EXPECT_EQ(page.edit().trim, (TrimRange{500, 1900}));
  // 700 ms apart, so the proposal is taken. The draft is read only after the drag has ended, and
  // must then hold both ends, the unmoved start included.
  page.proposeTrim({500, 1200});
  page.trimDragEnded();
  const auto draft = storedDraft(clip);
  ASSERT_TRUE(draft);
  EXPECT_EQ((*draft)["start"], 500.0);
  EXPECT_EQ((*draft)["end"], 1200.0);

  // The player stands at the moved end: playing starts from the trim start
  // and stops back there once it reaches the end.
  ASSERT_TRUE(waitUntil([&] { return std::abs(page.player()->value().position.count() - 1'200'000) < 100'000; }));
  // Positions are counted in microseconds: the wait above looks for 1200 ms, give or take 100 ms.
  // It has to succeed first, or the check that playing jumps back to the start would prove
  // nothing.
  page.playPause();
  ASSERT_TRUE(waitUntil([&] { return page.player()->value().playing; }));
  // A position under 1000 ms can only come from a jump back towards 500, since the player stood
  // near 1200 before Play.
  EXPECT_LT(page.player()->value().position, 1000ms);
  EXPECT_FALSE(page.playMark()->isVisible());
  ASSERT_TRUE(waitUntil([&] { return !page.player()->value().playing; }, 15s));
  // Stopping and going back are waited for separately, because the player may report that it has
  // paused before it reports the new position.
  EXPECT_TRUE(waitUntil([&] { return std::abs(page.player()->value().position.count() - 500'000) < 100'000; }));
  EXPECT_TRUE(page.playMark()->isVisible());
}

TEST_F(VideoEditPageTest, DoneWithNothingChangedAnswersTheSamePathRunsNoJobAndClearsTheDraft) {
  // A draft that changes nothing: spoken captions none of which falls into
  // the trim count as a change, but they burn nothing in.
  MediaDrafts::instance().save(kVideoEditDraft, clip, Json{{"turns", 4}, {"mirror", "none"}});
  // Stands before the editor opens, so that a job started by the opening itself would be counted
  // as well as one started by "Done".
  CountingRunner counting;
  VideoEditPage& page = openEditor(clip);
  ASSERT_TRUE(waitOpen(page));
  // Four turns make a full circle, so the stored 4 comes back as 0 and the edit equals an
  // untouched one.
  EXPECT_EQ(page.edit().turns, 0);
  page.doneButton()->click();
  ASSERT_TRUE(waitUntil([&] { return closed(); }));
  EXPECT_EQ(answer(), clip);
  // The page may close before the draft is removed, so the removal is waited for instead of being
  // checked once.
  EXPECT_TRUE(waitUntil([&] { return !storedDraft(clip); }));
  EXPECT_EQ(counting.jobs, 0);
}

TEST_F(VideoEditPageTest, SpokenCaptionsOutsideTheTrimMakeNoFileAndAnswerTheSamePath) {
  // The caption runs from 0 to 100 ms, which is inside the untrimmed video, but its text is only
  // spaces, so there is nothing to draw.
  MediaDrafts::instance().save(kVideoEditDraft, clip,
                               Json{{"spoken", Json::array({Json{{"start", 0}, {"end", 100}, {"text", "   "}}})}});
  VideoEditPage& page = openEditor(clip);
  ASSERT_TRUE(waitOpen(page));
  // Makes sure the blank caption was restored into the edit. Had it been dropped on opening, the
  // rest would only repeat the case of nothing changed.
  ASSERT_TRUE(page.edit().spoken);
  const QStringList before = madeVideos();
  page.doneButton()->click();
  ASSERT_TRUE(waitUntil([&] { return closed(); }, 30s));
  EXPECT_EQ(answer(), clip);
  // Compares whole listings, so a file that was made and then left unused would show up here.
  EXPECT_EQ(madeVideos(), before);
  EXPECT_FALSE(storedDraft(clip));
}

TEST_F(VideoEditPageTest, AFailedRenderShowsTheMessageAndKeepsEveryChoiceAndTheDraft) {
  // The file exists, so the draft keeps its song, but its bytes are no audio, so the failure comes
  // only when the video is made.
  const QString notASong = scratch.file(QStringLiteral("song.mp3"));
  QFile file(notASong);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a sound");
  file.close();
  MediaDrafts::instance().save(kVideoEditDraft, clip,
                               Json{{"song", notASong.toStdString()}, {"songName", "song.mp3"}, {"turns", 2}});
  VideoEditPage& page = openEditor(clip);
  ASSERT_TRUE(waitOpen(page));
  ASSERT_EQ(page.edit().song, notASong);
  // Both snapshots are taken before "Done", so that the checks at the end can show that the
  // failure altered neither the choices nor the folder.
  const VideoEdit before = page.edit();
  const QStringList made = madeVideos();
  page.doneButton()->click();
  // Read straight after the click, with no waiting in between: the page has to be busy and its
  // button disabled before click() returns, which leaves no moment for a second press.
  EXPECT_TRUE(page.busy());
  EXPECT_FALSE(page.doneButton()->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return !page.busy(); }, 60s));
  EXPECT_FALSE(closed());
  EXPECT_EQ(page.message(), QStringLiteral("Could not make the video."));
  EXPECT_TRUE(page.messageLabel()->isVisible());
  EXPECT_EQ(page.edit(), before);
  EXPECT_TRUE(storedDraft(clip));
  EXPECT_EQ(madeVideos(), made);  // the filtered file went too
}

TEST_F(VideoEditPageTest, BackIsRefusedWhileDoneWorksAndAPageTakenAwayKeepsItsDraftAndLeavesNoFile) {
  // One turn is a real change, so "Done" has to render and the page stays busy long enough to try
  // leaving it.
  MediaDrafts::instance().save(kVideoEditDraft, clip, Json{{"turns", 1}});
  VideoEditPage& page = openEditor(clip);
  ASSERT_TRUE(waitOpen(page));
  const QStringList before = madeVideos();
  page.doneButton()->click();
  ASSERT_TRUE(page.busy());
  // Asks to leave as the back action does, and the busy page may refuse. removeRoute further down
  // does not ask, which is how the page can go in the middle of the work.
  EXPECT_FALSE(run(window->navigator->maybePop()));
  EXPECT_EQ(window->top(), &page);
  // The filter's file appears; then the page is taken away.
  ASSERT_TRUE(waitUntil([&] { return madeVideos().size() > before.size(); }, 30s));
  window->navigator->removeRoute(window->navigator->current());
  ASSERT_TRUE(waitUntil([&] { return closed(); }));
  EXPECT_FALSE(answer());
  // The work can outlast the page, so the file may vanish some time after the route has closed.
  // The folder has to end up exactly as it was before "Done".
  EXPECT_TRUE(waitUntil([&] { return madeVideos() == before; }, 60s));
  const auto draft = storedDraft(clip);
  ASSERT_TRUE(draft);
  EXPECT_EQ((*draft)["turns"], 1);
}

TEST_F(VideoEditPageTest, RotateAndMirrorAskWithLiveCardsAndOnlyAnotherChoiceDropsTheCrop) {
  // The crop is stored as left, top, right and bottom, each a fraction of the picture: here from
  // 0.1 to 0.5 both ways.
  MediaDrafts::instance().save(kVideoEditDraft, clip, Json{{"crop", {0.1, 0.1, 0.5, 0.5}}, {"mirror", "selfie"}});
  VideoEditPage& page = openEditor(clip);
  ASSERT_TRUE(waitOpen(page));
  ASSERT_TRUE(page.edit().crop);
  EXPECT_EQ(page.secondRow()[0]->text(), QStringLiteral("Mirror: Selfie"));
  EXPECT_EQ(page.secondRow()[2]->text(), QStringLiteral("Crop: change"));

  // Looks through the whole window and takes only visible cards, because a dialog that has closed
  // may still exist for a while before it is deleted.
  const auto cardsShown = [&]() -> ShapeCards* {
    for (ShapeCards* cards : window->root.findChildren<ShapeCards*>())
      if (cards->isVisible()) return cards;
    return nullptr;
  };
  // The mirror already in force keeps the crop.
  startLogged(page.chooseMirror(), "test");
  // chooseMirror waits for the user's answer, so it is started and left running while the test
  // plays the user. Waiting for it to finish here would never end.
  ASSERT_TRUE(waitUntil([&] { return cardsShown() != nullptr; }));
  ASSERT_EQ(cardsShown()->cards().size(), 2u);
  EXPECT_EQ(cardsShown()->cards()[0]->accessibleName(), QStringLiteral("Selfie\n(left to right)"));
  static_cast<QAbstractButton*>(cardsShown()->cards()[0])->click();
  // Picking the mirror already in force changes nothing in the edit that could be waited for, so
  // the closing of the dialog serves as the sign that the choice was handled.
  ASSERT_TRUE(waitUntil([&] { return cardsShown() == nullptr; }));
  EXPECT_TRUE(page.edit().crop);
  EXPECT_EQ(page.edit().mirror, Mirror::selfie);

  // A rotation drops it; the cards carry the mirror in force.
  startLogged(page.chooseTurn(), "test");
  ASSERT_TRUE(waitUntil([&] { return cardsShown() != nullptr; }));
  ASSERT_EQ(cardsShown()->cards().size(), 3u);
  static_cast<QAbstractButton*>(cardsShown()->cards()[0])->click();
  // The first of the three cards stands for one turn, which the tile then names "Right".
  ASSERT_TRUE(waitUntil([&] { return page.edit().turns == 1; }));
  EXPECT_FALSE(page.edit().crop);
  EXPECT_EQ(page.edit().mirror, Mirror::selfie);
  EXPECT_EQ(page.secondRow()[1]->text(), QStringLiteral("Rotate: Right"));
  EXPECT_EQ(page.secondRow()[2]->text(), QStringLiteral("Crop"));

  // "No mirror" resets the mirror alone.
  startLogged(page.chooseMirror(), "test");
  ASSERT_TRUE(waitUntil([&] { return cardsShown() != nullptr; }));
  static_cast<QAbstractButton*>(cardsShown()->noneButton())->click();
  ASSERT_TRUE(waitUntil([&] { return page.edit().mirror == Mirror::none; }));
  // The rotation chosen before has to survive, both in the edit and beside the new mirror value.
  EXPECT_EQ(page.edit().turns, 1);
  EXPECT_EQ((*storedDraft(clip))["mirror"], "none");
}

TEST_F(VideoEditPageTest, TheCropPageStartsInTheMiddleAndOnlyOkOrRemoveChangeTheCrop) {
  VideoEditPage& page = openEditor(clip);
  ASSERT_TRUE(waitOpen(page));
  // Null while the editor itself is on top, so the same helper tells whether the crop page has
  // opened and gives access to it.
  const auto cropPage = [&] { return qobject_cast<CropPage*>(window->top()); };
  startLogged(page.chooseCrop(), "test");
  ASSERT_TRUE(waitUntil([&] { return cropPage() != nullptr; }));
  EXPECT_EQ(cropPage()->rect(), (CropRect{0.1, 0.1, 0.9, 0.9}));
  EXPECT_FALSE(cropPage()->removeButton()->isEnabled());
  // The box has no useful size until it has been laid out. The corner's pixel position is worked
  // out from that size, so it must be known first.
  ASSERT_TRUE(waitUntil([&] { return cropPage()->box()->width() > 100; }));
  const QSize box = cropPage()->box()->size();
  // Takes hold of the top left corner, which lies at 0.1 of the width and height, and pulls it far
  // past the edge. The corner stops at 0 while the right and bottom sides stay at 0.9.
  cropPage()->grab(QPointF(0.1 * box.width(), 0.1 * box.height()));
  cropPage()->drag(-1000, -1000);
  cropPage()->release();
  EXPECT_EQ(cropPage()->rect(), (CropRect{0, 0, 0.9, 0.9}));
  cropPage()->cancelButton()->click();
  ASSERT_TRUE(waitUntil([&] { return window->top() == &page; }));
  EXPECT_FALSE(page.edit().crop);

  startLogged(page.chooseCrop(), "test");
  ASSERT_TRUE(waitUntil([&] { return cropPage() != nullptr; }));
  // Accepted without a drag, so the starting rectangle becomes the crop. It also shows that the
  // drag cancelled above was not carried over into this opening.
  cropPage()->okButton()->click();
  ASSERT_TRUE(waitUntil([&] { return page.edit().crop.has_value(); }));
  EXPECT_EQ(*page.edit().crop, (CropRect{0.1, 0.1, 0.9, 0.9}));
  EXPECT_EQ(page.secondRow()[2]->text(), QStringLiteral("Crop: change"));
  EXPECT_TRUE((*storedDraft(clip)).contains("crop"));

  startLogged(page.chooseCrop(), "test");
  ASSERT_TRUE(waitUntil([&] { return cropPage() != nullptr; }));
  // "Remove" was disabled on the first opening, when there was no crop; now that one is set it can
  // be pressed.
  EXPECT_TRUE(cropPage()->removeButton()->isEnabled());
  cropPage()->removeButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !page.edit().crop.has_value(); }));
}

TEST_F(VideoEditPageTest, AnEditorTakenAwayUnderItsCropPageLeavesThatPageHarmless) {
  VideoEditPage& page = openEditor(clip);
  ASSERT_TRUE(waitOpen(page));
  startLogged(page.chooseCrop(), "test");
  CropPage* crop = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (crop = qobject_cast<CropPage*>(window->top())) != nullptr; }));
  // A QPointer turns null when its object is destroyed, so it can tell that the editor is really
  // gone. The plain reference must not be used after that.
  const QPointer<VideoEditPage> editor(&page);
  // The crop page is the current route, so the one below it is the editor's. Removing that one
  // leaves the crop page open without its owner.
  window->navigator->removeRoute(window->navigator->below(window->navigator->current()));
  // The editor and its player are gone once its page is deleted.
  ASSERT_TRUE(waitUntil([&] {
    // deleteLater waits for the event loop to come round, so the pending deletions are delivered
    // by hand; otherwise the editor could outlive its route for the whole wait.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return closed() && !editor;
  }));
  crop->playButton()->click();  // plays nothing
  crop->cancelButton()->click();
  ASSERT_TRUE(waitUntil([&] { return window->depth() == 1; }));
  // Has the crop page destroyed here too, so that its destructor runs within the test, after the
  // editor it was opened from.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(VideoEditPageTest, TheSongRowsAndTheSoundSwitchesFollowTheSongAndMute) {
  // The tone lasts three seconds and the clip two, so the song does not run out before the video.
  const QString song = makeTone(QStringLiteral("tune.m4a"), 3, 660);
  MediaDrafts::instance().save(kVideoEditDraft, clip,
                               Json{{"song", song.toStdString()}, {"songName", "tune.m4a"}, {"songVolume", 0.5}});
  VideoEditPage& page = openEditor(clip);
  ASSERT_TRUE(waitOpen(page));
  EXPECT_EQ(page.edit().songName, QStringLiteral("tune.m4a"));
  EXPECT_TRUE(page.songTile()->isVisible());
  EXPECT_TRUE(page.keepSoundRow()->isVisible());
  EXPECT_EQ(page.firstRow()[1]->text(), QStringLiteral("Change song"));
  EXPECT_EQ(page.muteTitle()->text(), QStringLiteral("Remove the video's own sound"));
  // The slider counts in hundredths, so the stored volume of 0.5 shows as 50.
  EXPECT_EQ(page.volumeSlider()->value(), 50);

  // A song without the video's sound: the preview plays the video silent.
  page.keepSoundSwitch()->click();
  EXPECT_FALSE(page.edit().keepSound);
  page.playPause();
  EXPECT_EQ(page.player()->value().volume, 0);
  // The page may have no song player yet just after Play, so the pointer is tested before its
  // value is read.
  ASSERT_TRUE(waitUntil([&] { return page.songPlayer() && page.songPlayer()->value().playing; }));
  EXPECT_DOUBLE_EQ(page.songPlayer()->value().volume, 0.5);
  page.playPause();
  EXPECT_TRUE(waitUntil([&] { return !page.songPlayer()->value().playing; }));

  page.muteSwitch()->click();
  EXPECT_TRUE(page.edit().mute);
  // The row disappears although the song is still there: with the video's sound removed
  // altogether, there is nothing left to keep.
  EXPECT_FALSE(page.keepSoundRow()->isVisible());
  page.removeSong();
  EXPECT_FALSE(page.songTile()->isVisible());
  EXPECT_EQ(page.muteTitle()->text(), QStringLiteral("Remove the sound"));
  const auto draft = storedDraft(clip);
  // Removing the song takes its key out of the draft instead of storing an empty value, while the
  // mute set before it stays.
  EXPECT_FALSE(draft->contains("song"));
  EXPECT_EQ((*draft)["mute"], true);
}

// A song player that gets ready only when told, as a WAV that needs a
// 16-bit copy gets ready once its copy is made; it records where it is sent.
class GatedSong final : public AudioPlayer {
 public:
  // The flag is shared with the test, which holds the player back until it sets the flag to true.
  explicit GatedSong(std::shared_ptr<bool> ready) : ready_(std::move(ready)) {}
  QCoro::Task<void> initialize() override {
    const std::shared_ptr<bool> ready = ready_;
    // Looks at the flag every 5 ms and gives control back in between, so the video goes on playing
    // while the song is held back.
    while (!*ready) {
      auto pause = QCoro::sleepFor(5ms);
      co_await std::move(pause);
    }
    state.initialized = true;
  }
  void play() override { state.playing = true; }
  void pause() override { state.playing = false; }
  QCoro::Task<void> seekTo(std::chrono::microseconds position) override {
    // Only notes the target. The position in the state does not move, so the test judges what the
    // page asked for, not where a player ended up.
    seeks.push_back(position);
    co_return;
  }
  void setVolume(double volume) override { state.volume = volume; }
  void setLooping(bool) override {}
  AudioValue value() const override { return state; }
  // Drops the listener, so this player never reports a change. The page can learn that it is ready
  // only from initialize() finishing.
  int subscribe(Listener) override { return 1; }
  void unsubscribe(int) override {}

  AudioValue state;
  std::vector<std::chrono::microseconds> seeks;

 private:
  std::shared_ptr<bool> ready_;
};

// Stands in for the real playback service and hands out gated players whatever the path. They all
// share one flag, so setting it releases every one of them.
class GatedSongs final : public AudioPlaybackService {
 public:
  std::unique_ptr<AudioPlayer> open(const QString&) override {
    auto player = std::make_unique<GatedSong>(ready);
    // The caller owns the player; this pointer only observes it and is valid just as long as the
    // caller keeps that player.
    last = player.get();
    return player;
  }
  std::shared_ptr<bool> ready = std::make_shared<bool>(false);
  GatedSong* last = nullptr;
};

// A song slow to get ready (a WAV copied to 16 bits first) starts where the
// video is once it is ready, not where the video was when Play was pressed.
TEST_F(VideoEditPageTest, ASongSlowToGetReadyStartsWhereTheVideoIs) {
  // Six seconds leave the video still running after the wait for 800 ms and the song's late start.
  const QString longClip = makeClip(QStringLiteral("long.mp4"), {.seconds = 6, .size = QStringLiteral("320x180")});
  const QString song = makeTone(QStringLiteral("tune.m4a"), 8, 660);
  MediaDrafts::instance().save(kVideoEditDraft, longClip, Json{{"song", song.toStdString()}, {"songName", "tune.m4a"}});
  GatedSongs songs;
  // Has to be in place before the editor opens and starts its song, or the real player would be
  // used.
  EngineBinding::setServiceForTesting(AudioPlaybackService::kRegistrarName, &songs);
  VideoEditPage& page = openEditor(longClip);
  ASSERT_TRUE(waitOpen(page));
  page.playPause();
  // The song is still held back here, so the video gets a clear lead over the moment Play was
  // pressed.
  ASSERT_TRUE(waitUntil([&] { return page.player()->value().position > 800ms; }, 10s));
  *songs.ready = true;
  ASSERT_TRUE(waitUntil([&] { return songs.last && !songs.last->seeks.empty(); }, 10s));
  // Read after the seek was recorded, so the video can only have moved on and this is an upper
  // limit for the song's target. The lower limit of 700 ms leaves 100 ms of slack below the 800
  // already passed.
  const std::chrono::microseconds video = page.player()->value().position;
  EXPECT_GE(songs.last->seeks.front(), 700ms) << "the song was sent where the video was at Play";
  EXPECT_LE(songs.last->seeks.front(), video + 50ms);
  page.playPause();
}

// The wheel over the song's volume scrolls the panel: the volume and the
// draft stay as they were until the slider has the focus.
TEST_F(VideoEditPageTest, TheWheelOverTheSongVolumeScrollsThePanelAndLeavesTheVolume) {
  const QString song = makeTone(QStringLiteral("tune.m4a"), 3, 660);
  MediaDrafts::instance().save(kVideoEditDraft, clip,
                               Json{{"song", song.toStdString()}, {"songName", "tune.m4a"}, {"songVolume", 0.5}});
  VideoEditPage& page = openEditor(clip);
  ASSERT_TRUE(waitOpen(page));
  // Makes the window too low for the panel's content, since a panel without a scroll range could
  // not show where the wheel went. The check below confirms that there is one.
  window->root.resize(800, 380);
  window->navigator->resize(window->root.size());
  QCoreApplication::processEvents();
  QSlider* volume = page.volumeSlider();
  QScrollArea* panel = nullptr;
  for (QScrollArea* area : page.findChildren<QScrollArea*>())
    if (area->isAncestorOf(volume)) panel = area;
  ASSERT_NE(panel, nullptr);
  ASSERT_GT(panel->verticalScrollBar()->maximum(), 0) << "the panel does not scroll here";
  panel->ensureWidgetVisible(volume, 0, 0);
  // Starts from the very bottom, so there is room for the turn to move the panel up, which shows
  // as a smaller scroll value.
  panel->verticalScrollBar()->setValue(panel->verticalScrollBar()->maximum());
  QCoreApplication::processEvents();
  ASSERT_TRUE(volume->isVisible());
  // The draft is compared as a whole, so any write caused by the wheel that changed it would be
  // noticed, not only one to the volume.
  const auto stored = storedDraft(clip);
  const int scrolled = panel->verticalScrollBar()->value();
  testing::turnWheel(volume, -3);
  QCoreApplication::processEvents();
  EXPECT_EQ(volume->value(), 50);
  EXPECT_DOUBLE_EQ(page.edit().songVolume, 0.5);
  EXPECT_LT(panel->verticalScrollBar()->value(), scrolled) << "the panel did not scroll";
  EXPECT_EQ(storedDraft(clip), stored);
}

TEST_F(VideoEditPageTest, TextsAreAddedChangedAndRemovedThroughTheSheetAndKeptInTheDraft) {
  VideoEditPage& page = openEditor(clip);
  ASSERT_TRUE(waitOpen(page));
  // Finds the sheet only while it is visible, so null serves both as "not open yet" and as "closed
  // again".
  const auto sheet = [&]() -> TextEntrySheet* {
    for (TextEntrySheet* each : window->root.findChildren<TextEntrySheet*>())
      if (each->isVisible()) return each;
    return nullptr;
  };
  // Typed and erased again: nothing is added.
  startLogged(page.addText(), "test");
  ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
  // Puts a text in and takes it out again, so the field has gone through a change and yet ends
  // empty. An empty answer must add no caption.
  sheet()->field()->setPlainText(QStringLiteral("x"));
  sheet()->field()->setPlainText(QString());
  sheet()->okButton()->click();
  ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
  EXPECT_TRUE(page.edit().texts.empty());
  EXPECT_FALSE(page.textHint()->isVisible());

  startLogged(page.addText(), "test");
  ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
  sheet()->field()->setPlainText(QStringLiteral("Hello"));
  sheet()->okButton()->click();
  ASSERT_TRUE(waitUntil([&] { return page.edit().texts.size() == 1; }));
  EXPECT_EQ(page.edit().texts[0].choice.text(), QStringLiteral("Hello"));
  // A new text starts in the middle of the width and three tenths down the height. Both are
  // fractions of the picture, not pixels.
  EXPECT_EQ(page.edit().texts[0].x, 0.5);
  EXPECT_EQ(page.edit().texts[0].y, 0.3);
  EXPECT_TRUE(page.textHint()->isVisible());
  EXPECT_EQ((*storedDraft(clip))["captions"][0]["text"], "Hello");

  // A tap on it asks again with its text; erasing it removes it.
  const QRectF box = captionBox(page.edit().texts[0], QSizeF(page.textLayer()->size()));
  // The box is worked out from the layer's current size, so the click lands in the middle of the
  // caption however large the layer is.
  QTest::mouseClick(page.textLayer(), Qt::LeftButton, {}, box.center().toPoint());
  ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
  EXPECT_EQ(sheet()->field()->toPlainText(), QStringLiteral("Hello"));
  sheet()->field()->setPlainText(QString());
  sheet()->okButton()->click();
  ASSERT_TRUE(waitUntil([&] { return page.edit().texts.empty(); }));
  // With the last text gone the draft still has its list, now empty, unlike the song, whose key is
  // taken out.
  EXPECT_EQ((*storedDraft(clip))["captions"], Json::array());
}

TEST_F(VideoEditPageTest, ADraftWhoseSongIsGoneRestoresAllButTheSong) {
  MediaDrafts::instance().save(kVideoEditDraft, clip,
                               Json{{"song", scratch.file("gone.mp3").toStdString()}, {"songName", "gone.mp3"},
                                    {"mute", true}, {"end", 90000}});
  VideoEditPage& page = openEditor(clip);
  ASSERT_TRUE(waitOpen(page));
  EXPECT_FALSE(page.edit().song);
  // The name goes together with the song, so no tile can show a title that has nothing to play.
  EXPECT_EQ(page.edit().songName, QString());
  EXPECT_TRUE(page.edit().mute);
  // The stored end of 90 seconds lies far beyond the two-second clip and is brought back to the
  // video's length.
  EXPECT_EQ(page.edit().trim->end, double(page.videoLength()));
}

// A stored draft the editor cannot use, of any shape or version, is kept
// aside as it was and told; the page opens on the whole video and its next
// change is stored in its place.
TEST_F(VideoEditPageTest, ADraftItCannotUseIsKeptAsideToldAndTheNextChangeStored) {
  for (const auto& [name, bytes] : testing::unusableDrafts(Json{{"start", 500}, {"end", 1500}, {"turns", 1}})) {
    // Adds the variant's name to any failure below, since every round runs the same lines.
    SCOPED_TRACE(name);
    // Each variant gets its own copy of the clip. Drafts belong to a path, so the kept copies of
    // one round cannot be counted in another.
    const QString video = scratch.file(QString::fromStdString(name) + QStringLiteral(".mp4"));
    ASSERT_TRUE(QFile::copy(clip, video));
    const QString file = testing::placeDraft(kVideoEditDraft, video, bytes);
    VideoEditPage& page = openEditor(video);
    ASSERT_TRUE(waitOpen(page));
    ASSERT_TRUE(waitUntil([&] { return testing::keptCopiesOf(file).size() == 1; }));
    const QString copy = testing::keptCopiesOf(file).front();
    EXPECT_TRUE(waitUntil([&] {
      return kelvo::testing::lastBanner().value_or(QString()).contains(testing::keptAsideNotice(copy));
    })) << kelvo::testing::lastBanner().value_or(QString()).toStdString();
    // None of the values the draft was built from, 500 to 1500 and one turn, may come through: an
    // unusable draft is not restored in part.
    EXPECT_EQ(page.edit().trim, (TrimRange{0, double(page.videoLength())}));
    EXPECT_EQ(page.edit().turns, 0);
    page.proposeTrim({500, 1200});
    page.trimDragEnded();
    ASSERT_TRUE(waitUntil([&] {
      const std::optional<Json> stored = parseJson(testing::bytesOf(file).toStdString());
      return stored && (*stored)["end"] == 1200.0;
    }));
    // Checked after the new draft was stored, to show that the later write left the copy byte for
    // byte as it was.
    EXPECT_EQ(testing::bytesOf(copy), bytes);
    window->navigator->removeRoute(window->navigator->current());
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
  }
}

TEST_F(VideoEditPageTest, AFileThatIsNoVideoShowsWhyInPlaceOfTheSpinner) {
  const QString junk = scratch.file(QStringLiteral("junk.mp4"));
  QFile file(junk);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(4096, 'x'));
  file.close();
  VideoEditPage& page = openEditor(junk);
  // The wait also ends when opening fails, so the message has to be checked to tell the two
  // outcomes apart.
  ASSERT_TRUE(waitOpen(page));
  ASSERT_TRUE(page.message());
  // Only the beginning is compared; the reason after the colon is left open.
  EXPECT_TRUE(page.message()->startsWith(QStringLiteral("Could not open the video: ")));
  EXPECT_TRUE(page.centreLabel()->isVisible());
  EXPECT_FALSE(page.doneButton()->isEnabled());
}

}  // namespace
}  // namespace kelvo::testing
