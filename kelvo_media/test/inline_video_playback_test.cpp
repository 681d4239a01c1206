// The inline player on the real playback service and clips made with
// FFmpeg: it plays to the end and parks just before it, then plays again
// from the start; in the media viewer a clip tagged as turned plays upright.
#include "ui/inline_video.h"
#include "ui/media_viewer.h"
#include "ui/video_scrubber.h"

#include "navigator.h"
#include "overlay_host.h"

#include "kelvo/video_player/video_player_service.h"

#include "engine_binding.h"
#include "test_support.h"
#include "turned_clip.h"

#include "media_fixture.h"
#include "services/ffmpeg_media_io.h"
#include "services/video_length_hook.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace kelvo {
VideoPlaybackService* makeVideoPlaybackServiceForTesting();

namespace {

using namespace std::chrono_literals;

QCoro::Task<std::optional<QString>> answer(QString path) { co_return path; }

// The media viewer on one video, in a window of its own.
struct Viewer {
  Viewer(const QString& path, const QString& name) {
    root.resize(800, 600);
    OverlayHost::install(&root);
    auto* navigator = new Navigator(&root);
    navigator->resize(root.size());
    (void)navigator->push(std::make_unique<PageRoute>([] { return new QWidget; }));
    root.show();
    ViewableMedia item;
    item.path = path;
    item.isVideo = true;
    item.name = name;
    closed.emplace(MediaViewerPage::open(navigator->current()->content(), {item}));
    video = navigator->current()->content()->findChild<InlineVideo*>("video0");
  }
  QWidget root;
  std::optional<QCoro::Task<void>> closed;
  InlineVideo* video = nullptr;
};

TEST(InlineVideoPlayback, PlaysToTheEndParksAndStartsAgain) {
  testing::ScratchFolder folder;
  const QString clip = folder.file("clip.mp4");
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi",
                          "-i", "sine", "-t", "2", "-c:v", "mpeg4", "-c:a", "aac", clip});
  ASSERT_TRUE(ffmpeg.waitForFinished(300000));
  std::unique_ptr<VideoPlaybackService> service(makeVideoPlaybackServiceForTesting());
  EngineBinding::setServiceForTesting(VideoPlaybackService::kRegistrarName, service.get());

  {
    InlineVideo video({.source = [clip] { return answer(clip); }, .width = 320, .height = 600});
    video.show();
    testing::run(video.start());
    ASSERT_TRUE(video.player());
    EXPECT_EQ(video.width(), 320);
    EXPECT_EQ(video.picture()->height(), 240);  // the clip's 4:3
    ASSERT_TRUE(testing::waitUntil([&] { return video.settled(); }, 15s));
    const VideoValue parked = video.player()->value();
    EXPECT_FALSE(parked.playing);
    EXPECT_TRUE(testing::waitUntil([&] {
      const auto at = video.player()->value().position;
      return at >= 1800ms && at < 2000ms;
    }));
    video.toggle();  // from the start again
    EXPECT_TRUE(testing::waitUntil([&] {
      const VideoValue value = video.player()->value();
      return value.playing && value.position < 1500ms;
    }));
    EXPECT_FALSE(video.settled());
  }
  EngineBinding::setServiceForTesting(VideoPlaybackService::kRegistrarName, nullptr);
}

TEST(InlineVideoPlayback, AClipTaggedAsTurnedPlaysUprightInTheViewer) {
  testing::ScratchFolder folder;
  const std::optional<testing::TurnedClip> clip = testing::makeTurnedClip(folder.path(), 2);
  ASSERT_TRUE(clip);
  std::unique_ptr<VideoPlaybackService> service(makeVideoPlaybackServiceForTesting());
  EngineBinding::setServiceForTesting(VideoPlaybackService::kRegistrarName, service.get());
  {
    Viewer viewer(clip->path, "turned.mp4");
    InlineVideo* video = viewer.video;
    ASSERT_TRUE(video);
    testing::run(video->start());
    ASSERT_TRUE(video->player());
    EXPECT_NEAR(video->player()->value().aspectRatio, 180.0 / 320.0, 0.01);
    QWidget* picture = video->picture();
    EXPECT_NEAR(double(picture->height()) / picture->width(), 320.0 / 180.0, 0.03);
    // Upright as FFmpeg shows it, once a frame is in.
    EXPECT_TRUE(testing::waitUntil([&] { return clip->looksUpright(picture->grab().toImage()); }, 15s));
  }
  EngineBinding::setServiceForTesting(VideoPlaybackService::kRegistrarName, nullptr);
}

// A WebM written live to a pipe states no length, and the player's own
// figure for it is a guess short of its end. In the viewer the player takes
// the length the media service measures: its slider ends there, playing to
// the end parks just before it, and a seek to any place of it lands there.
TEST(InlineVideoPlayback, AFileThatStatesNoLengthPlaysAndSeeksToItsMeasuredEndInTheViewer) {
  testing::ScratchFolder folder;
  const QString live = folder.file("live.webm");
  QProcess ffmpeg;
  ffmpeg.setStandardOutputFile(live);
  ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4", "-f", "lavfi",
                          "-i", "sine=sample_rate=48000:duration=4", "-c:v", "libvpx", "-deadline", "realtime", "-b:v",
                          "300k", "-c:a", "libvorbis", "-f", "webm", "pipe:1"});
  ASSERT_TRUE(ffmpeg.waitForFinished(300000) && ffmpeg.exitCode() == 0);
  ASSERT_EQ(testing::probeEntry(live, "format=duration"), "N/A");
  testing::CountingRunner runner;  // the real FFmpeg runner, published
  const std::optional<std::chrono::microseconds> measured = testing::run(videoLength(live));
  ASSERT_TRUE(measured);
  EXPECT_NEAR(double(measured->count()) / 1000, 4000, 60);
  VideoLengthHook::measure = &videoLength;
  std::unique_ptr<VideoPlaybackService> service(makeVideoPlaybackServiceForTesting());
  EngineBinding::setServiceForTesting(VideoPlaybackService::kRegistrarName, service.get());
  {
    Viewer viewer(live, "live.webm");
    InlineVideo* video = viewer.video;
    ASSERT_TRUE(video);
    testing::run(video->start(false));
    VideoPlayer* player = video->player();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->value().duration, *measured);
    EXPECT_EQ(video->scrubber()->maximum(), measured->count() / 1000);

    for (const std::chrono::milliseconds at : {3800ms, 1000ms, 3500ms, 0ms}) {
      SCOPED_TRACE(at.count());
      testing::run(player->seekTo(at));
      EXPECT_LT(std::abs((player->value().position - at).count()), 100'000);
      EXPECT_LT(std::abs(video->scrubber()->value() - at.count()), 100);
    }

    // Played from the start, it parks at the measured end, wherever the
    // back end ended the media.
    video->toggle();
    ASSERT_TRUE(testing::waitUntil([&] { return video->settled(); }, 30s));
    EXPECT_TRUE(testing::waitUntil([&] {
      return player->value().position >= *measured - 200ms && video->scrubber()->value() >= measured->count() / 1000 - 200;
    })) << "parked at " << player->value().position.count() / 1000 << " ms";
  }
  VideoLengthHook::measure = nullptr;
  EngineBinding::setServiceForTesting(VideoPlaybackService::kRegistrarName, nullptr);
}

}  // namespace
}  // namespace kelvo
