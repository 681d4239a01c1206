// Playback of generated media on the real video and audio playback
// services, with the stopwatch stepped by the test: the players start at
// their offsets and follow a jump over a cut.
#include "ui/media_edit_playback_driver.h"

#include "edit_tracks.h"
#include "media_fixture.h"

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

}  // namespace
}  // namespace kelvo
