// The real audio playback service on a sound made with FFmpeg, with no
// sound server: it loads, plays (silently), pauses, seeks, and a file that
// is no sound fails with a reason.
#include "kelvo/audio_playback/audio_playback_service.h"

#include "test_support.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace kelvo {
AudioPlaybackService* makeAudioPlaybackServiceForTesting();

namespace {

using namespace std::chrono_literals;

TEST(AudioPlayback, PlaysPausesSeeksAndFailsWithAReason) {
  testing::ScratchFolder folder;
  const QString path = folder.file("tone.m4a");
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac", path});
  ASSERT_TRUE(ffmpeg.waitForFinished(60000));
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
    testing::waitUntil([] { return false; }, 400ms);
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

}  // namespace
}  // namespace kelvo
