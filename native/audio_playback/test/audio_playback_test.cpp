// The real audio playback service on a sound made with FFmpeg, with no
// sound server: it loads, plays (silently), pauses, seeks, and a file that
// is no sound fails with a reason.
#include "kelvo/audio_playback/audio_playback_service.h"

#include "pool_latch.h"
#include "test_support.h"
#include "tone_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kelvo {
AudioPlaybackService* makeAudioPlaybackServiceForTesting();
void setAudioLoadLimitForTesting(std::chrono::milliseconds limit);

namespace {

using namespace std::chrono_literals;

TEST(AudioPlayback, PlaysPausesSeeksAndFailsWithAReason) {
  testing::ScratchFolder folder;
  const QString path = testing::aacTone(folder, "tone.m4a", 2);
  ASSERT_FALSE(path.isEmpty());
  std::unique_ptr<AudioPlaybackService> service(makeAudioPlaybackServiceForTesting());

  auto player = service->open(path);
  testing::run(player->initialize());
  EXPECT_NEAR(double(player->value().duration.count()), 2'000'000.0, 150'000.0);
  player->play();
  ASSERT_TRUE(testing::waitUntil([&] { return player->value().position > 200ms; }));
  player->pause();
  ASSERT_TRUE(testing::waitUntil([&] { return !player->value().playing; }));
  testing::run(player->seekTo(1500ms));
  EXPECT_TRUE(testing::waitUntil([&] { return player->value().position >= 1400ms; }));

  QFile junk(folder.file("junk.m4a"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(2048, 'x'));
  junk.close();
  auto broken = service->open(junk.fileName());
  EXPECT_THROW(testing::run(broken->initialize()), AudioPlaybackError);
  auto missing = service->open(folder.file("gone.m4a"));
  EXPECT_THROW(testing::run(missing->initialize()), AudioPlaybackError);

  // A player destroyed while it loads: its load's waits end without
  // reaching it (the sanitizer build tells a use after free).
  for (int round = 0; round < 3; ++round) {
    auto leaving = service->open(path);
    auto loading = leaving->initialize();
    testing::waitUntil([] { return false; }, 1ms);
    leaving.reset();
    EXPECT_TRUE(testing::waitUntil([&] { return loading.isReady(); }, 30s)) << "the load never ended";
  }

  // Looping, asked for before the sound is loaded or after: the sound
  // starts again at its end instead of ending.
  for (const bool beforeLoading : {true, false}) {
    SCOPED_TRACE(beforeLoading ? "looping asked for before loading" : "looping asked for once loaded");
    auto looping = service->open(path);
    if (beforeLoading) looping->setLooping(true);
    testing::run(looping->initialize());
    if (!beforeLoading) looping->setLooping(true);
    looping->play();
    ASSERT_TRUE(testing::waitUntil([&] { return looping->value().position > 1500ms; }, 10s));
    EXPECT_TRUE(testing::waitUntil([&] { return looping->value().position < 1000ms; }, 10s)) << "it did not come round again";
    EXPECT_FALSE(looping->value().ended);
  }
}

// GStreamer's wave parser is taken out of this program before GStreamer
// starts: a WAV that still reached it would not load at all.
const bool kNoWaveParser = [] { return ::setenv("GST_PLUGIN_FEATURE_RANK", "wavparse:NONE", 1) == 0; }();

QString makeWav(const testing::ScratchFolder& folder, const QString& name, double seconds,
                const QString& codec = QStringLiteral("pcm_s16le")) {
  const QString path = folder.file(name);
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                          "-c:a", codec, "-f", "wav", path});
  EXPECT_TRUE(ffmpeg.waitForFinished(60000));
  return path;
}

// A WAV, whatever its name, plays without the media player: it loads,
// plays, pauses, seeks, ends, plays again from the start, and loops.
TEST(AudioPlayback, AWavPlaysWithoutGStreamersWaveParser) {
  ASSERT_TRUE(kNoWaveParser);
  testing::ScratchFolder folder;
  std::unique_ptr<AudioPlaybackService> service(makeAudioPlaybackServiceForTesting());
  for (const QString name : {"tone.wav", "named as another.m4a"}) {
    SCOPED_TRACE(name.toStdString());
    auto player = service->open(makeWav(folder, name, 1));
    int told = 0;
    player->subscribe([&] { ++told; });
    testing::run(player->initialize());
    EXPECT_TRUE(player->value().initialized);
    EXPECT_NEAR(double(player->value().duration.count()), 1'000'000.0, 20'000.0);
    player->play();
    ASSERT_TRUE(testing::waitUntil([&] { return player->value().position > 200ms; }));
    player->pause();
    EXPECT_FALSE(player->value().playing);
    testing::run(player->seekTo(800ms));
    EXPECT_NEAR(double(player->value().position.count()), 800'000.0, 20'000.0);
    player->play();
    ASSERT_TRUE(testing::waitUntil([&] { return player->value().ended; }, 10s)) << "it did not end";
    EXPECT_FALSE(player->value().playing);
    player->play();
    EXPECT_LT(player->value().position, 200ms) << "after its end it starts again";
    player->setLooping(true);
    ASSERT_TRUE(testing::waitUntil([&] { return player->value().position > 800ms; }, 10s));
    EXPECT_TRUE(testing::waitUntil([&] { return player->value().position < 500ms; }, 10s)) << "it did not come round again";
    EXPECT_FALSE(player->value().ended);
    EXPECT_GT(told, 3);
  }
  QFile junk(folder.file("broken.wav"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("RIFF\x04\x00\x00\x00WAVE");
  junk.close();
  auto cut = service->open(junk.fileName());
  EXPECT_THROW(testing::run(cut->initialize()), AudioPlaybackError);
}

// WAVs in the other sample forms play from a 16-bit copy, which goes with
// the player.
TEST(AudioPlayback, AWavOfAnotherSampleFormPlaysFromACopy) {
  testing::ScratchFolder folder;
  std::unique_ptr<AudioPlaybackService> service(makeAudioPlaybackServiceForTesting());
  const auto copies = [] {
    return QDir::temp().entryList({QStringLiteral("kelvo_wav_*.wav")}, QDir::Files).size();
  };
  const qsizetype before = copies();
  for (const QString codec : {"pcm_u8", "pcm_s24le", "pcm_s32le", "pcm_f32le", "pcm_f64le", "pcm_alaw", "pcm_mulaw"}) {
    SCOPED_TRACE(codec.toStdString());
    auto player = service->open(makeWav(folder, codec + ".wav", 1, codec));
    testing::run(player->initialize());
    EXPECT_NEAR(double(player->value().duration.count()), 1'000'000.0, 20'000.0);
    EXPECT_EQ(copies(), before + 1);
    player->play();
    EXPECT_TRUE(testing::waitUntil([&] { return player->value().position > 200ms; }));
    player.reset();
    EXPECT_EQ(copies(), before) << "the copy stayed";
  }
}

// Opened, started and dropped again and again, as cards and tracks do, a
// WAV never holds the program up.
TEST(AudioPlayback, AWavOpenedThousandsOfTimesNeverHangs) {
  testing::ScratchFolder folder;
  const QString wav = makeWav(folder, "tone.wav", 0.5);
  std::unique_ptr<AudioPlaybackService> service(makeAudioPlaybackServiceForTesting());
  const auto started = std::chrono::steady_clock::now();
  int opened = 0;
  while (opened < 2000 && std::chrono::steady_clock::now() - started < 40s) {
    auto player = service->open(wav);
    testing::run(player->initialize());
    player->play();
    ++opened;
  }
  EXPECT_GE(opened, 500);
  std::printf("%d WAV opens in %lld ms\n", opened,
              (long long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
}

// A WAV whose loading never ends (here no worker is free to read it) fails
// within the load limit instead of keeping its caller waiting.
TEST(AudioPlayback, AWavThatNeverLoadsFailsInTime) {
  testing::ScratchFolder folder;
  const QString wav = makeWav(folder, "tone.wav", 0.5);
  std::unique_ptr<AudioPlaybackService> service(makeAudioPlaybackServiceForTesting());
  setAudioLoadLimitForTesting(300ms);
  auto player = service->open(wav);
  {
    testing::PoolLatch held;
    const auto started = std::chrono::steady_clock::now();
    try {
      testing::run(player->initialize());
      ADD_FAILURE() << "it loaded with no worker free";
    } catch (const AudioPlaybackError& error) {
      EXPECT_STREQ(error.what(), "it did not load in time");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_FALSE(player->value().initialized);
  }
  setAudioLoadLimitForTesting(20s);
  testing::run(player->initialize());  // once a worker is free it loads
  EXPECT_TRUE(player->value().initialized);
}

}  // namespace
}  // namespace kelvo
