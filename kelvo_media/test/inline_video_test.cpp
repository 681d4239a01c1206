// The inline video player against a stand-in playback service: the time
// helpers, preparing and failing, parking at the end, the buttons' layout,
// the slider's seeks and the full-screen page.
#include "ui/inline_video.h"
#include "ui/video_controls.h"
#include "ui/video_scrubber.h"
#include "ui/video_times.h"

#include "fake_video_player.h"

#include "clock.h"
#include "icon_button.h"
#include "navigation/app_bar.h"
#include "navigation/nav_buttons.h"
#include "navigator.h"
#include "overlay_host.h"
#include "test_support.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;
using testing::FakeVideoPlayer;
using testing::FakeVideoService;

VideoValue valueOf(microseconds position, microseconds duration, bool playing = false) {
  VideoValue value;
  value.initialized = true;
  value.position = position;
  value.duration = duration;
  value.playing = playing;
  return value;
}

QCoro::Task<std::optional<QString>> answer(std::optional<QString> text) { co_return text; }

// The lambda is no coroutine itself: it passes its text by value to answer, whose frame keeps a
// copy, so the task does not depend on the lambda. Each call answers the same, which lets a retry
// ask again; nullopt means there is nothing to play.
InlineVideo::Source sourceOf(std::optional<QString> text) {
  return [text] { return answer(text); };
}

TEST(VideoTimes, ClockTimesAndLength) {
  EXPECT_EQ(videoClock(0s), "0:00");
  // Part seconds are cut off, not rounded: 59.9 s still reads 0:59.
  EXPECT_EQ(videoClock(59900ms), "0:59");
  EXPECT_EQ(videoClock(61s), "1:01");
  // Minutes run on past the hour: 3725 s is 62 * 60 + 5.
  EXPECT_EQ(videoClock(3725s), "62:05");

  EXPECT_EQ(videoTimes(valueOf(7s, 90s)), "0:07 / 1:30");
  // A length of zero is unknown, so only the position is shown; below, a position before the start
  // reads as 0:00.
  EXPECT_EQ(videoTimes(valueOf(7s, 0s)), "0:07");
  EXPECT_EQ(videoTimes(valueOf(-3s, 90s)), "0:00 / 1:30");

  // A length counts as known only above zero and below 24 hours. The last two checks sit on the
  // edges: 1 microsecond, and one microsecond short of a day.
  EXPECT_FALSE(playerLength(valueOf(0s, 0s)));
  EXPECT_FALSE(playerLength(valueOf(0s, 24h)));
  EXPECT_EQ(playerLength(valueOf(0s, 1us)), 1us);
  EXPECT_EQ(playerLength(valueOf(0s, microseconds(86'399'999'999))), microseconds(86'399'999'999));
}

TEST(VideoTimes, SeekWithinStaysInsideTheKnownLength) {
  FakeVideoPlayer player(VideoSourceKind::file, {}, nullptr);
  player.state = valueOf(3s, 10s);
  // 3 - 5 would be -2 s, so the seek goes to the start; from 8 s, 5 more would be 13 s and stops
  // at the length, 10 s.
  testing::run(seekWithin(&player, -5));
  EXPECT_EQ(player.seeks.back(), 0s);
  player.state = valueOf(8s, 10s);
  testing::run(seekWithin(&player, 5));
  EXPECT_EQ(player.seeks.back(), 10s);
  // With no known length there is no upper limit, so the same step goes to the full 13 s.
  player.state = valueOf(8s, 0s);
  testing::run(seekWithin(&player, 5));
  EXPECT_EQ(player.seeks.back(), 13s);
}

TEST(InlineVideo, ATapPreparesAPlayerOfTheRightKindAndPlays) {
  FakeVideoService service;
  struct Case {
    QString source;
    VideoSourceKind kind;
  };
  // The start of the source decides the kind: a plain path is a file, http and blob addresses are
  // network sources, and content addresses have a kind of their own.
  for (const Case& c : {Case{"/videos/a.mp4", VideoSourceKind::file}, Case{"http://x/a.mp4", VideoSourceKind::network},
                        Case{"blob:abc", VideoSourceKind::network}, Case{"content://a", VideoSourceKind::content}}) {
    InlineVideo video({.source = sourceOf(c.source), .label = "Video", .width = 400, .height = 600});
    video.show();
    QTest::mouseClick(video.picture(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return video.player() != nullptr; }));
    EXPECT_EQ(service.last->source, c.source);
    EXPECT_EQ(service.last->kind, c.kind);
    EXPECT_EQ(service.last->plays, 1);
    EXPECT_FALSE(video.loading());
    // The width follows the room: (600 - 120) * 16 / 9 is above 400.
    EXPECT_EQ(video.width(), 400);
  }
}

TEST(InlineVideo, ADragThatSnapsBackIsNoTap) {
  FakeVideoService service;
  InlineVideo video({.source = sourceOf("/videos/a.mp4"), .label = "Video", .width = 400, .height = 600});
  video.show();
  QWidget* box = video.picture();
  const QPoint from = box->rect().center();
  QTest::mousePress(box, Qt::LeftButton, {}, from);
  // Built by hand so that the move carries the held left button. It goes 60 points out, further
  // than the release at 40, so the drag partly snaps back before it ends.
  QMouseEvent away(QEvent::MouseMove, QPointF(from + QPoint(60, 0)), box->mapToGlobal(QPointF(from + QPoint(60, 0))),
                   Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(box, &away);
  // Let go 40 points from the press: a drag too short to turn the page.
  QTest::mouseRelease(box, Qt::LeftButton, {}, from + QPoint(40, 0));
  // Whatever the release queued runs first, so a drag wrongly taken as a tap would show in the two
  // checks below.
  QCoreApplication::processEvents();
  EXPECT_EQ(video.player(), nullptr);
  EXPECT_FALSE(video.loading());
  // A real tap still plays.
  QTest::mouseClick(box, Qt::LeftButton, {}, from);
  EXPECT_TRUE(testing::waitUntil([&] { return video.player() != nullptr; }));
}

TEST(InlineVideo, NothingFromTheSourceStaysIdleAndAFailureShowsAndRetries) {
  FakeVideoService service;
  InlineVideo quiet({.source = sourceOf(std::nullopt), .label = "Video"});
  // A source that answers nothing is not a failure: the start ends without opening a player and
  // without a message.
  testing::run(quiet.start());
  EXPECT_EQ(service.opened, 0);
  EXPECT_FALSE(quiet.error());
  EXPECT_FALSE(quiet.loading());

  // The service copies this text into each player as it opens it, so clearing it later affects
  // only the next player, the one the retry opens.
  service.failWith = "no decoder for this video";
  InlineVideo video({.source = sourceOf("/a.mp4"), .label = "Video"});
  video.show();
  testing::run(video.start());
  EXPECT_EQ(video.error(), "Could not play it: no decoder for this video");
  EXPECT_EQ(video.findChild<QLabel*>("videoLabel")->text(), *video.error());
  EXPECT_EQ(video.player(), nullptr);
  EXPECT_FALSE(service.lastAlive());  // the failed player is disposed

  service.failWith.clear();
  QTest::mouseClick(video.picture(), Qt::LeftButton);
  ASSERT_TRUE(testing::waitUntil([&] { return video.player() != nullptr; }));
  EXPECT_FALSE(video.error());
  // One player for the failed try and a new one for the retry; the failed one is not used again.
  EXPECT_EQ(service.opened, 2);
}

TEST(InlineVideo, ASecondTapWhilePreparingIsIgnoredAndGoingAwayDisposesTheNewPlayer) {
  FakeVideoService service;
  // Holds initialize() back long enough for the second tap and the deletion to fall within the
  // preparation.
  service.initDelay = 200ms;
  auto* video = new InlineVideo({.source = sourceOf("/a.mp4")});
  video->show();
  QTest::mouseClick(video->picture(), Qt::LeftButton);
  QTest::mouseClick(video->picture(), Qt::LeftButton);
  EXPECT_TRUE(video->loading());
  // The flag is set as the player is constructed. Waiting for it makes sure that there is a player
  // to dispose of when the control goes.
  ASSERT_TRUE(testing::waitUntil([&] { return service.lastAlive(); }));
  delete video;
  // The preparation resumes without the control and disposes the player
  // it made; the service outlives it.
  EXPECT_TRUE(testing::waitUntil([&] { return !service.lastAlive(); }, 60s));
  // A second tap taken as another start would have opened two.
  EXPECT_EQ(service.opened, 1);
}

TEST(InlineVideo, PlayingToTheEndParksBeforeItAndPlayStartsAgain) {
  FakeVideoService service;
  InlineVideo video({.source = sourceOf("/a.mp4")});
  video.show();
  testing::run(video.start());
  FakeVideoPlayer* player = service.last;
  // Stopped with the position at the length counts as the end. The control reacts inside set(), so
  // nothing has to be waited for.
  player->set(valueOf(10s, 10s, false));  // the end of the media
  EXPECT_TRUE(video.settled());
  // It parks 100 ms before the end: 10 s - 0.1 s = 9.9 s.
  EXPECT_EQ(player->seeks.back(), 9900ms);
  EXPECT_FALSE(player->state.playing);

  // The count is kept because the last seek alone could not show that the later toggle, at 9.8 s,
  // added none.
  const auto seeks = player->seeks.size();
  video.toggle();  // at 9.9 s of 10: from the start
  EXPECT_EQ(player->seeks.size(), seeks + 1);
  EXPECT_EQ(player->seeks.back(), 0s);
  EXPECT_FALSE(video.settled());
  EXPECT_TRUE(player->state.playing);

  player->set(valueOf(9800ms, 10s, false));
  video.toggle();  // at 9.8 s it goes on from there
  EXPECT_EQ(player->seeks.size(), seeks + 1);
  EXPECT_EQ(player->state.position, 9800ms);

  // A file that states no length may end before its measured length:
  // where it ended, it parks before that length all the same.
  VideoValue ended = valueOf(6s, 10s, false);
  // Stopped at 6 s of 10 would otherwise look like a pause; this flag is what marks it as the end.
  ended.ended = true;
  player->set(ended);
  EXPECT_TRUE(video.settled());
  EXPECT_EQ(player->seeks.back(), 9900ms);
  video.toggle();
  EXPECT_EQ(player->seeks.back(), 0s);

  // A clip of 100 ms or less is never parked.
  player->set(valueOf(100ms, 100ms, false));
  // Parking 100 ms before the end of so short a clip would put it at its start or before it.
  EXPECT_FALSE(video.settled());
}

TEST(InlineVideo, SeekButtonsMuteAndTheButtonsTooltips) {
  FakeVideoService service;
  InlineVideo video({.source = sourceOf("/a.mp4"), .width = 400, .height = 800});
  video.seekBy(5);  // no player yet: nothing
  video.show();
  testing::run(video.start());
  FakeVideoPlayer* player = service.last;
  player->set(valueOf(3s, 10s, true));
  EXPECT_EQ(video.controls()->buttonsShown(),
            QStringList({"Back 5 seconds", "Pause", "Forward 5 seconds", "Mute", "Full screen"}));
  // Finds a button by the tooltip it shows now, since Mute turns into Sound on once pressed, and
  // skips hidden buttons. FAIL() leaves only this lambda, so the test goes on to its next check.
  auto press = [&](const QString& tooltip) {
    for (auto* button : video.controls()->findChildren<IconButton*>())
      if (button->isVisible() && button->toolTip() == tooltip) return QTest::mouseClick(button, Qt::LeftButton);
    FAIL() << tooltip.toStdString();
  };
  press("Back 5 seconds");
  EXPECT_EQ(player->seeks.back(), 0s);
  press("Forward 5 seconds");
  EXPECT_EQ(player->seeks.back(), 5s);
  press("Mute");
  EXPECT_EQ(player->state.volume, 0);
  EXPECT_TRUE(video.controls()->buttonsShown().contains("Sound on"));
  press("Sound on");
  EXPECT_EQ(player->state.volume, 1);
  press("Pause");
  EXPECT_FALSE(player->state.playing);
  // A tap on the picture toggles.
  QTest::mouseClick(video.picture(), Qt::LeftButton);
  EXPECT_TRUE(player->state.playing);
}

TEST(VideoControls, OneRowWhenWideElseTheMostImportantButtons) {
  // For five buttons, 296 is the least width that gives one row; one point less gives the narrow
  // layout.
  EXPECT_TRUE(VideoControls::wideAt(296, 5));
  EXPECT_FALSE(VideoControls::wideAt(295, 5));
  using Names = std::vector<QString>;
  // The narrow layout still holds all five at 295. As room shrinks, back and forward go first,
  // then mute; where there is no full screen to offer, mute keeps the place beside play.
  EXPECT_EQ(VideoControls::narrowPick(295, true), Names({"back", "play", "forward", "mute", "full"}));
  EXPECT_EQ(VideoControls::narrowPick(120, true), Names({"play", "mute", "full"}));
  EXPECT_EQ(VideoControls::narrowPick(80, true), Names({"play", "full"}));
  EXPECT_EQ(VideoControls::narrowPick(80, false), Names({"play", "mute"}));

  VideoControls controls;
  controls.show();
  controls.resize(295, 60);
  // The full-screen button appears because a handler is given, so five buttons are on offer here.
  controls.setValues({.onFullScreen = [] {}});
  EXPECT_FALSE(controls.wide());
  EXPECT_EQ(controls.buttonsShown().size(), 5);
  controls.resize(120, 60);
  EXPECT_EQ(controls.buttonsShown(), QStringList({"Play", "Mute", "Full screen"}));
  controls.resize(296, 40);
  EXPECT_TRUE(controls.wide());
}

TEST(VideoScrubber, DragSeeksAtMostEvery150MillisecondsAndOnRelease) {
  FakeVideoPlayer player(VideoSourceKind::file, {}, nullptr);
  player.state = valueOf(0s, 10s);
  VideoScrubber scrubber(&player, true, false);
  // The 200 points stand for 10 s, so one point is 50 ms. The track starts at x = 16, which makes
  // x = 56 a drag of 40 points, or 2 s.
  scrubber.resize(232, 54);  // a track of 200 between the halos
  scrubber.show();
  // Counted in microseconds and divided down in the override, which reads it by reference: adding
  // to it below moves the clock without any waiting.
  std::int64_t now = QDateTime(QDate(2024, 5, 1), QTime(12, 0)).toMSecsSinceEpoch() * 1000;
  Clock::Override clock([&] { return QDateTime::fromMSecsSinceEpoch(now / 1000); });

  QTest::mousePress(&scrubber, Qt::LeftButton, {}, QPoint(16, 18));
  EXPECT_EQ(scrubber.dragValue(), 0);
  // A press alone sets the drag value but does not seek yet.
  EXPECT_TRUE(player.seeks.empty());
  QTest::mouseMove(&scrubber, QPoint(56, 18));  // the first move seeks at once
  ASSERT_EQ(player.seeks.size(), 1u);
  EXPECT_EQ(player.seeks[0], 2s);
  // Only 100 ms since the last seek, less than the 150 needed, so the next move shifts the thumb
  // but sends nothing to the player.
  now += 100'000;
  QTest::mouseMove(&scrubber, QPoint(76, 18));
  EXPECT_EQ(player.seeks.size(), 1u);
  EXPECT_EQ(scrubber.value(), 3000);  // the thumb follows the drag
  // Now 160 ms since that seek, so the move to x = 96 goes through: 80 points * 50 ms = 4 s.
  now += 60'000;
  QTest::mouseMove(&scrubber, QPoint(96, 18));
  ASSERT_EQ(player.seeks.size(), 2u);
  EXPECT_EQ(player.seeks[1], 4s);
  // Far too soon for another move to seek, but the release does so regardless, so the player ends
  // where the thumb was let go: 100 points, 5 s.
  now += 10'000;
  QTest::mouseRelease(&scrubber, Qt::LeftButton, {}, QPoint(116, 18));
  ASSERT_EQ(player.seeks.size(), 3u);
  EXPECT_EQ(player.seeks[2], 5s);
  EXPECT_FALSE(scrubber.dragValue());
}

TEST(VideoScrubber, UnknownLengthShowsAProgressBarAndNoLengthDisablesTheSlider) {
  FakeVideoPlayer player(VideoSourceKind::file, {}, nullptr);
  // A position but no length: there is nothing to scale a slider to while it plays.
  player.state = valueOf(3s, 0s, true);
  VideoScrubber scrubber(&player, false, true);
  EXPECT_TRUE(scrubber.showsProgressBar());
  player.set(valueOf(0s, 10s));
  EXPECT_FALSE(scrubber.showsProgressBar());
  EXPECT_EQ(scrubber.maximum(), 10000);
  VideoValue empty;
  player.set(empty);  // not initialised, nothing known
  EXPECT_FALSE(scrubber.showsProgressBar());
  // A maximum of 1 keeps the slider's range from being empty while it is disabled.
  EXPECT_EQ(scrubber.maximum(), 1);
  EXPECT_FALSE(scrubber.sliderEnabled());
}

TEST(InlineVideo, TheFullScreenPageDrivesTheSamePlayer) {
  FakeVideoService service;
  QWidget root;
  root.resize(500, 700);
  OverlayHost::install(&root);
  auto* navigator = new Navigator(&root);
  navigator->resize(root.size());
  InlineVideo* video = nullptr;
  (void)navigator->push(std::make_unique<PageRoute>([&] {
    // The builder runs during push, so the pointer is set by the time the test starts the player
    // below.
    video = new InlineVideo({.source = sourceOf("/a.mp4"), .width = 400, .height = 600});
    return video;
  }));
  root.show();
  testing::run(video->start());
  FakeVideoPlayer* player = service.last;
  player->set(valueOf(4s, 10s, true));

  // The task ends only when the page closes, so it is kept here and run after the pop.
  auto closed = video->fullScreen();
  QWidget* page = navigator->current()->content();
  ASSERT_NE(page, video);
  EXPECT_TRUE(player->state.playing);
  auto* controls = page->findChild<VideoControls*>();
  ASSERT_NE(controls, nullptr);
  // Four, because full screen is not offered on the page that already is it. The count is polled
  // since the page may not have its final width at once.
  ASSERT_TRUE(testing::waitUntil([&] { return controls->buttonsShown().size() == 4; }, 2s))
      << controls->buttonsShown().join(",").toStdString() << " " << controls->width() << " " << page->width();
  EXPECT_FALSE(controls->buttonsShown().contains("Full screen"));
  auto* bar = page->findChild<KelvoAppBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->hintsAction(), nullptr);
  for (auto* button : controls->findChildren<IconButton*>())
    if (button->isVisible() && button->toolTip() == "Forward 5 seconds") QTest::mouseClick(button, Qt::LeftButton);
  // The step counts from the position the inline player was at: 4 + 5 = 9 s, on the same player.
  EXPECT_EQ(player->state.position, 9s);

  navigator->pop();
  testing::run(std::move(closed));
  EXPECT_EQ(navigator->current()->content(), video);
  EXPECT_TRUE(player->state.playing);
  EXPECT_EQ(player->state.position, 9s);
  // The page gave the player back: only the inline control and its slider listen.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(player->listeners.size(), 2u);
}

// A window whose navigator shows an inline player playing, under its
// full-screen page.
struct FullScreenWindow {
  // A FakeVideoService must exist before this is built, since start() opens a player. The start is
  // run to its end before fullScreen(), so the page opens over a player that is ready and playing.
  FullScreenWindow() {
    root->resize(500, 700);
    OverlayHost::install(root);
    navigator = new Navigator(root);
    navigator->resize(root->size());
    (void)navigator->push(std::make_unique<PageRoute>([this] {
      video = new InlineVideo({.source = sourceOf("/a.mp4"), .width = 400, .height = 600});
      return video;
    }));
    root->show();
    testing::run(video->start());
    closed.emplace(video->fullScreen());
  }
  // A test may have deleted the window already; the QPointer is null then, and deleting null does
  // nothing.
  ~FullScreenWindow() { delete root.data(); }
  QPointer<QWidget> root = new QWidget;
  Navigator* navigator = nullptr;
  InlineVideo* video = nullptr;
  // Optional because it can be filled only at the end of the constructor; a test that closes the
  // page moves it out and runs it.
  std::optional<QCoro::Task<void>> closed;
};

// A press, a move 80 points sideways and the release there.
void dragAcross(QWidget* widget) {
  const QPoint from = widget->rect().center();
  const QPoint to = from + QPoint(80, 0);
  QTest::mousePress(widget, Qt::LeftButton, {}, from);
  // Carries the held left button, so the widget sees a drag and not a bare move.
  QMouseEvent move(QEvent::MouseMove, QPointF(to), widget->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(widget, &move);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
  QCoreApplication::processEvents();
}

TEST(InlineVideo, ADragOverAPlayingVideoIsNoTapInlineOrFullScreen) {
  FakeVideoService service;
  FullScreenWindow window;
  FakeVideoPlayer* player = service.last;
  ASSERT_TRUE(player->state.playing);
  QWidget* page = window.navigator->current()->content();
  QLabel* fullScreenPicture = nullptr;
  for (QLabel* label : page->findChildren<QLabel*>())
    if (label->text() == "picture") fullScreenPicture = label;
  ASSERT_NE(fullScreenPicture, nullptr);
  for (QWidget* picture : {window.video->picture(), static_cast<QWidget*>(fullScreenPicture)}) {
    SCOPED_TRACE(picture == fullScreenPicture ? "full screen" : "inline");
    const int plays = player->plays;
    dragAcross(picture);
    EXPECT_TRUE(player->state.playing);
    // Playing alone would not prove it: a pause followed by a play ends in the same state, so both
    // counts are checked as well.
    EXPECT_EQ(player->pauses, 0);
    EXPECT_EQ(player->plays, plays);
  }
  // A tap still pauses, on either picture.
  QTest::mouseClick(fullScreenPicture, Qt::LeftButton);
  EXPECT_FALSE(player->state.playing);
  // The tap on the other picture resumes what the first one paused, as both act on one player.
  QTest::mouseClick(window.video->picture(), Qt::LeftButton);
  EXPECT_TRUE(player->state.playing);
}

// Alt+Left on a focused player button is the system back action, not a
// move of the focus to the button before.
TEST(InlineVideo, AltLeftOnTheFullScreenPagesButtonsGoesBack) {
  FakeVideoService service;
  FullScreenWindow window;
  QWidget* page = window.navigator->current()->content();
  ASSERT_NE(page, window.video);
  IconButton* focused = nullptr;
  for (auto* button : page->findChild<VideoControls*>()->findChildren<IconButton*>())
    if (button->isVisible() && button->toolTip() == "Forward 5 seconds") focused = button;
  ASSERT_NE(focused, nullptr);
  focused->setFocus();
  QTest::keyClick(focused, Qt::Key_Left, Qt::AltModifier);
  // The full-screen page was the second route, so one route left means that it was closed.
  ASSERT_TRUE(testing::waitUntil([&] { return window.navigator->routes().size() == 1u; }));
  testing::run(std::move(*window.closed));
  EXPECT_EQ(window.navigator->current()->content(), window.video);
  EXPECT_TRUE(service.last->state.playing);
}

TEST(InlineVideo, TheFullScreenPageNeverCallsAPlayerThatWent) {
  FakeVideoService service;
  const int before = testing::callsOnDestroyedPlayers;
  {
    // The inline player goes while its full-screen page is open.
    FullScreenWindow window;
    QPointer<QWidget> page = window.navigator->current()->content();
    ASSERT_NE(page.data(), window.video);
    // Takes the player with it while the page above still shows it.
    delete window.video;
    EXPECT_FALSE(service.lastAlive());
    // Runs deletions put off with deleteLater, so the page is really gone before its pointer is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page);
    EXPECT_EQ(window.navigator->routes().size(), 1u);
  }
  EXPECT_EQ(testing::callsOnDestroyedPlayers, before);
  {
    // The window closes while the full-screen page is open.
    FullScreenWindow window;
    // The inline player and the page both go with their window, which leaves the helper's
    // destructor nothing to delete.
    delete window.root.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(service.lastAlive());
  }
  EXPECT_EQ(testing::callsOnDestroyedPlayers, before);
  {
    // The page closed with Back is built again by Forward once the inline
    // player is gone: a page without a player.
    FullScreenWindow window;
    // The history hears of the pop only if it observes the navigator by then; without this there
    // would be no entry to go forward to.
    window.navigator->addObserver(&NavHistory::instance());
    window.navigator->pop();
    testing::run(std::move(*window.closed));
    // The history is one shared instance and may hold earlier entries, so the check after
    // forward() compares with this count.
    const std::size_t entries = NavHistory::instance().forwardCount();
    ASSERT_GE(entries, 1u);
    // The forward entry outlives the control, so the page has to be built again without a player
    // to show.
    delete window.video;
    NavHistory::instance().forward();
    EXPECT_EQ(NavHistory::instance().forwardCount(), entries - 1);
    QWidget* rebuilt = window.navigator->current()->content();
    EXPECT_NE(rebuilt->findChild<KelvoAppBar*>(), nullptr);
    // The bar is there but the buttons are not, as there is no player for them to drive.
    EXPECT_EQ(rebuilt->findChild<VideoControls*>(), nullptr);
    // The history outlives this window, so it stops observing before the navigator is destroyed.
    window.navigator->removeObserver(&NavHistory::instance());
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(testing::callsOnDestroyedPlayers, before);
}

}  // namespace
}  // namespace kelvo
