// The transcriber's pure steps as tables: tidying, FFmpeg's duration line,
// placing a piece's spans, and which WAV files the recogniser takes.
#include "services/kelvo_transcriber.h"
#include "services/minute_transcriber.h"
#include "services/transcription_engine_io.h"
#include "transcriber_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;

// Only a closed square bracket pair is a tag; an unclosed one and round brackets stay. In the
// second case the blanks around the removed tag, with the newline and tab, fold into one space.
// Text without a letter becomes empty, and letters are not limited to ASCII, as the last scripts
// show.
TEST(Tidy, DropsTagsFoldsBlanksAndNeedsALetter) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"[BLANK_AUDIO]", ""},
      {"  hello   [Music]\n\tworld  ", "hello world"},
      {"12, 34 ... !", ""},
      {"[open tag without end", "[open tag without end"},
      {"(laughs) 3", "(laughs) 3"},
      {"ça va", "ça va"},
      {"日本語", "日本語"},
      {"", ""},
  };
  for (const auto& [text, tidied] : cases) EXPECT_EQ(WhisperTranscriber::tidy(text), tidied) << text.toStdString();
}

// Hours, minutes and seconds are summed, so 00:01:10.02 gives 60 + 10.02 = 70.02. A later line
// does not replace an earlier length. In the last case the file name and the title both hold a
// well-formed duration, but only the line that starts with the word, after the log's own prefix,
// counts.
TEST(SecondsOf, ReadsTheFirstDurationAboveZero) {
  const std::vector<std::pair<QString, std::optional<double>>> cases = {
      {"Input #0, wav\n  Duration: 00:01:10.02, bitrate: 256 kb/s\n", 70.02},
      {"  Duration: 01:00:00.5\n  Duration: 00:00:03.00\n", 3600.5},
      {"  Duration: 00:00:07, start", 7.0},
      {"  Duration: N/A, bitrate: N/A", std::nullopt},
      {"  Duration: 00:00:00.00, start: 0", std::nullopt},
      {"At least one output file must be specified", std::nullopt},
      // FFmpeg's listing names the file, whatever its name holds.
      {"[info] Input #0, wav, from 'file:/c/Duration: 01:00:00.00.wav':\n"
       "[info]     title           : Duration: 02:00:00.00\n"
       "[info]   Duration: 00:00:03.00, bitrate: 256 kb/s\n",
       3.0},
  };
  for (const auto& [log, seconds] : cases) {
    const std::optional<double> read = MinuteTranscriber::secondsInLog(log);
    // An ASSERT, because the values are dereferenced next. They are compared with a tolerance
    // since decimals such as 70.02 have no exact double.
    ASSERT_EQ(read.has_value(), seconds.has_value()) << log.toStdString();
    if (read) {
      EXPECT_NEAR(*read, *seconds, 1e-9);
    }
  }
}

// The largest int64 is about 9.22e18 microseconds, a little over 2562047788 hours. The first case
// lies one hour below that and is accepted, the second one above and is refused.
TEST(SecondsOf, ALengthWhoseMicrosecondsNoInt64HoldsIsNoLength) {
  const std::vector<std::pair<QString, std::optional<double>>> cases = {
      {"  Duration: 2562047787:00:00.00, start", 2562047787.0 * 3600},
      {"  Duration: 2562047789:00:00.00, start", std::nullopt},
      {"  Duration: 99999999999999999999:00:00.00", std::nullopt},
      {"  Duration: 00:00:" + QString(400, QLatin1Char('9')), std::nullopt},  // infinity
  };
  for (const auto& [log, seconds] : cases) {
    // Exact comparison works here: the one accepted length is a whole number of seconds that a
    // double holds exactly. The log is cut to 40 characters to keep the 400 digits out of the
    // message.
    EXPECT_EQ(MinuteTranscriber::secondsInLog(log), seconds) << log.left(40).toStdString();
  }
}

// Minutes and seconds must stay below 60, and overlong fields are refused rather than carried
// over. Short fields are fine: 1:2:3.5 is 3600 + 120 + 3.5 = 3723.5.
TEST(SecondsOf, FieldsOutsideTheirRangesAreNoLength) {
  const std::vector<std::pair<QString, std::optional<double>>> cases = {
      {"A Duration: 00:09:9199999999999.9, start: 0", std::nullopt},  // seconds of thirteen digits
      {"  Duration: 00:60:00.00, start", std::nullopt},
      {"  Duration: 00:00:60.00, start", std::nullopt},
      {"  Duration: 00:0999:00.00, start", std::nullopt},
      {"  Duration: 12345678901:00:00.00, start", std::nullopt},
      {"  Duration: 00:00:07.1234567890, start", std::nullopt},
      {"  Duration: 9999999999:59:59.99, start", std::nullopt},  // past the longest length
      {"  Duration: 00:59:59.99, start", 3599.99},
      {"  Duration: 1:2:3.5, start", 3723.5},
  };
  for (const auto& [log, seconds] : cases) {
    const std::optional<double> read = MinuteTranscriber::secondsInLog(log);
    ASSERT_EQ(read.has_value(), seconds.has_value()) << log.toStdString();
    if (read) {
      EXPECT_NEAR(*read, *seconds, 1e-9);
    }
  }
}

// Times are first held within the 30 s piece, then moved by its 60 s start. 29000 to 41000 is cut
// to 30000 and becomes 89000 to 90000; -300 rises to 0 and becomes 60000. An end before its start
// is raised to it, giving an empty span at 65000. The tag tidies to nothing and is dropped, and
// the input order is kept, not sorted by time.
TEST(PiecePlacing, TidiesClampsAndShiftsSpans) {
  const std::vector<TimedWords> spans = {
      {ms(1000), ms(2500), "  first  words "},
      {ms(29000), ms(41000), "runs past the end"},
      {ms(5000), ms(4000), "ends before it starts"},
      {ms(-300), ms(200), "starts early"},
      {ms(3000), ms(3500), "[MUSIC]"},
  };
  const std::vector<TimedWords> placed = MinuteTranscriber::placed(spans, 60s, 30s);
  const std::vector<TimedWords> expected = {
      {ms(61000), ms(62500), "first words"},
      {ms(89000), ms(90000), "runs past the end"},
      {ms(65000), ms(65000), "ends before it starts"},
      {ms(60000), ms(60200), "starts early"},
  };
  EXPECT_EQ(placed, expected);
}

class WavFormats : public testing::TranscriberTest {};

TEST_F(WavFormats, OnlySixteenKilohertzMonoSixteenBitIsTaken) {
  struct Case {
    QStringList output;
    bool taken;
  };
  const std::vector<Case> cases = {
      {{"-ar", "16000", "-ac", "1", "-c:a", "pcm_s16le"}, true},
      // RF64, as a speech copy past 4 GiB is written.
      {{"-ar", "16000", "-ac", "1", "-c:a", "pcm_s16le", "-rf64", "always"}, true},
      {{"-ar", "44100", "-ac", "1", "-c:a", "pcm_s16le"}, false},
      {{"-ar", "16000", "-ac", "2", "-c:a", "pcm_s16le"}, false},
      {{"-ar", "16000", "-ac", "1", "-c:a", "pcm_f32le"}, false},
  };
  for (const Case& c : cases) {
    const QString path = scratch.file("tone.wav");
    // Every case writes the same path, which works because the helper lets ffmpeg overwrite.
    ASSERT_TRUE(testing::ffmpeg(QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=1"} + c.output + QStringList{path}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const std::optional<std::vector<float>> samples = pcm16kMonoSamples(bytes);
    EXPECT_EQ(samples.has_value(), c.taken) << c.output.join(' ').toStdString();
    // The format check has to decide from the start of the file alone: one second of this audio is
    // 32000 bytes, far more than the 4096 given.
    EXPECT_EQ(isPcm16kMonoWav(bytes.left(4096)), c.taken);
    if (samples) {
      EXPECT_EQ(samples->size(), 16000U);
      // A cut file gives the whole samples that are there, never more.
      const std::optional<std::vector<float>> cut = pcm16kMonoSamples(bytes.left(bytes.size() - 1001));
      ASSERT_TRUE(cut.has_value());
      EXPECT_EQ(cut->size(), 16000U - 501U);
    }
  }
  // Nothing at all, a bare tag, a header that stops at "data" without a format chunk, and zeros:
  // each must be refused without reading past its end.
  for (const QByteArray& junk : {QByteArray(), QByteArray("RIFF"), QByteArray("RIFF\xff\xff\xff\xffWAVEdata", 16),
                                 QByteArray(64, '\0')}) {
    EXPECT_FALSE(pcm16kMonoSamples(junk).has_value());
  }
}

}  // namespace
}  // namespace kelvo
