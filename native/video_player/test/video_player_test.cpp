// The real playback service on a two-second clip made with FFmpeg, with no
// sound server: length, picture size, play, pause, seek (complete once the
// new picture has come), end of media, a frame read back, the rotation tag,
// the views' own shapes, and failures as errors instead of crashes.
#include "kelvo/video_player/video_player_service.h"

#include "test_support.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace kelvo {
VideoPlaybackService* makeVideoPlaybackServiceForTesting();

namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

QString makeClip(const QString& path) {
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i",
                "sine", "-t", "2", "-c:v", "mpeg4", "-c:a", "aac", path});
  ffmpeg.waitForFinished(60000);
  return path;
}

class VideoPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new kelvo::testing::ScratchFolder;
    clip_ = makeClip(folder_->file(QStringLiteral("clip.mp4")));
  }
  static void TearDownTestSuite() { delete folder_; }

  std::unique_ptr<VideoPlaybackService> service{makeVideoPlaybackServiceForTesting()};
  static inline kelvo::testing::ScratchFolder* folder_ = nullptr;
  static inline QString clip_;
};

TEST_F(VideoPlayerTest, LoadsTheClipWithItsLengthAndAspectAndPlaysToTheEnd) {
  ASSERT_TRUE(QFile::exists(clip_));
  auto player = service->open(VideoSourceKind::file, clip_);
  int changes = 0;
  player->subscribe([&] { ++changes; });
  kelvo::testing::run(player->initialize());
  VideoValue value = player->value();
  EXPECT_TRUE(value.initialized);
  EXPECT_NEAR(double(value.duration.count()), 2'000'000.0, 100'000.0);
  EXPECT_NEAR(value.aspectRatio, 320.0 / 240.0, 0.01);
  EXPECT_FALSE(value.playing);

  player->play();
  ASSERT_TRUE(kelvo::testing::waitUntil([&] { return player->value().position > 300ms; }));
  EXPECT_TRUE(player->value().playing);
  EXPECT_GT(changes, 0);
  // A frame comes back as a picture of the clip's size.
  ASSERT_TRUE(kelvo::testing::waitUntil([&] { return !player->currentFrame().isNull(); }));
  EXPECT_EQ(player->currentFrame().size(), QSize(320, 240));

  // Without a sound server the end may or may not be reported: wait on the
  // position, then on the end with a time-out.
  ASSERT_TRUE(kelvo::testing::waitUntil(
      [&] { return player->value().ended || player->value().position >= 1900ms; }, 15s));
  kelvo::testing::waitUntil([&] { return player->value().ended; }, 5s);
  if (player->value().ended) {
    EXPECT_FALSE(player->value().playing);
  }
}

TEST_F(VideoPlayerTest, APlayerDestroyedWhileItLoadsIsNeverTouchedAgain) {
  // The load waits in steps; once the player is gone those steps end
  // without reaching it (the sanitizer build tells a use after free).
  for (int round = 0; round < 3; ++round) {
    auto player = service->open(VideoSourceKind::file, clip_);
    auto loading = player->initialize();
    kelvo::testing::waitUntil([] { return false; }, 1ms);
    player.reset();
    kelvo::testing::waitUntil([] { return false; }, 400ms);
  }
}

TEST_F(VideoPlayerTest, PausesSeeksAndSetsTheVolume) {
  auto player = service->open(VideoSourceKind::file, clip_);
  kelvo::testing::run(player->initialize());
  player->play();
  ASSERT_TRUE(kelvo::testing::waitUntil([&] { return player->value().position > 200ms; }));
  player->pause();
  ASSERT_TRUE(kelvo::testing::waitUntil([&] { return !player->value().playing; }));
  const auto paused = player->value().position;
  kelvo::testing::waitUntil([] { return false; }, 300ms);
  EXPECT_LT(std::abs((player->value().position - paused).count()), 50'000);

  kelvo::testing::run(player->seekTo(1500ms));
  ASSERT_TRUE(kelvo::testing::waitUntil([&] {
    return std::abs((player->value().position - microseconds(1'500'000)).count()) < 100'000;
  }));
  // Beyond the end is held to the end; before the start to 0.
  kelvo::testing::run(player->seekTo(-3s));
  EXPECT_TRUE(kelvo::testing::waitUntil([&] { return player->value().position < 100ms; }));

  player->setVolume(0);
  EXPECT_TRUE(kelvo::testing::waitUntil([&] { return player->value().volume == 0; }));
  player->setVolume(7);
  EXPECT_TRUE(kelvo::testing::waitUntil([&] { return player->value().volume == 1; }));
}

TEST_F(VideoPlayerTest, AViewDrawsTheFrame) {
  auto player = service->open(VideoSourceKind::file, clip_);
  kelvo::testing::run(player->initialize());
  std::unique_ptr<QWidget> view(player->createView(nullptr));
  view->resize(320, 240);
  view->show();
  player->play();
  ASSERT_TRUE(kelvo::testing::waitUntil([&] { return !player->currentFrame().isNull(); }));
  player->pause();
  const QImage grabbed = view->grab().toImage();
  // testsrc2 is colourful: the view is not all black.
  int coloured = 0;
  for (int y = 0; y < grabbed.height(); y += 8)
    for (int x = 0; x < grabbed.width(); x += 8)
      if (qGray(grabbed.pixel(x, y)) > 40) ++coloured;
  EXPECT_GT(coloured, 50);
  // The view may outlive its player.
  player.reset();
  view->repaint();
}

TEST_F(VideoPlayerTest, FailuresAreErrorsNotCrashes) {
  auto missing = service->open(VideoSourceKind::file, folder_->file(QStringLiteral("gone.mp4")));
  EXPECT_THROW(kelvo::testing::run(missing->initialize()), VideoPlaybackError);

  const QString junk = folder_->file(QStringLiteral("junk.mp4"));
  QFile file(junk);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(4096, 'x'));
  file.close();
  auto broken = service->open(VideoSourceKind::file, junk);
  try {
    kelvo::testing::run(broken->initialize());
    FAIL() << "a file of junk loaded";
  } catch (const VideoPlaybackError& error) {
    EXPECT_FALSE(QString::fromUtf8(error.what()).isEmpty());
  }
  // Calls on a player that never loaded do nothing.
  broken->play();
  kelvo::testing::run(broken->seekTo(1s));
  EXPECT_FALSE(broken->value().playing);
}

TEST_F(VideoPlayerTest, MissingPlugInsAreReportedBeforeAnyPlayerIsMade) {
  kelvo::testing::ScratchFolder empty;
  const QByteArray before = qgetenv("GST_PLUGIN_SYSTEM_PATH_1_0");
  qputenv("GST_PLUGIN_SYSTEM_PATH_1_0", empty.path().toLocal8Bit());
  auto player = service->open(VideoSourceKind::file, clip_);
  try {
    kelvo::testing::run(player->initialize());
    ADD_FAILURE() << "a player without plug-ins loaded";
  } catch (const VideoPlaybackError& error) {
    EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("the video plug-ins are not installed"));
  }
  if (before.isNull()) qunsetenv("GST_PLUGIN_SYSTEM_PATH_1_0");
  else qputenv("GST_PLUGIN_SYSTEM_PATH_1_0", before);
  EXPECT_FALSE(player->value().initialized);
  player->setVolume(0.5);
  EXPECT_EQ(player->value().volume, 0.5);
}


TEST_F(VideoPlayerTest, ASeekCompletesOnceThePictureOfTheNewPlaceHasCome) {
  auto player = service->open(VideoSourceKind::file, clip_);
  kelvo::testing::run(player->initialize());
  // Opened and not played: the first picture is there.
  ASSERT_TRUE(kelvo::testing::waitUntil([&] { return !player->currentFrame().isNull(); }));
  const QImage first = player->currentFrame();
  kelvo::testing::run(player->seekTo(1200ms));
  EXPECT_LT(std::abs((player->value().position - microseconds(1'200'000)).count()), 60'000);
  // testsrc2 moves: the picture is another one at once.
  EXPECT_NE(player->currentFrame(), first);
  const QImage there = player->currentFrame();
  kelvo::testing::run(player->seekTo(0ms));
  EXPECT_LT(player->value().position, 60ms);
  EXPECT_NE(player->currentFrame(), there);
}

TEST_F(VideoPlayerTest, ARotationTagIsHonouredAndEachViewDrawsItsOwnShape) {
  const QString tagged = folder_->file(QStringLiteral("tagged.mp4"));
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", clip_, "-c", "copy", "-metadata:s:v:0", "rotate=90",
                                          tagged});
  ASSERT_TRUE(ffmpeg.waitForFinished(60000));
  const QString upright = folder_->file(QStringLiteral("upright.png"));
  ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", tagged, "-frames:v", "1", upright});
  ASSERT_TRUE(ffmpeg.waitForFinished(60000));
  const QImage expected(upright);
  ASSERT_EQ(expected.size(), QSize(240, 320));

  auto player = service->open(VideoSourceKind::file, tagged);
  kelvo::testing::run(player->initialize());
  EXPECT_NEAR(player->value().aspectRatio, 240.0 / 320.0, 0.01);
  ASSERT_TRUE(kelvo::testing::waitUntil([&] { return !player->currentFrame().isNull(); }));
  const QImage frame = player->currentFrame().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(frame.size(), QSize(240, 320));
  // The same picture as FFmpeg shows (a corner of testsrc2 tells the turn).
  const auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 90;
  };
  int same = 0, all = 0;
  for (int y = 4; y < 320; y += 16)
    for (int x = 4; x < 240; x += 16, ++all)
      if (near(frame.pixel(x, y), expected.convertToFormat(QImage::Format_RGB32).pixel(x, y))) ++same;
  EXPECT_GT(same, all * 8 / 10);

  // Two views: one plain, one mirrored left to right and then turned
  // twice, which together flip the picture top to bottom.
  std::unique_ptr<QWidget> plain(player->createView(nullptr));
  std::unique_ptr<QWidget> shaped(player->createView(nullptr));
  player->setViewShape(shaped.get(), {.flipAcross = true, .quarterTurns = 2});
  plain->resize(240, 320);
  shaped->resize(240, 320);
  const QImage a = plain->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage b = shaped->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage flipped = a.mirrored(false, true);
  int matching = 0, total = 0;
  for (int y = 4; y < 320; y += 16)
    for (int x = 4; x < 240; x += 16, ++total)
      if (near(b.pixel(x, y), flipped.pixel(x, y))) ++matching;
  EXPECT_GT(matching, total * 9 / 10);
  // A crop of the left half fills the view with that half.
  player->setViewShape(shaped.get(), {.crop = QRectF(0, 0, 0.5, 1)});
  shaped->resize(120, 320);
  const QImage half = shaped->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int inHalf = 0, halfTotal = 0;
  for (int y = 4; y < 320; y += 16)
    for (int x = 4; x < 120; x += 16, ++halfTotal)
      if (near(half.pixel(x, y), a.pixel(x, y))) ++inHalf;
  EXPECT_GT(inHalf, halfTotal * 9 / 10);
}

}  // namespace
}  // namespace kelvo
