// Playback on a stepped clock with stand-in players that record what they
// were asked: jumps over cuts, loops, seeks, the end and held last frames.
#include "ui/media_edit_playback_driver.h"
#include "ui/media_edit_preview.h"

#include "edit_tracks.h"
#include "fake_video_player.h"
#include "test_support.h"

#include "clock.h"
#include "engine_binding.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <map>
#include <new>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using kelvo::testing::FakeVideoService;
using kelvo::testing::run;
using kelvo::testing::track;
using kelvo::testing::waitUntil;

// Every call is answered at once and leaves its trace in public fields, so a test can compare how
// often and in what order the driver asked for things. Nothing here moves on its own: playing does
// not advance a position, and a sound does not reach an end.
class FakeAudioPlayer final : public AudioPlayer {
 public:
  QCoro::Task<void> initialize() override {
    state.initialized = true;
    co_return;
  }
  void play() override {
    ++plays;
    state.playing = true;
  }
  void pause() override {
    ++pauses;
    state.playing = false;
  }
  // The target is only recorded and `state` keeps its old position, so a test reads where the
  // driver sent the player from `seeks`.
  QCoro::Task<void> seekTo(std::chrono::microseconds position) override {
    seeks.push_back(position);
    co_return;
  }
  void setVolume(double volume) override { state.volume = volume; }
  void setLooping(bool on) override { looping = on; }
  AudioValue value() const override { return state; }
  // The listener is dropped and the id is a constant: the driver hears of no change from this
  // player and has to get along with its own ticks.
  int subscribe(Listener) override { return 1; }
  void unsubscribe(int) override {}
  AudioValue state;
  std::vector<std::chrono::microseconds> seeks;
  int plays = 0;
  int pauses = 0;
  // Empty until the driver sets it, which keeps "not told" apart from "told not to loop".
  std::optional<bool> looping;
};

class FakeAudioService final : public AudioPlaybackService {
 public:
  FakeAudioService() { EngineBinding::setServiceForTesting(kRegistrarName, static_cast<AudioPlaybackService*>(this)); }
  ~FakeAudioService() override { EngineBinding::setServiceForTesting(kRegistrarName, nullptr); }
  std::unique_ptr<AudioPlayer> open(const QString& path) override {
    auto player = std::make_unique<FakeAudioPlayer>();
    // The caller owns the player and this map merely points at it, so an entry is valid only as
    // long as the driver keeps that player. Opening the same path again replaces the entry.
    opened[path] = player.get();
    return player;
  }
  std::map<QString, FakeAudioPlayer*> opened;
};

class PlaybackTest : public ::testing::Test {
 protected:
  // The clock's lambda reads `nowMs` at each call, so raising that number is all it takes to let
  // time pass. The video is 10 s long from 0, and its sound shares its path, which is why the
  // tests find the sound's player under "/clip.mp4".
  PlaybackTest() : clock([this] { return QDateTime::fromMSecsSinceEpoch(nowMs); }) {
    project.video = track(TrackKind::video, 0, 10);
    project.video->id = project.nextId();
    project.video->path = QStringLiteral("/clip.mp4");
    sound = project.addVideoSound(*project.video);
  }
  // Moves the clock on and runs one tick.
  void after(std::int64_t ms) {
    // The time has to move before the tick that measures it; the events are processed last so that
    // work the tick posted can run. With 0 ms it is a tick at an unchanged playhead.
    nowMs += ms;
    playback.tick();
    QCoreApplication::processEvents();
  }

  // Declared ahead of `clock`, whose function reads it, since members are built in the order they
  // are declared.
  std::int64_t nowMs = 1'000'000;
  Clock::Override clock;
  FakeVideoService videos;
  FakeAudioService sounds;
  EditProject project;
  TrackRef sound;
  TimelineView view;
  int changes = 0;
  // Declared last, so it is built after the project, view and services it works with and destroyed
  // before them.
  MediaEditPlayback playback{&project, &view, [this] { ++changes; }};
};

TEST_F(PlaybackTest, PlayingAcrossACutJumpsAndStartsEveryPlayerAgain) {
  run(playback.loadVideo(project.video));
  ASSERT_NE(playback.videoPlayer(), nullptr);
  EXPECT_EQ(videos.last->state.volume, 0) << "the video is muted; its sound plays from its track";
  // In seconds: playback should leave out what lies between 2 and 4.
  project.cuts = {{2, 4}};
  playback.play();
  after(1000);
  EXPECT_DOUBLE_EQ(view.playhead, 1);
  FakeAudioPlayer* own = sounds.opened.at(QStringLiteral("/clip.mp4"));
  // The start is waited for rather than expected right after the tick, as the seeks before it are
  // coroutines.
  ASSERT_TRUE(waitUntil([&] { return own->plays == 1 && videos.last->plays == 1; }));
  EXPECT_EQ(videos.last->seeks, std::vector<std::chrono::microseconds>{1s});
  EXPECT_EQ(own->seeks, std::vector<std::chrono::microseconds>{1s});

  after(40);  // steady playback asks the players nothing
  EXPECT_EQ(own->seeks.size(), 1u);

  // 1000 + 40 + 960 ms bring the playhead to 2 s, the cut's first moment, so it lands on 4 s. The
  // players are paused, sent to 4 s and played a second time.
  after(960);  // 2 s: into the cut
  EXPECT_DOUBLE_EQ(view.playhead, 4);
  EXPECT_GE(own->pauses, 1);
  ASSERT_TRUE(waitUntil([&] { return own->plays == 2; }));
  EXPECT_EQ(own->seeks.back(), 4s);
  EXPECT_EQ(videos.last->seeks.back(), 4s);
  after(500);
  EXPECT_DOUBLE_EQ(view.playhead, 4.5) << "the stopwatch runs on from the jump";

  // 4.5 s and 10 s more would be 14.5 s; the playhead stops at the project's end, 10 s.
  after(10'000);
  EXPECT_DOUBLE_EQ(view.playhead, 10);
  EXPECT_FALSE(playback.playing());
  playback.play();
  EXPECT_DOUBLE_EQ(view.playhead, 0) << "playing at the end starts again";
}

TEST_F(PlaybackTest, AnExtendedSoundStartsAtItsLoopedOffsetAndLoops) {
  TrackRef song = track(TrackKind::audio, 0, 10);
  song->id = project.nextId();
  song->path = QStringLiteral("/song.mp3");
  song->extendedTo = 25;
  project.audio.push_back(song);
  project.video->extendedTo = 25;
  // The sound is 10 s long and looped up to 25 s, so 23 s falls in its third round: 23 - 2 × 10 =
  // 3 s into the file.
  view.playhead = 23;
  playback.play();
  after(0);
  FakeAudioPlayer* player = sounds.opened.at(QStringLiteral("/song.mp3"));
  ASSERT_TRUE(waitUntil([&] { return player->plays == 1; }));
  EXPECT_EQ(player->seeks, std::vector<std::chrono::microseconds>{3s});
  EXPECT_EQ(player->looping, true) << "the player itself loops the extended sound";

  // Once the extension is taken back, the next start plays the sound once.
  playback.stop();
  song->extendedTo.reset();
  project.video->extendedTo.reset();
  view.playhead = 2;
  playback.play();
  after(0);
  // The count goes on from the first start because the driver kept this player through `stop()`; a
  // newly opened one would begin at 0.
  ASSERT_TRUE(waitUntil([&] { return player->plays == 2; }));
  EXPECT_EQ(player->looping, false);
}

// Players that all live at one address while only one is alive at a time,
// as a freed player's memory is often handed to the next: each one's view
// is a label naming the player it shows.
class SameAddressPlayer final : public VideoPlayer {
 public:
  explicit SameAddressPlayer(int number) : number_(number) {}
  // Gives out the one static slot while it is free and the object fits, else ordinary heap memory.
  // Two players alive together therefore get different addresses, and only a player made after the
  // other is gone takes over its place.
  static void* operator new(std::size_t size) {
    if (size <= sizeof(slot_) && !taken_) {
      taken_ = true;
      return &slot_;
    }
    return ::operator new(size);
  }
  static void operator delete(void* at) {
    // Only the slot is marked free again; memory that came from the heap has to go back there.
    if (at == &slot_) {
      taken_ = false;
      return;
    }
    ::operator delete(at);
  }

  QCoro::Task<void> initialize() override {
    state_.initialized = true;
    state_.aspectRatio = 16.0 / 9;
    co_return;
  }
  void play() override {}
  void pause() override {}
  QCoro::Task<void> seekTo(std::chrono::microseconds) override { co_return; }
  void setVolume(double) override {}
  VideoValue value() const override { return state_; }
  QImage currentFrame() const override { return {}; }
  QWidget* createView(QWidget* parent) override {
    // The number is written into the label when it is made, so a view left over from an earlier
    // player still shows the earlier number.
    return new QLabel(QStringLiteral("player %1").arg(number_), parent);
  }
  void setViewShape(QWidget*, const VideoViewShape&) override {}
  int subscribe(Listener) override { return 1; }
  void unsubscribe(int) override {}

 private:
  int number_;
  VideoValue state_;
  // Raw storage aligned for any ordinary type, and static because `operator new` runs before there
  // is an object.
  alignas(std::max_align_t) static inline unsigned char slot_[256];
  static inline bool taken_ = false;
};

class SameAddressService final : public VideoPlaybackService {
 public:
  SameAddressService() { EngineBinding::setServiceForTesting(kRegistrarName, static_cast<VideoPlaybackService*>(this)); }
  ~SameAddressService() override { EngineBinding::setServiceForTesting(kRegistrarName, nullptr); }
  std::unique_ptr<VideoPlayer> open(VideoSourceKind, const QString&) override {
    // Counts before building, so the first player is number 1 and `opened` is also the total so
    // far.
    return std::make_unique<SameAddressPlayer>(++opened);
  }
  int opened = 0;
};

TEST_F(PlaybackTest, APlayerAtTheOldOnesAddressGetsANewViewAndAStillOpensNoPlayer) {
  // Takes the place of the fixture's video service for this test, so `videos` sees none of these
  // players.
  SameAddressService sameAddress;
  run(playback.loadVideo(project.video));
  MediaEditPreview preview(&project, &view, &playback, {});
  preview.resize(480, preview.height());
  preview.refresh(false, {});
  const auto shownPlayer = [&preview]() -> QString {
    for (auto* label : preview.findChildren<QLabel*>())
      if (label->text().startsWith(QStringLiteral("player "))) return label->text();
    return {};
  };
  EXPECT_EQ(shownPlayer(), QStringLiteral("player 1"));
  // Kept for its address alone: the player behind it is destroyed by the second load, so it may be
  // compared but not used.
  const VideoPlayer* first = playback.videoPlayer();

  // The video loaded again: the old player goes, a new one comes at its place.
  run(playback.loadVideo(project.video));
  // Without equal addresses the rest would prove nothing, since a preview comparing pointers would
  // notice the change anyway.
  ASSERT_EQ(playback.videoPlayer(), first) << "the new player is not where the old one was";
  preview.refresh(false, {});
  EXPECT_EQ(shownPlayer(), QStringLiteral("player 2")) << "the preview still shows the player that is gone";

  TrackRef still = track(TrackKind::video, 0, 5);
  still->isStill = true;
  still->path = QStringLiteral("/photo.jpg");
  project.video = still;
  run(playback.loadVideo(still));
  EXPECT_EQ(playback.videoPlayer(), nullptr);
  EXPECT_EQ(sameAddress.opened, 2) << "the preview draws the photo from its file";
  preview.refresh(false, {});
  EXPECT_EQ(shownPlayer(), QString());
}

TEST_F(PlaybackTest, AVideoHeldPastItsFileAndSeeksWhilePaused) {
  project.video->extendedTo = 12;
  run(playback.loadVideo(project.video));
  // The file ends at 10 s and the track is held until 12 s. The start still plays the video once;
  // 40 ms later the playhead is at 10 s and a pause must have come. After another second, at 11 s,
  // the pauses have grown again.
  view.playhead = 9.96;
  playback.play();
  after(0);
  ASSERT_TRUE(waitUntil([&] { return videos.last->plays == 1; }));
  after(40);
  const int pauses = videos.last->pauses;
  EXPECT_GE(pauses, 1) << "0.05 s before the file's end the picture holds";
  after(1000);
  EXPECT_GT(videos.last->pauses, pauses);

  playback.stop();
  project.video->start = 2;
  project.audio.clear();
  TrackRef early = track(TrackKind::audio, 0, 14);
  project.audio.push_back(early);
  // No tick follows these seeks: while stopped, `seek` itself moves the playhead and the player.
  // The video now starts at 2 s, so 1 s would be -1 s in its file and becomes 0; a playhead of -5
  // is likewise held at 0.
  playback.seek(1);
  EXPECT_DOUBLE_EQ(view.playhead, 1);
  EXPECT_EQ(videos.last->seeks.back(), 0s) << "before the video's start its player goes to 0";
  playback.seek(-5);
  EXPECT_DOUBLE_EQ(view.playhead, 0);
}

}  // namespace
}  // namespace kelvo
