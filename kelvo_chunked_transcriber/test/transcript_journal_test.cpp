// The journal's names and its reader, on real files.
#include "transcript_journal.h"

#include "app_folders.h"
#include "test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;

// The journals' folder holds every journal of the test program: what a test
// leaves there is what it added to what was there before it.
QStringList journalFiles() {
  // Hidden files are listed too, so a temporary file with a leading dot left behind by a write
  // would also be noticed.
  return QDir(AppFolders::applicationSupportPath() + "/transcripts").entryList(QDir::Files | QDir::Hidden);
}

// Reads the folder again at each call, so the list taken before must be made before the journal's
// first put.
QStringList addedTo(const QStringList& before) {
  QStringList added;
  for (const QString& name : journalFiles())
    if (!before.contains(name)) added << name;
  return added;
}

TEST(TranscriptJournalNames, KeysAndHashes) {
  EXPECT_EQ(TranscriptJournal::keyOf(0s, 30s), "0-30000");
  // The length is 5000.999 ms and is cut down, not rounded, to 5000.
  EXPECT_EQ(TranscriptJournal::keyOf(60s, std::chrono::microseconds(5'000'999)), "60000-5000");
  // 64-bit FNV-1a over UTF-8.
  EXPECT_EQ(TranscriptJournal::hash(""), "cbf29ce484222325");
  EXPECT_EQ(TranscriptJournal::hash("a"), "af63dc4c8601ec8c");
  EXPECT_EQ(TranscriptJournal::hash("foobar"), "85944171f73967e8");
  // The letter is two bytes in UTF-8; the hash is still sixteen hex digits.
  EXPECT_EQ(TranscriptJournal::hash("é").size(), 16);
}

// Damage inside a readable journal costs only the part it touches: a bad span is left out of its
// piece, and a value that is not a list loses its piece alone. Three of the four keys remain, in
// the order they were written.
TEST(TranscriptJournalReader, SkipsWhatIsNotAPieceOrASpan) {
  const auto pieces = TranscriptJournal::readPieces(R"({"version": 3, "pieces": {
      "0-30000": [{"start": 100, "end": 900, "text": "hi"}, {"start": 1.5, "end": 2, "text": "x"}, "junk"],
      "30000-30000": [],
      "60000-5000": {"start": 1},
      "90000-5000": [{"start": 90100, "end": 90200, "text": "there", "extra": true}]}})");
  ASSERT_TRUE(pieces.has_value());
  ASSERT_EQ(pieces->size(), 3U);
  EXPECT_EQ((*pieces)[0].first, "0-30000");
  // The span with the fractional start 1.5 and the bare string are both skipped, and their
  // neighbour is kept.
  EXPECT_EQ((*pieces)[0].second, (std::vector<TimedWords>{{ms(100), ms(900), "hi"}}));
  // An empty list is a real piece in which nothing was heard, not a missing one.
  EXPECT_TRUE((*pieces)[1].second.empty());
  EXPECT_EQ((*pieces)[2].first, "90000-5000");
  // An object without usable pieces reads as an empty journal. This differs from the nullopt
  // below, which is for text that is no JSON or whose top level is not an object.
  EXPECT_EQ(TranscriptJournal::readPieces(R"({"pieces": []})")->size(), 0U);
  EXPECT_EQ(TranscriptJournal::readPieces(R"({})")->size(), 0U);
  for (const char* broken : {"", "[]", "{\"pieces\": {", "\"text\"", "null"}) {
    EXPECT_FALSE(TranscriptJournal::readPieces(broken).has_value()) << broken;
  }
}

// A key's length is whole milliseconds, cut down: a word may end one past
// it (the part of a millisecond the key lost) and its piece is still taken
// as stored; a word two past is outside, and its piece is recognised again.
TEST(TranscriptJournalReader, APieceEndsWhereItsKeySaysWithinTheMillisecondItsRoundingLost) {
  // Gives the number of pieces taken from a journal with just one, so 1 means accepted and 0 means
  // the whole piece was turned down, not merely its word.
  const auto read = [](int end) {
    const std::string text = R"({"pieces": {"60000-5000": [{"start": 64000, "end": )" + std::to_string(end) +
                             R"(, "text": "last"}]}})";
    return TranscriptJournal::readPieces(QByteArray::fromStdString(text))->size();
  };
  EXPECT_EQ(read(65000), 1U);
  EXPECT_EQ(read(65001), 1U) << "a word ending in the millisecond the key lost was not taken";
  EXPECT_EQ(read(65002), 0U);
  // This is where the extra millisecond comes from: the piece really ends at 65000.999, but its
  // key says 65000.
  EXPECT_EQ(TranscriptJournal::keyOf(60s, std::chrono::microseconds(5'000'999)), "60000-5000");
}

TEST(TranscriptJournalFile, PutsPiecesInOrderAndReadsThemBack) {
  testing::ScratchFolder folder;
  const QString recording = folder.file("talk.m4a");
  {
    QFile file(recording);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("sound");
  }
  // A recording that does not exist has no journal, which is reported by nullopt and not by an
  // empty one.
  EXPECT_FALSE(TranscriptJournal::open(folder.file("gone.m4a"), "auto", "base").has_value());
  const QStringList before = journalFiles();
  std::optional<TranscriptJournal> journal = TranscriptJournal::open(recording, "auto", "base");
  ASSERT_TRUE(journal.has_value());
  EXPECT_TRUE(journal->file().startsWith(AppFolders::applicationSupportPath() + "/transcripts/"));
  EXPECT_TRUE(journal->pieces().empty());
  testing::run(journal->put(30s, 30s, {{ms(31000), ms(32000), "second"}}));
  testing::run(journal->put(0s, 30s, {}));
  // The same start and length as the first put, so it replaces those words and adds no second
  // entry.
  testing::run(journal->put(30s, 30s, {{ms(30500), ms(31000), "again"}}));
  EXPECT_EQ(addedTo(before), QStringList{QFileInfo(journal->file()).fileName()}) << "a write left more than its journal";

  std::optional<TranscriptJournal> again = TranscriptJournal::open(recording, "auto", "base");
  ASSERT_TRUE(again.has_value());
  ASSERT_EQ(again->pieces().size(), 2U);
  // The later piece is still first: pieces keep the order of their first put, not that of their
  // times, and a replacement stays in its place.
  EXPECT_EQ(again->pieces()[0].first, "30000-30000");
  ASSERT_NE(again->find(30s, 30s), nullptr);
  EXPECT_EQ(*again->find(30s, 30s), (std::vector<TimedWords>{{ms(30500), ms(31000), "again"}}));
  ASSERT_NE(again->find(0s, 30s), nullptr);
  // A stored piece without words gives a pointer to an empty list, while a piece never stored
  // gives null. Callers need the difference to know what is still to be recognised.
  EXPECT_TRUE(again->find(0s, 30s)->empty());
  EXPECT_EQ(again->find(60s, 30s), nullptr);

  // Another language or model is another journal.
  EXPECT_NE(TranscriptJournal::open(recording, "de", "base")->file(), journal->file());
  EXPECT_NE(TranscriptJournal::open(recording, "auto", "small")->file(), journal->file());

}

// Uses EXPECT because a fatal assertion can only stand in a function returning void. The file is
// closed on return, so its contents are on disk before a journal is opened for it.
QString recordingIn(const testing::ScratchFolder& folder) {
  const QString recording = folder.file("talk.m4a");
  QFile file(recording);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("sound");
  return recording;
}

// A broken journal, found as a run opens it or as another run's put reads
// it, is kept aside whole before the next put writes a new one.
TEST(TranscriptJournalFile, ABrokenJournalIsKeptAsideAndTheNextPutStartsANewOne) {
  testing::ScratchFolder folder;
  const QString recording = recordingIn(folder);
  // Opened only to learn the path. No put has run for this journal yet, so its folder may not
  // exist and is made before damage writes there.
  const QString file = TranscriptJournal::open(recording, "auto", "base")->file();
  QDir().mkpath(QFileInfo(file).path());
  // Finds the set-aside copies by the journal's own name, so those of other tests in the shared
  // folder are not counted.
  const auto copies = [&] {
    QStringList found;
    for (const QString& name : journalFiles())
      if (name.startsWith(QFileInfo(file).fileName() + ".unreadable-")) found << QFileInfo(file).dir().filePath(name);
    return found;
  };
  const auto damage = [&](const QByteArray& broken) {
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(broken);
  };
  const auto bytesOf = [](const QString& path) {
    QFile kept(path);
    return kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray();
  };
  for (const char* when : {"as it opens", "as a later put reads it"}) {
    // One sample is cut-off JSON, the other is valid JSON with a list at the top. Both count as
    // broken.
    for (const QByteArray& broken : {QByteArray("{\"pieces\": "), QByteArray("[1, 2]")}) {
      SCOPED_TRACE(std::string(when) + ": " + broken.toStdString());
      // Each round starts without journal or copies, so the single copy expected below must come
      // from this round.
      for (const QString& copy : copies()) QFile::remove(copy);
      QFile::remove(file);
      const bool atOpen = std::string(when) == "as it opens";
      if (atOpen) damage(broken);
      std::optional<TranscriptJournal> journal = TranscriptJournal::open(recording, "auto", "base");
      ASSERT_TRUE(journal.has_value());
      EXPECT_TRUE(journal->pieces().empty());
      // Here the journal was opened while no file was there, so only the put can find the damage.
      if (!atOpen) damage(broken);
      testing::run(journal->put(0s, 30s, {{ms(100), ms(900), "hi"}}));
      ASSERT_EQ(copies().size(), 1) << "the broken journal was not kept aside";
      EXPECT_EQ(bytesOf(copies().front()), broken);
      std::optional<TranscriptJournal> again = TranscriptJournal::open(recording, "auto", "base");
      ASSERT_NE(again->find(0s, 30s), nullptr);
      EXPECT_EQ(*again->find(0s, 30s), (std::vector<TimedWords>{{ms(100), ms(900), "hi"}}));
    }
  }
  // The folder is shared by the whole test program, so the last round's copy is removed.
  for (const QString& copy : copies()) QFile::remove(copy);
}

TEST(TranscriptJournalFile, TwoRunsOnOneRecordingKeepEachOthersPieces) {
  testing::ScratchFolder folder;
  const QString recording = recordingIn(folder);
  // Two runs open the same journal and put their pieces in turn, the
  // second writing while the first's writes are under way.
  const QStringList before = journalFiles();
  std::optional<TranscriptJournal> first = TranscriptJournal::open(recording, "auto", "base");
  std::optional<TranscriptJournal> second = TranscriptJournal::open(recording, "auto", "base");
  ASSERT_TRUE(first && second);
  // The text names the run that wrote the piece, so a piece stored by the wrong run is told apart.
  // The times lie just inside the piece: piece 2 gets 60010 to 60020.
  const auto words = [](int piece, const char* run) {
    return std::vector<TimedWords>{{ms(piece * 30000 + 10), ms(piece * 30000 + 20), run}};
  };
  // A QCoro task starts when it is called, so keeping the tasks here without waiting lets the
  // writes of both runs overlap.
  std::vector<QCoro::Task<void>> writes;
  for (int piece = 0; piece < 40; piece += 2) {
    // The first run takes the even pieces and the second the odd ones, so neither ever replaces
    // the other's.
    writes.push_back(first->put(std::chrono::seconds(30 * piece), 30s, words(piece, "first")));
    writes.push_back(second->put(std::chrono::seconds(30 * (piece + 1)), 30s, words(piece + 1, "second")));
  }
  for (auto& write : writes) testing::run(std::move(write));

  std::optional<TranscriptJournal> reread = TranscriptJournal::open(recording, "auto", "base");
  ASSERT_TRUE(reread.has_value());
  // If a put wrote back only what its own run knew, the other run's pieces would be lost and fewer
  // than forty would be left.
  EXPECT_EQ(reread->pieces().size(), 40U);
  for (int piece = 0; piece < 40; ++piece) {
    SCOPED_TRACE(piece);
    const std::vector<TimedWords>* stored = reread->find(std::chrono::seconds(30 * piece), 30s);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, words(piece, piece % 2 == 0 ? "first" : "second"));
  }
  EXPECT_EQ(addedTo(before), QStringList{QFileInfo(reread->file()).fileName()}) << "a write left more than its journal";
}

}  // namespace
}  // namespace kelvo
