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
    // The load's next step has come and ended without the player.
    EXPECT_TRUE(kelvo::testing::waitUntil([&] { return loading.isReady(); }));
  }
}

TEST_F(VideoPlayerTest, PausesSeeksAndSetsTheVolume) {
  auto player = service->open(VideoSourceKind::file, clip_);
  kelvo::testing::run(player->initialize());
  player->play();
  ASSERT_TRUE(kelvo::testing::waitUntil([&] { return player->value().position > 200ms; }));
  player->pause();
  ASSERT_TRUE(kelvo::testing::waitUntil([&] { return !player->value().playing; }));
  // Paused, it stays where it stopped: a seek to that place completes once
  // a new picture has come from there, and the player is still there and
  // still paused after it.
  const auto paused = player->value().position;
  kelvo::testing::run(player->seekTo(paused));
  EXPECT_FALSE(player->value().playing);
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

// A WebM written live to a pipe states no length; the back end's figure for
// it is a guess short of its end. The length the application measured is
// the player's duration, and a seek to a place past the guess arrives.
TEST_F(VideoPlayerTest, TheMeasuredLengthOfAFileThatStatesNoneIsItsDuration) {
  const QString live = folder_->file(QStringLiteral("live.webm"));
  QProcess ffmpeg;
  ffmpeg.setStandardOutputFile(live);
  ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=5",
                                          "-f", "lavfi", "-i", "sine=duration=5", "-f", "webm", "pipe:1"});
  ASSERT_TRUE(ffmpeg.waitForFinished(300000) && ffmpeg.exitCode() == 0);
  auto player = service->open(VideoSourceKind::file, live);
  kelvo::testing::run(player->initialize());
  int changes = 0;
  player->subscribe([&] { ++changes; });

  player->useMeasuredLength(5001ms);
  EXPECT_EQ(player->value().duration, 5001ms);
  EXPECT_GT(changes, 0) << "the listeners hear of the new length";
  player->useMeasuredLength(0ms);
  EXPECT_EQ(player->value().duration, 5001ms) << "no length is no measurement";

  kelvo::testing::run(player->seekTo(4800ms));
  EXPECT_LT(std::abs((player->value().position - microseconds(4'800'000)).count()), 100'000);
}

// A WebM of VP8 and Vorbis `seconds` long, written live to a pipe as a
// browser records one: it states no length.
QString makeLiveWebm(const QString& path, int seconds) {
  QProcess ffmpeg;
  ffmpeg.setStandardOutputFile(path);
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {"-v", "error", "-f", "lavfi", "-i", QStringLiteral("testsrc2=size=160x120:rate=25:duration=%1").arg(seconds),
                "-f", "lavfi", "-i", QStringLiteral("sine=sample_rate=48000:duration=%1").arg(seconds), "-c:v", "libvpx",
                "-deadline", "realtime", "-b:v", "300k", "-c:a", "libvorbis", "-f", "webm", "pipe:1"});
  if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0) return {};
  return path;
}

// A slider dragged fast sends seeks before the last one arrived; near the
// end of a file that states no length each first takes a step. The last
// seek sent is where the player lands.
TEST_F(VideoPlayerTest, OfSeeksSentOneAfterAnotherTheLastLands) {
  const QString live = makeLiveWebm(folder_->file(QStringLiteral("scrubbed.webm")), 5);
  ASSERT_FALSE(live.isEmpty());
  auto player = service->open(VideoSourceKind::file, live);
  kelvo::testing::run(player->initialize());
  player->useMeasuredLength(4960ms);
  for (const microseconds last : {microseconds(1'000'000), microseconds(4'300'000)}) {
    SCOPED_TRACE(last.count());
    auto first = player->seekTo(4800ms);
    kelvo::testing::run(player->seekTo(last));
    ASSERT_TRUE(kelvo::testing::waitUntil([&] { return first.isReady(); }));
    // Arrived there, and the first seek, done too, sent it nowhere else.
    EXPECT_LT(std::abs((player->value().position - last).count()), 100'000);
  }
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

// FFmpeg's own decoding of the first frame of `video`, as RGB.
QImage ffmpegFirstFrame(const QString& video, QSize size) {
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-nostdin", "-i", video, "-frames:v", "1", "-f", "rawvideo",
                                          "-pix_fmt", "rgb24", "-"});
  if (!ffmpeg.waitForFinished(60000)) return {};
  const QByteArray bytes = ffmpeg.readAllStandardOutput();
  if (bytes.size() != qsizetype(size.width()) * size.height() * 3) return {};
  return QImage(reinterpret_cast<const uchar*>(bytes.constData()), size.width(), size.height(), size.width() * 3,
                QImage::Format_RGB888)
      .convertToFormat(QImage::Format_RGB32);
}

bool madeWith(const QStringList& arguments) {
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
  return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

TEST_F(VideoPlayerTest, TheViewShowsTheColoursFFmpegDecodesTaggedOrNot) {
  struct Case {
    const char* what;
    QSize size;
    QStringList encoding;  // the picture's conversion and the stream's tags
  };
  const std::vector<Case> cases{
      {"small, untagged", QSize(320, 240), {"-vf", "format=yuv420p"}},
      {"HD, untagged", QSize(1280, 720), {"-vf", "format=yuv420p"}},
      {"HD, tagged BT.709",
       QSize(1280, 720),
       {"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-colorspace", "bt709", "-color_primaries",
        "bt709", "-color_trc", "bt709", "-color_range", "tv"}},
      {"small, tagged BT.601 full range",
       QSize(320, 240),
       {"-vf", "scale=out_color_matrix=bt601:out_range=pc,format=yuv420p", "-colorspace", "smpte170m", "-color_range",
        "pc"}},
  };
  int clip = 0;
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    const QString bars = folder_->file(QStringLiteral("bars-%1.mp4").arg(++clip));
    ASSERT_TRUE(madeWith(QStringList{"-f", "lavfi", "-i",
                                     QStringLiteral("pal100bars=size=%1x%2:rate=25:duration=1")
                                         .arg(each.size.width())
                                         .arg(each.size.height())} +
                         each.encoding + QStringList{"-c:v", "mpeg4", "-q:v", "2", bars}));
    const QImage expected = ffmpegFirstFrame(bars, each.size);
    ASSERT_FALSE(expected.isNull());

    auto player = service->open(VideoSourceKind::file, bars);
    kelvo::testing::run(player->initialize());
    std::unique_ptr<QWidget> view(player->createView(nullptr));
    view->resize(each.size);
    view->show();
    ASSERT_TRUE(kelvo::testing::waitUntil([&] { return !player->currentFrame().isNull(); }))
        << "no picture came from the player";
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), each.size);
    // The middle of each of the eight bars: white, yellow, cyan, green,
    // magenta, red, blue and black.
    for (int bar = 0; bar < 8; ++bar) {
      const QPoint at((2 * bar + 1) * each.size.width() / 16, each.size.height() / 2);
      const QRgb want = expected.pixel(at), got = shown.pixel(at);
      const int off = std::max({std::abs(qRed(want) - qRed(got)), std::abs(qGreen(want) - qGreen(got)),
                                std::abs(qBlue(want) - qBlue(got))});
      EXPECT_LE(off, 4) << "bar " << bar << ": FFmpeg " << qRed(want) << "," << qGreen(want) << "," << qBlue(want)
                        << ", shown " << qRed(got) << "," << qGreen(got) << "," << qBlue(got);
    }
  }
}

TEST_F(VideoPlayerTest, PixelsThatAreNotSquareAreShownInTheirShape) {
  // 160 x 180 pixels twice as wide as high, and 240 x 180 pixels of 4:3:
  // both are 16:9 pictures.
  for (const char* shape : {"160x180:2/1", "240x180:4/3"}) {
    SCOPED_TRACE(shape);
    const QStringList parts = QString::fromLatin1(shape).split(QLatin1Char(':'));
    const QString clip = folder_->file(QStringLiteral("pixels-%1.mp4").arg(parts[0]));
    ASSERT_TRUE(madeWith({"-f", "lavfi", "-i", QStringLiteral("pal100bars=size=%1:rate=25:duration=1").arg(parts[0]),
                          "-vf", QStringLiteral("setsar=%1").arg(parts[1]), "-c:v", "mpeg4", clip}));
    auto player = service->open(VideoSourceKind::file, clip);
    kelvo::testing::run(player->initialize());
    EXPECT_NEAR(player->value().aspectRatio, 16.0 / 9, 0.01);
    ASSERT_TRUE(kelvo::testing::waitUntil([&] { return !player->currentFrame().isNull(); }));
    EXPECT_EQ(player->currentFrame().size(), QSize(320, 180));
    EXPECT_NEAR(player->value().aspectRatio, 16.0 / 9, 0.01);
    // A 16:9 view is filled to its edges: the white bar on the left, the
    // black one on the right.
    std::unique_ptr<QWidget> view(player->createView(nullptr));
    view->resize(320, 180);
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(qGray(shown.pixel(3, 90)), 200);
    EXPECT_GT(qGray(shown.pixel(3 * 320 / 16, 90)), 150) << "yellow";
  }
}

}  // namespace
}  // namespace kelvo
