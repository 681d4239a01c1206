// Voices that stream their WAV file: any channel count played as stereo,
// rates refused below a recording's, memory that does not grow with the
// sound, a file cut short while it plays, a voice the disk has not kept up
// with, and the pitch shifter switched back in without what it held from
// before. Rendered offline, but for the voice kept waiting.
#include "audio_source.h"
#include "mixer.h"

#include "test_support.h"
#include "wav_bytes.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <unistd.h>
#include <vector>

namespace kelvo {
namespace {

constexpr int kRate = 44100;

using testing::pcmWavHeader;

// A WAV whose sample of channel c at frame f is sample(c, f) (from -1 to 1).
QString writeWav(const QString& path, int channels, double seconds, const std::function<double(int, double)>& sample,
                 int rate = kRate) {
  const auto frames = std::int64_t(seconds * rate);
  QByteArray data;
  data.reserve(int(frames * channels * 2));
  for (std::int64_t f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      const auto v = qint16(std::lround(32767 * sample(c, double(f) / rate)));
      data.append(reinterpret_cast<const char*>(&v), 2);
    }
  }
  QFile out(path);
  EXPECT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(pcmWavHeader(rate, channels, quint32(data.size())) + data);
  return path;
}

double sine(double hz, double t) { return 0.5 * std::sin(2 * std::numbers::pi * hz * t); }

struct Stereo {
  std::vector<float> left, right;
};

// Renders until the voice plays out (or `most` seconds), in a few seconds
// of the clock at most.
Stereo renderAll(Mixer& mixer, int voice, double most = 60) {
  const testing::Deadline deadline("the end of the rendered sound", std::chrono::seconds(20));
  Stereo out;
  std::vector<float> block(2 * 512);
  for (std::int64_t done = 0; done < std::int64_t(most * kRate) && mixer.isValid(voice); done += 512) {
    mixer.render(block.data(), 512);
    for (int i = 0; i < 512; ++i) {
      out.left.push_back(block[std::size_t(2 * i)]);
      out.right.push_back(block[std::size_t(2 * i + 1)]);
    }
  }
  return out;
}

double frequencyOf(const std::vector<float>& samples) {
  const std::size_t from = samples.size() / 4, to = samples.size() * 3 / 4;
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i)
    if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
  return crossings * double(kRate) / double(to - from);
}

double peakOf(const std::vector<float>& samples, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  double peak = 0;
  for (std::size_t i = from; i < std::min(to, samples.size()); ++i) peak = std::max(peak, double(std::abs(samples[i])));
  return peak;
}

int playing(Mixer& mixer, const QString& path) {
  const int voice = *mixer.play(mixer.addSource(loadWavSource(path)), 1);
  mixer.setPaused(voice, false);
  return voice;
}

TEST(StreamedVoice, AnyChannelCountPlaysAsStereo) {
  testing::ScratchFolder folder;
  // 5.1 as a media editor's track has it: front left 440 Hz, front right
  // 660 Hz, the centre, bass and back channels silent.
  const QString surround = writeWav(folder.file("surround.wav"), 6, 1, [](int c, double t) {
    return c == 0 ? sine(440, t) : c == 1 ? sine(660, t) : 0.0;
  });
  {
    Mixer mixer;
    const Stereo out = renderAll(mixer, playing(mixer, surround));
    EXPECT_NEAR(double(out.left.size()) / kRate, 1, 0.05);
    EXPECT_NEAR(frequencyOf(out.left), 440, 10);
    EXPECT_NEAR(frequencyOf(out.right), 660, 10);
  }
  // Every channel at full scale: the mix down stays within full scale.
  const QString loud = writeWav(folder.file("loud.wav"), 6, 0.5, [](int, double t) { return 2 * sine(300, t); });
  {
    Mixer mixer;
    const Stereo out = renderAll(mixer, playing(mixer, loud));
    EXPECT_GT(peakOf(out.left), 0.9);
    EXPECT_LE(peakOf(out.left), 1.0);
    EXPECT_LE(peakOf(out.right), 1.0);
  }
}

TEST(StreamedVoice, RatesBelowARecordingsAreRefused) {
  testing::ScratchFolder folder;
  const auto silent = [](int, double) { return 0.0; };
  try {
    (void)loadWavSource(writeWav(folder.file("one.wav"), 1, 20, silent, 1));
    ADD_FAILURE() << "a 1 Hz file was taken";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "This sound cannot be opened.");
  }
  EXPECT_THROW((void)loadWavSource(writeWav(folder.file("low.wav"), 1, 0.1, silent, 7999)), std::runtime_error);
  EXPECT_EQ(loadWavSource(writeWav(folder.file("phone.wav"), 1, 0.1, silent, 8000))->rate, 8000);
}

std::int64_t residentBytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

TEST(StreamedVoice, AnHourLongSoundPlaysWithoutItsWeightInMemory) {
  testing::ScratchFolder folder;
  // An hour of silent stereo (635 MB), sparse on disk.
  const QString path = folder.file("hour.wav");
  const quint32 bytes = quint32(3600) * kRate * 4;
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pcmWavHeader(kRate, 2, bytes));
    ASSERT_TRUE(file.resize(44 + qint64(bytes)));
  }
  const std::int64_t before = residentBytes();
  Mixer mixer;
  const int voice = playing(mixer, path);
  std::vector<float> block(2 * 4410);
  for (int i = 0; i < 100; ++i) mixer.render(block.data(), 4410);  // ten seconds
  mixer.seek(voice, 3599.5 * 1000);
  const Stereo end = renderAll(mixer, voice);
  EXPECT_NEAR(double(end.left.size()) / kRate, 0.5, 0.05);
  EXPECT_LT(residentBytes() - before, 64LL << 20) << "the sound is held in memory";
}

TEST(StreamedVoice, AFileCutShortWhilePlayingEndsTheSoundThere) {
  testing::ScratchFolder folder;
  struct Case {
    const char* name;
    qint64 keptBytes;       // of the file, after the cut
    double endsBy;          // seconds played at most
  } cases[] = {
      {"cut to five seconds", 44 + 5LL * kRate * 2, 5.05},
      {"emptied", 0, 4},  // what was read ahead plays, then it ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = writeWav(folder.file("long.wav"), 1, 10, [](int, double t) { return sine(200, t); });
    Mixer mixer;
    const int voice = playing(mixer, path);
    std::vector<float> block(2 * 4410);
    for (int i = 0; i < 5; ++i) mixer.render(block.data(), 4410);  // half a second
    ASSERT_TRUE(QFile::resize(path, c.keptBytes));
    const Stereo rest = renderAll(mixer, voice, 20);
    EXPECT_FALSE(mixer.isValid(voice)) << "the voice went on past the file's end";
    EXPECT_LE(0.5 + double(rest.left.size()) / kRate, c.endsBy);
  }
}

// Live, a voice whose frames the reader has not brought in yet waits in
// silence where it is: seeking far ahead starves it for a moment, and it
// plays on from there once the frames are in, never ending early.
TEST(StreamedVoice, AVoiceTheDiskHasNotKeptUpWithWaitsAndPlaysOn) {
  testing::ScratchFolder folder;
  const QString path = writeWav(folder.file("long.wav"), 1, 60, [](int, double t) { return sine(300, t); });
  Mixer mixer;
  mixer.setLive(true);
  const int voice = playing(mixer, path);
  std::vector<float> block(2 * 512);
  int starved = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    // Each seek lands outside what the reader holds (about three seconds).
    mixer.seek(voice, (round % 2 == 0 ? 5000.0 : 45000.0) + round * 100.0);
    std::fill(block.begin(), block.end(), 0.0f);
    mixer.render(block.data(), 512);
    if (peakOf({block.begin(), block.end()}) < 0.01) ++starved;
    ASSERT_TRUE(mixer.isValid(voice)) << "a voice the disk had not kept up with ended";
    // Once read, the tone goes on.
    ASSERT_TRUE(testing::waitUntil([&] {
      std::fill(block.begin(), block.end(), 0.0f);
      mixer.render(block.data(), 512);
      return peakOf({block.begin(), block.end()}) > 0.3;
    }, std::chrono::seconds(5))) << "the voice did not play on once its frames were read";
  }
  EXPECT_GT(starved, 0) << "no seek outran the reader, so waiting was never tried";
}

// The reader may be reading ahead when the voice seeks: what it read for
// the old place never plays at the new one. The file's first half is a
// steady +0.5 and its second half -0.5, so a frame shows where it is from;
// its many channels make each read long, so seeks often fall inside one.
TEST(StreamedVoice, FramesReadBeforeASeekNeverPlayAfterIt) {
  testing::ScratchFolder folder;
  const QString path =
      writeWav(folder.file("halves.wav"), 32, 60, [](int, double t) { return t < 30 ? 0.5 : -0.5; }, 8000);
  Mixer mixer;
  mixer.setLive(true);
  const int voice = playing(mixer, path);
  std::vector<float> block(2 * 256);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const bool late = round % 2 == 1;
    // Well inside a half, and outside what the reader holds.
    mixer.seek(voice, (late ? 48000.0 : 2000.0) + (round % 50) * 20.0);
    int heard = 0;
    const bool came = testing::waitUntil([&] {
      std::fill(block.begin(), block.end(), 0.0f);
      mixer.render(block.data(), 256);
      for (std::size_t i = 0; i < block.size(); ++i) {
        if (std::abs(block[i]) < 0.25) continue;  // silence while starved, or the step in
        ++heard;
        if ((block[i] < 0) != late) return true;
      }
      return heard >= 2000;
    }, std::chrono::seconds(5));
    ASSERT_TRUE(came) << "no frames came after the seek";
    ASSERT_GE(heard, 2000) << "a frame from before the seek played after it";
  }
}

TEST(StreamedVoice, APitchShiftSwitchedBackInHoldsNothingFromBefore) {
  testing::ScratchFolder folder;
  // A tone for a second, then silence.
  const QString path =
      writeWav(folder.file("tone.wav"), 1, 3, [](int, double t) { return t < 1 ? sine(440, t) : 0.0; });
  Mixer mixer;
  const int source = mixer.addSource(loadWavSource(path));
  mixer.setPitchFilter(source, true);
  const int voice = *mixer.play(source, 1);
  mixer.setPitch(voice, 1.5);
  mixer.setPaused(voice, false);
  std::vector<float> block(2 * 4410);
  for (int i = 0; i < 5; ++i) mixer.render(block.data(), 4410);  // the shifter holds some of the tone
  mixer.setPitch(voice, 1);                                      // crossing 1: the shifter is left out
  for (int i = 0; i < 10; ++i) mixer.render(block.data(), 4410);  // on into the silence
  mixer.setPitch(voice, 1.5);                                     // and switched back in
  const Stereo after = renderAll(mixer, voice, 0.5);
  EXPECT_LT(peakOf(after.left), 0.01) << "the tone from before the switch was heard again";
}

}  // namespace
}  // namespace kelvo
