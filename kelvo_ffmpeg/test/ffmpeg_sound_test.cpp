// Sound through FFmpeg: previews, the editor's graphs, and exports whose
// pitch and speed are measured in the result.
#include "media_fixture.h"
#include "services/camera_media.h"
#include "services/ffmpeg_media_io.h"

#include "disk_conditions.h"

#include <QFileInfo>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using testing::measuredFrequency;
using testing::probeEntry;
using testing::run;

class FfmpegSound : public testing::MediaTest {};

TEST_F(FfmpegSound, PreviewWavIsPcmAt44100FromAVideo) {
  // The source is made at 48000 Hz so that 44100 in the result can only come from a conversion,
  // not from a rate carried over.
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.sampleRate = 48000});
  const QString wav = run(audioPreviewWav(clip));
  EXPECT_TRUE(wav.endsWith(QStringLiteral(".wav")));
  EXPECT_EQ(probeEntry(wav, QStringLiteral("stream=codec_name,sample_rate")), QStringLiteral("pcm_s16le\n44100"));
  EXPECT_NEAR(measuredFrequency(wav), 440, 10);
  testing::CapturedLog log;
  // The caller gets one plain sentence; the details go to the log under the routine's label, so
  // the capture has to be in place before this call.
  EXPECT_EQ(failureOf(audioPreviewWav(scratch.file(QStringLiteral("missing.m4a")))),
            QStringLiteral("Could not open the recording to play."));
  EXPECT_TRUE(log.text().contains(QStringLiteral("preview wav: ")));
}

// On a full disk the preview says so, and its partial copy does not stay
// to fill the disk further.
TEST_F(FfmpegSound, APreviewOnAFullDiskSaysSoAndLeavesNothing) {
  const QString clip = makeClip(QStringLiteral("long.mp4"), {.seconds = 20, .sampleRate = 48000});
  const QString folder = scratch.file(QStringLiteral("small"));
  // 1 << 20 is 1,048,576 bytes, while one channel of 16-bit sound needs 20 * 44100 * 2 =
  // 1,764,000, so the write starts well and fails part way. The clip itself lies outside this
  // folder and takes none of the room.
  testing::SmallDisk disk(folder, 1 << 20);
  // Without the mount the folder has no such limit and the preview would simply succeed, so there
  // is nothing to test.
  if (!disk.mounted()) GTEST_SKIP() << "no small disk can be mounted here";
  // 20 seconds of 44.1 kHz sound take over 1.7 MB: the disk fills on the way.
  const QString target = folder + QStringLiteral("/step.wav");
  testing::CapturedLog log;
  // The target is named here because a preview that picks its own path would not land on the small
  // disk.
  EXPECT_EQ(failureOf(audioPreviewWav(clip, target)), QString::fromLatin1(kDiskFullSentence));
  EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(FfmpegSound, AudioGraphWritesTheChosenPathOrFails) {
  const QString low = makeTone(QStringLiteral("low.wav"), 1, 300);
  const QString high = makeTone(QStringLiteral("high.wav"), 1, 1200);
  const QString out = scratch.file(QStringLiteral("joined.wav"));
  run(runAudioGraph({low, high}, QStringLiteral("[0:a][1:a]concat=n=2:v=0:a=1[out]"), out));
  EXPECT_NEAR(testing::secondsOf(out), 2.0, 0.05);
  // The low tone fills second 0 to 1 and the high one 1 to 2, so 1200 Hz from second 1 on shows
  // that the inputs kept their order.
  EXPECT_NEAR(measuredFrequency(out, 1.0), 1200, 20);

  testing::CapturedLog log;
  // The input is the same good file as above; what differs is the graph, which names no [out] for
  // the result.
  EXPECT_EQ(failureOf(runAudioGraph({low}, QStringLiteral("[0:a]volume=0.5"), scratch.file(QStringLiteral("x.wav")))),
            QStringLiteral("Could not change the sound."));
  EXPECT_TRUE(log.text().contains(QStringLiteral("sound edit: ")));
}

// With keepPitch the export keeps the pitch at any speed; only semitones
// move it. Without it the pitch follows the speed.
TEST_F(FfmpegSound, EditAudioGivesThePitchAndSpeedThePreviewPromises) {
  const QString tone = makeTone(QStringLiteral("tone.m4a"), 2, 440);
  const QString tone48 = makeTone(QStringLiteral("tone48.wav"), 2, 440, 48000);
  struct Case {
    const char* name;
    QString source;
    EditAudioOptions options;
    // What the result must measure: 440 * 2^(semitones / 12), so 12 gives 880 and -12 gives 220.
    // With keepPitch false the speed multiplies it too: 440 * 2 = 880.
    double hz;
    // Seconds, the 2 of the source divided by the speed: 2 / 1.5 = 1.333. Semitones alone must
    // leave it at 2.
    double length;
  } cases[] = {
      {"unchanged", tone, {}, 440, 2},
      {"faster, pitch kept", tone, {.speed = 2}, 440, 1},
      {"slower, pitch kept", tone, {.speed = 0.5}, 440, 4},
      {"faster, pitch follows", tone, {.keepPitch = false, .speed = 2}, 880, 1},
      {"an octave up", tone, {.semitones = 12}, 880, 2},
      {"an octave up, faster", tone, {.semitones = 12, .speed = 1.5}, 880, 1.333},
      {"an octave down at 48 kHz", tone48, {.semitones = -12}, 220, 2},
      {"quieter", tone, {.volume = 0.5}, 440, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString out = run(editAudio(c.source, 2s, 0s, c.options));
    EXPECT_TRUE(out.endsWith(QStringLiteral(".m4a")));
    EXPECT_EQ(probeEntry(out, QStringLiteral("stream=codec_name")), QStringLiteral("aac"));
    // Two percent of 440 is 8.8 Hz, while one semitone is about 26 Hz there, so a pitch wrong by a
    // single semitone fails.
    EXPECT_NEAR(measuredFrequency(out), c.hz, c.hz * 0.02);
    EXPECT_NEAR(testing::secondsOf(out), c.length, 0.08);
  }
}

TEST_F(FfmpegSound, EditAudioCutsAndFailsWithItsMessage) {
  const QString tone = makeTone(QStringLiteral("tone.wav"), 3, 440);
  // The end comes before the start: 2.5 - 1 = 1.5 seconds. Read as a length, 2500ms would not give
  // this.
  EXPECT_NEAR(testing::secondsOf(run(editAudio(tone, 2500ms, 1s))), 1.5, 0.08);
  testing::CapturedLog log;
  EXPECT_EQ(failureOf(editAudio(scratch.file(QStringLiteral("missing.wav")), 1s, 0s)),
            QStringLiteral("Could not change the recording."));
  EXPECT_TRUE(log.text().contains(QStringLiteral("edit audio: ")));
}

}  // namespace
}  // namespace kelvo
