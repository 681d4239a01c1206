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
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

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
  process.waitForFinished(60'000);
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toInt();
}

class VideoEditLength : public EditTest, public ::testing::WithParamInterface<int> {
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
    EXPECT_TRUE(process.waitForFinished(60'000) && process.exitCode() == 0) << process.readAllStandardError().toStdString();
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

  // Done, and the file it answered.
  QString done(VideoEditPage& page) {
    page.doneButton()->click();
    EXPECT_TRUE(waitUntil([&] { return closed() || (!page.busy() && page.message()); }, 120s));
    EXPECT_TRUE(closed()) << page.message().value_or(QString()).toStdString();
    return closed() && answer() ? *answer() : QString();
  }
};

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

std::string fileName(const ::testing::TestParamInfo<int>& info) { return sourceFiles()[std::size_t(info.param)].id; }

INSTANTIATE_TEST_SUITE_P(Files, VideoEditLength, ::testing::Range(0, int(sourceFiles().size())), fileName);

}  // namespace
}  // namespace kelvo::testing
