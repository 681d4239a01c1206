// Caption burning on real clips, with short minutes so the clips stay tiny.
#include "media_fixture.h"
#include "services/camera_media.h"
#include "services/ffmpeg_media_io.h"
#include "ui/caption_picture.h"

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QImage>

#include <cmath>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using testing::probeEntry;
using testing::run;

// Stands in for the length of a minute: a 3 s clip is then worked on as three minutes, so the
// split and the join are exercised within seconds.
constexpr std::int64_t kShortMinuteMs = 1000;

class FfmpegCaptions : public testing::MediaTest {
 protected:
  static QString cameraFolder() { return QDir::tempPath() + QStringLiteral("/camera"); }
  // Each call lists the disk afresh, so the same check can show a work folder kept after a failure
  // and gone after a success.
  static QStringList workFolders() {
    return QDir(cameraFolder()).entryList({QStringLiteral("captions-*")}, QDir::Dirs);
  }
  // How many pixels of the strip differ clearly between two videos at a time.
  int stripChanges(const QString& a, const QString& b, double at, int top) {
    // The loops below take their bounds from the first frame alone, so both videos must have the
    // same picture size.
    QImage frames[2];
    int k = 0;
    for (const QString& video : {a, b}) {
      const QString frame = scratch.file(QStringLiteral("frame-%1.png").arg(k));
      // With -ss ahead of -i FFmpeg seeks in the input and decodes up to the time asked for, so
      // both stills show the same moment.
      EXPECT_TRUE(ffmpeg({QStringLiteral("-ss"), QString::number(at), QStringLiteral("-i"), video,
                          QStringLiteral("-frames:v"), QStringLiteral("1"), frame}));
      frames[k++] = QImage(frame).convertToFormat(QImage::Format_RGB888);
    }
    // Each comparison adds 0 or 1: grays of 200 and 150 differ by 50 and count, 130 and 100 differ
    // by 30 and do not. The margin keeps small encoding losses out of the count.
    int changed = 0;
    for (int y = top; y < frames[0].height(); ++y)
      for (int x = 0; x < frames[0].width(); ++x)
        changed += std::abs(qGray(frames[0].pixel(x, y)) - qGray(frames[1].pixel(x, y))) > 40;
    return changed;
  }
};

TimedWords word(Duration start, Duration end, const char* text) { return TimedWords(start, end, QString::fromUtf8(text)); }

TEST_F(FfmpegCaptions, NoWordInTheRangeAnswersTheVideoItself) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"));
  // The folder is shared and may hold results of other tests, so the listing is compared with this
  // one and not with an empty list.
  const QStringList before = QDir(cameraFolder()).entryList(QDir::Files);
  // Each word drops out for its own reason: the first starts at 5 s, after the range ends at 4 s,
  // and the second is only spaces.
  EXPECT_EQ(run(burnCaptions(clip, {word(5s, 6s, "later"), word(0s, 1s, "   ")}, {.to = 4s})), clip);
  EXPECT_EQ(QDir(cameraFolder()).entryList(QDir::Files), before);
}

TEST_F(FfmpegCaptions, BurnsCaptionsMinuteByMinuteAndKeepsTheSound) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 3, .size = QStringLiteral("320x180")});
  std::vector<std::pair<double, QString>> progress;
  BurnCaptionsOptions options;
  options.from = 500ms;
  options.minuteMs = kShortMinuteMs;
  // The callback holds a reference to the vector, which must therefore outlive the burn; run
  // finishes it within this scope.
  options.onProgress = [&progress](double fraction, QString label) { progress.emplace_back(fraction, label); };
  const QString out = run(burnCaptions(clip, {word(600ms, 1200ms, "Hello there"), word(2s, 2400ms, "Bye")}, options));

  EXPECT_NE(out, clip);
  EXPECT_TRUE(out.startsWith(cameraFolder() + QLatin1Char('/')));
  EXPECT_NEAR(probeEntry(out, QStringLiteral("format=duration")).toDouble(), 3.0, 0.1);
  EXPECT_EQ(probeEntry(out, QStringLiteral("stream=width,height"), QStringLiteral("v")), QStringLiteral("320\n180"));
  EXPECT_EQ(probeEntry(out, QStringLiteral("stream=codec_name"), QStringLiteral("a")), QStringLiteral("aac"));
  EXPECT_TRUE(workFolders().isEmpty());  // the work folder goes after the join

  // The captions show where they were spoken (relative to `from`), and only there.
  const int top = captionStripTop(320, 180);
  EXPECT_GT(stripChanges(clip, out, 0.4, top), 300);  // "Hello there", 0.1 to 0.7 s
  EXPECT_LT(stripChanges(clip, out, 1.0, top), 30);   // nothing
  EXPECT_GT(stripChanges(clip, out, 1.7, top), 150);  // "Bye", 1.5 to 1.9 s

  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front().second, QStringLiteral("Adding captions: minute 1 of 3"));
  // The join is reported with the fraction at exactly 1, so a full bar comes before the file is
  // ready.
  EXPECT_EQ(progress.back(), (std::pair<double, QString>(1, QStringLiteral("Putting the video together"))));
  // Equal neighbours are allowed; only a step backwards fails.
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].first, progress[i - 1].first);
}

// A WebM's VP8 pictures are encoded minute by minute anyway; its Vorbis
// sound, which an MP4 does not hold, is encoded as AAC at the join.
TEST_F(FfmpegCaptions, ASoundAnMp4CannotHoldIsEncodedAgainAtTheJoin) {
  const QString clip =
      makeClip(QStringLiteral("clip.webm"),
               {.seconds = 2,
                .output = {QStringLiteral("-c:v"), QStringLiteral("libvpx"), QStringLiteral("-deadline"),
                           QStringLiteral("realtime"), QStringLiteral("-c:a"), QStringLiteral("libvorbis")}});
  BurnCaptionsOptions options;
  options.minuteMs = kShortMinuteMs;
  const QString out = run(burnCaptions(clip, {word(200ms, 1200ms, "Hello")}, options));
  EXPECT_NE(out, clip);
  EXPECT_EQ(probeEntry(out, QStringLiteral("stream=codec_name"), QStringLiteral("a")), QStringLiteral("aac"));
  // The sound stream's own duration is asked for, since the length of the whole file could come
  // from the pictures and hide a sound cut short.
  EXPECT_NEAR(probeEntry(out, QStringLiteral("stream=duration"), QStringLiteral("a")).toDouble(), 2.0, 0.05);
  EXPECT_TRUE(testing::decodesToItsEnd(out));
}

TEST_F(FfmpegCaptions, AFailedBurnResumesWithTheMinutesItHadNotFinished) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 4, .size = QStringLiteral("160x120")});
  // One cue lies wholly inside each 1000 ms minute, so the texts drawn tell which minutes were
  // worked on.
  const std::vector<CaptionCue> cues = {{200ms, 800ms, QStringLiteral("one")}, {1200ms, 1800ms, QStringLiteral("two")},
                                        {2200ms, 2800ms, QStringLiteral("three")}, {3200ms, 3800ms, QStringLiteral("four")}};
  QStringList drawn;
  bool failThree = true;
  // The captures live in the lambda object and not in the coroutine's frame, so that object has to
  // outlast every picture being made. Capturing by reference lets the second burn use the same
  // maker with failThree switched off.
  CaptionPictureMaker maker = [&](QString text) -> QCoro::Task<QByteArray> {
    // Noted before the throw, so the text that fails is in the list too.
    drawn.append(text);
    if (failThree && text == QStringLiteral("three")) throw CameraMediaException(QStringLiteral("Could not draw the caption."));
    return captionPicture(text, 160, 120);
  };
  const int top = captionStripTop(160, 120);

  testing::CapturedLog log;
  EXPECT_EQ(failureOf(captionVideo(clip, cues, {}, maker, top, kShortMinuteMs)), QStringLiteral("Could not draw the caption."));
  // An assertion that stops the test, because first() on an empty list is not allowed.
  ASSERT_EQ(workFolders().size(), 1);
  const QDir work(cameraFolder() + QLatin1Char('/') + workFolders().first());
  // entryList sorts by name, which fixes the order expected here. Minutes are numbered from 0 in
  // the part names, so the failed third one would have been part-0002.
  EXPECT_EQ(work.entryList(QDir::Files),
            QStringList({QStringLiteral("blank.tga"), QStringLiteral("decoder.txt"), QStringLiteral("encoder.txt"),
                         QStringLiteral("part-0000.mp4"), QStringLiteral("part-0000.mp4.ok"), QStringLiteral("part-0001.mp4"),
                         QStringLiteral("part-0001.mp4.ok")}));  // the failed minute's pictures and list are gone
  // The empty text comes first and gives the blank picture; "four" is missing because the burn
  // stops at the failure.
  EXPECT_EQ(drawn, QStringList({QString(), QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
  // However long the machine took over it.
  EXPECT_TRUE(log.text().contains(
      QRegularExpression(QStringLiteral("caption video: minute 2 of 4 took \\d+s \\(mpeg4, sw reading\\)"))))
      << log.text().toStdString();

  // Again: only the unfinished minutes are made; a part without its
  // marker, and a marker whose part is gone, count as unfinished.
  failThree = false;
  drawn.clear();
  // Part 0 now has a marker without its file and part 1 a file without its marker, so neither of
  // the finished minutes may be reused.
  QFile::remove(work.filePath(QStringLiteral("part-0000.mp4")));
  QFile::remove(work.filePath(QStringLiteral("part-0001.mp4.ok")));
  testing::CountingRunner counting;
  const QString out = run(captionVideo(clip, cues, {}, maker, top, kShortMinuteMs));
  // The empty text is not drawn again, unlike in the first burn: blank.tga was still in the work
  // folder.
  EXPECT_EQ(drawn, QStringList({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four")}));
  EXPECT_EQ(counting.jobs, 5);  // every minute, then the join
  EXPECT_NEAR(probeEntry(out, QStringLiteral("format=duration")).toDouble(), 4.0, 0.1);
  // This is the folder of the failed burn, so its removal shows that the second call took it over
  // and cleared it after the join.
  EXPECT_FALSE(work.exists());
}

TEST_F(FfmpegCaptions, SaysWhyItCannotBurn) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"));
  CaptionPictureMaker maker = [](QString text) { return captionPicture(text, 160, 120); };
  // The first cue starts and ends at 1 s and the second has only spaces, so none is left to burn
  // although the list is not empty.
  EXPECT_EQ(failureOf(captionVideo(clip, {{1s, 1s, QStringLiteral("empty span")}, {0s, 1s, QStringLiteral("  ")}}, {}, maker, 80)),
            QStringLiteral("There are no captions to add."));
  const QString missing = scratch.file(QStringLiteral("missing.mp4"));
  // The cue is a good one here, so the missing file is the only thing that can fail.
  EXPECT_EQ(failureOf(captionVideo(missing, {{0s, 1s, QStringLiteral("hi")}}, {}, maker, 80)),
            QStringLiteral("Could not read how long the video is."));
  // The same missing file gives another sentence through burnCaptions, which needs the picture
  // size before it can draw captions.
  EXPECT_EQ(failureOf(burnCaptions(missing, {word(0s, 1s, "hi")})), QStringLiteral("Could not read the video size."));
}

}  // namespace
}  // namespace kelvo
