// The engine's real output path: a private sound server with a null sink
// stands in for speakers and takes the mixer's frames; a server that goes
// away or stops answering mid-play pauses the playing on the silent sink
// instead of freezing it, one that comes back plays again, and the
// program's end never waits on it.
#include "audio_engine.h"

#include "sound_server.h"
#include "test_support.h"
#include "wav_bytes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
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

// What the server is playing for its clients now: one line a stream.
QByteArray serverStreams() {
  QProcess pactl;
  pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
  if (!pactl.waitForFinished(30'000)) return "(pactl did not answer)";
  return pactl.readAllStandardOutput().trimmed();
}

// A private server with the engine playing on it, and a 30 s tone loaded.
// The engine is the process's own: each test ends with the server gone and
// the engine silent again, and the next takes its new server when a voice
// asks for it.
class AudioOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    if (!server.start(&why)) GTEST_SKIP() << "no sound server can run here: " << why.toStdString();
    source = testing::run(engine.load(writeTone(folder.file(QStringLiteral("tone.wav")), 30)));
    testing::run(engine.initialize());
    ASSERT_TRUE(playAloud()) << "the null sink was not taken as the output";
  }
  void TearDown() override {
    server.thaw();
    server.kill();
    EXPECT_TRUE(testing::waitUntil([&] { return !engine.playsAloud(); }, std::chrono::seconds(30)));
    if (source) engine.release(*source);
  }

  // Waits until the engine plays on the server, asking again with a voice
  // while it does not (a starved start can miss its bound).
  bool playAloud() {
    return testing::waitUntil(
        [&] {
          if (!engine.playsAloud()) engine.stop(*engine.play(*source, 1));
          return engine.playsAloud();
        },
        std::chrono::seconds(60));
  }

  testing::SoundServer server;
  AudioEngine& engine = AudioEngine::instance();
  testing::ScratchFolder folder;
  std::optional<int> source;
};

TEST_F(AudioOutput, ARealSinkPlaysAndOneThatGoesAwayStopsThePlaying) {
  const int voice = *engine.play(*source, 1);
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
  // Paused where it was, on the silent sink now: the sink renders on (a
  // third of a second of frames) and the voice stays.
  const std::uint64_t rendered = engine.mixer().framesRendered();
  ASSERT_TRUE(testing::waitUntil([&] { return engine.mixer().framesRendered() > rendered + Mixer::kRate / 3; },
                                 std::chrono::seconds(30)))
      << "nothing renders once the server went";
  EXPECT_EQ(engine.positionMs(voice).value_or(-1), at);
  engine.setPaused(voice, false);
  EXPECT_TRUE(testing::waitUntil([&] { return engine.positionMs(voice).value_or(0) > at + 200; },
                                 std::chrono::seconds(30)))
      << "the silent sink took over";
  engine.stop(voice);
}

// A server that comes back plays the next voice, and one that stops
// answering is left as one that went away.
TEST_F(AudioOutput, AServerThatComesBackPlaysTheNextVoiceAndOneThatStopsAnsweringIsLeft) {
  QSignalSpy lost(&engine.notices(), &AudioEngineNotices::outputLost);
  server.kill();
  ASSERT_TRUE(testing::waitUntil([&] { return !lost.isEmpty(); }, std::chrono::seconds(30)));
  QString why;
  ASSERT_TRUE(server.restart(&why)) << why.toStdString();
  ASSERT_TRUE(playAloud()) << "the server that came back was not taken again";
  const int voice = *engine.play(*source, 1);
  engine.setPaused(voice, false);
  EXPECT_TRUE(testing::waitUntil([&] { return !serverStreams().isEmpty(); }, std::chrono::seconds(30)))
      << "the server plays no stream of the engine's";
  ASSERT_TRUE(testing::waitUntil([&] { return engine.positionMs(voice).value_or(0) > 300; }, std::chrono::seconds(30)));

  // Stopped where it is, the server takes no more frames: the engine leaves
  // it, pausing the voice, and goes on silently.
  server.freeze();
  ASSERT_TRUE(testing::waitUntil([&] { return lost.size() == 2; }, std::chrono::seconds(30)))
      << "a server that stopped answering was never left";
  EXPECT_FALSE(engine.playsAloud());
  const double at = engine.positionMs(voice).value_or(-1);
  engine.setPaused(voice, false);
  EXPECT_TRUE(testing::waitUntil([&] { return engine.positionMs(voice).value_or(0) > at + 200; },
                                 std::chrono::seconds(30)))
      << "the silent sink did not take over";
  engine.stop(voice);
}

#if defined(Q_OS_LINUX)
// The program's end waits on no server: with the server it plays on stopped
// where it is, a program that ends does so at once, its mixer with it.
TEST(AudioOutputEnd, TheEndDoesNotWaitOnAServerThatStoppedAnswering) {
  testing::SoundServer server;
  QString why;
  if (!server.start(&why)) GTEST_SKIP() << "no sound server can run here: " << why.toStdString();
  QProcess helper;
  helper.start(QStringLiteral(KELVO_ENGINE_EXIT_HELPER), {QStringLiteral("aloud")});
  ASSERT_TRUE(testing::waitUntil([&] { return helper.canReadLine() || helper.state() == QProcess::NotRunning; },
                                 std::chrono::seconds(60)));
  ASSERT_EQ(helper.readLine().trimmed(), "aloud") << helper.readAllStandardError().toStdString();
  server.freeze();
  helper.write("end\n");
  QElapsedTimer ending;
  ending.start();
  const bool ended = helper.waitForFinished(60'000);
  const qint64 took = ending.elapsed();
  server.thaw();
  if (!ended) helper.kill();
  ASSERT_TRUE(ended) << "the program never ended";
  EXPECT_LT(took, 10'000);
  EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(helper.exitCode(), 0);
  EXPECT_EQ(helper.readAllStandardOutput().trimmed(), "0") << "mixer threads still running after the application went";
}
#endif

}  // namespace
}  // namespace kelvo
