// The inline player on the real playback service and clips made with
// FFmpeg: it plays to the end and parks just before it, then plays again
// from the start; in the media viewer a clip tagged as turned plays upright.
#include "ui/inline_video.h"
#include "ui/media_viewer.h"

#include "navigator.h"
#include "overlay_host.h"

#include "kelvo/video_player/video_player_service.h"

#include "engine_binding.h"
#include "test_support.h"
#include "turned_clip.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace kelvo {
VideoPlaybackService* makeVideoPlaybackServiceForTesting();

namespace {

using namespace std::chrono_literals;

QCoro::Task<std::optional<QString>> answer(QString path) { co_return path; }

TEST(InlineVideoPlayback, PlaysToTheEndParksAndStartsAgain) {
  testing::ScratchFolder folder;
  const QString clip = folder.file("clip.mp4");
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi",
                          "-i", "sine", "-t", "2", "-c:v", "mpeg4", "-c:a", "aac", clip});
  ASSERT_TRUE(ffmpeg.waitForFinished(60000));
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
    QWidget root;
    root.resize(800, 600);
    OverlayHost::install(&root);
    auto* navigator = new Navigator(&root);
    navigator->resize(root.size());
    (void)navigator->push(std::make_unique<PageRoute>([] { return new QWidget; }));
    root.show();
    ViewableMedia item;
    item.path = clip->path;
    item.isVideo = true;
    item.name = "turned.mp4";
    auto closed = MediaViewerPage::open(navigator->current()->content(), {item});
    auto* video = navigator->current()->content()->findChild<InlineVideo*>("video0");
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

}  // namespace
}  // namespace kelvo
