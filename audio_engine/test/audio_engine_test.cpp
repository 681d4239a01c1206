// The engine measured offline: a sine rendered through the mixer with
// speed, pitch and gain settings, its frequency counted by zero crossings
// and its length by the frames until the voice played out.
#include "audio_engine.h"
#include "audio_source.h"
#include "mixer.h"
#include "wav_layout.h"

#include "test_support.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace kelvo {
namespace {

using testing::run;

// A 16-bit PCM WAV of a sine, written directly.
QString writeSine(const QString& path, double hz, double seconds, int channels, double amplitude = 0.5) {
  const int rate = 44100;
  const auto frames = std::int64_t(seconds * rate);
  QByteArray data;
  for (std::int64_t f = 0; f < frames; ++f) {
    const auto v = qint16(std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * hz * double(f) / rate)));
    for (int c = 0; c < channels; ++c) data.append(reinterpret_cast<const char*>(&v), 2);
  }
  auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  QByteArray file = "RIFF" + le32(quint32(36 + data.size())) + "WAVEfmt " + le32(16) + le16(1) +
                    le16(quint16(channels)) + le32(rate) + le32(quint32(rate * channels * 2)) +
                    le16(quint16(channels * 2)) + le16(16) + "data" + le32(quint32(data.size())) + data;
  QFile out(path);
  EXPECT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(file);
  return path;
}

struct Rendered {
  std::vector<float> left;  // until the voice played out
  double peak = 0;
};

Rendered renderAll(Mixer& mixer, int voice) {
  Rendered result;
  std::vector<float> block(2 * 512);
  for (int guard = 0; guard < 10000 && mixer.isValid(voice); ++guard) {
    mixer.render(block.data(), 512);
    for (int i = 0; i < 512; ++i) {
      result.left.push_back(block[std::size_t(2 * i)]);
      result.peak = std::max(result.peak, double(std::abs(block[std::size_t(2 * i)])));
    }
  }
  return result;
}

// Zero crossings upwards per second over the middle of the signal (the
// shifter's start and end are left out).
double frequencyOf(const std::vector<float>& samples) {
  const std::size_t from = samples.size() / 4, to = samples.size() * 3 / 4;
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i)
    if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
  return crossings * double(Mixer::kRate) / double(to - from);
}

TEST(AudioEngine, SpeedAndPitchMoveFrequencyAndLength) {
  testing::ScratchFolder folder;
  const QString path = writeSine(folder.file(QStringLiteral("sine.wav")), 440, 2, 2);
  struct Case {
    const char* name;
    double speed, pitch;  // pitch 1: no shift beyond the speed's own
    double hz, seconds;
  } cases[] = {
      {"as recorded", 1, 1, 440, 2},
      {"speed 2 moves the pitch with it", 2, 1, 880, 1},
      {"speed 2 with the pitch brought back", 2, 0.5, 440, 1},
      {"speed 0.5 brought back", 0.5, 2, 440, 4},
      {"a fifth up at speed 1", 1, 1.5, 660, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mixer mixer;
    const int source = mixer.addSource(loadWavSource(path));
    mixer.setPitchFilter(source, true);
    const int voice = *mixer.play(source, 1);
    mixer.setSpeed(voice, c.speed);
    mixer.setPitch(voice, c.pitch);
    mixer.setPaused(voice, false);
    const Rendered out = renderAll(mixer, voice);
    EXPECT_NEAR(frequencyOf(out.left), c.hz, c.hz * 0.02);
    EXPECT_NEAR(double(out.left.size()) / Mixer::kRate, c.seconds, 0.15);
  }
}

TEST(AudioEngine, VoicesStartPausedSeekAndReportSourceTime) {
  testing::ScratchFolder folder;
  Mixer mixer;
  const int source = mixer.addSource(loadWavSource(writeSine(folder.file(QStringLiteral("m.wav")), 300, 1, 1)));
  const int voice = *mixer.play(source, 1);
  std::vector<float> block(2 * 4410);
  mixer.render(block.data(), 4410);
  EXPECT_EQ(*mixer.positionMs(voice), 0) << "a new voice waits paused";
  mixer.seek(voice, 500);
  EXPECT_NEAR(*mixer.positionMs(voice), 500, 0.1) << "seeking works while paused";
  mixer.setSpeed(voice, 2);
  mixer.setPaused(voice, false);
  mixer.render(block.data(), 4410);  // 100 ms of output at speed 2
  EXPECT_NEAR(*mixer.positionMs(voice), 700, 1);
  EXPECT_THROW(mixer.setPitch(voice, 1.5), std::invalid_argument) << "the source's pitch filter is off";
  mixer.stop(voice);
  EXPECT_FALSE(mixer.isValid(voice));
  EXPECT_FALSE(mixer.positionMs(voice));
  const int other = *mixer.play(source, 1);
  mixer.releaseSource(source);
  EXPECT_FALSE(mixer.isValid(other)) << "releasing a source stops its voices";
  EXPECT_FALSE(mixer.play(source, 1));
}

TEST(AudioEngine, VolumeIsAPlainGain) {
  testing::ScratchFolder folder;
  const QString path = writeSine(folder.file(QStringLiteral("g.wav")), 440, 0.5, 1, 0.25);
  for (double volume : {0.5, 1.0, 3.0}) {
    Mixer mixer;
    const int voice = *mixer.play(mixer.addSource(loadWavSource(path)), volume);
    mixer.setPaused(voice, false);
    EXPECT_NEAR(renderAll(mixer, voice).peak, 0.25 * volume, 0.01) << volume;
  }
}

TEST(AudioEngine, LoadRefusesWhatItCannotPlay) {
  testing::ScratchFolder folder;
  QFile bad(folder.file(QStringLiteral("bad.wav")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("RIFF\0\0\0\0WAVEdata\0\0\0\0", 20);
  bad.close();
  EXPECT_THROW(loadWavSource(bad.fileName()), std::runtime_error);
  EXPECT_THROW(loadWavSource(folder.file(QStringLiteral("missing.wav"))), std::runtime_error);
}

TEST(AudioEngine, APitchShiftedVoiceReportsWhatItDelivered) {
  testing::ScratchFolder folder;
  Mixer mixer;
  const int source = mixer.addSource(loadWavSource(writeSine(folder.file(QStringLiteral("p.wav")), 440, 2, 2)));
  mixer.setPitchFilter(source, true);
  const int voice = *mixer.play(source, 1);
  mixer.setPitch(voice, 1.5);
  mixer.setPaused(voice, false);
  std::vector<float> block(2 * 4410);
  for (int i = 0; i < 5; ++i) mixer.render(block.data(), 4410);
  // 500 ms delivered at speed 1: the voice has read further, but what the
  // shifter still holds is not heard yet, so the position is never ahead.
  const double position = *mixer.positionMs(voice);
  EXPECT_LE(position, 500);
  EXPECT_GT(position, 450);
}

// A chunk of odd size is followed by a pad byte the walk must step over.
TEST(AudioEngine, TheChunkWalkStepsOverThePadAfterAnOddChunk) {
  auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  const QByteArray format = "fmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16);
  const QByteArray odd = "LIST" + le32(3) + "abc" + QByteArray(1, '\0');
  const QByteArray data = "data" + le32(4) + QByteArray(4, '\1');
  QByteArray file = "WAVE" + odd + format + data;
  file = "RIFF" + le32(quint32(file.size())) + file;
  QBuffer buffer(&file);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  const WavLayout layout = readWavLayout(buffer);
  EXPECT_EQ(layout.channels, 1);
  EXPECT_EQ(layout.rate, 8000);
  EXPECT_EQ(layout.bits, 16);
  ASSERT_TRUE(layout.hasData);
  EXPECT_EQ(layout.dataOffset, file.size() - 4);
  EXPECT_EQ(layout.dataLength, 4);
}

// A sound past 4 GiB (a sparse file: its header at the front, nothing
// written after it) as the writers leave it: a RIFF writer that outgrew
// its 32-bit sizes says 0xFFFFFFFF, and an RF64 writer says the same in
// its sizes with the real one in its "ds64" chunk (as does a BW64 writer),
// which may be missing or claim more than the file holds. Each reads to
// the end of the file unless the 64-bit size says less.
TEST(AudioEngine, AWavPastFourGiBIsReadToItsEnd) {
  auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto le64 = [](quint64 v) { return QByteArray(reinterpret_cast<const char*>(&v), 8); };
  auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  const QByteArray format = "fmt " + le32(16) + le16(1) + le16(2) + le32(44100) + le32(176400) + le16(4) + le16(16);
  const QByteArray data = "data" + le32(0xFFFFFFFFu);
  const auto ds64 = [&](quint64 dataSize) { return "ds64" + le32(28) + le64(0) + le64(dataSize) + le64(0) + le32(0); };
  const qint64 size = 4'508'784'078;  // 7 h 6 min of stereo at 44.1 kHz
  struct Case {
    const char* what;
    QByteArray head;
    qint64 expected;  // the data's length; -1 for the rest of the file
  };
  const qint64 rf64Head = 12 + 36 + 24 + 8;
  const Case cases[] = {
      {"RIFF with 0xFFFFFFFF sizes", "RIFF" + le32(0xFFFFFFFFu) + "WAVE" + format + data, -1},
      {"RF64 with its size", "RF64" + le32(0xFFFFFFFFu) + "WAVE" + ds64(quint64(size - rf64Head - 1000)) + format + data,
       size - rf64Head - 1000},
      {"RF64 whose ds64 claims more", "RF64" + le32(0xFFFFFFFFu) + "WAVE" + ds64(quint64(size) * 2) + format + data, -1},
      {"RF64 without ds64", "RF64" + le32(0xFFFFFFFFu) + "WAVE" + format + data, -1},
      {"BW64 with its size", "BW64" + le32(0xFFFFFFFFu) + "WAVE" + ds64(quint64(size - rf64Head - 1000)) + format + data,
       size - rf64Head - 1000},
  };
  testing::ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile file(folder.file(QStringLiteral("long.wav")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(c.head), c.head.size());
    ASSERT_TRUE(file.resize(size));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const WavLayout layout = readWavLayout(file);
    ASSERT_TRUE(layout.hasData);
    EXPECT_EQ(layout.dataOffset, c.head.size());
    EXPECT_EQ(layout.dataLength, c.expected < 0 ? size - c.head.size() : c.expected);
    EXPECT_EQ(layout.channels, 2);
    if (c.expected < 0) {
      EXPECT_EQ(wavLengthMs(layout), 25'560'000) << "426:00.0, every second of it";
    }
    file.close();
    // The audio engine's source plays all of it.
    EXPECT_EQ(loadWavSource(file.fileName())->frames, layout.dataLength / 4);
  }
}

// The silent sink plays voices by the clock: a short sound played through
// the engine ends by itself.
TEST(AudioEngine, SilentSinkPlaysVoicesToTheirEnd) {
  testing::ScratchFolder folder;
  AudioEngine& engine = AudioEngine::instance();
  run(engine.initialize(AudioEngine::Output::silent));
  EXPECT_FALSE(engine.playsAloud());
  const int source = run(engine.load(writeSine(folder.file(QStringLiteral("s.wav")), 440, 0.2, 2)));
  const int voice = *engine.play(source, 1);
  engine.setPaused(voice, false);
  EXPECT_TRUE(testing::waitUntil([&] { return !engine.isValid(voice); }));
  engine.release(source);
}

#if defined(Q_OS_LINUX)
// The mixer's thread, which wakes every few milliseconds, ends with the
// application object instead of running on while the program ends and its
// libraries tear down what that thread uses.
TEST(AudioEngine, TheMixerThreadEndsWithTheApplication) {
  QProcess helper;
  helper.start(QStringLiteral(KELVO_ENGINE_EXIT_HELPER), {});
  ASSERT_TRUE(helper.waitForFinished(60'000));
  EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(helper.exitCode(), 0);
  EXPECT_EQ(helper.readAllStandardOutput().trimmed(), "0") << "mixer threads still running after the application went";
}
#endif

}  // namespace
}  // namespace kelvo
