// Runs of the chunked transcriber that stop and go on: the words of a run
// resumed from its journal are those of a run that never stopped, a piece
// that fails stops the run where the next one goes on, one language holds
// for a whole run, stored pieces that do not fit are recognised again, and
// a sound at a rate no recording has is refused before anything is cut.
#include "chunked_transcriber.h"

#include "services/minute_transcriber.h"
#include "services/transcription.h"
#include "transcriber_fixture.h"
#include "transcript_journal.h"
#include "wav_bytes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;

qint64 pieceStart(const QString& wav) {
  static const QRegularExpression start(QStringLiteral("piece_\\d+_(\\d+)\\.wav$"));
  const auto match = start.match(wav);
  return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

class ChunkedResume : public testing::TranscriberTest {
 protected:
  void SetUp() override {
    TranscriberTest::SetUp();
    installRandomModel();
    MinuteTranscriber::firstTranscriber = {};
  }
  void TearDown() override {
    MinuteTranscriber::firstTranscriber = {};
    TranscriptionSettings::instance().setLanguage("auto");
    TranscriberTest::TearDown();
  }
  static std::optional<TranscriptJournal> journalOf(const QString& path, const QString& language = "auto") {
    return TranscriptJournal::open(path, language, "base");
  }
  // Leaves only the journal's first `count` pieces, as a run killed after
  // them leaves it.
  static void keepFirstPieces(const QString& path, std::size_t count) {
    std::optional<TranscriptJournal> journal = journalOf(path);
    ASSERT_TRUE(journal);
    TranscriptJournal::Pieces pieces = journal->pieces();
    ASSERT_GT(pieces.size(), count);
    pieces.resize(count);
    writeJournal(journal->file(), TranscriptJournal::toJson(pieces).dump());
  }
  static void writeJournal(const QString& file, const std::string& text) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text.data(), qint64(text.size()));
  }

  ChunkedWhisperTranscriber chunked;
};

// The real recogniser (the random model, deterministic): a run stopped after
// piece k and resumed gives word for word what a run without a stop gives.
TEST_F(ChunkedResume, AResumedRunGivesTheWordsOfOneThatNeverStopped) {
  const QString whole = testing::speech(scratch, "whole.wav", 95);
  const QString stopped = scratch.file("stopped.wav");
  ASSERT_TRUE(QFile::copy(whole, stopped));
  const std::vector<TimedWords> expected =
      testing::run(chunked.transcribeTimed(whole, [](int) {}), testing::kRecognising);
  for (const std::size_t k : {1U, 2U}) {
    SCOPED_TRACE(k);
    (void)testing::run(chunked.transcribeTimed(stopped, [](int) {}), testing::kRecognising);
    keepFirstPieces(stopped, k);
    std::vector<qint64> cut;
    MinuteTranscriber::firstTranscriber = [&cut](QString piece, ChunkedWhisperTranscriber::Duration)
        -> QCoro::Task<std::optional<std::vector<TimedWords>>> {
      cut.push_back(pieceStart(piece));
      co_return std::nullopt;  // on to the speech transcriber
    };
    EXPECT_EQ(testing::run(chunked.transcribeTimed(stopped, [](int) {}), testing::kRecognising), expected);
    std::vector<qint64> rest;
    for (std::size_t i = k; i < 4; ++i) rest.push_back(qint64(i) * 30000);  // the last piece is 5 s
    EXPECT_EQ(cut, rest) << "only the pieces after the stop are recognised";
    MinuteTranscriber::firstTranscriber = {};
  }
}

TEST_F(ChunkedResume, AFailingPieceStopsTheRunAndTheNextGoesOnFromIt) {
  const QString recording = testing::speech(scratch, "talk.wav", 70);
  testing::ScriptedEngine& engine = script();
  std::vector<qint64> heard;
  bool failSecond = true;
  engine.words = [&](const QString& wav) {
    heard.push_back(pieceStart(wav));
    if (failSecond && heard.back() == 30000) throw std::runtime_error("the recogniser broke");
    return std::vector<TimedWords>{{ms(100), ms(200), QStringLiteral("at %1").arg(heard.back())}};
  };
  try {
    (void)testing::run(chunked.transcribeTimed(recording, [](int) {}));
    ADD_FAILURE() << "a failed piece was passed over";
  } catch (const TranscriptionError& error) {
    EXPECT_EQ(error.message(),
              "The transcriber stopped. What it wrote down is kept: it goes on from there next time.");
  }
  EXPECT_EQ(heard, (std::vector<qint64>{0, 30000}));
  ASSERT_EQ(journalOf(recording)->pieces().size(), 1U);

  failSecond = false;
  heard.clear();
  const std::vector<TimedWords> words = testing::run(chunked.transcribeTimed(recording, [](int) {}));
  EXPECT_EQ(heard, (std::vector<qint64>{30000, 60000}));
  EXPECT_EQ(words, (std::vector<TimedWords>{{ms(100), ms(200), "at 0"},
                                            {ms(30100), ms(30200), "at 30000"},
                                            {ms(60100), ms(60200), "at 60000"}}));
}

// The language is read once: a change while a run goes on is the next run's.
TEST_F(ChunkedResume, OneLanguageHoldsForTheWholeRun) {
  const QString recording = testing::speech(scratch, "talk.wav", 70);
  testing::ScriptedEngine& engine = script();
  engine.words = [](const QString&) {
    TranscriptionSettings::instance().setLanguage("de");
    return std::vector<TimedWords>{};
  };
  (void)testing::run(chunked.transcribeTimed(recording, [](int) {}));
  EXPECT_EQ(engine.languages, (QStringList{"auto", "auto", "auto"}));
  EXPECT_EQ(journalOf(recording, "auto")->pieces().size(), 3U);
  EXPECT_TRUE(journalOf(recording, "de")->pieces().empty());
}

// Stored words outside their piece, backwards or absurdly long are not
// used: that piece is recognised again and the rest is taken as stored.
TEST_F(ChunkedResume, StoredPiecesThatDoNotFitAreRecognisedAgain) {
  const QString recording = testing::speech(scratch, "talk.wav", 70);
  const QString huge(1 << 20, QLatin1Char('x'));
  const struct {
    const char* name;
    TimedWords word;
  } cases[] = {
      {"far past its piece", {ms(999'999'999), ms(999'999'999), "late"}},
      {"before the recording", {ms(-5000), ms(100), "early"}},
      {"ending before it starts", {ms(30500), ms(30400), "backwards"}},
      {"a megabyte long", {ms(30100), ms(30200), huge}},
  };
  testing::ScriptedEngine& engine = script();
  std::vector<qint64> heard;
  engine.words = [&](const QString& wav) {
    heard.push_back(pieceStart(wav));
    return std::vector<TimedWords>{{ms(100), ms(200), "fresh"}};
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TranscriptJournal::Pieces pieces = {{"0-30000", {{ms(100), ms(200), "kept"}}},
                                        {"30000-30000", {c.word}},
                                        {"60000-10000", {{ms(60100), ms(60200), "kept too"}}}};
    writeJournal(journalOf(recording)->file(), TranscriptJournal::toJson(pieces).dump());
    heard.clear();
    const std::vector<TimedWords> words = testing::run(chunked.transcribeTimed(recording, [](int) {}));
    EXPECT_EQ(heard, (std::vector<qint64>{30000}));
    EXPECT_EQ(words, (std::vector<TimedWords>{
                         {ms(100), ms(200), "kept"}, {ms(30100), ms(30200), "fresh"}, {ms(60100), ms(60200), "kept too"}}));
  }
}

TEST_F(ChunkedResume, ASoundAtARateNoRecordingHasIsRefusedBeforeAnythingIsCut) {
  const QString odd = scratch.file("odd.wav");
  {
    QFile file(odd);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 10 KB at 1 Hz: 83 minutes as FFmpeg reads it.
    file.write(testing::pcmWavHeader(1, 1, 10000) + QByteArray(10000, '\x10'));
  }
  testing::ScriptedEngine& engine = script();
  try {
    (void)testing::run(chunked.transcribeTimed(odd, [](int) {}));
    ADD_FAILURE() << "a 1 Hz sound was transcribed";
  } catch (const TranscriptionError& error) {
    EXPECT_EQ(error.message(), "This sound cannot be opened.");
  }
  EXPECT_EQ(engine.calls, 0);
  EXPECT_TRUE(journalOf(odd)->pieces().empty());
}

// A "%2" in a recording's path is part of its name, not a place for the
// next value: it never shares a journal with the path it would turn into.
TEST(TranscriptJournalName, APercentInThePathStaysAsItIs) {
  testing::ScratchFolder folder;
  const QByteArray sound(5, 's');
  const QDateTime when = QDateTime::currentDateTime().addSecs(-60);
  QStringList files;
  for (const QString& name : {QStringLiteral("%2.wav"), QStringLiteral("5.wav")}) {
    QFile file(folder.file(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sound);
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    files << file.fileName();
  }
  EXPECT_NE(TranscriptJournal::open(files[0], "auto", "base")->file(),
            TranscriptJournal::open(files[1], "auto", "base")->file());
}

}  // namespace
}  // namespace kelvo
