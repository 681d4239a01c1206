// The 16-bit copy a WAV in another sample form plays from, sample by
// sample against FFmpeg's own conversion of the same file.
#include "wav_copy.h"

#include "test_support.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace kelvo {
namespace {

QByteArray ffmpeg(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-nostdin", "-y"} + arguments);
  EXPECT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return process.readAllStandardOutput();
}

// The samples of a 16-bit WAV's "data" chunk.
std::vector<std::int16_t> samplesOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  qsizetype at = 12;
  while (at + 8 <= bytes.size()) {
    std::uint32_t size = 0;
    std::memcpy(&size, bytes.constData() + at + 4, 4);
    if (bytes.mid(at, 4) == "data") {
      std::vector<std::int16_t> samples(size / 2);
      std::memcpy(samples.data(), bytes.constData() + at + 8, samples.size() * 2);
      return samples;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

TEST(WavCopy, EachSampleFormIsCopiedAsFFmpegConvertsIt) {
  testing::ScratchFolder folder;
  for (const QString codec : {"pcm_u8", "pcm_s24le", "pcm_s32le", "pcm_f32le", "pcm_f64le", "pcm_alaw", "pcm_mulaw"}) {
    SCOPED_TRACE(codec.toStdString());
    const QString wav = folder.file(codec + ".wav");
    // Two channels of loud tones, so every byte of a sample carries sound.
    ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.9*sin(2*PI*440*t)|0.7*sin(2*PI*523*t):s=22050:d=0.3", "-c:a", codec, wav});
    const QByteArray reference = ffmpeg({"-i", wav, "-f", "s16le", "-c:a", "pcm_s16le", "-"});
    ASSERT_TRUE(needsSixteenBitCopy(wav));
    const QString copy = sixteenBitCopy(wav);
    const std::vector<std::int16_t> copied = samplesOf(copy);
    QFile::remove(copy);
    ASSERT_EQ(qsizetype(copied.size() * 2), reference.size());
    int worst = 0;
    for (size_t i = 0; i < copied.size(); ++i) {
      std::int16_t expected = 0;
      std::memcpy(&expected, reference.constData() + i * 2, 2);
      worst = std::max(worst, std::abs(int(copied[i]) - int(expected)));
    }
    // Rounding apart (FFmpeg rounds where a plain cut drops the low bits).
    EXPECT_LE(worst, 2);
  }
}

}  // namespace
}  // namespace kelvo
