// The WAV player at its edges: what counts as a WAV, a seek past the end,
// and the copy of a load that was given up.
#include "kelvo/audio_playback/audio_playback_service.h"

#include "pool_latch.h"
#include "test_support.h"

#include <QDir>
#include <QProcess>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace kelvo {
AudioPlaybackService* makeAudioPlaybackServiceForTesting();
void setAudioLoadLimitForTesting(std::chrono::milliseconds limit);

namespace {

using namespace std::chrono_literals;

QString makeSound(const testing::ScratchFolder& folder, const QString& name, const QStringList& output) {
  const QString path = folder.file(name);
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1"} +
                             output + QStringList{path});
  EXPECT_TRUE(ffmpeg.waitForFinished(60000));
  EXPECT_EQ(ffmpeg.exitCode(), 0);
  return path;
}

qsizetype copies() { return QDir::temp().entryList({QStringLiteral("kelvo_wav_*.wav")}, QDir::Files).size(); }

// A RIFF file that is no WAVE (an AVI with sound) is not taken for a WAV:
// it plays through the media player as any other video.
TEST(WavPlayerEdges, ARiffFileThatIsNoWaveIsNotTakenForOne) {
  testing::ScratchFolder folder;
  const QString avi = makeSound(folder, "clip.avi", {"-c:a", "pcm_s16le", "-f", "avi"});
  std::unique_ptr<AudioPlaybackService> service(makeAudioPlaybackServiceForTesting());
  auto player = service->open(avi);
  testing::run(player->initialize());
  EXPECT_TRUE(player->value().initialized);
  EXPECT_NEAR(double(player->value().duration.count()), 1'000'000.0, 100'000.0);
}

// A seek past the end stops at the end; the copy a load made after it was
// given up goes once that load ends.
TEST(WavPlayerEdges, ASeekPastTheEndStopsThereAndAGivenUpLoadLeavesNoCopy) {
  testing::ScratchFolder folder;
  const QString wav = makeSound(folder, "deep.wav", {"-c:a", "pcm_s24le", "-f", "wav"});
  std::unique_ptr<AudioPlaybackService> service(makeAudioPlaybackServiceForTesting());
  {
    auto player = service->open(wav);
    testing::run(player->initialize());
    testing::run(player->seekTo(5s));
    EXPECT_EQ(player->value().position, player->value().duration);
  }
  ASSERT_TRUE(testing::waitUntil([&] { return copies() == 0; })) << "a copy outlived its player";

  setAudioLoadLimitForTesting(300ms);
  auto player = service->open(wav);
  {
    testing::PoolLatch held;
    EXPECT_THROW(testing::run(player->initialize()), AudioPlaybackError);
  }
  // The load runs on now that a worker is free, makes its copy, and the
  // copy goes with it.
  setAudioLoadLimitForTesting(20s);
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
  EXPECT_EQ(copies(), 0) << "the given-up load's copy stayed";
}

}  // namespace
}  // namespace kelvo
