// Playback of generated media on the real video and audio playback
// services, with the stopwatch stepped by the test: the players start at
// their offsets and follow a jump over a cut.
#include "ui/media_edit_playback_driver.h"

#include "edit_tracks.h"
#include "media_fixture.h"
#include "pool_latch.h"

#include "clock.h"
#include "engine_binding.h"

#include <gtest/gtest.h>

namespace kelvo {
VideoPlaybackService* makeVideoPlaybackServiceForTesting();
AudioPlaybackService* makeAudioPlaybackServiceForTesting();

namespace {

using namespace std::chrono_literals;
using namespace kelvo::testing;

class RealPlaybackTest : public MediaTest {};

TEST_F(RealPlaybackTest, PlayersStartAtTheirOffsetsAndFollowAJumpOverACut) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 8});
  const QString tone = makeTone(QStringLiteral("tone.wav"), 8, 440);
  std::unique_ptr<VideoPlaybackService> videos(makeVideoPlaybackServiceForTesting());
  std::unique_ptr<AudioPlaybackService> sounds(makeAudioPlaybackServiceForTesting());
  EngineBinding::setServiceForTesting(VideoPlaybackService::kRegistrarName, videos.get());
  EngineBinding::setServiceForTesting(AudioPlaybackService::kRegistrarName, sounds.get());
  std::int64_t nowMs = 5'000'000;
  {
    Clock::Override clock([&] { return QDateTime::fromMSecsSinceEpoch(nowMs); });
    EditProject project;
    project.video = track(TrackKind::video, 0, 8);
    project.video->id = project.nextId();
    project.video->path = clip;
    TrackRef song = track(TrackKind::audio, 0, 8);
    song->id = project.nextId();
    song->path = tone;
    project.audio.push_back(song);
    project.cuts = {{2, 5}};
    TimelineView view;
    MediaEditPlayback playback(&project, &view, {});
    run(playback.loadVideo(project.video));
    ASSERT_NE(playback.videoPlayer(), nullptr);
    EXPECT_EQ(playback.videoPlayer()->value().volume, 0);

    playback.play();
    nowMs += 1000;
    playback.tick();
    ASSERT_TRUE(waitUntil([&] {
      AudioPlayer* sound = playback.soundPlayer(song->id);
      return sound != nullptr && sound->value().playing && playback.videoPlayer()->value().playing;
    }, 20s));
    EXPECT_GE(playback.videoPlayer()->value().position, 900ms);

    nowMs += 1000;  // 2 s: the cut sends everything to 5 s
    playback.tick();
    EXPECT_DOUBLE_EQ(view.playhead, 5);
    ASSERT_TRUE(waitUntil([&] {
      const VideoValue video = playback.videoPlayer()->value();
      const AudioValue sound = playback.soundPlayer(song->id)->value();
      return video.playing && video.position >= 4900ms && sound.playing && sound.position >= 4900ms;
    }, 20s));
    playback.stop();
    EXPECT_FALSE(playback.videoPlayer()->value().playing);
  }
  EngineBinding::setServiceForTesting(VideoPlaybackService::kRegistrarName, nullptr);
  EngineBinding::setServiceForTesting(AudioPlaybackService::kRegistrarName, nullptr);
}

// A 24-bit WAV plays from a 16-bit copy made first: its first play starts
// where the picture is once the copy is ready, not where the picture was
// when it was asked for. The copy is held back while the picture runs on.
TEST_F(RealPlaybackTest, AWavThatNeedsACopyStartsWhereThePictureIs) {
  const QString tone = scratch.file("deep.wav");
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=6", "-c:a", "pcm_s24le", tone}));
  std::unique_ptr<AudioPlaybackService> sounds(makeAudioPlaybackServiceForTesting());
  EngineBinding::setServiceForTesting(AudioPlaybackService::kRegistrarName, sounds.get());
  std::int64_t nowMs = 5'000'000;
  {
    Clock::Override clock([&] { return QDateTime::fromMSecsSinceEpoch(nowMs); });
    EditProject project;
    TrackRef song = track(TrackKind::audio, 0, 6);
    song->id = project.nextId();
    song->path = tone;
    project.audio.push_back(song);
    TimelineView view;
    MediaEditPlayback playback(&project, &view, {});
    {
      PoolLatch held;  // the copy waits behind it
      playback.play();
      playback.tick();
      ASSERT_NE(playback.soundPlayer(song->id), nullptr);
      for (int step = 0; step < 30; ++step) {
        nowMs += MediaEditPlayback::kTickMs;
        playback.tick();
      }
      EXPECT_NEAR(view.playhead, 1.2, 0.01);
    }
    AudioPlayer* sound = playback.soundPlayer(song->id);
    ASSERT_TRUE(waitUntil([&] { return sound->value().playing; }, 20s));
    // The stepped picture stands at 1.2 s; the sound has played on from
    // where it started for no more than the wait.
    const double heard = double(sound->value().position.count()) / 1e6;
    EXPECT_GE(heard, view.playhead - 0.02);
    EXPECT_LT(heard, view.playhead + 0.5) << "started at " << heard << " s with the picture at " << view.playhead;
    playback.stop();
  }
  EngineBinding::setServiceForTesting(AudioPlaybackService::kRegistrarName, nullptr);
}

}  // namespace
}  // namespace kelvo
