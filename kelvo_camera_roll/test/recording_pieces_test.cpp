/*
 * Exercises RecordingSession::recoverAll, which goes through the recording folders left under its
 * root, joins their pieces or takes them one by one, and passes each video to a filing step given
 * by the caller. Tests lay such folders out with real clips, cut-off files or foreign things, then
 * run the recovery. They check the counts and failure in RecoveryResult, the notice made from it,
 * what the filing step received and what remains on disk. The videos passed on may be temporary
 * copies, so the filing step measures and reads them while it runs. One test starts this same
 * executable again to hold a folder's lock from another process.
 */
#include "services/recording_pieces.h"

#include "services/ffmpeg_media_io.h"
#include "services/recording_lock.h"

#include "roll_fixture.h"
#include "roll_test_support.h"
#include "test_support.h"

#include "app_folders.h"
#include "clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <sys/stat.h>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using testing::run;
using testing::writeFile;

// What the caller's filing step was given.
struct Filed {
  QString path;
  QDateTime startedAt;
  QByteArray bytes;
  std::optional<RecordingSession::Length> length;  // measured while it is filed
  bool decodes = false;                            // all of it, read with FFmpeg directly
};

struct Filing {
  std::vector<Filed> filed;
  // The default of -1 matches no call, since calls are counted from 0.
  int failOnCall = -1;  // this call (0-based) throws
  int calls = 0;
};

QCoro::Task<void> fileInto(Filing* filing, QString path, QDateTime startedAt) {
  // A failing call is counted too, so with failOnCall at 0 the first call throws and the second
  // goes through.
  if (filing->calls++ == filing->failOnCall) throw std::runtime_error("the disk is full");
  // Length, bytes and decoding are taken now, because the file at this path may be deleted as soon
  // as the filing step is done.
  auto measuring = videoLength(path);
  std::optional<RecordingSession::Length> length = co_await std::move(measuring);
  filing->filed.push_back(Filed{path, startedAt, testing::readFile(path), length, testing::decodesToItsEnd(path)});
}

// Keeps a bare pointer, so the Filing must outlive the recovery that uses it.
RecordingSession::FileVideo into(Filing* filing) {
  return [filing](QString path, QDateTime startedAt) { return fileInto(filing, std::move(path), std::move(startedAt)); };
}

// ReadWrite opens without emptying the file, so its bytes stay. Call this after the last write,
// which would set the time anew.
void setModified(const QString& path, const QDateTime& at) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(at, QFileDevice::FileModificationTime));
}

class RecordingRecovery : public testing::MediaRollTest {
 protected:
  // The root is one fixed place shared by these tests, not part of the scratch folder. Clearing it
  // here as well as at the end covers a run that was broken off.
  RecordingRecovery() { QDir(RecordingSession::root()).removeRecursively(); }
  ~RecordingRecovery() override { QDir(RecordingSession::root()).removeRecursively(); }

  static QString folder(const QString& name) { return RecordingSession::root() + QLatin1Char('/') + name; }
  QString clip(const QString& name, double seconds) { return makeClip(name, {.seconds = seconds, .sound = false}); }
  // A clip moved into a recording folder.
  QString piece(const QString& folderName, const QString& name, double seconds) {
    const QString target = folder(folderName) + QLatin1Char('/') + name;
    QDir().mkpath(folder(folderName));
    // The clip is first made under a name that includes the folder, such as rec_a.mp4, so pieces
    // of one name in different folders do not collide. QFile::rename does not overwrite, so the
    // target must not exist yet.
    EXPECT_TRUE(QFile::rename(clip(folderName + QLatin1Char('_') + name, seconds), target));
    return target;
  }
};

// The second argument is the sum of the pieces. Five percent of 15 s is 0.75 s, so the floor of
// 1.5 s decides there, above the sum and below it; from 30 s on the percentage is the larger.
TEST(RecordingTolerance, FivePercentOfTheSumButAtLeastOneAndAHalfSeconds) {
  EXPECT_TRUE(RecordingSession::withinTolerance(16400ms, 15000ms));
  EXPECT_TRUE(RecordingSession::withinTolerance(16500ms, 15000ms));  // exactly the tolerance
  EXPECT_FALSE(RecordingSession::withinTolerance(16600ms, 15000ms));
  EXPECT_TRUE(RecordingSession::withinTolerance(13500ms, 15000ms));
  // Five percent of 100 s is 5 s: 105 s is exactly on the limit and still passes, one millisecond
  // more does not.
  EXPECT_TRUE(RecordingSession::withinTolerance(105s, 100s));
  EXPECT_FALSE(RecordingSession::withinTolerance(105001ms, 100s));
}

// The fixture has removed the root itself, so this is a start on which no recording was ever left.
TEST_F(RecordingRecovery, NoFolderGivesNothing) {
  Filing filing;
  const RecoveryResult result = run(RecordingSession::recoverAll(into(&filing)));
  EXPECT_EQ(result.recovered, 0);
  EXPECT_EQ(result.kept, 0);
  EXPECT_TRUE(filing.filed.empty());
}

TEST_F(RecordingRecovery, OnePieceIsFiledOnceWithItsStartTime) {
  const QString only = piece(QStringLiteral("rec1"), QStringLiteral("part_0001.mp4"), 1.0);
  // The time carries no zone and is read as local time, which is what the QDateTime below is built
  // in.
  writeFile(folder(QStringLiteral("rec1")) + QStringLiteral("/session.json"), R"({"startedAt":"2024-05-01T10:20:30.000"})");
  Filing filing;
  const RecoveryResult result = run(RecordingSession::recoverAll(into(&filing)));
  EXPECT_EQ(result.recovered, 1);
  EXPECT_EQ(result.kept, 0);
  ASSERT_EQ(filing.filed.size(), 1u);
  EXPECT_EQ(filing.filed[0].startedAt, QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)));
  // The filing step gets a copy in the temporary folder, not the piece itself.
  EXPECT_TRUE(filing.filed[0].path.startsWith(QDir::tempPath() + QStringLiteral("/video_")));
  EXPECT_FALSE(filing.filed[0].bytes.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(filing.filed[0].path));  // no copy is left in the temporary folder
  EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("rec1"))));
  // Nothing is filed twice.
  EXPECT_EQ(run(RecordingSession::recoverAll(into(&filing))).recovered, 0);
  EXPECT_EQ(filing.filed.size(), 1u);
}

TEST_F(RecordingRecovery, SeveralPiecesAreJoinedIntoOneVideo) {
  // Made out of name order, so the order in which the files were created is not the order of their
  // names.
  piece(QStringLiteral("rec"), QStringLiteral("b.mp4"), 1.0);
  piece(QStringLiteral("rec"), QStringLiteral("a.mp4"), 1.0);
  piece(QStringLiteral("rec"), QStringLiteral("c.mp4"), 1.0);
  // An index beside a piece is no piece: it adds nothing to the video, and it goes with the
  // folder.
  writeFile(folder(QStringLiteral("rec")) + QStringLiteral("/c.mp4.idx"), "index");
  const QDateTime firstWritten(QDate(2024, 2, 3), QTime(4, 5, 6));
  // Makes a.mp4, first by name, the oldest piece as well; its time is then expected as the
  // recording's start.
  setModified(folder(QStringLiteral("rec")) + QStringLiteral("/a.mp4"), firstWritten);
  Filing filing;
  const RecoveryResult result = run(RecordingSession::recoverAll(into(&filing)));
  EXPECT_EQ(result.recovered, 1);
  ASSERT_EQ(filing.filed.size(), 1u);
  EXPECT_EQ(filing.filed[0].startedAt, firstWritten);  // no session.json, nor a dated folder name
  const auto length = filing.filed[0].length;
  ASSERT_TRUE(length);
  // Three pieces of one second; the length of one piece alone would show that they were not
  // joined.
  EXPECT_NEAR(double(length->count()), 3'000'000, 150'000);
  EXPECT_FALSE(QFileInfo::exists(filing.filed[0].path));  // the joined video was only on its way
  EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("rec"))));
}

// A session file that cannot be read never dates the recording by the
// recovery: its folder's name gives its start, else its first piece.
TEST_F(RecordingRecovery, ADamagedSessionDatesTheRecordingByItsFolderElseItsFirstPiece) {
  // The 250 ms check that the start is taken from the folder's name to the millisecond.
  const QDateTime started(QDate(2024, 3, 4), QTime(5, 6, 7, 250));
  // The number in the name is microseconds since the epoch, hence milliseconds times 1000.
  const QString cutOff = QStringLiteral("recording_%1").arg(started.toMSecsSinceEpoch() * 1000);
  piece(cutOff, QStringLiteral("part_0001.mp4"), 1.0);
  writeFile(folder(cutOff) + QStringLiteral("/session.json"), R"({"startedAt": "2024-0)");
  // A folder name may carry a further number after the time; the start must still be read from the
  // part before it.
  const QString piped = QStringLiteral("recording_%1_2").arg(started.addSecs(60).toMSecsSinceEpoch() * 1000);
  piece(piped, QStringLiteral("part_0001.mp4"), 1.0);
  // Opening a pipe that has no writer blocks, so a recovery that simply opened this session file
  // to read it would hang here.
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder(piped) + QStringLiteral("/session.json")).constData(), 0600), 0);
  const QString first = piece(QStringLiteral("rec"), QStringLiteral("part_0001.mp4"), 1.0);
  writeFile(folder(QStringLiteral("rec")) + QStringLiteral("/session.json"), "\xff\xfe not a session");
  setModified(first, started.addDays(-1));
  // Now is set to 2025, so a recording dated by the moment of its recovery would stand out among
  // starts in 2024.
  Clock::Override clock([] { return QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6)); });
  Filing filing;
  EXPECT_EQ(run(RecordingSession::recoverAll(into(&filing))).recovered, 3);
  std::vector<QDateTime> times;
  for (const Filed& filed : filing.filed) times.push_back(filed.startedAt);
  // The day-old start comes from the modification time of the piece in "rec", whose name holds no
  // date; the other two come from their folders' names.
  EXPECT_EQ(times, (std::vector<QDateTime>{started.addDays(-1), started, started.addSecs(60)}));
}

TEST_F(RecordingRecovery, EmptyPiecesGoAndPiecesThatDoNotPlayStay) {
  // Pieces of zero bytes hold nothing to lose: the folder is removed and counts neither as
  // recovered nor as kept.
  writeFile(folder(QStringLiteral("empty")) + QStringLiteral("/a.mp4"), "");
  writeFile(folder(QStringLiteral("empty")) + QStringLiteral("/b.mp4"), "");
  writeFile(folder(QStringLiteral("broken")) + QStringLiteral("/a.mp4"), "not a video at all");
  writeFile(folder(QStringLiteral("broken")) + QStringLiteral("/a.mp4.idx"), "index");
  writeFile(folder(QStringLiteral("broken")) + QStringLiteral("/session.json"), R"({"startedAt":"not a date"})");
  // The empty piece is dropped and the one beside it filed, so this folder is the one recovered.
  writeFile(folder(QStringLiteral("mixed")) + QStringLiteral("/a.mp4"), "");
  piece(QStringLiteral("mixed"), QStringLiteral("b.mp4"), 1.0);
  writeFile(folder(QStringLiteral("broken too")) + QStringLiteral("/a.mp4"), "not a video either");
  Filing filing;
  const RecoveryResult result = run(RecordingSession::recoverAll(into(&filing)));
  EXPECT_EQ(result.recovered, 1);
  // The two folders whose pieces hold text. With more than one kept, the notice names the root
  // instead of a single folder.
  EXPECT_EQ(result.kept, 2);
  EXPECT_EQ(keptNotice(result), QStringLiteral("2 recordings could not be saved: nothing in them plays. They are kept in \"%1\".")
                                    .arg(RecordingSession::root()));
  EXPECT_EQ(filing.filed.size(), 1u);
  EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("empty"))));
  EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("mixed"))));
  EXPECT_TRUE(QFileInfo::exists(folder(QStringLiteral("broken")) + QStringLiteral("/a.mp4")));
  EXPECT_TRUE(QFileInfo::exists(folder(QStringLiteral("broken")) + QStringLiteral("/a.mp4.idx")));
  EXPECT_TRUE(QFileInfo::exists(folder(QStringLiteral("broken")) + QStringLiteral("/session.json")));
}

// Joins by handing back a clip of a given length made beforehand.
RecordingSession::Media joiningTo(QString clip) {
  return {.join = [clip](QStringList) -> QCoro::Task<QString> { co_return clip; }};
}

TEST_F(RecordingRecovery, AJoinOutsideTheToleranceFilesThePiecesOneByOne) {
  piece(QStringLiteral("rec"), QStringLiteral("1.mp4"), 10.0);
  piece(QStringLiteral("rec"), QStringLiteral("2.mp4"), 5.0);
  {
    // The pieces add up to 15 s, so 16.6 s is 1.6 s off, just beyond the 1.5 s allowed. The block
    // ends this override before the next one is made.
    RecordingSession::MediaOverride join(joiningTo(clip(QStringLiteral("long.mp4"), 16.6)));
    Filing filing;
    filing.failOnCall = 0;  // the first attempt fails: nothing is deleted
    // One piece failed and the other was filed, yet the recording does not count as recovered
    // while a piece of it is left.
    EXPECT_EQ(run(RecordingSession::recoverAll(into(&filing))).recovered, 0);
    // The failure of the first piece did not stop the second from being tried.
    ASSERT_EQ(filing.filed.size(), 1u);
    // A piece is deleted as soon as it is filed, which keeps the next attempt from filing it a
    // second time.
    EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("rec")) + QStringLiteral("/2.mp4")));  // filed, so gone
    EXPECT_TRUE(QFileInfo::exists(folder(QStringLiteral("rec")) + QStringLiteral("/1.mp4")));
    Filing again;
    EXPECT_EQ(run(RecordingSession::recoverAll(into(&again))).recovered, 1);
    ASSERT_EQ(again.filed.size(), 1u);  // only the piece not filed before
    const auto length = again.filed[0].length;  // a copy of the 10 s piece
    ASSERT_TRUE(length);
    EXPECT_NEAR(double(length->count()), 10'000'000, 100'000);
    EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("rec"))));
  }
  piece(QStringLiteral("rec"), QStringLiteral("1.mp4"), 10.0);
  piece(QStringLiteral("rec"), QStringLiteral("2.mp4"), 5.0);
  // Now 1.4 s off the sum of 15 s, so the join is accepted.
  RecordingSession::MediaOverride join(joiningTo(clip(QStringLiteral("close.mp4"), 16.4)));
  Filing filing;
  EXPECT_EQ(run(RecordingSession::recoverAll(into(&filing))).recovered, 1);
  ASSERT_EQ(filing.filed.size(), 1u);
  // The joined file itself is passed on, under the path the join gave.
  EXPECT_EQ(filing.filed[0].path, scratch.file(QStringLiteral("close.mp4")));
}

// A piece as the camera writes it: H.264 pictures with a keyframe every
// second, AAC sound, in fragments of a second each.
QStringList recorded() {
  // The clips run at 25 pictures a second, so a keyframe interval of 25 gives one each second, and
  // a new fragment begins at each keyframe. The header at the front holds no pictures. A file cut
  // anywhere therefore still has its complete fragments before the cut.
  return {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("superfast"),
          QStringLiteral("-tune"), QStringLiteral("zerolatency"), QStringLiteral("-g"), QStringLiteral("25"),
          QStringLiteral("-bf"), QStringLiteral("0"), QStringLiteral("-movflags"),
          QStringLiteral("+frag_keyframe+empty_moov+default_base_moof")};
}

// The file's top-level boxes of `type` ("moof", "mdat"): where each begins
// and how long it is.
std::vector<std::pair<qint64, qint64>> boxes(const QByteArray& file, const QByteArray& type) {
  std::vector<std::pair<qint64, qint64>> found;
  for (qint64 at = 0; at + 8 <= file.size();) {
    const auto* head = reinterpret_cast<const unsigned char*>(file.constData() + at);
    // The bytes 00 00 01 10 give 272.
    const qint64 size = (qint64(head[0]) << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
    // A size below 8 cannot cover the box's own header, and a size of 0 would keep the loop at the
    // same place forever.
    if (size < 8) break;
    if (file.mid(at + 4, 4) == type) found.emplace_back(at, size);
    at += size;
  }
  return found;
}

// A recording cut off by a full disk, or by hand: what decodes of it is
// filed whole, and one of which nothing decodes stays where it is, told.
TEST_F(RecordingRecovery, ACutOffRecordingIsFiledAsFarAsItDecodesOrKeptAndTold) {
  const QByteArray whole = testing::readFile(makeClip(QStringLiteral("whole.mp4"), {.seconds = 3, .size = QStringLiteral("320x240"), .output = recorded()}));
  const auto moofs = boxes(whole, "moof");
  const auto mdats = boxes(whole, "mdat");
  // The cases below index all three fragments, so their number must be certain first.
  ASSERT_EQ(mdats.size(), 3u);
  ASSERT_EQ(moofs.size(), 3u);
  const QByteArray second = testing::readFile(makeClip(QStringLiteral("second.mp4"), {.seconds = 1, .size = QStringLiteral("320x240"), .output = recorded()}));
  struct Case {
    const char* what;
    qint64 cut;           // the cut piece's length
    bool afterAWholeOne;  // a whole piece of a second comes first
    double fromSeconds;   // what plays of the video filed; 0 when none is
    double toSeconds;
  };
  // A box's start plus 8 is its first byte of content. A cut a third into the last box leaves two
  // whole fragments and some pictures of the third, so 2 s or a little more plays. A hundred bytes
  // into the first box not even one picture is complete. A whole piece in front adds its own
  // second to these.
  const std::vector<Case> cases = {
      {"in the last fragment's pictures", mdats[2].first + 8 + mdats[2].second / 3, false, 2.0, 2.9},
      {"in its first picture", mdats[0].first + 8 + 100, false, 0, 0},
      {"right after its header", moofs[0].first, false, 0, 0},
      {"in the second fragment, after a whole piece", mdats[1].first + 8 + mdats[1].second / 2, true, 2.0, 2.9},
      {"in its first picture, after a whole piece", mdats[0].first + 8 + 100, true, 1.0, 1.2},
  };
  const QString kept = QStringLiteral(" It is kept in \"%1\".").arg(folder(QStringLiteral("rec")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one folder name, so nothing of the case before may remain.
    QDir(RecordingSession::root()).removeRecursively();
    // Named second even when it stands alone, so that a whole piece, when there is one, sorts in
    // front of it.
    const QString cut = folder(QStringLiteral("rec")) + QStringLiteral("/part_0002.mp4");
    writeFile(cut, whole.left(c.cut));
    if (c.afterAWholeOne) writeFile(folder(QStringLiteral("rec")) + QStringLiteral("/part_0001.mp4"), second);
    Filing filing;
    const RecoveryResult result = run(RecordingSession::recoverAll(into(&filing)));
    // A whole piece alone plays for at most 1.2 s, so an upper limit above that means the cut
    // piece gave something too: 2.9 is above 1.2, while 1.2 is not. Without a whole piece,
    // anything above 0 will do.
    const bool cutPlays = c.toSeconds > (c.afterAWholeOne ? 1.2 : 0);
    if (c.toSeconds > 0) {
      EXPECT_EQ(result.recovered, 1);
      ASSERT_EQ(filing.filed.size(), 1u);
      EXPECT_TRUE(filing.filed[0].decodes) << "the filed video does not decode to its end";
      ASSERT_TRUE(filing.filed[0].length);
      EXPECT_GE(double(filing.filed[0].length->count()) / 1e6, c.fromSeconds);
      EXPECT_LE(double(filing.filed[0].length->count()) / 1e6, c.toSeconds);
    } else {
      EXPECT_TRUE(filing.filed.empty()) << "filed " << filing.filed.size() << " video(s) of which nothing plays";
      EXPECT_EQ(result.recovered, 0);
    }
    if (cutPlays) {
      EXPECT_EQ(result.kept, 0);
      EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("rec"))));
      EXPECT_EQ(keptNotice(result), std::nullopt);
    } else {
      // Nothing of the cut piece plays: it stays as it was, and is told.
      EXPECT_EQ(result.kept, 1);
      // Compared byte by byte, since attempts to read or repair the piece must not change the
      // original.
      EXPECT_EQ(testing::readFile(cut), whole.left(c.cut));
      EXPECT_EQ(keptNotice(result).value_or(QString()),
                (c.afterAWholeOne ? QStringLiteral("Part of a recording could not be saved: nothing in that part plays.")
                                  : QStringLiteral("A recording could not be saved: nothing in it plays.")) +
                    kept);
    }
  }
}

// A piece whose header states far more than it holds (its header written
// first, its pictures cut off between two of them, so that all it holds
// decodes): what plays of it is filed, not the length its header claims,
// and the copies made on the way leave the temporary folder.
TEST_F(RecordingRecovery, APieceFarShorterThanItsHeaderIsFiledAsFarAsItPlays) {
  // Faststart puts the header in front of the pictures, so a file cut short still has it, stating
  // the full 60 s.
  const QString made = makeClip(QStringLiteral("whole.mp4"), {.seconds = 60, .sound = false,
                                                              .output = {QStringLiteral("-movflags"), QStringLiteral("+faststart")}});
  // The byte position of each picture in file order: 60 s at 25 a second makes 1500 lines.
  const QStringList pictures = testing::probeEntry(made, QStringLiteral("packet=pos"), QStringLiteral("v")).split(QLatin1Char('\n'));
  ASSERT_EQ(pictures.size(), 1500);
  const QString cut = folder(QStringLiteral("rec")) + QStringLiteral("/part_0001.mp4");
  // Cutting where picture 62 begins, counted from 0, leaves pictures 0 to 61 whole: about 2.5 s of
  // the 60 s claimed.
  writeFile(cut, testing::readFile(made).left(pictures[62].toLongLong()));  // 62 of its 1,500 pictures
  const QString temporary = AppFolders::temporary();
  const auto leftIn = [&temporary] {
    QStringList files;
    for (const QString& folder : {temporary, temporary + QStringLiteral("/camera")})
      for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) files << file.filePath();
    return files;
  };
  // Taken after the clip is made, so a difference at the end comes from the recovery.
  const QStringList before = leftIn();
  Filing filing;
  const RecoveryResult result = run(RecordingSession::recoverAll(into(&filing)));
  EXPECT_EQ(result.recovered, 1);
  ASSERT_EQ(filing.filed.size(), 1u);
  ASSERT_TRUE(filing.filed[0].length);
  // The limit leaves ample room above the 2.5 s that play and is still far below the 60 s of the
  // header.
  EXPECT_LT(double(filing.filed[0].length->count()) / 1e6, 5.0) << "filed with the length its header claims";
  EXPECT_TRUE(filing.filed[0].decodes);
  EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("rec"))));
  EXPECT_EQ(leftIn(), before) << "a copy made on the way stayed";
}

QCoro::Task<void> fileInRoll(CameraRoll* roll, QString path, QDateTime startedAt) {
  auto adding = roll->addOnce(std::move(path), CameraKind::video, QStringLiteral("video/mp4"),
                              startedAt.toMSecsSinceEpoch() * 1000);
  co_await std::move(adding);
}

// Pieces filed one by one under one start time take dated names of one
// stem: a file there of the same size but other bytes is no earlier copy.
TEST_F(RecordingRecovery, TwoPiecesOfOneSizeAndOtherBytesAreBothFiledWhenTheirJoinFails) {
  QByteArrayList bytes;
  ASSERT_TRUE(QDir().mkpath(folder(QStringLiteral("rec"))));
  // Both titles have five letters, so the two files come out equal in size and different in bytes.
  for (const char* title : {"first", "other"}) {
    const QString made = makeClip(QStringLiteral("%1.mp4").arg(QLatin1String(title)),
                                  {.sound = false, .output = {QStringLiteral("-metadata"), QStringLiteral("title=") + QLatin1String(title)}});
    bytes << testing::readFile(made);
    // The list has just grown, so its size numbers the pieces 1.mp4 and 2.mp4.
    ASSERT_TRUE(QFile::rename(made, folder(QStringLiteral("rec")) + QStringLiteral("/%1.mp4").arg(bytes.size())));
  }
  // The test means nothing unless both of these hold, so it stops here if the encoder made them
  // otherwise.
  ASSERT_EQ(bytes[0].size(), bytes[1].size());
  ASSERT_NE(bytes[0], bytes[1]);
  // One session means one start time, so both pieces ask the roll for the same dated name.
  writeFile(folder(QStringLiteral("rec")) + QStringLiteral("/session.json"), R"({"startedAt":"2024-05-03T09:30:00"})");
  // A join that throws is treated like one of the wrong length: the pieces are filed one by one.
  RecordingSession::MediaOverride join({.join = [](QStringList) -> QCoro::Task<QString> {
    throw std::runtime_error("the join failed");
  }});
  CameraRoll& cameraRoll = loadedRoll();
  const RecoveryResult result = run(RecordingSession::recoverAll([&cameraRoll](QString path, QDateTime startedAt) {
    return fileInRoll(&cameraRoll, std::move(path), std::move(startedAt));
  }));
  // Counts recordings, not videos: two videos were filed from this one folder.
  EXPECT_EQ(result.recovered, 1);
  ASSERT_EQ(items().size(), 2u);
  QByteArrayList filed;
  for (const CameraItem& item : items()) filed << testing::readFile(item.path());
  // The order in which the roll lists the two is not what is tested, so both lists are sorted
  // before they are compared.
  std::sort(filed.begin(), filed.end());
  std::sort(bytes.begin(), bytes.end());
  EXPECT_EQ(filed, bytes);
  EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("rec"))));
}

// The recovery removes only what a recording made in its folder: a folder
// in a piece's place, a pipe, a link or a file of another name stays
// whole, the folder with it, and is told at the start that finds it; a
// later start leaves it alone without telling it again.
TEST_F(RecordingRecovery, WhatTheProgramDidNotMakeInARecordingsFolderIsKeptWithItAndToldOnce) {
  const QString session = QStringLiteral("/session.json");
  const auto started = [&](const QString& name) {
    writeFile(folder(name) + session, R"({"startedAt":"2024-05-01T10:20:30.000"})");
  };
  // A folder in the place of the recording's only piece, holding a file.
  started(QStringLiteral("in a piece's place"));
  // Writing this file makes part_0001.mp4 a folder, which has the name of a piece but must not be
  // removed as one.
  const QString inner = folder(QStringLiteral("in a piece's place")) + QStringLiteral("/part_0001.mp4/kept.txt");
  writeFile(inner, "the user's words");
  Filing filing;
  RecoveryResult result = run(RecordingSession::recoverAll(into(&filing)));
  EXPECT_EQ(testing::readFile(inner), QByteArray("the user's words"));
  // What the recording wrote itself is still cleared away, even though the folder has to stay.
  EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("in a piece's place")) + session));
  // A single folder is named itself; several are told together by the root they lie in.
  EXPECT_EQ(keptNotice(result).value_or(QString()),
            QStringLiteral("Something this program did not make was found in a recording's folder. It is kept in \"%1\".")
                .arg(folder(QStringLiteral("in a piece's place"))));

  // More of them at the next start: each kept and told, the one told
  // before left alone.
  const QString outside = scratch.file(QStringLiteral("outside.txt"));
  writeFile(outside, "elsewhere");
  struct Case {
    const char* name;
    std::function<void(const QString& folder)> place;
    const char* kept;  // what stays in the folder
  };
  const Case cases[] = {
      {"a file of another name beside a piece that plays",
       [&](const QString& at) {
         // The helper wants the folder's name, not its path, so the last part is taken.
         piece(QFileInfo(at).fileName(), QStringLiteral("part_0001.mp4"), 1.0);
         writeFile(at + QStringLiteral("/notes.txt"), "notes");
       },
       "notes.txt"},
      {"a named pipe in a piece's place",
       [](const QString& at) {
         // Reading this would block, and it must be kept rather than deleted like an empty piece.
         ASSERT_EQ(::mkfifo(QFile::encodeName(at + QStringLiteral("/part_0002.mp4")).constData(), 0600), 0);
       },
       "part_0002.mp4"},
      {"a link to a file elsewhere",
       [&](const QString& at) { ASSERT_TRUE(QFile::link(outside, at + QStringLiteral("/part_0001.mp4.idx"))); },
       "part_0001.mp4.idx"},
  };
  for (const Case& c : cases) {
    // The session file comes first, because it creates the folder in which the pipe and the link
    // are then placed.
    started(QString::fromUtf8(c.name));
    c.place(folder(QString::fromUtf8(c.name)));
  }
  result = run(RecordingSession::recoverAll(into(&filing)));
  // Just the first case holds a piece that plays; the other two have nothing to file.
  EXPECT_EQ(result.recovered, 1);
  EXPECT_EQ(filing.filed.size(), 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // exists() follows a link to its target, so the second question also accepts a link that leads
    // nowhere.
    EXPECT_TRUE(QFileInfo(folder(QString::fromUtf8(c.name)) + QLatin1Char('/') + QLatin1String(c.kept)).exists() ||
                QFileInfo(folder(QString::fromUtf8(c.name)) + QLatin1Char('/') + QLatin1String(c.kept)).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(folder(QString::fromUtf8(c.name)) + session));
  }
  EXPECT_EQ(testing::readFile(folder(QString::fromUtf8(cases[0].name)) + QStringLiteral("/notes.txt")), QByteArray("notes"));
  // The link must not be followed either: the file it points to is left as it was.
  EXPECT_EQ(testing::readFile(outside), QByteArray("elsewhere"));
  EXPECT_EQ(testing::readFile(inner), QByteArray("the user's words"));
  // Three and not four: the folder told at the first start is still there but is not counted
  // again.
  EXPECT_EQ(keptNotice(result).value_or(QString()),
            QStringLiteral("Things this program did not make were found in 3 recordings' folders. They are kept in \"%1\".")
                .arg(RecordingSession::root()));

  result = run(RecordingSession::recoverAll(into(&filing)));
  EXPECT_EQ(keptNotice(result), std::nullopt) << "told again";
  EXPECT_EQ(testing::readFile(inner), QByteArray("the user's words"));
  EXPECT_EQ(filing.filed.size(), 1u);
}

TEST_F(RecordingRecovery, CapitalExtensionsAreNoPieces) {
  writeFile(folder(QStringLiteral("rec")) + QStringLiteral("/A.MP4"), "bytes");
  Filing filing;
  const RecoveryResult result = run(RecordingSession::recoverAll(into(&filing)));
  // Neither count can be below 0, so a sum of 0 means the file was neither filed nor told as kept.
  EXPECT_EQ(result.recovered + result.kept, 0);
  EXPECT_TRUE(filing.filed.empty());
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// Not a test of its own: the second process of the test below, started
// with the folder whose lock it is to hold; it holds it until its input
// closes.
TEST(RecordingLockHolder, HoldsTheLockUntilItsInputCloses) {
  const QString folder = qEnvironmentVariable("KELVO_TEST_HOLD_LOCK_OF");
  // In an ordinary run the variable is not set, and this test is passed over.
  if (folder.isEmpty()) GTEST_SKIP() << "run by RecordingRecovery.AFolderLockedByAnotherProcessIsLeftAlone";
  // The lock is held for as long as this object lives, which is to the end of the test body.
  auto lock = RecordingLock::take(folder);
  ASSERT_NE(lock, nullptr);
  std::fputs("held\n", stdout);
  // Output to a pipe is buffered, so without the flush the waiting process would not see the line
  // until this one ended.
  std::fflush(stdout);
  // Input ends when the parent closes its side, and also when the parent dies, so this process
  // does not outlive the test run.
  while (std::getchar() != EOF) {
  }
}

TEST_F(RecordingRecovery, AFolderLockedByAnotherProcessIsLeftAlone) {
  piece(QStringLiteral("live"), QStringLiteral("part_0001.mp4"), 1.0);
  const QString live = folder(QStringLiteral("live"));
  QProcess holder;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Added to a copy of the current environment, so the child still finds what it needs to start.
  environment.insert(QStringLiteral("KELVO_TEST_HOLD_LOCK_OF"), live);
  holder.setProcessEnvironment(environment);
  // The same executable, with a filter that picks out the one test holding the lock.
  holder.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=RecordingLockHolder.HoldsTheLockUntilItsInputCloses")});
  ASSERT_TRUE(holder.waitForStarted());
  QByteArray said;
  ASSERT_TRUE(testing::waitUntil(
      [&] {
        // Gathered over several reads, since the line may arrive in parts and among the test
        // framework's own output.
        said += holder.readAllStandardOutput();
        // A child that has ended will never say it, so the wait stops at once instead of lasting
        // the full minute.
        return said.contains("held\n") || holder.state() == QProcess::NotRunning;
      },
      std::chrono::seconds(60)));
  // Separates a child that holds the lock from one that failed, and prints what the child said.
  ASSERT_EQ(holder.state(), QProcess::Running) << said.toStdString();

  Filing filing;
  // The lock is surely held from here on, because the child speaks after taking it and keeps it
  // until its input closes.
  RecoveryResult result = run(RecordingSession::recoverAll(into(&filing)));
  EXPECT_EQ(result.recovered, 0);
  EXPECT_TRUE(filing.filed.empty());
  EXPECT_TRUE(QFileInfo::exists(live + QStringLiteral("/part_0001.mp4")));

  // The holder ends: the folder is free and filed.
  holder.closeWriteChannel();
  // Waits for the process to end, which is what frees the lock; a recovery started sooner could
  // still find the folder taken.
  ASSERT_TRUE(holder.waitForFinished(30000));
  result = run(RecordingSession::recoverAll(into(&filing)));
  EXPECT_EQ(result.recovered, 1);
  EXPECT_EQ(filing.filed.size(), 1u);
  EXPECT_FALSE(QFileInfo::exists(live));
}

TEST_F(RecordingRecovery, AFailedFilingIsAnsweredForTheMessage) {
  piece(QStringLiteral("rec"), QStringLiteral("part_0001.mp4"), 1.0);
  Filing filing;
  filing.failOnCall = 0;
  const RecoveryResult result = run(RecordingSession::recoverAll(into(&filing)));
  EXPECT_EQ(result.recovered, 0);
  // The exception of the filing step is handed back in the result instead of leaving recoverAll.
  // It must be set here, as rethrowing an empty pointer is undefined.
  ASSERT_TRUE(result.failure);
  try {
    std::rethrow_exception(result.failure);
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "the disk is full");
  }
  // A piece that could not be filed stays for the next start.
  EXPECT_TRUE(QFileInfo::exists(folder(QStringLiteral("rec")) + QStringLiteral("/part_0001.mp4")));
}

}  // namespace
}  // namespace kelvo
