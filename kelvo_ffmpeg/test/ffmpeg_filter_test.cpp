// Filters, samples, stills and last frames on real clips.
#include "media_fixture.h"
#include "services/camera_media.h"
#include "services/ffmpeg_jobs.h"
#include "services/ffmpeg_media_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using testing::probeEntry;
using testing::run;

class FfmpegFilters : public testing::MediaTest {
 protected:
  // The last-frame cache is one folder for the whole program: each test
  // starts it empty, so what it finds there is its own.
  void SetUp() override {
    testing::MediaTest::SetUp();
    QDir(QDir::tempPath() + QStringLiteral("/camera_frames")).removeRecursively();
  }
  QString makePhoto(const QString& name) {
    const QString out = scratch.file(name);
    EXPECT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc2=size=640x480"), QStringLiteral("-frames:v"), QStringLiteral("1"), out}));
    return out;
  }
  static QStringList cacheFiles() {
    return QDir(QDir::tempPath() + QStringLiteral("/camera_frames")).entryList(QDir::Files);
  }
};

TEST_F(FfmpegFilters, FilterVideoKeepsOptionalSoundAndNamesARejectedFilter) {
  const QString silent = makeClip(QStringLiteral("silent.mp4"), {.sound = false});
  const QString flipped = run(filterVideo(silent, QStringLiteral("hflip")));
  EXPECT_FALSE(testing::hasAudio(flipped));
  EXPECT_EQ(probeEntry(flipped, QStringLiteral("stream=codec_name,pix_fmt"), QStringLiteral("v")), QStringLiteral("mpeg4\nyuv420p"));
  const QString clip = makeClip(QStringLiteral("clip.mp4"));
  EXPECT_TRUE(testing::hasAudio(run(filterVideo(clip, QStringLiteral("eq=saturation=1.5:contrast=1.1")))));

  testing::CapturedLog log;
  const QString message = failureOf(filterVideo(clip, QStringLiteral("nosuchfilter=1")));
  // The last line that says what failed; the whole log names the filter.
  EXPECT_EQ(message, QStringLiteral("Could not filter the video: Conversion failed!"));
  const QString text = log.text();
  EXPECT_TRUE(text.contains(QStringLiteral("filter video: ")));
  EXPECT_TRUE(text.contains(QStringLiteral("No such filter: 'nosuchfilter'")));
}

TEST_F(FfmpegFilters, FilterPhotoAndStillWriteJpegsOrSayWhy) {
  const QString photo = makePhoto(QStringLiteral("photo.png"));
  const QString filtered = run(filterPhoto(photo, QStringLiteral("hue=s=0")));
  EXPECT_EQ(QImage(filtered).size(), QSize(640, 480));
  EXPECT_TRUE(filtered.endsWith(QStringLiteral(".jpg")));
  EXPECT_FALSE(QImage(run(filterStill(photo, QStringLiteral("negate")))).isNull());
  EXPECT_TRUE(failureOf(filterStill(photo, QStringLiteral("nosuchfilter"))).startsWith(QStringLiteral("Could not use that filter: ")));

  const testing::FakeFfmpeg silentFailure("#!/bin/sh\nexit 1\n");
  EXPECT_EQ(failureOf(filterPhoto(photo, QStringLiteral("hue=s=0"))), QStringLiteral("Could not filter the photo: "));
}

TEST_F(FfmpegFilters, SamplesAre480WideAndAShortVideoIsSampledFromItsStart) {
  testing::CountingRunner counting;

  const QString shortClip = makeClip(QStringLiteral("short.mp4"), {.seconds = 0.5, .size = QStringLiteral("320x240"), .sound = false});
  const QImage sample(run(filterSample(shortClip, true)));
  EXPECT_EQ(sample.size(), QSize(480, 360));
  EXPECT_EQ(counting.jobs, 2);  // one second in fails, the start works

  counting.jobs = 0;
  const QString photo = makePhoto(QStringLiteral("photo.png"));
  EXPECT_EQ(QImage(run(filterSample(photo, false))).width(), 480);
  EXPECT_EQ(counting.jobs, 1);

  counting.jobs = 0;
  EXPECT_EQ(failureOf(filterSample(scratch.file(QStringLiteral("notes.txt")), false)),
            QStringLiteral("Could not read a picture from it."));
  EXPECT_EQ(counting.jobs, 1);
}

TEST_F(FfmpegFilters, StillsAreEveryFrameOfAVariableRateVideoOnce) {
  // Ten frames: five 0.1 s apart, then five much closer together.
  const QString clip = makeClip(QStringLiteral("vfr.mp4"),
                                {.rate = 10, .sound = false,
                                 .output = {QStringLiteral("-vf"), QStringLiteral("setpts='if(lt(N,5),N*0.1,0.5+(N-5)*0.02)/TB'"),
                                            QStringLiteral("-enc_time_base"), QStringLiteral("1/1000"), QStringLiteral("-fps_mode"),
                                            QStringLiteral("vfr")}});
  ASSERT_EQ(probeEntry(clip, QStringLiteral("stream=nb_frames"), QStringLiteral("v")), QStringLiteral("10"));
  const QString folder = scratch.file(QStringLiteral("stills/burst"));
  const QStringList stills = run(videoStills(clip, folder));
  ASSERT_EQ(stills.size(), 10);
  EXPECT_EQ(stills.first(), folder + QStringLiteral("/frame_0001.jpg"));
  EXPECT_EQ(stills.last(), folder + QStringLiteral("/frame_0010.jpg"));

  // Leftovers of a longer video are listed with them; other names are not.
  for (const char* name : {"frame_0011.jpg", "frame_0012.jpg", "frame_0003.JPG", "notes.jpg"}) {
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const QStringList again = run(videoStills(clip, folder));
  EXPECT_EQ(again.size(), 12);
  EXPECT_EQ(again.last(), folder + QStringLiteral("/frame_0012.jpg"));
  EXPECT_TRUE(run(videoStills(scratch.file(QStringLiteral("missing.mp4")), folder)).isEmpty());
}

TEST_F(FfmpegFilters, TheLastFrameIsSharedByConcurrentCallersAndCached) {
  testing::CountingRunner counting;

  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 2, .size = QStringLiteral("1280x720"), .sound = false});
  auto first = videoLastFrame(clip);
  auto second = videoLastFrame(clip);
  const auto a = run(std::move(first));
  const auto b = run(std::move(second));
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a, b);
  EXPECT_LE(counting.jobs, 2);
  EXPECT_EQ(QImage(*a).size(), QSize(720, 406));
  EXPECT_TRUE(a->startsWith(QDir::tempPath() + QStringLiteral("/camera_frames/")));
  EXPECT_EQ(cacheFiles(), QStringList{QFileInfo(*a).fileName()});  // no working file is left

  // Within the run the same file is answered from memory.
  counting.jobs = 0;
  EXPECT_EQ(run(videoLastFrame(clip)), a);
  EXPECT_EQ(counting.jobs, 0);
}

// A last frame belongs to its file, not to its path: another video renamed
// into a freed name, or written over one, shows its own last frame. The
// clips' shapes tell their frames apart.
TEST_F(FfmpegFilters, AnotherFileAtTheSamePathGetsItsOwnLastFrame) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.size = QStringLiteral("160x120"), .sound = false});
  const auto first = run(videoLastFrame(clip));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(QImage(*first).size(), QSize(720, 540));

  // The file goes elsewhere and a wide one is renamed into its name.
  ASSERT_TRUE(QFile::rename(clip, scratch.file(QStringLiteral("moved.mp4"))));
  const QString wide = makeClip(QStringLiteral("wide.mp4"), {.seconds = 2, .size = QStringLiteral("320x180"), .sound = false});
  ASSERT_TRUE(QFile::rename(wide, clip));
  const auto renamed = run(videoLastFrame(clip));
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ(QImage(*renamed).size(), QSize(720, 406)) << "the old file's last frame was shown";

  // A square one is written over it.
  const QString square = makeClip(QStringLiteral("square.mp4"), {.seconds = 3, .size = QStringLiteral("120x120"), .sound = false});
  {
    QFile source(square);
    QFile target(clip);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(target.write(source.readAll()), source.size());
  }
  const auto written = run(videoLastFrame(clip));
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(QImage(*written).size(), QSize(720, 720)) << "the old file's last frame was shown";
  // The first file under its new name still has its own.
  EXPECT_EQ(QImage(run(videoLastFrame(scratch.file(QStringLiteral("moved.mp4")))).value_or(QString())).size(),
            QSize(720, 540));
}

// A clip of non-square pixels (144 x 108 stored, shown 16:9) gives its last
// frame in the shape it is shown in, as the players show it.
TEST_F(FfmpegFilters, TheLastFrameHasTheClipsDisplayShape) {
  const QString clip = makeClip(QStringLiteral("anamorphic.mp4"),
                                {.size = QStringLiteral("144x108"), .sound = false, .output = {QStringLiteral("-vf"), QStringLiteral("setsar=4/3")}});
  const auto frame = run(videoLastFrame(clip));
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(QImage(*frame).size(), QSize(720, 406));
}

TEST_F(FfmpegFilters, AFailedLastFrameLeavesNothingToServeAndIsTriedAgain) {
  const QString later = scratch.file(QStringLiteral("later.mp4"));
  EXPECT_EQ(run(videoLastFrame(later)), std::nullopt);  // missing

  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.sound = false});
  {
    // A run killed after writing part of its picture.
    const testing::FakeFfmpeg killed("#!/bin/sh\nfor last; do :; done\nprintf 'half a jpeg' > \"$last\"\nkill -KILL $$\n");
    EXPECT_EQ(run(videoLastFrame(clip)), std::nullopt);
  }
  EXPECT_TRUE(cacheFiles().isEmpty());
  const auto made = run(videoLastFrame(clip));
  ASSERT_TRUE(made.has_value());
  EXPECT_FALSE(QImage(*made).isNull());

  QFile::copy(clip, later);
  EXPECT_TRUE(run(videoLastFrame(later)).has_value());  // tried again once the file is there
}

}  // namespace
}  // namespace kelvo
