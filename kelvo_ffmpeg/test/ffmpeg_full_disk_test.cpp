// Results FFmpeg ends with the code 0 although they are not whole: a disk
// that fills while FFmpeg writes the end of a file. Every routine that
// makes media fails with the disk-full sentence, leaves its source as it
// was and leaves nothing half-written behind; a damaged input that plays is
// still converted.
#include "media_fixture.h"
#include "kelvo/ffmpeg_runner/ffmpeg_log.h"
#include "services/camera_media.h"
#include "services/concat_list.h"
#include "services/ffmpeg_arguments.h"
#include "services/ffmpeg_jobs.h"
#include "services/ffmpeg_text.h"
#include "services/ffmpeg_media_io.h"
#include "ui/caption_picture.h"

#include "app_folders.h"
#include "disk_conditions.h"
#include "json_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <functional>
#include <string_view>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using testing::run;

QByteArray digestOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class FfmpegFullDisk : public testing::MediaTest {};

// The room left on the disk that takes the routines' results: less than a
// file's end, a little more, and most of a small result. Every result is
// larger than that, and short: FFmpeg 5.1 ends a job of up to about 2.5 s
// of media with the code 0 however little of it reached the disk.
TEST_F(FfmpegFullDisk, EveryRoutineFailsWithTheDiskFullSentenceAndLeavesNothing) {
  const QString clip = makeClip(QStringLiteral("REC 1.mp4"), {.seconds = 2, .size = QStringLiteral("320x240")});
  const QString song = makeTone(QStringLiteral("song.m4a"), 12, 300);
  const QByteArray clipBefore = digestOf(clip);
  const QByteArray songBefore = digestOf(song);
  struct Routine {
    const char* name;
    std::function<QCoro::Task<QString>()> make;
  };
  const std::vector<Routine> routines = {
      {"trimVideo", [&] { return trimVideo(clip, 2s, false, 0s); }},
      {"renderVideo with a song",
       [&] { return renderVideo(clip, 2s, true, false, std::nullopt, song, 0.5, 0s); }},
      {"filterVideo", [&] { return filterVideo(clip, QStringLiteral("hflip")); }},
      {"editAudio", [&] { return editAudio(song, 12s, 0s, {.volume = 0.8}); }},
      {"audioPreviewWav", [&] { return audioPreviewWav(clip); }},
  };
  const QString results = AppFolders::temporary() + QStringLiteral("/camera");
  for (const qint64 free : {4 * 1024, 24 * 1024, 150 * 1024}) {
    testing::SmallDisk disk(results, free);
    if (!disk.mounted()) GTEST_SKIP() << "no small disk can be mounted here";
    for (const Routine& routine : routines) {
      SCOPED_TRACE(QStringLiteral("%1 with %2 KB free").arg(QLatin1String(routine.name)).arg(free / 1024).toStdString());
      testing::CapturedLog log;
      EXPECT_EQ(failureOf(routine.make()), QString::fromLatin1(kDiskFullSentence));
      EXPECT_EQ(QDir(results).entryList(QDir::Files), QStringList()) << "a result that is not whole stayed";
    }
  }
  EXPECT_EQ(digestOf(clip), clipBefore);
  EXPECT_EQ(digestOf(song), songBefore);
}

// FFmpeg's log names every input and output and prints their tags: a name
// or a title made of the words of a failed write fails nothing, and the
// disk-full sentence is not said on a disk with room.
TEST_F(FfmpegFullDisk, NamesAndTagsThatHoldWriteErrorsFailNothing) {
  const QStringList phrases = {QStringLiteral("Error writing practice"), QStringLiteral("No space left on device"),
                               QStringLiteral("File too large")};
  for (const QString& phrase : phrases) {
    const QString clip = makeClip(QStringLiteral("tagged %1.mp4").arg(phrases.indexOf(phrase)),
                                  {.seconds = 2, .output = {QStringLiteral("-metadata"), QStringLiteral("title=") + phrase}});
    SCOPED_TRACE(phrase.toStdString());
    EXPECT_NEAR(testing::secondsOf(run(trimVideo(clip, 2s, false, 0s))), 2.0, 0.1);
    EXPECT_NEAR(testing::secondsOf(run(filterVideo(clip, QStringLiteral("hflip")))), 2.0, 0.1);
    EXPECT_NEAR(testing::secondsOf(run(audioPreviewWav(clip))), 2.0, 0.1);
  }
}

// FFmpeg quotes the paths it was handed in its error lines, and a name
// that holds a line feed goes on as a line of its own: names made of
// FFmpeg's words, after a path, after a line feed and in brackets, fail no
// job on a disk with room, and a damaged file under such a name fails each
// job with its own sentence, never with the disk-full one or as not whole.
TEST_F(FfmpegFullDisk, NamesThatHoldFfmpegsWordsAreNeverReadAsItsLog) {
  const QStringList names = {
      QStringLiteral("No space left on device"),
      QStringLiteral("x\n[error] No space left on device"),
      QStringLiteral("y\n[error] Error writing trailer"),
      QStringLiteral("[error] [mp4 @ 0x1] File too large: z\x01\n[fatal] Disk quota exceeded"),
  };
  const QString song = makeTone(QStringLiteral("song.m4a"), 3, 300);
  const std::vector<CaptionCue> cues = {{200ms, 900ms, QStringLiteral("Hello there")}};
  const CaptionPictureMaker maker = [](QString text) { return captionPicture(text, 160, 120); };
  struct Job {
    const char* name;
    // Makes a result of the clip or the photo under the name: a file.
    std::function<QCoro::Task<QString>(QString clip, QString photo, QString name)> make;
  };
  const auto firstOf = [](QCoro::Task<QStringList> stills) -> QCoro::Task<QString> {
    const QStringList made = co_await std::move(stills);
    co_return made.value(0);
  };
  const auto pathOf = [](QCoro::Task<std::optional<QString>> lookup) -> QCoro::Task<QString> {
    const std::optional<QString> made = co_await std::move(lookup);
    co_return made.value_or(QString());
  };
  const std::vector<Job> jobs = {
      {"trimVideo", [](QString clip, QString, QString) { return trimVideo(clip, 2s, false, 0s); }},
      {"renderVideo with a song",
       [&](QString clip, QString, QString) { return renderVideo(clip, 2s, true, false, std::nullopt, song, 0.5, 0s); }},
      {"filterVideo", [](QString clip, QString, QString) { return filterVideo(clip, QStringLiteral("hflip")); }},
      {"filterSample", [](QString clip, QString, QString) { return filterSample(clip, true); }},
      {"filterPhoto", [](QString, QString photo, QString) { return filterPhoto(photo, QStringLiteral("hflip")); }},
      {"videoStills",
       [&](QString clip, QString, QString name) { return firstOf(videoStills(clip, scratch.file(name + QStringLiteral(" stills")))); }},
      {"videoLastFrame", [&](QString clip, QString, QString) { return pathOf(videoLastFrame(clip)); }},
      {"audioPreviewWav", [](QString clip, QString, QString) { return audioPreviewWav(clip); }},
      {"editAudio", [](QString clip, QString, QString) { return editAudio(clip, 2s, 0s, {.volume = 0.8}); }},
      {"runAudioGraph",
       [&](QString clip, QString, QString name) -> QCoro::Task<QString> {
         const QString out = scratch.file(name + QStringLiteral(" graph.wav"));
         auto running = runAudioGraph({clip}, QStringLiteral("[0:a]volume=0.5[out]"), out);
         co_await std::move(running);
         co_return out;
       }},
      {"captionVideo",
       [&](QString clip, QString, QString) { return captionVideo(clip, cues, {}, maker, captionStripTop(160, 120)); }},
      {"joinAll", [](QString clip, QString, QString) { return joinAll({clip, clip}); }},
  };
  const QString lineBreakInAList = QStringLiteral("A file name holds a line break, so FFmpeg cannot be given it in a list.");
  for (const QString& name : names) {
    const QString clip = makeClip(name + QStringLiteral(".mp4"), {.seconds = 2});
    const QString photo = scratch.file(name + QStringLiteral(".jpg"));
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc2=size=160x120"), QStringLiteral("-frames:v"), QStringLiteral("1"), photo}));
    const QString damaged = scratch.file(name + QStringLiteral(" damaged.mp4"));
    {
      QFile file(damaged);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(3000, '\x5a'));
    }
    EXPECT_NEAR(double(run(videoLength(clip)).value_or(0s).count()) / 1e6, 2.0, 0.1) << name.toStdString();
    EXPECT_TRUE(run(probeInput(damaged)).notMedia) << name.toStdString();
    for (const Job& job : jobs) {
      SCOPED_TRACE(QStringLiteral("%1 of \"%2\"").arg(QLatin1String(job.name), name).toStdString());
      testing::CapturedLog log;
      if (job.name == std::string_view("joinAll") && name.contains(QLatin1Char('\n'))) {
        EXPECT_EQ(failureOf(job.make(clip, photo, name)), lineBreakInAList);
      } else {
        EXPECT_TRUE(isNonEmptyFile(run(job.make(clip, photo, name))));
      }
      const QString failure = failureOf(job.make(damaged, damaged, name + QStringLiteral(" damaged")));
      EXPECT_NE(failure, QString::fromLatin1(kDiskFullSentence));
      EXPECT_FALSE(failure.contains(QStringLiteral("not whole"))) << failure.toStdString();
    }
  }
}

// FFmpeg names the files of a join list in its errors too: they are taken
// out of the log as its inputs are, so a piece named with the words of a
// full disk never reads as one.
TEST_F(FfmpegFullDisk, TheFilesOfAJoinListAreTakenOutOfItsLog) {
  const QString piece = scratch.file(QStringLiteral("No space left on device.mp4"));
  {
    QFile file(piece);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3000, '\x5a'));
  }
  const QString list = scratch.file(QStringLiteral("pieces.txt"));
  {
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(concatListOfFiles({piece, piece}));
  }
  const QString out = scratch.file(QStringLiteral("joined.mp4"));
  const FinishedJob job = run(runToCompletion(joinCopyArguments(list, out)));
  EXPECT_FALSE(job.succeeded());
  EXPECT_TRUE(job.log.contains(kPathInLog)) << "FFmpeg named no file: " << job.log.toStdString();
  EXPECT_FALSE(job.log.contains(QStringLiteral("No space left"))) << job.log.toStdString();
  EXPECT_FALSE(logSaysDiskFull(job.log));
}

// The stills of a burst and the captions of a video write files of their
// own besides FFmpeg's: on a full disk they too say so and take back what
// they wrote.
TEST_F(FfmpegFullDisk, StillsAndCaptionsFailWithTheDiskFullSentenceAndLeaveNothing) {
  const QString clip = makeClip(QStringLiteral("REC 1.mp4"), {.seconds = 2, .size = QStringLiteral("320x240")});
  {
    const QString folder = scratch.file(QStringLiteral("stills"));
    testing::SmallDisk disk(folder, 150 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "no small disk can be mounted here";
    testing::CapturedLog log;
    EXPECT_EQ(failureOf(videoStills(clip, folder)), QString::fromLatin1(kDiskFullSentence));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList()) << "cut-off stills stayed";
  }
  const std::vector<CaptionCue> cues = {{200ms, 900ms, QStringLiteral("Hello there")},
                                        {1200ms, 1800ms, QStringLiteral("Bye")}};
  const CaptionPictureMaker maker = [](QString text) { return captionPicture(text, 320, 240); };
  const QString results = AppFolders::temporary() + QStringLiteral("/camera");
  for (const qint64 free : {4 * 1024, 24 * 1024}) {
    SCOPED_TRACE(QStringLiteral("captions with %1 KB free").arg(free / 1024).toStdString());
    testing::SmallDisk disk(results, free);
    testing::CapturedLog log;
    EXPECT_EQ(failureOf(captionVideo(clip, cues, {}, maker, captionStripTop(320, 240))),
              QString::fromLatin1(kDiskFullSentence));
    EXPECT_EQ(QDir(results).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList())
        << "a burn that made no minute left its work";
  }
}

// A stand-in for ffmpeg that writes `seconds` of a sine to its last
// argument (the output), in the output's own form, says it wrote `said`
// seconds and ends with 0.
QByteArray writesAndSays(double seconds, double said) {
  return QStringLiteral("#!/bin/sh\nfor last; do :; done\n"
                        "/usr/bin/ffmpeg -v error -y -f lavfi -i sine=duration=%1 \"$last\" || exit 1\n"
                        "printf 'out_time_us=%2\\nprogress=end\\n'\nexit 0\n")
      .arg(seconds)
      .arg(qint64(said * 1e6))
      .toUtf8();
}

// FFmpeg's code alone is never believed: a job that ends with 0 and leaves
// no file, a file FFprobe cannot read, a file shorter than the time FFmpeg
// reported writing, or one whose close FFmpeg logged as failed, fails, and
// its file does not stay in the temporary folder.
TEST_F(FfmpegFullDisk, AResultThatIsNotWholeFailsWhateverTheCode) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 2});
  struct Shape {
    const char* name;
    QByteArray script;  // a stand-in for ffmpeg; its last argument is the output
    QByteArray probe = {};  // a stand-in for ffprobe, when given
    bool soundOnly = false;  // judged only where the result is a WAV
  };
  const std::vector<Shape> shapes = {
      {"no file", "#!/bin/sh\nexit 0\n"},
      {"not media", "#!/bin/sh\nfor last; do :; done\nprintf 'RIFF half a sound' > \"$last\"\nexit 0\n"},
      {"cut short", writesAndSays(0.5, 2)},
      // Just past the tolerance (a quarter second or 5 %): 9.4 s of the
      // 10 s said.
      {"just too short", writesAndSays(9.4, 10)},
      // Whole to FFprobe's eye, but FFmpeg said its close failed: what the
      // disk holds of it is not to be trusted.
      {"a failed close logged",
       "#!/bin/sh\nfor last; do :; done\n"
       "/usr/bin/ffmpeg -v error -y -f lavfi -i sine=duration=2 \"$last\" || exit 1\n"
       "echo \"[error] Error closing file $last: Input/output error\" >&2\nexit 0\n"},
      // FFprobe reads the whole time written, the program's own WAV reader
      // less (as a reader that stops at 4 GiB did): the WAV is judged by
      // what the editors will read of it.
      {"short to the program's reader",
       "#!/bin/sh\nfor last; do :; done\n"
       "/usr/bin/ffmpeg -v error -y -f lavfi -i sine=duration=0.5 -c:a pcm_s16le \"$last\" || exit 1\n"
       "printf 'out_time_us=2000000\\nprogress=end\\n'\nexit 0\n",
       "#!/bin/sh\necho '{\"format\":{\"duration\":\"2.000000\"},\"streams\":[{\"codec_type\":\"audio\"}]}'\n",
       true},
  };
  struct Routine {
    const char* name;
    std::function<QCoro::Task<QString>()> make;
    QString failure;
  };
  // The preview removes its own failed result; the trim leaves that to the
  // job layer.
  const std::vector<Routine> routines = {
      {"audioPreviewWav", [&] { return audioPreviewWav(clip); }, QStringLiteral("Could not open the recording to play.")},
      {"trimVideo", [&] { return trimVideo(clip, 10s, false, 0s); }, QStringLiteral("Could not trim the video.")},
  };
  const QString results = AppFolders::temporary() + QStringLiteral("/camera");
  const auto made = [&] { return QDir(results).entryList(QDir::Files); };
  const QStringList before = made();  // what earlier tests made
  for (const Shape& shape : shapes) {
    const testing::FakeFfmpeg fake(shape.script);
    std::optional<testing::FakeFfmpeg> probe;
    if (!shape.probe.isEmpty()) probe.emplace(shape.probe, QStringLiteral("ffprobe"));
    for (const Routine& routine : routines) {
      if (shape.soundOnly && routine.name != std::string_view("audioPreviewWav")) continue;
      SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(shape.name), QLatin1String(routine.name)).toStdString());
      testing::CapturedLog log;
      EXPECT_EQ(failureOf(routine.make()), routine.failure);
      EXPECT_EQ(made(), before);
    }
  }
}

// The same results on a disk with less than a buffer's room left, where
// FFmpeg itself logs no write error: the room left says why they are not
// whole, and the disk-full sentence is said. A caption picture written
// short without a reason on that disk says the same.
TEST_F(FfmpegFullDisk, AResultCutShortOnANearlyFullDiskSaysTheDiskIsFull) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 2, .size = QStringLiteral("320x240")});
  const QString results = AppFolders::temporary() + QStringLiteral("/camera");
  testing::SmallDisk disk(results, 400 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no small disk can be mounted here";
  struct Shape {
    const char* name;
    QByteArray script;  // a stand-in for ffmpeg; its last argument is the output
  };
  const std::vector<Shape> shapes = {
      {"no file", "#!/bin/sh\nexit 0\n"},
      {"not media", "#!/bin/sh\nfor last; do :; done\nprintf 'RIFF half a sound' > \"$last\"\nexit 0\n"},
      {"cut short", writesAndSays(0.5, 2)},
  };
  struct Routine {
    const char* name;
    std::function<QCoro::Task<QString>()> make;
  };
  const std::vector<Routine> routines = {
      {"audioPreviewWav", [&] { return audioPreviewWav(clip); }},
      {"trimVideo", [&] { return trimVideo(clip, 2s, false, 0s); }},
  };
  for (const Shape& shape : shapes) {
    const testing::FakeFfmpeg fake(shape.script);
    for (const Routine& routine : routines) {
      SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(shape.name), QLatin1String(routine.name)).toStdString());
      testing::CapturedLog log;
      EXPECT_EQ(failureOf(routine.make()), QString::fromLatin1(kDiskFullSentence));
      EXPECT_EQ(QDir(results).entryList(QDir::Files), QStringList()) << "a result that is not whole stayed";
    }
  }

  // Half of every picture reaches the disk and the write says nothing more.
  setAtomicByteWriterForTesting([](QIODevice& file, const QByteArray& bytes) { return file.write(bytes.left(bytes.size() / 2)); });
  const std::vector<CaptionCue> cues = {{200ms, 900ms, QStringLiteral("Hello there")}};
  const CaptionPictureMaker maker = [](QString text) { return captionPicture(text, 320, 240); };
  testing::CapturedLog log;
  const QString failure = failureOf(captionVideo(clip, cues, {}, maker, captionStripTop(320, 240)));
  setAtomicByteWriterForTesting(nullptr);
  EXPECT_EQ(failure, QString::fromLatin1(kDiskFullSentence));
  EXPECT_EQ(QDir(results).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList())
      << "a burn that made no minute left its work";
}

// Within the tolerance a timed result is kept: 9.6 s of the 10 s said.
TEST_F(FfmpegFullDisk, AResultShortByLessThanTheToleranceIsKept) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 2});
  const testing::FakeFfmpeg fake(writesAndSays(9.6, 10));
  EXPECT_NEAR(testing::secondsOf(run(audioPreviewWav(clip))), 9.6, 0.05);
}

// A clip with damaged frames plays; FFmpeg logs decoding errors for it and
// still makes a whole result, which is kept (so no "-xerror", and no
// decoding error fails a job).
TEST_F(FfmpegFullDisk, AnInputWithSmallDamageIsStillConverted) {
  const QString clip = makeClip(QStringLiteral("damaged.mp4"), {.seconds = 3});
  {
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    for (qint64 at = size / 4; at < size * 3 / 4; at += size / 10) {
      file.seek(at);
      file.write(QByteArray(40, '\xff'));
    }
  }
  const QString wav = run(audioPreviewWav(clip));
  EXPECT_NEAR(testing::secondsOf(wav), 3.0, 0.2);
  const QString filtered = run(filterVideo(clip, QStringLiteral("hflip")));
  EXPECT_NEAR(testing::secondsOf(filtered), 3.0, 0.2);
}

}  // namespace
}  // namespace kelvo
