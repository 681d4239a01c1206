// Fresh names, the probes on real files, and what counts as success.
#include "clock.h"
#include "media_fixture.h"
#include "services/camera_media.h"
#include "services/ffmpeg_jobs.h"
#include "services/ffmpeg_media_io.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using testing::run;

class FfmpegProbes : public testing::MediaTest {};

TEST_F(FfmpegProbes, FreshNamesDifferInTheSameMillisecondAndRemakeTheFolder) {
  const QString folder = QDir::tempPath() + QStringLiteral("/camera");
  QDir(folder).removeRecursively();
  const Clock::Override fixed([] { return QDateTime::fromMSecsSinceEpoch(1'700'000'000'123); });
  const QString first = ffmpeg_internal::fresh(QStringLiteral("mp4"));
  const QString second = ffmpeg_internal::fresh(QStringLiteral("mp4"));
  EXPECT_NE(first, second);
  EXPECT_TRUE(first.startsWith(folder + QStringLiteral("/1700000000123-")));
  EXPECT_TRUE(first.endsWith(QStringLiteral(".mp4")));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_FALSE(QFileInfo::exists(first));  // the file itself is not made
}

TEST_F(FfmpegProbes, LengthSizeAndSampleRateOfRealFiles) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1.5, .size = QStringLiteral("320x180"), .sampleRate = 48000});
  const QString silent = makeClip(QStringLiteral("silent.mp4"), {.seconds = 1.5, .sound = false});
  const double seconds = testing::probeEntry(silent, QStringLiteral("format=duration")).toDouble();
  ASSERT_NEAR(seconds, 1.5, 0.05);
  EXPECT_EQ(run(videoLength(silent)), std::optional<Duration>(std::llround(seconds * 1000) * 1000));
  EXPECT_EQ(run(videoDisplaySize(clip)), (std::optional<std::pair<int, int>>({320, 180})));
  EXPECT_EQ(run(ffmpeg_internal::sampleRate(clip)), std::optional<int>(48000));
  EXPECT_EQ(run(ffmpeg_internal::sampleRate(silent)), std::nullopt);

  const QString missing = scratch.file(QStringLiteral("missing.mp4"));
  EXPECT_EQ(run(videoLength(missing)), std::nullopt);
  EXPECT_EQ(run(videoDisplaySize(missing)), std::nullopt);
  EXPECT_EQ(run(ffmpeg_internal::sampleRate(missing)), std::nullopt);
}

// FFprobe names the file in the line that tells what it found there: only
// its own words, with the name taken out, say that a file holds no media.
TEST_F(FfmpegProbes, OnlyFfprobesOwnWordsSayAFileIsNoMedia) {
  for (const char* name : {"Invalid data found when processing input.mp4",
                           "x: Invalid data found when processing input\n[error] y: Invalid data found when processing input"}) {
    const MediaInformation missing = run(probeInput(scratch.file(QString::fromUtf8(name))));
    EXPECT_FALSE(missing.notMedia) << name;
    EXPECT_EQ(missing.failure, QStringLiteral("FFprobe could not read it (<file>: No such file or directory)"));
  }

  const QString text = scratch.file(QStringLiteral("notes.mp4"));
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("these are words, not a video");
  file.close();
  EXPECT_TRUE(run(probeInput(text)).notMedia);
}

// A file that states no length of its own (a recording written live) is
// measured for every caller of the probe: by the streams' own lengths when
// they state them, else by a read of its packets that reaches its end.
TEST_F(FfmpegProbes, AFileThatStatesNoLengthIsMeasured) {
  const QString live = makeLiveWebm(QStringLiteral("live.webm"), 2);
  const std::optional<Duration> measured = run(videoLength(live));
  ASSERT_TRUE(measured);
  EXPECT_NEAR(double(measured->count()) / 1e6, 2.0, 0.1);

  // A read of its packets that fails part way measures nothing: the time
  // it reached is not the file's length.
  {
    const testing::FakeFfmpeg ffmpeg(
        "#!/bin/sh\nprintf 'out_time_us=700000\\nprogress=continue\\n'\n"
        "echo '[error] Error during demuxing: Input/output error' >&2\nexit 1\n");
    testing::CapturedLog log;
    EXPECT_EQ(run(videoLength(live)), std::nullopt);
  }

  testing::FakeFfmpeg ffprobe(
      "#!/bin/sh\necho '{\"format\":{\"duration\":\"N/A\"},\"streams\":[{\"codec_type\":\"video\",\"duration\":"
      "\"1.250000\"},{\"codec_type\":\"audio\",\"duration\":\"1.500000\"},{\"codec_type\":\"data\"}]}'\n",
      QStringLiteral("ffprobe"));
  EXPECT_EQ(run(videoLength(live)), std::optional<Duration>(1500ms)) << "the longest stream's";
}

TEST_F(FfmpegProbes, ATurnedVideoReportsItsSizeAsShown) {
  const QString base = makeClip(QStringLiteral("base.mp4"), {.size = QStringLiteral("192x108"), .sound = false});
  // By side data: FFmpeg 5.1 keeps an MP4's turn as a display matrix.
  const QString bySideData = scratch.file(QStringLiteral("side.mp4"));
  ASSERT_TRUE(ffmpeg({QStringLiteral("-i"), base, QStringLiteral("-c"), QStringLiteral("copy"),
                      QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=-90"), bySideData}));
  // By tag: NUT keeps a "rotate" tag as it is.
  const QString meta = scratch.file(QStringLiteral("meta.txt"));
  QFile file(meta);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(";FFMETADATA1\n[STREAM]\nrotate=-90\n");
  file.close();
  const QString byTag = scratch.file(QStringLiteral("tag.nut"));
  ASSERT_TRUE(ffmpeg({QStringLiteral("-i"), base, QStringLiteral("-f"), QStringLiteral("ffmetadata"), QStringLiteral("-i"), meta,
                      QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map_metadata:s:v:0"), QStringLiteral("1:s:0"),
                      QStringLiteral("-c"), QStringLiteral("copy"), byTag}));
  ASSERT_EQ(testing::probeEntry(byTag, QStringLiteral("stream_tags=rotate")), QStringLiteral("-90"));

  using Size = std::optional<std::pair<int, int>>;
  EXPECT_EQ(run(videoDisplaySize(base)), Size({192, 108}));
  EXPECT_EQ(run(videoDisplaySize(bySideData)), Size({108, 192}));
  EXPECT_EQ(run(videoDisplaySize(byTag)), Size({108, 192}));
}

TEST_F(FfmpegProbes, ACrashedJobFailsEvenWhenItsOutputExists) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.sound = false});
  const testing::FakeFfmpeg crashing(
      "#!/bin/sh\nfor last; do :; done\necho written > \"$last\"\necho 'Segmentation fault coming' >&2\nkill -SEGV $$\n");
  testing::CapturedLog log;
  try {
    run(trimVideo(clip, 1s, false, 0s));
    ADD_FAILURE() << "a crashed job counted as success";
  } catch (const CameraMediaException& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Could not trim the video."));
  }
  EXPECT_TRUE(log.text().contains(QStringLiteral("trim video: Segmentation fault coming")));
  const QStringList made = QDir(QDir::tempPath() + QStringLiteral("/camera")).entryList({QStringLiteral("*.mp4")});
  EXPECT_FALSE(made.isEmpty());  // the failed attempt's file stays where it is
}

TEST_F(FfmpegProbes, WhatsappReadyHandsThePathBackUnchanged) {
  EXPECT_EQ(run(whatsappReady(QStringLiteral("/a/b c.mp4"))), QStringLiteral("/a/b c.mp4"));
}

}  // namespace
}  // namespace kelvo
