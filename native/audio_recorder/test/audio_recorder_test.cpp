// The recorder's WAV file as FFmpeg reads it back, and the real recorder
// on a machine without a microphone.
#include "kelvo/audio_recorder/audio_recorder_service.h"
#include "wav_file_sink.h"

#include "test_support.h"

#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelvo {
AudioRecorderService* makeAudioRecorderServiceForTesting();

namespace {

// Answers ffprobe's fields of the stream as one line joined by "|", without their names. When
// ffprobe cannot start or cannot read the file the answer is empty, so the comparison in the test
// fails rather than this helper.
QString probe(const QString& path) {
  QProcess ffprobe;
  ffprobe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name,sample_rate,channels,duration"), QStringLiteral("-of"),
                 QStringLiteral("compact=p=0:nk=1"), path});
  ffprobe.waitForFinished(60000);
  return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
}

TEST(WavFileSink, WritesSamplesInPiecesAndCompletesTheHeader) {
  testing::ScratchFolder folder;
  const QString path = folder.file("tone.wav");
  // At 16000 Hz with one channel of 16-bit samples, a second is 16000 samples or 32000 bytes; the
  // sizes and the duration below rest on that.
  WavFileSink sink(path, 16000, 1);
  ASSERT_TRUE(sink.begin());
  std::vector<std::int16_t> second(16000);
  for (std::size_t i = 0; i < second.size(); ++i) second[i] = std::int16_t(8000 * std::sin(double(i) * 0.2));
  // Pieces of odd sizes, as an audio thread hands them over; a half sample
  // at the very end is dropped.
  const auto* bytes = reinterpret_cast<const char*>(second.data());
  qint64 at = 0;
  // The first piece ends in the middle of a sample: 1001 bytes are 500 samples and one byte, and
  // the next 7 bring it to 1008, which is 504 whole samples.
  for (const qint64 piece : {1001, 7, 20000, 10992}) {
    ASSERT_EQ(sink.write(bytes + at, piece), piece);
    at += piece;
  }
  ASSERT_EQ(at, 32000);
  // The sink reports this byte as taken although it never reaches the file: the size below stays
  // at 44 header bytes plus 32000.
  ASSERT_EQ(sink.write("x", 1), 1);
  ASSERT_TRUE(sink.finish());
  EXPECT_EQ(QFileInfo(path).size(), 44 + 32000);
  EXPECT_EQ(probe(path), QStringLiteral("pcm_s16le|16000|1|1.000000"));
  EXPECT_EQ(wavHeader(16000, 1, 32000).size(), 44);
}

TEST(AudioRecorder, WithoutAMicrophoneSaysSoAndRecordsNothing) {
  if (!QMediaDevices::audioInputs().isEmpty()) GTEST_SKIP() << "this machine has a microphone";
  std::unique_ptr<AudioRecorderService> service(makeAudioRecorderServiceForTesting());
  auto recorder = service->create();
  EXPECT_TRUE(testing::run(recorder->hasPermission()));
  testing::ScratchFolder folder;
  try {
    testing::run(recorder->start(folder.file("heard.wav"), {}));
    FAIL() << "recording started without a microphone";
  } catch (const AudioRecorderError& error) {
    EXPECT_STREQ(error.what(), kNoMicrophone);
  }
  EXPECT_FALSE(QFileInfo::exists(folder.file("heard.wav")));
  // A start that failed leaves nothing running, so stop answers no path instead of throwing.
  EXPECT_EQ(testing::run(recorder->stop()), std::nullopt);
}

}  // namespace
}  // namespace kelvo
