// The WAV peak reader on files FFmpeg made and on damaged ones.
#include "services/sound_wav.h"

#include "media_fixture.h"
#include "named_pipe.h"

#include <QBuffer>
#include <QFile>

#include <cmath>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::run;

// Takes the bytes as they lie in memory, which is WAV's order on a little-endian machine.
QByteArray le32(quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); }
QByteArray le16(quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); }

// A whole chunk: 8 bytes of id and size, then the 16-byte body for plain PCM (format 1). The byte
// rate and frame size follow from the arguments: 2 channels at 44100 Hz and 16 bits give 176400
// and 4.
QByteArray fmtChunk(int channels, int rate, int bits) {
  return "fmt " + le32(16) + le16(1) + le16(quint16(channels)) + le32(quint32(rate)) +
         le32(quint32(rate * channels * bits / 8)) + le16(quint16(channels * bits / 8)) + le16(quint16(bits));
}

// `declared` puts a false size in the header while the body stays as it is, which is how the
// damaged files are made. The pad byte after an odd body is not counted in the size.
QByteArray chunk(const QByteArray& id, const QByteArray& body, std::optional<quint32> declared = {}) {
  QByteArray out = id + le32(declared.value_or(quint32(body.size()))) + body;
  if (body.size() % 2) out += '\0';
  return out;
}

QByteArray samples(std::initializer_list<qint16> values) {
  QByteArray out;
  for (qint16 v : values) out += le16(quint16(v));
  return out;
}

// The RIFF size counts "WAVE" and the chunks, but not the 8 bytes of "RIFF" and the size itself.
QByteArray wav(const QByteArray& chunks) { return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks; }

SoundWav readBytes(const QByteArray& bytes) {
  // The data has to be set before the buffer is opened, as QBuffer ignores setData while it is
  // open.
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return readSoundWav(buffer);
}

// Catches only SoundWavError, so an exception of another type fails the test instead of passing
// for a message.
QString failureOf(const QByteArray& bytes) {
  try {
    readBytes(bytes);
  } catch (const SoundWavError& error) {
    return QString::fromUtf8(error.what());
  }
  return QStringLiteral("(no failure)");
}

class SoundWavFiles : public testing::MediaTest {};

TEST_F(SoundWavFiles, ReadsWhatFfmpegWrites) {
  // 2.5 s of stereo at 44 100 Hz: 250 peaks, as loud as the sine.
  const QString tone = makeTone(QStringLiteral("tone.wav"), 2.5, 440);
  const QString stereo = scratch.file(QStringLiteral("stereo.wav"));
  ASSERT_TRUE(ffmpeg({QStringLiteral("-i"), tone, QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
                      QStringLiteral("pcm_s16le"), stereo}));
  const SoundWav read = run(SoundWav::read(stereo));
  EXPECT_EQ(read.channels, 2);
  EXPECT_EQ(read.length, 2500);
  ASSERT_EQ(read.peaks->size(), 250u);
  // lavfi's sine is at 1/8 of full scale; the stereo upmix takes it down by √2.
  EXPECT_NEAR((*read.peaks)[100], 0.125 / std::sqrt(2.0), 0.005);
  EXPECT_THROW(run(SoundWav::read(scratch.file(QStringLiteral("missing.wav")))), std::runtime_error);
}

TEST(SoundWav, PeaksAndLengths) {
  // 8000 Hz mono: 80 frames per peak; 8000 frames give 100 peaks, 1000 ms.
  QByteArray data(8000 * 2, '\0');
  // Peak 3 starts at byte 80 × 2 × 3 = 480. The sample's magnitude, 32768, does not fit a qint16,
  // so it must be taken in a wider type to give 1.0.
  data.replace(80 * 2 * 3, 2, le16(quint16(qint16(-32768))));  // loudest possible, in peak 3
  // mid(8) drops the id and size that fmtChunk wrote, since chunk() adds them again.
  SoundWav mono = readBytes(wav(chunk("fmt ", fmtChunk(1, 8000, 16).mid(8)) + chunk("data", data)));
  EXPECT_EQ(mono.length, 1000);
  ASSERT_EQ(mono.peaks->size(), 100u);
  EXPECT_EQ((*mono.peaks)[3], 1.0f);
  EXPECT_EQ((*mono.peaks)[2], 0.0f);

  // A rate below 100 uses one frame per peak; stereo takes the louder side.
  SoundWav slow = readBytes(wav(fmtChunk(2, 50, 16) + chunk("data", samples({100, -16384, 0, 8192, 3, 4}))));
  EXPECT_EQ(slow.channels, 2);
  ASSERT_EQ(slow.peaks->size(), 3u);
  EXPECT_FLOAT_EQ((*slow.peaks)[0], 0.5f);
  EXPECT_FLOAT_EQ((*slow.peaks)[1], 0.25f);
  EXPECT_EQ(slow.length, 60);

  // An odd chunk before the data is skipped with its pad byte.
  SoundWav padded = readBytes(wav(fmtChunk(1, 1000, 16) + chunk("LIST", "abc") + chunk("data", samples({1, 2}))));
  EXPECT_EQ(padded.length, 2);

  // A size past the end is cut to the bytes present.
  SoundWav cut = readBytes(wav(fmtChunk(1, 1000, 16) + chunk("data", samples({1, 2, 3}), 0xFFFFFFF0u)));
  EXPECT_EQ(cut.length, 3);

  // An empty data chunk is a sound of no length.
  SoundWav empty = readBytes(wav(fmtChunk(1, 44100, 16) + chunk("data", {})));
  EXPECT_EQ(empty.length, 0);
  EXPECT_TRUE(empty.peaks->empty());
}

// The order of chunks matters: a data chunk met before its fmt chunk counts as no sound, even
// though both are there. The first case is 11 bytes, one short of the 12 that "RIFF", the size and
// "WAVE" take.
TEST(SoundWav, DamagedFilesFailWithTheirSentence) {
  const QByteArray data = chunk("data", samples({1, 2}));
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* message;
  } cases[] = {
      {"too short", "RIFF1234WAV", "Not a WAV file."},
      {"not RIFF", "RIFX" + le32(4) + "WAVE", "Not a WAV file."},
      {"not WAVE", "RIFF" + le32(4) + "AVI ", "Not a WAV file."},
      {"no data chunk", wav(fmtChunk(1, 44100, 16)), "The WAV file has no sound in it."},
      {"no fmt chunk", wav(data), "The WAV file has no sound in it."},
      {"data before fmt", wav(data + fmtChunk(1, 44100, 16)), "The WAV file has no sound in it."},
      {"no channels", wav(fmtChunk(0, 44100, 16) + data), "The WAV file has no sound in it."},
      {"8-bit", wav(fmtChunk(1, 44100, 8) + data), "Not 16-bit sound."},
      {"24-bit", wav(fmtChunk(2, 44100, 24) + data), "Not 16-bit sound."},
      {"a chunk size that jumps past the end", wav(chunk("JUNK", "xx", 0xFFFFFFFFu) + fmtChunk(1, 44100, 16) + data),
       "The WAV file has no sound in it."},
      {"a cut fmt chunk", wav(QByteArray("fmt ") + le32(16) + le16(1)), "The WAV file has no sound in it."},
  };
  for (const Case& c : cases) EXPECT_EQ(failureOf(c.bytes), QString::fromUtf8(c.message)) << c.name;
}

TEST(SoundWav, ANamedPipeOrAFolderInTheSoundsPlaceIsRefusedAtOnce) {
  testing::ScratchFolder folder;
  // Opening a pipe for reading normally waits for a writer, and none comes here, so a reader that
  // simply opened the path would hang the test instead of throwing.
  testing::NamedPipe pipe(folder.file(QStringLiteral("pipe.wav")));
  ASSERT_TRUE(pipe.made());
  for (const QString& path : {pipe.path(), folder.path(), folder.file(QStringLiteral("missing.wav"))}) {
    try {
      readSoundWav(path);
      // Records the failure without leaving the loop, so the remaining paths are still tried.
      ADD_FAILURE() << path.toStdString() << " was read";
    } catch (const SoundWavError& error) {
      EXPECT_EQ(error.message(), QStringLiteral("Could not read the WAV file.")) << path.toStdString();
    }
  }
  EXPECT_FALSE(testing::waitsOnAPipe());
}

}  // namespace
}  // namespace kelvo
