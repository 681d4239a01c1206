// The inline player on the real playback service and a clip made with
// FFmpeg: it plays to the end and parks just before it, then plays again
// from the start.
#include "ui/inline_video.h"

#include "kelvo/video_player/video_player_service.h"

#include "engine_binding.h"
#include "test_support.h"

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

}  // namespace
}  // namespace kelvo
