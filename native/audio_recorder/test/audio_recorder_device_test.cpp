// The recorder on a microphone: a private sound server's null sink, heard
// through its monitor, stands in for one. A recording is a WAV FFmpeg reads;
// one whose file could not be completed is a failure, not a path. A tone
// played into the sink while recording is what the recording must hold.
#include "kelvo/audio_recorder/audio_recorder_service.h"

#include "sound_server.h"
#include "test_support.h"

#include <QAudioDevice>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kelvo {
AudioRecorderService* makeAudioRecorderServiceForTesting();

namespace {

// The first channel of a 16-bit PCM WAV as samples from -1 to 1, and its rate.
struct Heard {
  std::vector<double> samples;
  int rate = 0;
};

Heard readWav(const QString& path) {
  QFile file(path);
  Heard heard;
  if (!file.open(QIODevice::ReadOnly)) return heard;
  const QByteArray bytes = file.readAll();
  const auto u16 = [&](qsizetype at) { return int(quint8(bytes[at])) | int(quint8(bytes[at + 1])) << 8; };
  const auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
  int channels = 1;
  for (qsizetype at = 12; at + 8 <= bytes.size();) {
    const QByteArray id = bytes.mid(at, 4);
    const qsizetype size = qsizetype(u32(at + 4));
    if (id == "fmt " && at + 16 <= bytes.size()) {
      channels = std::max(1, u16(at + 10));
      heard.rate = int(u32(at + 12));
    } else if (id == "data") {
      // A file still being written may not yet say how long its data is.
      const qsizetype end = size == 0 ? bytes.size() : std::min(bytes.size(), at + 8 + size);
      for (qsizetype s = at + 8; s + 2 * channels <= end; s += 2 * channels)
        heard.samples.push_back(qint16(u16(s)) / 32768.0);
      break;
    }
    at += 8 + size + (size & 1);
  }
  return heard;
}

// The pitch of each tenth of a second that is loud (a loaded machine may
// drop some).
std::vector<double> loudPitches(const Heard& heard) {
  std::vector<double> pitches;
  if (heard.rate <= 0) return pitches;
  const std::size_t block = std::size_t(heard.rate / 10);
  for (std::size_t at = 0; at + block <= heard.samples.size(); at += block) {
    double power = 0;
    int crossings = 0;
    for (std::size_t i = at; i < at + block; ++i) {
      power += heard.samples[i] * heard.samples[i];
      if (i > at && heard.samples[i - 1] < 0 && heard.samples[i] >= 0) ++crossings;
    }
    if (std::sqrt(power / double(block)) > 0.05) pitches.push_back(crossings * 10.0);
  }
  return pitches;
}

// A tone of `hz` played into the test server's sink for `seconds`.
std::unique_ptr<QProcess> playTone(int hz, double seconds) {
  auto player = std::make_unique<QProcess>();
  player->start(QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-re"), QStringLiteral("-f"),
                 QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=48000").arg(hz).arg(seconds),
                 QStringLiteral("-f"), QStringLiteral("pulse"), QStringLiteral("-device"),
                 QStringLiteral("kelvo_test_sink"), QStringLiteral("tone")});
  return player;
}

TEST(AudioRecorderDevice, RecordsAWavAndFailsWhenTheFileCannotBeCompleted) {
  testing::SoundServer server;
  QString why;
  if (!server.start(&why)) GTEST_SKIP() << "no sound server can run here: " << why.toStdString();
  ASSERT_FALSE(QMediaDevices::audioInputs().isEmpty()) << "the server's microphone is not listed";
  std::unique_ptr<AudioRecorderService> service(makeAudioRecorderServiceForTesting());
  testing::ScratchFolder folder;
  struct Case {
    const char* name;
    QString path;
    bool completes;
  } cases[] = {
      {"a file in a folder", folder.file("heard.wav"), true},
      {"a full disk", QStringLiteral("/dev/full"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto recorder = service->create();
    const std::unique_ptr<QProcess> tone = playTone(440, 30);
    ASSERT_TRUE(tone->waitForStarted(10000)) << "FFmpeg could not play into the sink";
    testing::waitUntil([] { return false; }, std::chrono::milliseconds(500));  // the tone reaches the sink
    testing::run(recorder->start(c.path, {}));
    // The sound server takes a moment to deliver its first samples, and a
    // busy machine more to play the tone into it: a file is recorded until
    // half a second of the tone has reached it (or twenty seconds).
    if (c.completes) {
      EXPECT_TRUE(testing::waitUntil([&] { return loudPitches(readWav(c.path)).size() >= 5; }, std::chrono::seconds(20)))
          << "no tone reached the recording";
    } else {
      testing::waitUntil([] { return false; }, std::chrono::milliseconds(1500));
    }
    try {
      const std::optional<QString> path = testing::run(recorder->stop());
      EXPECT_TRUE(c.completes) << "a recording that was not written answered " << path.value_or("nothing").toStdString();
      EXPECT_EQ(path, c.path);
      QProcess ffprobe;
      ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name"),
                                                QStringLiteral("-of"), QStringLiteral("csv=p=0"), c.path});
      ASSERT_TRUE(ffprobe.waitForFinished(60000));
      EXPECT_EQ(ffprobe.readAllStandardOutput().trimmed(), "pcm_s16le");
      // The tone is in it: loud, and at its pitch.
      const Heard heard = readWav(c.path);
      ASSERT_GT(heard.rate, 0) << "no WAV format";
      ASSERT_GT(heard.samples.size(), std::size_t(heard.rate / 2)) << "less than half a second was recorded";
      // Each loud tenth of a second holds the tone: its pitch is the median
      // of theirs.
      std::vector<double> pitches = loudPitches(heard);
      ASSERT_GE(pitches.size(), 3u) << "the recording is silent";
      std::nth_element(pitches.begin(), pitches.begin() + std::ptrdiff_t(pitches.size() / 2), pitches.end());
      EXPECT_NEAR(pitches[pitches.size() / 2], 440, 25) << "the recording is not the tone";
    } catch (const AudioRecorderError& error) {
      EXPECT_FALSE(c.completes) << error.what();
      EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("Could not write the recording: ")) << error.what();
    }
    tone->kill();
    tone->waitForFinished(5000);
  }
}

}  // namespace
}  // namespace kelvo
