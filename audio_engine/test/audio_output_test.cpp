// The engine's real output path: a private sound server with a null sink
// stands in for speakers, Qt's audio sink pulls the mixer, and a server
// that goes away mid-play ends the playing instead of freezing it.
#include "audio_engine.h"

#include "sound_server.h"
#include "test_support.h"
#include "wav_bytes.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kelvo {
namespace {

QString writeTone(const QString& path, double seconds) {
  const int rate = 44100;
  QByteArray data;
  for (int f = 0; f < int(seconds * rate); ++f) {
    const auto v = qint16(std::lround(8000 * std::sin(2 * std::numbers::pi * 440 * f / rate)));
    data.append(reinterpret_cast<const char*>(&v), 2);
  }
  QFile out(path);
  EXPECT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(testing::pcmWavHeader(rate, 1, quint32(data.size())) + data);
  return path;
}

TEST(AudioOutput, ARealSinkPlaysAndOneThatGoesAwayStopsThePlaying) {
  testing::SoundServer server;
  QString why;
  if (!server.start(&why)) GTEST_SKIP() << "no sound server can run here: " << why.toStdString();

  AudioEngine& engine = AudioEngine::instance();
  testing::run(engine.initialize());
  ASSERT_TRUE(engine.playsAloud()) << "the null sink was not taken as the output";
  testing::ScratchFolder folder;
  const int source = testing::run(engine.load(writeTone(folder.file(QStringLiteral("tone.wav")), 30)));
  const int voice = *engine.play(source, 1);
  engine.setPaused(voice, false);
  // The sink consumes frames: the position moves on in real time.
  ASSERT_TRUE(testing::waitUntil([&] { return engine.positionMs(voice).value_or(0) > 600; }, std::chrono::seconds(30)));

  QSignalSpy lost(&engine.notices(), &AudioEngineNotices::outputLost);
  server.kill();
  ASSERT_TRUE(testing::waitUntil([&] { return !lost.isEmpty(); }, std::chrono::seconds(30)))
      << "the engine never heard that its device went away";
  EXPECT_FALSE(engine.playsAloud());
  const double at = engine.positionMs(voice).value_or(-1);
  EXPECT_GE(at, 600);
  // Paused where it was, on the silent sink now.
  testing::waitUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(engine.positionMs(voice).value_or(-1), at);
  engine.setPaused(voice, false);
  EXPECT_TRUE(testing::waitUntil([&] { return engine.positionMs(voice).value_or(0) > at + 200; },
                                 std::chrono::seconds(30)))
      << "the silent sink took over";
}

}  // namespace
}  // namespace kelvo
