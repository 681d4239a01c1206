// Files as they come from a browser, a phone or another camera through the
// editor whole: a WebM written live states no length (the player's own
// figure for it is a guess short of its end), and VP8 pictures or Vorbis
// sound cannot be copied into an MP4. Opened, each shows its measured
// length on the trim slider and in the player; "Done" untouched answers
// the file itself; muted, trimmed or turned, the result holds every frame
// and every sound sample of what was kept, within a frame.
#include "edit_fixture.h"

#include "services/media_drafts.h"
#include "ui/trim_slider.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kelvo::testing {
namespace {

using namespace std::chrono_literals;

constexpr double kSeconds = 4;
constexpr int kRate = 25;
constexpr int kFrames = int(kSeconds * kRate);
constexpr double kFrameSeconds = 1.0 / kRate;

struct SourceFile {
  const char* id;  // the test's name
  const char* what;
  const char* name;
  QStringList codecs;  // FFmpeg's output options
  bool live;           // written to a pipe: no length stated
};

const std::vector<SourceFile>& sourceFiles() {
  static const std::vector<SourceFile> files{
      {"LiveVp9Opus", "a live WebM of VP9 and Opus", "live.webm", {"-deadline", "realtime"}, true},
      {"LiveVp8Vorbis", "a live WebM of VP8 and Vorbis", "live-vp8.webm", {"-c:v", "libvpx", "-deadline", "realtime", "-b:v", "300k", "-c:a", "libvorbis"}, true},
      {"SeekableVp8Vorbis", "a seekable WebM of VP8 and Vorbis", "vp8.webm", {"-c:v", "libvpx", "-deadline", "realtime", "-b:v", "300k", "-c:a", "libvorbis"}, false},
      {"Mp4", "an MP4 of MPEG-4 and AAC", "clip.mp4", {"-c:v", "mpeg4", "-q:v", "5", "-c:a", "aac"}, false},
  };
  return files;
}

// The number of pictures a video decodes to.
int framesOf(const QString& video) {
  QProcess process;
  process.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                 QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"),
                 QStringLiteral("default=noprint_wrappers=1:nokey=1"), video});
  process.waitForFinished(300'000);
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toInt();
}

class LengthTest : public EditTest {
 protected:
  // testsrc2 and a sine of kSeconds, written as `file` asks.
  QString make(const SourceFile& file) {
    const QString out = scratch.file(QString::fromLatin1(file.name));
    const QString length = QString::number(kSeconds);
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                          QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("testsrc2=size=160x120:rate=%1:duration=%2").arg(kRate).arg(length),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + length};
    arguments << file.codecs;
    QProcess process;
    if (file.live) {
      arguments << QStringLiteral("-f") << QStringLiteral("webm") << QStringLiteral("pipe:1");
      process.setStandardOutputFile(out);
    } else {
      arguments << out;
    }
    process.start(QStringLiteral("ffmpeg"), arguments);
    EXPECT_TRUE(process.waitForFinished(300'000) && process.exitCode() == 0) << process.readAllStandardError().toStdString();
    if (file.live) {
      EXPECT_EQ(probeEntry(out, QStringLiteral("format=duration")), QStringLiteral("N/A"));
    }
    EXPECT_EQ(framesOf(out), kFrames);
    return out;
  }

  // Opens the editor on `video`, with `draft` stored first when given.
  VideoEditPage* openOn(const QString& video, const std::optional<Json>& draft = std::nullopt) {
    if (draft) {
      MediaDrafts::instance().save(kVideoEditDraft, video, *draft);
      EXPECT_TRUE(waitUntil([&] { return run(MediaDrafts::instance().load(kVideoEditDraft, video)).has_value(); }));
    }
    VideoEditPage& page = openEditor(video);
    if (!waitOpen(page) || page.message()) {
      ADD_FAILURE() << "not opened: " << page.message().value_or(QString()).toStdString();
      return nullptr;
    }
    return &page;
  }

  // Done, and the file it answered. The page may be deleted before its
  // answer comes, so it is looked at only while it lives.
  QString done(VideoEditPage& page) {
    const QPointer<VideoEditPage> open(&page);
    page.doneButton()->click();
    EXPECT_TRUE(waitUntil([&] { return closed() || (open && !open->busy() && open->message()); }, 120s));
    EXPECT_TRUE(closed()) << (open ? open->message().value_or(QString()).toStdString() : std::string());
    return closed() && answer() ? *answer() : QString();
  }
};

class VideoEditLength : public LengthTest, public ::testing::WithParamInterface<int> {};

TEST_P(VideoEditLength, EveryFileOpensAtItsLengthAndKeepsEveryFrameAndSampleItWasNotCutOf) {
  const SourceFile& file = sourceFiles()[std::size_t(GetParam())];
  SCOPED_TRACE(file.what);
  const QString video = make(file);

  // Opened: the trim slider and the player end where the file does.
  VideoEditPage* page = openOn(video);
  ASSERT_NE(page, nullptr);
  EXPECT_NEAR(double(page->videoLength()), kSeconds * 1000, 1000 * kFrameSeconds);
  EXPECT_EQ(page->trimSlider()->maximum(), double(page->videoLength()));
  EXPECT_EQ(page->edit().trim->end, double(page->videoLength()));
  EXPECT_EQ(page->player()->value().duration, std::chrono::milliseconds(page->videoLength()));
  // Untouched, Done answers the file itself.
  EXPECT_EQ(done(*page), video);

  struct Action {
    const char* what;
    std::optional<Json> draft;
    bool mute = false;
    double trimStartMs = 0;
  };
  const std::vector<Action> actions{
      {"muted", std::nullopt, true, 0},
      {"trimmed from half a second", std::nullopt, false, 500},
      {"turned right", Json{{"turns", 1}}, false, 0},
  };
  for (const Action& action : actions) {
    SCOPED_TRACE(action.what);
    page = openOn(video, action.draft);
    ASSERT_NE(page, nullptr);
    if (action.mute) page->setMute(true);
    if (action.trimStartMs > 0) page->proposeTrim({action.trimStartMs, double(page->videoLength())});
    const QString result = done(*page);
    ASSERT_FALSE(result.isEmpty());
    ASSERT_NE(result, video);

    const double kept = kSeconds - action.trimStartMs / 1000;
    EXPECT_NEAR(secondsOf(result), kept, 1.5 * kFrameSeconds);
    EXPECT_NEAR(framesOf(result), kept * kRate, 1.0);
    if (action.mute) {
      EXPECT_FALSE(hasAudio(result));
    } else {
      ASSERT_TRUE(hasAudio(result));
      EXPECT_NEAR(probeEntry(result, QStringLiteral("stream=duration"), QStringLiteral("a:0")).toDouble(), kept,
                  kFrameSeconds);
    }
    if (action.draft) {
      EXPECT_EQ(probeEntry(result, QStringLiteral("stream=width,height"), QStringLiteral("v:0")),
                QStringLiteral("120\n160"));
    }
    EXPECT_TRUE(decodesToItsEnd(result));
  }
}

using VideoEditPreview = LengthTest;

// The back end ends a file that states no length where it guessed its end,
// short of the measured one: that end counts as the trim end. Played from
// the trim start, the preview comes back there, every time.
TEST_F(VideoEditPreview, PlaysToTheTrimEndOrTheEndOfTheMediaAndComesBackToTheTrimStart) {
  for (const SourceFile& file : {sourceFiles()[1], sourceFiles()[3]}) {
    SCOPED_TRACE(file.what);
    const QString video = make(file);
    VideoEditPage* page = openOn(video);
    ASSERT_NE(page, nullptr);
    const double length = double(page->videoLength());
    for (const TrimRange trim : {TrimRange{0, length}, TrimRange{500, length}, TrimRange{500, 3000}}) {
      SCOPED_TRACE(trim.start);
      SCOPED_TRACE(trim.end);
      page->proposeTrim({trim.start, length});
      page->proposeTrim(trim);
      ASSERT_EQ(page->edit().trim, trim);
      for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        page->playPause();
        ASSERT_TRUE(waitUntil([&] { return page->player()->value().playing; }));
        ASSERT_TRUE(waitUntil([&] { return !page->player()->value().playing; }, 30s));
        EXPECT_TRUE(waitUntil([&] {
          return std::abs(double(page->player()->value().position.count()) / 1000 - trim.start) < 100;
        })) << "stopped at " << page->player()->value().position.count() / 1000 << " ms";
        EXPECT_FALSE(page->player()->value().playing);
        EXPECT_TRUE(page->playMark()->isVisible());
      }
    }
    page->proposeTrim({0, length});
    EXPECT_EQ(done(*page), video);  // nothing changed
  }
}

TEST_F(VideoEditPreview, AVideoWhoseLengthReadsZeroSaysItsLengthCouldNotBeRead) {
  const QString video = make(sourceFiles()[3]);
  CountingRunner runner;
  runner.statedDuration = QStringLiteral("0.0004");
  VideoEditPage& page = openEditor(video);
  ASSERT_TRUE(waitOpen(page));
  EXPECT_EQ(page.message(), QStringLiteral("Could not open the video: its length could not be read."));
  EXPECT_FALSE(page.edit().trim);
  EXPECT_FALSE(page.doneButton()->isEnabled());
}

// The trim times read to a tenth of a second; a thumb dragged to any place
// takes the time its label shows, and Done cuts there.
TEST_F(VideoEditPreview, ADraggedThumbTakesTheTimeItsLabelShowsAndDoneCutsThere) {
  const QString video = make(sourceFiles()[3]);
  VideoEditPage* page = openOn(video);
  ASSERT_NE(page, nullptr);
  TrimSlider* slider = page->trimSlider();
  ASSERT_GT(slider->width(), 200);
  const int y = slider->height() - 16;
  // The label's time in milliseconds ("0:00.9" is 900).
  const auto labelled = [](const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    return std::llround((parts[0].toDouble() * 60 + parts[1].toDouble()) * 1000);
  };
  const auto drag = [&](double from, double to) {
    const int x = int(std::lround(slider->xOf(from)));
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(x, y));
    QTest::mouseMove(slider, QPoint(int(std::lround(slider->xOf(to))), y));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(int(std::lround(slider->xOf(to))), y));
  };
  // Places just either side of a tenth's edge, the first of them where a
  // truncated label would read a tenth less than the cut.
  for (const double near : {995.0, 951.0, 949.0, 1549.0, 2099.0}) {
    SCOPED_TRACE(near);
    drag(page->edit().trim->start, near);
    const double start = page->edit().trim->start;
    EXPECT_NEAR(start, near, 150);
    const QString shown = page->trimTimes()->text().section(QStringLiteral(" – "), 0, 0);
    EXPECT_EQ(labelled(shown), std::llround(start)) << shown.toStdString();
  }
  drag(page->edit().trim->start, 994.0);
  const double start = page->edit().trim->start;
  const QString shown = page->trimTimes()->text().section(QStringLiteral(" – "), 0, 0);
  EXPECT_EQ(labelled(shown), std::llround(start)) << shown.toStdString();
  // The end thumb dragged to the slider's end keeps the whole end.
  drag(page->edit().trim->end, slider->maximum());
  EXPECT_EQ(page->edit().trim->end, double(page->videoLength()));

  const double kept = double(page->videoLength() - labelled(shown)) / 1000;
  const QString result = done(*page);
  ASSERT_FALSE(result.isEmpty());
  EXPECT_NEAR(secondsOf(result), kept, 1.5 * kFrameSeconds);
  EXPECT_NEAR(framesOf(result), kept * kRate, 1.0);
}

std::string fileName(const ::testing::TestParamInfo<int>& info) { return sourceFiles()[std::size_t(info.param)].id; }

INSTANTIATE_TEST_SUITE_P(Files, VideoEditLength, ::testing::Range(0, int(sourceFiles().size())), fileName);

}  // namespace
}  // namespace kelvo::testing
