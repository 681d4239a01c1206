// The chunked transcriber end to end: real FFmpeg cuts real recordings,
// real whisper.cpp recognises them with the random-weight model (or a
// scripted engine where real words and times matter), and the journal is a
// real file, down to a run killed half-way and resumed.
#include "chunked_transcriber.h"

#include "app_folders.h"
#include "services/minute_transcriber.h"
#include "services/transcription.h"
#include "transcriber_fixture.h"
#include "transcript_journal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <set>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;
using Piece = std::pair<ChunkedWhisperTranscriber::Duration, ChunkedWhisperTranscriber::Duration>;

// A remainder under five seconds joins the piece before it, and one of five seconds or more stands
// alone. So 64000 ms gives a second piece of 34000, while 65000 ms gives a third piece of 5000. A
// recording of 34999 ms stays one piece, one of 4000 ms is a piece by itself, and an empty one has
// no pieces.
TEST(ChunkedPieces, ThirtySecondPiecesWithAShortLastOneMerged) {
  const std::vector<std::pair<ms, std::vector<std::pair<ms, ms>>>> cases = {
      {ms(64000), {{ms(0), ms(30000)}, {ms(30000), ms(34000)}}},
      {ms(65000), {{ms(0), ms(30000)}, {ms(30000), ms(30000)}, {ms(60000), ms(5000)}}},
      {ms(30000), {{ms(0), ms(30000)}}},
      {ms(4000), {{ms(0), ms(4000)}}},
      {ms(70001), {{ms(0), ms(30000)}, {ms(30000), ms(30000)}, {ms(60000), ms(10001)}}},
      {ms(34999), {{ms(0), ms(34999)}}},
      {ms(0), {}},
  };
  for (const auto& [length, expected] : cases) {
    std::vector<Piece> want;
    // The table is written in milliseconds; building each Piece here converts them to the
    // transcriber's own Duration, so the two lists can be compared.
    for (const auto& [start, span] : expected) want.emplace_back(start, span);
    EXPECT_EQ(ChunkedWhisperTranscriber::piecesOf(length, 30s), want) << length.count();
  }
}

// The starts of the pieces the engine was asked to recognise, from the
// piece files' names ("piece_<now>_<start ms>.wav").
class PieceLog {
 public:
  // A name that does not match is logged as -1 instead of being dropped, so a change in the naming
  // of piece files fails the comparison of starts.
  void hear(const QString& wav) {
    static const QRegularExpression start(QStringLiteral("piece_\\d+_(\\d+)\\.wav$"));
    const auto match = start.match(wav);
    starts.push_back(match.hasMatch() ? match.captured(1).toLongLong() : -1);
  }
  std::vector<qint64> starts;
};

// The hook MinuteTranscriber::firstTranscriber is static, so it outlives a test. It is cleared on
// both sides of each test: before, so that nothing left over answers for the engine, and after,
// because countPieces leaves a reference to a log local to the test in it.
class Chunked : public testing::TranscriberTest {
 protected:
  void SetUp() override {
    TranscriberTest::SetUp();
    installRandomModel();
    MinuteTranscriber::firstTranscriber = {};
  }
  void TearDown() override {
    MinuteTranscriber::firstTranscriber = {};
    TranscriberTest::TearDown();
  }
  // Counts the pieces recognised by the speech transcriber.
  void countPieces(PieceLog& log) {
    // The hook notes the piece and answers nullopt, which leaves the recognition to the engine
    // behind it. The log is held by reference and must live as long as the hook can be called.
    MinuteTranscriber::firstTranscriber = [&log](QString piece, ChunkedWhisperTranscriber::Duration)
        -> QCoro::Task<std::optional<std::vector<TimedWords>>> {
      log.hear(piece);
      co_return std::nullopt;
    };
  }
  // The language is read at each call, so this finds the journal of the setting in force at that
  // moment. The model name has to be the one the transcriber itself uses, or another journal would
  // be opened.
  static std::optional<TranscriptJournal> journalOf(const QString& path) {
    return TranscriptJournal::open(path, TranscriptionSettings::instance().language(), "base");
  }

  ChunkedWhisperTranscriber chunked;
};

// Seventy seconds make pieces of 30, 30 and 10 seconds. The progress is the rounded share of
// finished pieces: 1/3 is 33, 2/3 is 67 and 3/3 is 100.
TEST_F(Chunked, ASeventySecondRecordingGoesInThreePiecesWithTheJournalAfterEachAndResumesFromIt) {
  const QString recording = testing::speech(scratch, "talk.m4a", 70);
  PieceLog recognised;
  countPieces(recognised);
  std::vector<int> percents;
  std::vector<std::size_t> journalled;
  const std::vector<TimedWords> words = testing::run(chunked.transcribeTimed(recording, [&](int percent) {
    percents.push_back(percent);
    // The journal is opened anew from the disk inside the progress callback, so the sizes 1, 2 and
    // 3 show that a piece is stored before its percent is reported. A run stopped after a report
    // has therefore not lost that piece.
    journalled.push_back(journalOf(recording)->pieces().size());
  }), testing::kRecognising);
  EXPECT_EQ(percents, (std::vector<int>{33, 67, 100}));
  EXPECT_EQ(journalled, (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_EQ(recognised.starts, (std::vector<qint64>{0, 30000, 60000}));
  // What random weights recognise cannot be foretold, so only the rules are checked: times lie
  // within the recording and in order, and tidying the text once more changes nothing.
  for (const TimedWords& span : words) {
    EXPECT_GE(span.start(), 0ms);
    EXPECT_LE(span.start(), span.end());
    EXPECT_LE(span.end(), ms(70000));
    EXPECT_EQ(span.text(), WhisperTranscriber::tidy(span.text()));
  }
  const auto pieces = journalOf(recording)->pieces();
  ASSERT_EQ(pieces.size(), 3U);
  EXPECT_EQ(pieces[0].first, "0-30000");
  EXPECT_EQ(pieces[1].first, "30000-30000");
  EXPECT_EQ(pieces[2].first, "60000-10000");
  EXPECT_TRUE(temporaryFiles("piece_").isEmpty());

  // The same unchanged file: every piece from the journal, the same words.
  percents.clear();
  EXPECT_EQ(testing::run(chunked.transcribeTimed(recording, [&](int percent) { percents.push_back(percent); }),
                         testing::kRecognising),
            words);
  // The hook is still set, so a count that stays at three means that no piece was recognised in
  // the second run.
  EXPECT_EQ(recognised.starts.size(), 3U);
  EXPECT_EQ(percents, (std::vector<int>{33, 67, 100}));
}

// Eight seconds are a single piece, so each run that starts afresh adds exactly one to the count
// and a run served from the journal adds none.
TEST_F(Chunked, ATouchedFileOrAnotherLanguageStartsAfresh) {
  const QString recording = testing::speech(scratch, "short.wav", 8);
  PieceLog recognised;
  countPieces(recognised);
  testing::run(chunked.transcribeTimed(recording, [](int) {}), testing::kRecognising);
  ASSERT_EQ(recognised.starts.size(), 1U);
  testing::run(chunked.transcribeTimed(recording, [](int) {}), testing::kRecognising);
  EXPECT_EQ(recognised.starts.size(), 1U);

  TranscriptionSettings::instance().setLanguage("de");
  testing::run(chunked.transcribeTimed(recording, [](int) {}), testing::kRecognising);
  EXPECT_EQ(recognised.starts.size(), 2U);
  // The language goes back before the file is touched, so the next fresh start can only come from
  // the new modification time. It would also otherwise stay changed in the shared settings.
  TranscriptionSettings::instance().setLanguage("auto");

  QFile file(recording);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // A minute ahead is sure to differ from the time the recording was written with, even where file
  // times are coarse.
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
  file.close();
  testing::run(chunked.transcribeTimed(recording, [](int) {}), testing::kRecognising);
  EXPECT_EQ(recognised.starts.size(), 3U);
  // One journal each for the first run, for "de" and for the touched file: a fresh start leaves
  // the older journals in place.
  EXPECT_EQ(QDir(AppFolders::applicationSupportPath() + "/transcripts").entryList(QDir::Files).size(), 3);
}

// The 64 seconds are cut into 0 to 30000 and 30000 to 64000. The engine's times count from the
// start of its piece, and the result's from the start of the recording.
TEST_F(Chunked, ScriptedWordsArePlacedInTheirPieceAndClampedToIt) {
  const QString recording = testing::speech(scratch, "talk.wav", 64);
  testing::ScriptedEngine& engine = script();
  PieceLog heard;
  engine.words = [&](const QString& wav) {
    heard.hear(wav);
    if (heard.starts.size() == 1) {
      // The second word claims to end at 45000, beyond its piece, and is cut to 30000. Its text
      // loses the tag and the outer blanks.
      return std::vector<TimedWords>{{ms(1000), ms(2000), "one"}, {ms(29500), ms(45000), " two  [Music] "}};
    }
    // This word ends before it starts: 500 to 100 becomes 30500 to 30500, an empty span instead of
    // a reversed one. The entry holding only a tag is dropped.
    return std::vector<TimedWords>{{ms(500), ms(100), "three"}, {ms(100), ms(900), "[BLANK_AUDIO]"}};
  };
  const std::vector<TimedWords> words = testing::run(chunked.transcribeTimed(recording, [](int) {}), testing::kRecognising);
  EXPECT_EQ(words, (std::vector<TimedWords>{
                       {ms(1000), ms(2000), "one"}, {ms(29500), ms(30000), "two"}, {ms(30500), ms(30500), "three"}}));
  EXPECT_EQ(heard.starts, (std::vector<qint64>{0, 30000}));

  // Without times the whole text stands for its piece; only a tag is no words.
  engine.timedFails = true;
  engine.text = "[Music]";
  const QString other = testing::speech(scratch, "other.wav", 40);
  const std::vector<TimedWords> none = testing::run(chunked.transcribeTimed(other, [](int) {}));
  EXPECT_TRUE(none.empty());
  // Both pieces, 30 and 10 seconds long, are stored although they gave no words, so silence is
  // remembered too.
  ASSERT_EQ(journalOf(other)->pieces().size(), 2U);
  engine.text = "plain words";
  const QString third = testing::speech(scratch, "third.wav", 12);
  EXPECT_EQ(testing::run(chunked.transcribeTimed(third, [](int) {})),
            (std::vector<TimedWords>{{ms(0), ms(12000), "plain words"}}));
}

TEST_F(Chunked, RefusalsAndEmptyRangesStartNothing) {
  QFile::remove(AppFolders::applicationSupportPath() + "/ggml-base.bin");
  const QString recording = testing::speech(scratch, "talk.wav", 5);
  try {
    testing::run(chunked.transcribeTimed(recording, [](int) {}), testing::kRecognising);
    FAIL() << "transcribed without a model";
  } catch (const TranscriptionError& error) {
    EXPECT_EQ(error.message(), WhisperTranscriber::instance().whereTheModelGoes());
  }
  installRandomModel();
  EXPECT_EQ(testing::run(chunked.transcribeRange(recording, 0ms, [](int) {})), std::vector<TimedWords>{});
  // Neither the refusal nor the empty range has made the journals' folder.
  EXPECT_FALSE(QFileInfo::exists(AppFolders::applicationSupportPath() + "/transcripts"));
}

// A child of the next test: transcribes until it is killed.
TEST_F(Chunked, DISABLED_RunsUntilKilled) {
  // Set in the body, after SetUp has run, so that the journal is written where the parent test
  // looks for it.
  qputenv("XDG_DATA_HOME", qgetenv("KELVO_PARENT_DATA_HOME"));
  testing::run(chunked.transcribeTimed(QString::fromUtf8(qgetenv("KELVO_RECORDING")), [](int) {}),
               testing::kRecognising);
}

// The 150 seconds are five pieces of exactly 30 seconds, long enough for the kill to fall between
// the first and the last.
TEST_F(Chunked, ARunKilledAfterAPieceResumesWithoutRecognisingItAgain) {
  const QString recording = testing::speech(scratch, "long.m4a", 150);
  // Opening a journal only works out its path; the file appears with the first stored piece, which
  // is what the wait below looks for.
  const QString journal = journalOf(recording)->file();
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("KELVO_PARENT_DATA_HOME", qEnvironmentVariable("XDG_DATA_HOME"));
  environment.insert("KELVO_RECORDING", recording);
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=Chunked.DISABLED_RunsUntilKilled"});
  ASSERT_TRUE(child.waitForStarted());
  // Killed as soon as its first piece is in the journal.
  const bool started = testing::waitUntil([&] { return QFileInfo::exists(journal); }, testing::kRecognising);
  // An ended child has no id, and kill(0) would end this whole process group.
  if (const qint64 id = child.processId(); id > 0) ::kill(pid_t(id), SIGKILL);
  // The child must be gone before its journal is read, so that it cannot write another piece in
  // between. The check of the wait comes after this, so a failed wait does not leave the child
  // running.
  child.waitForFinished();
  ASSERT_TRUE(started) << child.readAllStandardError().toStdString();

  std::set<QString> finished;
  const TranscriptJournal::Pieces kept = journalOf(recording)->pieces();
  // More than one piece may be stored by the time the kill lands, so the finished ones are read
  // from the journal instead of assumed.
  for (const auto& [key, words] : kept) finished.insert(key);
  ASSERT_FALSE(finished.empty());
  PieceLog recognised;
  countPieces(recognised);
  testing::run(chunked.transcribeTimed(recording, [](int) {}), testing::kRecognising);
  std::set<QString> again;
  // Each piece here is 30000 ms long, so the start alone is enough to rebuild the journal's key.
  for (const qint64 start : recognised.starts) again.insert(QStringLiteral("%1-30000").arg(start));
  for (const QString& key : finished) EXPECT_EQ(again.count(key), 0U) << key.toStdString();
  // The two sets share no key and together cover the recording: with one piece kept, four are
  // recognised.
  EXPECT_EQ(finished.size() + again.size(), 5U);
  EXPECT_EQ(journalOf(recording)->pieces().size(), 5U);
}

}  // namespace
}  // namespace kelvo
