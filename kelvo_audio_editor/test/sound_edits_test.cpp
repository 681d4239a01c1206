// The edit pieces' graphs: their texts against known examples, and each
// kind of edit and every effect run for real by FFmpeg on a sine.
#include "services/sound_edits.h"

#include "media_fixture.h"
#include "services/ffmpeg_media_io.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::run;
using testing::secondsOf;

const QString kStereo = QStringLiteral("aformat=sample_fmts=s16:sample_rates=44100:channel_layouts=stereo");

TEST(SoundGraph, TextsOfTheEdits) {
  EXPECT_EQ(soundGraph(SoundSteps::remove(1000, 2000), QStringLiteral("stereo"), 5000),
            QStringLiteral("[0:a]asplit=2[s0][s1];[s0]atrim=start=0.000:end=1.000,asetpts=PTS-STARTPTS,") + kStereo +
                QStringLiteral("[p0];[s1]atrim=start=2.000,asetpts=PTS-STARTPTS,") + kStereo +
                QStringLiteral("[p1];[p0][p1]concat=n=2:v=0:a=1[out]"));
  EXPECT_EQ(soundGraph(SoundSteps::keep(1000, 2000), QStringLiteral("mono"), 5000),
            QStringLiteral("[0:a]atrim=start=1.000:end=2.000,asetpts=PTS-STARTPTS,aformat=sample_fmts=s16:"
                           "sample_rates=44100:channel_layouts=mono[p0];[p0]concat=n=1:v=0:a=1[out]"));
  // Everything deleted leaves 100 ms of silence.
  EXPECT_EQ(soundGraph(SoundSteps::remove(0, 5000), QStringLiteral("stereo"), 5000),
            QStringLiteral("anullsrc=r=44100:cl=stereo,atrim=duration=0.100,") + kStereo +
                QStringLiteral("[p0];[p0]concat=n=1:v=0:a=1[out]"));
  // A range at the very start is dropped: one range, no split.
  EXPECT_EQ(soundGraph(SoundSteps::remove(0, 2000), QStringLiteral("stereo"), 5000),
            QStringLiteral("[0:a]atrim=start=2.000,asetpts=PTS-STARTPTS,") + kStereo +
                QStringLiteral("[p0];[p0]concat=n=1:v=0:a=1[out]"));
  // An effect on the whole sound keeps only its middle piece, on [0:a].
  EXPECT_EQ(soundGraph(SoundSteps::effect(0, 5000, QStringLiteral("areverse")), QStringLiteral("stereo"), 5000),
            QStringLiteral("[0:a]atrim=start=0.000:end=5.000,asetpts=PTS-STARTPTS,areverse,") + kStereo +
                QStringLiteral("[p0];[p0]concat=n=1:v=0:a=1[out]"));
  // Pasting at 0 starts with the other sound.
  EXPECT_EQ(soundGraph(SoundSteps::paste(0, 0), QStringLiteral("stereo"), 5000),
            QStringLiteral("[1:a]") + kStereo + QStringLiteral("[p0];[0:a]atrim=start=0.000,asetpts=PTS-STARTPTS,") +
                kStereo + QStringLiteral("[p1];[p0][p1]concat=n=2:v=0:a=1[out]"));
}

TEST(SoundGraph, ShortAndEmptyPiecesAreDropped) {
  struct Case {
    SoundPieces pieces;
    int kept;
  } cases[] = {
      {{PartOf{1000, 1005, {}}}, 0},           // 5 ms: dropped (silence stands in)
      {{PartOf{1000, 1006, {}}}, 1},           // 6 ms stays
      {{PartOf{4995, {}, {}}}, 0},             // at the very end
      {{Silence{0}, OtherSound{}}, 1},         // an empty silence goes, the other sound stays
      {SoundSteps::paste(2000, 2000), 3},      // an insert keeps both sides
  };
  for (const Case& c : cases) {
    const QString graph = soundGraph(c.pieces, QStringLiteral("mono"), 5000);
    EXPECT_TRUE(graph.endsWith(QStringLiteral("concat=n=%1:v=0:a=1[out]").arg(std::max(c.kept, 1)))) << graph.toStdString();
    if (c.kept == 0) {
      EXPECT_TRUE(graph.startsWith(QStringLiteral("anullsrc"))) << graph.toStdString();
    }
  }
  // An empty filter is no filter.
  EXPECT_EQ(soundGraph({PartOf{0, 2000, QString()}}, QStringLiteral("mono"), 5000),
            soundGraph({PartOf{0, 2000, {}}}, QStringLiteral("mono"), 5000));
}

TEST(SoundGraph, EffectTexts) {
  EXPECT_EQ(SoundEffects::speed(1.25), QStringLiteral("atempo=1.2500"));
  EXPECT_EQ(SoundEffects::speed(3), QStringLiteral("atempo=2.0,atempo=1.5000"));
  EXPECT_EQ(SoundEffects::speed(0.2), QStringLiteral("atempo=0.5,atempo=0.5,atempo=0.8000"));
  EXPECT_EQ(SoundEffects::speed(2), QStringLiteral("atempo=2.0000"));
  EXPECT_EQ(SoundEffects::speed(0.5), QStringLiteral("atempo=0.5000"));
  EXPECT_EQ(SoundEffects::equalizer(3, -2), QStringLiteral("bass=g=3.0,treble=g=-2.0"));
  EXPECT_EQ(SoundEffects::equalizer(0, 4), QStringLiteral("treble=g=4.0"));
  EXPECT_EQ(SoundEffects::equalizer(0, 0), QString());
  EXPECT_EQ(SoundEffects::gain(6), QStringLiteral("volume=6.0dB"));
  EXPECT_EQ(SoundEffects::gain(-3), QStringLiteral("volume=-3.0dB"));
  EXPECT_EQ(SoundEffects::fadeIn(1500), QStringLiteral("afade=t=in:st=0:d=1.500"));
  EXPECT_EQ(SoundEffects::fadeOut(100), QStringLiteral("afade=t=out:st=0:d=0.100"));
  EXPECT_EQ(soundSeconds(0), QStringLiteral("0.000"));
}

class SoundGraphRun : public testing::MediaTest {
 protected:
  // Runs `pieces` over a 2 s stereo sine (and a 0.5 s second sound) and
  // answers the result's length in seconds.
  double lengthAfter(const SoundPieces& pieces, const QString& layout = QStringLiteral("stereo")) {
    static int n = 0;
    const QString out = scratch.file(QStringLiteral("out%1.wav").arg(n++));
    run(runAudioGraph({tone, other}, soundGraph(pieces, layout, 2000), out));
    return secondsOf(out);
  }
  void SetUp() override {
    tone = makeTone(QStringLiteral("tone.wav"), 2, 440);
    ASSERT_TRUE(ffmpeg({QStringLiteral("-i"), tone, QStringLiteral("-ac"), QStringLiteral("2"), scratch.file(QStringLiteral("st.wav"))}));
    tone = scratch.file(QStringLiteral("st.wav"));
    other = makeTone(QStringLiteral("other.m4a"), 0.5, 880);
  }
  QString tone, other;
};

TEST_F(SoundGraphRun, EditsGiveTheirLengths) {
  EXPECT_NEAR(lengthAfter(SoundSteps::remove(500, 1500)), 1.0, 0.03);
  EXPECT_NEAR(lengthAfter(SoundSteps::keep(500, 1500), QStringLiteral("mono")), 1.0, 0.03);
  EXPECT_NEAR(lengthAfter(SoundSteps::silence(500, 1500)), 2.0, 0.03);
  EXPECT_NEAR(lengthAfter(SoundSteps::insertSilence(1000, 2500)), 4.5, 0.03);
  EXPECT_NEAR(lengthAfter(SoundSteps::paste(1000, 1000)), 2.5, 0.05);
  EXPECT_NEAR(lengthAfter(SoundSteps::remove(0, 2000)), 0.1, 0.02);
}

// Every effect of the editor's Effects card runs on a range of the sine.
TEST_F(SoundGraphRun, EveryEffectRuns) {
  const QString effects[] = {
      SoundEffects::fadeIn(1000),
      SoundEffects::fadeOut(1000),
      QStringLiteral("loudnorm=I=-16:TP=-1.5:LRA=11,aresample=44100"),
      SoundEffects::gain(6),
      QStringLiteral("acompressor=threshold=0.1:ratio=4:attack=5:release=200:makeup=2"),
      QStringLiteral("afftdn=nr=12:nf=-40"),
      QStringLiteral("afftdn=nr=24:nf=-30"),
      QStringLiteral("highpass=f=80"),
      QStringLiteral("lowpass=f=7000"),
      QStringLiteral("highpass=f=100,equalizer=f=3000:t=q:w=1:g=4"),
      SoundEffects::equalizer(3, -2),
      SoundEffects::speed(1.25),
      QStringLiteral("aecho=0.8:0.85:250:0.35"),
      QStringLiteral("aecho=0.8:0.9:40|70|110:0.3|0.25|0.2"),
      QStringLiteral("areverse"),
      QStringLiteral("silenceremove=start_periods=1:start_threshold=-45dB:stop_periods=-1:stop_duration=0.5:"
                     "stop_threshold=-45dB"),
  };
  for (const QString& effect : effects) {
    SCOPED_TRACE(effect.toStdString());
    const double seconds = lengthAfter(SoundSteps::effect(500, 1500, effect));
    if (effect.startsWith(QStringLiteral("atempo"))) {
      EXPECT_NEAR(seconds, 1.8, 0.05);
    } else {
      // An echo rings on past its range; nothing else changes the length.
      EXPECT_GE(seconds, 1.95);
      EXPECT_LE(seconds, effect.startsWith(QStringLiteral("aecho")) ? 2.3 : 2.05);
    }
  }
  // Make mono: the whole sound through the pan filter, in the mono layout.
  const QString mono = scratch.file(QStringLiteral("mono.wav"));
  run(runAudioGraph({tone}, soundGraph({PartOf{0, {}, QStringLiteral("pan=mono|c0=0.5*c0+0.5*c1")}}, QStringLiteral("mono"), 2000), mono));
  EXPECT_EQ(testing::probeEntry(mono, QStringLiteral("stream=channels")), QStringLiteral("1"));
}

}  // namespace
}  // namespace kelvo
