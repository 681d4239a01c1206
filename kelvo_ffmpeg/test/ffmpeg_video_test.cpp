// Joining, trimming and rendering real clips.
#include "media_fixture.h"
#include "services/camera_media.h"
#include "services/ffmpeg_media_io.h"
#include "services/tga.h"

#include <QDir>
#include <QColor>
#include <QFileInfo>
#include <QImage>

#include <cmath>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using testing::probeEntry;
using testing::run;

class FfmpegVideo : public testing::MediaTest {
 protected:
  // Names what now lies in the working folder. A folder that does not exist also gives an empty
  // list, so an empty answer shows that nothing was left, not that a file was once written.
  static QStringList workingFiles(const QString& pattern) {
    return QDir(QDir::tempPath() + QStringLiteral("/camera")).entryList({pattern}, QDir::Files);
  }
};

TEST_F(FfmpegVideo, JoinsEqualPiecesByCopyAndRemovesTheJoinList) {
  // The apostrophe and the spaces are deliberate: FFmpeg's join list is a text file with its own
  // quoting, where a bare apostrophe would open or close a quoted part and spoil the name.
  const QString a = makeClip(QStringLiteral("Sam's day 1.mp4"));
  const QString b = makeClip(QStringLiteral("Sam's day 2.mp4"));
  testing::CapturedLog log;
  const QString joined = run(joinAll({a, b}));
  EXPECT_NEAR(testing::secondsOf(joined), 2.0, 0.1);
  EXPECT_TRUE(testing::hasAudio(joined));
  EXPECT_TRUE(workingFiles(QStringLiteral("*.txt")).isEmpty());
  // Searched without a colon, so that it covers both labels the next test looks for, "join videos
  // (copy): " and "join videos: ".
  EXPECT_FALSE(log.text().contains(QStringLiteral("join videos")));  // no re-encoding was needed
}

TEST_F(FfmpegVideo, PiecesOfOtherSizesAreReencodedAtTheFirstSize) {
  // The first piece's codec cannot be copied into MP4, so the copy fails.
  const QString a = makeClip(QStringLiteral("a.mkv"), {.size = QStringLiteral("320x240"), .sound = false,
                                                       .output = {QStringLiteral("-c:v"), QStringLiteral("ffv1")}});
  const QString b = makeClip(QStringLiteral("b.mp4"), {.size = QStringLiteral("160x120"), .sound = false});
  testing::CapturedLog log;
  // Three attempts run in turn: the copy, an encoding with sound, which fails as neither piece has
  // any, and an encoding without sound, which gives the result. The log below holds the first two
  // failures.
  const QString joined = run(joinAll({a, b}));
  // The second piece is 160x120, so this size can only come from the first.
  EXPECT_EQ(probeEntry(joined, QStringLiteral("stream=width,height"), QStringLiteral("v")), QStringLiteral("320\n240"));
  EXPECT_NEAR(testing::secondsOf(joined), 2.0, 0.15);
  EXPECT_FALSE(testing::hasAudio(joined));
  const QString text = log.text();
  EXPECT_TRUE(text.contains(QStringLiteral("join videos (copy): ")));
  EXPECT_TRUE(text.contains(QStringLiteral("join videos: ")));  // the attempt with sound failed first
  // The list must go even when the copy that read it has failed.
  EXPECT_TRUE(workingFiles(QStringLiteral("*.txt")).isEmpty());
}

TEST_F(FfmpegVideo, PiecesOfOtherShapesAreReencodedWithTheirSound) {
  // A wide first piece that cannot be copied into MP4, then an upright one.
  const QString a = makeClip(QStringLiteral("wide.mkv"), {.size = QStringLiteral("320x240"),
                                                          .output = {QStringLiteral("-c:v"), QStringLiteral("ffv1")}});
  const QString b = makeClip(QStringLiteral("upright.mp4"), {.size = QStringLiteral("180x320")});
  testing::CapturedLog log;
  const QString joined = run(joinAll({a, b}));
  EXPECT_EQ(probeEntry(joined, QStringLiteral("stream=width,height"), QStringLiteral("v")), QStringLiteral("320\n240"));
  EXPECT_NEAR(testing::secondsOf(joined), 2.0, 0.15);
  EXPECT_TRUE(testing::hasAudio(joined));
  // The colon matters: the failed copy is logged as "join videos (copy): ", which this text does
  // not match. Both pieces have sound here, so the encoding with sound must do, without the silent
  // one.
  EXPECT_FALSE(log.text().contains(QStringLiteral("join videos: ")));  // the first encoding worked
}

TEST_F(FfmpegVideo, JoinRefusesWhatItCannotWrite) {
  EXPECT_EQ(failureOf(joinAll({})), QStringLiteral("No videos to join."));
  // This file is never made, so the refusal comes from its name alone. The join list holds one
  // entry a line, and a line break would cut the entry in two.
  const QString broken = scratch.file(QStringLiteral("two\nlines.mp4"));
  EXPECT_TRUE(failureOf(joinAll({broken})).contains(QStringLiteral("line break")));
  EXPECT_TRUE(workingFiles(QStringLiteral("*.txt")).isEmpty());
  const QString missing = scratch.file(QStringLiteral("missing.mp4"));
  EXPECT_EQ(failureOf(joinAll({missing})), QStringLiteral("Could not join the videos."));
}

TEST_F(FfmpegVideo, TrimCutsWithoutReencodingAndCanDropTheSound) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 3});
  // The end comes first and the start last, so 2500ms and 500ms leave 2.0 seconds. The tolerance
  // is wide because a copy cannot cut inside a packet and depends on where key frames lie.
  const QString kept = run(trimVideo(clip, 2500ms, false, 500ms));
  EXPECT_NEAR(testing::secondsOf(kept), 2.0, 0.25);
  EXPECT_TRUE(testing::hasAudio(kept));
  EXPECT_EQ(probeEntry(kept, QStringLiteral("stream=codec_name"), QStringLiteral("v")), QStringLiteral("mpeg4"));
  const QString muted = run(trimVideo(clip, 2s, true, 0s));
  EXPECT_FALSE(testing::hasAudio(muted));
  const QString silent = makeClip(QStringLiteral("silent.mp4"), {.seconds = 2, .sound = false});
  EXPECT_FALSE(testing::hasAudio(run(trimVideo(silent, 1s, false, 0s))));  // "0:a?" is optional

  testing::CapturedLog log;
  EXPECT_EQ(failureOf(trimVideo(scratch.file(QStringLiteral("missing.mp4")), 1s, false, 0s)),
            QStringLiteral("Could not trim the video."));
  EXPECT_TRUE(log.text().contains(QStringLiteral("trim video: ")));
}

TEST_F(FfmpegVideo, RenderWithNeitherPictureNorSongIsATrim) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 2});
  // The end is the second argument and the start the last, as in a trim. The fourth mutes the
  // clip; it is false here, so the clip's sound has to be in the result.
  const QString out = run(renderVideo(clip, 1500ms, true, false, std::nullopt, std::nullopt, 1, 0s));
  EXPECT_EQ(probeEntry(out, QStringLiteral("stream=codec_name"), QStringLiteral("a")), QStringLiteral("aac"));
  EXPECT_NEAR(testing::secondsOf(out), 1.5, 0.25);
}

TEST_F(FfmpegVideo, RenderLaysAPictureOverTheVideoAndMixesASong) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 2, .size = QStringLiteral("320x180")});
  const QString song = makeTone(QStringLiteral("song.wav"), 5, 880);
  // A small opaque red picture, scaled over the whole video.
  QByteArray red;
  // The length 4 has to be given: built from the bare literal, the array would end at the first
  // zero byte and hold one byte a pixel instead of red, green, blue and alpha. The whole picture
  // is 16 * 9 * 4 = 576 bytes.
  for (int i = 0; i < 16 * 9; ++i) red += QByteArray("\xff\x00\x00\xff", 4);
  const QByteArray overlay = tgaFromRgba(red, 16, 9);

  // 1750ms - 250ms leaves 1.5 seconds. The song lasts 5, so the length checked next also shows
  // that the video, not the song, ends the result.
  const QString out = run(renderVideo(clip, 1750ms, true, false, overlay, song, 0.5, 250ms));
  EXPECT_NEAR(testing::secondsOf(out), 1.5, 0.1);
  // The size stays the video's; the 16x9 picture is enlarged 20 times each way to cover it.
  EXPECT_EQ(probeEntry(out, QStringLiteral("stream=width,height"), QStringLiteral("v")), QStringLiteral("320\n180"));
  EXPECT_TRUE(testing::hasAudio(out));
  EXPECT_TRUE(workingFiles(QStringLiteral("*.tga")).isEmpty());  // the picture file is gone
  // The picture covers the video: a frame from the middle is red.
  const QString frame = scratch.file(QStringLiteral("frame.png"));
  // Half a second lies well inside the 1.5 seconds of the result, away from both ends.
  ASSERT_TRUE(ffmpeg({QStringLiteral("-ss"), QStringLiteral("0.5"), QStringLiteral("-i"), out, QStringLiteral("-frames:v"),
                      QStringLiteral("1"), frame}));
  const QImage picture(frame);
  const QColor middle = picture.pixelColor(160, 90);
  // Lossy encoding shifts colours a little, so the test asks for clearly red and not for exactly
  // 255 and 0.
  EXPECT_GT(middle.red(), 200);
  EXPECT_LT(middle.green(), 60);
}

// A probe that answers nothing never makes the song replace the clip's own
// sound: the render fails, saying so, and runs no job.
TEST_F(FfmpegVideo, RenderWithASongFailsWhenTheClipsSoundCannotBeTold) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 2, .toneHz = 220});
  const QString song = makeTone(QStringLiteral("song.m4a"), 3, 660);
  testing::CountingRunner runner;
  runner.probesAnswerNothing = true;
  EXPECT_EQ(failureOf(renderVideo(clip, 2s, true, false, std::nullopt, song, 0.8, 0s)),
            QStringLiteral("Could not make the video: its own sound could not be read."));
  // Read before the next render, which does run FFmpeg.
  EXPECT_EQ(runner.jobs, 0);
  // The song alone, asked for, needs no probe.
  const QString muted = run(renderVideo(clip, 2s, true, true, std::nullopt, song, 0.8, 0s));
  // The clip hums at 220 Hz and the song at 660, so the measured pitch tells which of them is
  // heard.
  EXPECT_NEAR(testing::measuredFrequency(muted), 660, 15);
}

TEST_F(FfmpegVideo, RenderMixesTheSongUnderTheVideosOwnSoundOnlyWhenThereIsOne) {
  const QString silent = makeClip(QStringLiteral("silent.mp4"), {.seconds = 2, .sound = false});
  const QString song = makeTone(QStringLiteral("song.m4a"), 3, 660);
  testing::CapturedLog log;
  // The clip is not muted, so the render itself has to find out that there is no sound to mix.
  const QString out = run(renderVideo(silent, 2s, true, false, std::nullopt, song, 0.8, 0s));
  EXPECT_TRUE(testing::hasAudio(out));
  EXPECT_EQ(probeEntry(out, QStringLiteral("stream=codec_name"), QStringLiteral("v")), QStringLiteral("mpeg4"));
  // Without a sound of its own the song is used alone, at the first try.
  EXPECT_FALSE(log.text().contains(QStringLiteral("render video: ")));
  EXPECT_NEAR(testing::measuredFrequency(out), 660, 15);

  // With one, the video's own sound stays under the song.
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 2, .toneHz = 220});
  const QString mixed = run(renderVideo(clip, 2s, true, false, std::nullopt, song, 1, 0s));
  // Two tones together give no single pitch to expect. The test only asks that the measure be
  // pulled more than 40 Hz off 660, where a song alone stays within 15.
  EXPECT_GT(std::abs(testing::measuredFrequency(mixed) - 660), 40);

  // Muted, with a song: the song alone, even on a video with sound.
  const QString songOnly = run(renderVideo(clip, 2s, true, true, std::nullopt, song, 1, 0s));
  EXPECT_NEAR(testing::measuredFrequency(songOnly), 660, 15);
}

TEST_F(FfmpegVideo, RenderFailsWithItsMessageAndDropsThePicture) {
  // One opaque white pixel is a valid picture, so the failure below comes from the missing clip.
  const QByteArray overlay = tgaFromRgba(QByteArray(4, '\xff'), 1, 1);
  EXPECT_EQ(failureOf(renderVideo(scratch.file(QStringLiteral("missing.mp4")), 1s, false, false, overlay, std::nullopt, 1, 0s)),
            QStringLiteral("Could not make the video."));
  // The picture file has to go on the failing path as well as after a render that worked.
  EXPECT_TRUE(workingFiles(QStringLiteral("*.tga")).isEmpty());
}

}  // namespace
}  // namespace kelvo
