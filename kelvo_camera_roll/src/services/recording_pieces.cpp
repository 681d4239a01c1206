/*
 * Files the recordings left in folders on disk and words the sentences that tell the user what was
 * kept. recoverAll() goes through the folders, takes each one's lock, reads its pieces and start
 * time, and has playableOf() judge the pieces. joinChecked() makes one video of the good ones;
 * that video, or each good one by itself when joining fails, goes to the caller's filing function.
 * A piece with content is deleted only after the video made from it is filed, and a folder is
 * removed only when no piece that must be kept is in it. Media work goes through the replaceable
 * functions behind media().
 */
#include "services/recording_pieces.h"

#include "services/ffmpeg_media_io.h"
#include "services/recording_lock.h"

#include "app_folders.h"
#include "clock.h"
#include "debug_log.h"
#include "json_files.h"
#include "local_time_text.h"
#include "worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelvo {
namespace {

constexpr char kArea[] = "pieces";

void note(const QString& text) { debugLog(kArea, text); }

// Zero also stands for a file that is not there, so callers treat missing and empty alike.
std::int64_t sizeOf(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() ? info.size() : 0;
}

// A recording folder as found on disk.
struct Folder {
  QString path;
  QStringList pieces;  // ascending by path
  // Microseconds since the epoch; nothing when the session file, the folder's name and the first
  // piece's file times all fail to tell.
  std::optional<std::int64_t> startedAt;
  bool recorded = false;  // a recording made something in it besides its lock
};

QStringList piecesIn(const QString& folder) {
  QStringList pieces;
  for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
    if (isRecordingPiece(entry)) pieces << entry.filePath();
  // This is also the order of joining, so piece names must sort in the order they were recorded.
  // The comparison goes character by character: "10.mp4" comes before "2.mp4".
  std::sort(pieces.begin(), pieces.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
  return pieces;
}

QStringList foldersIn(const QString& root) {
  QStringList paths;
  for (const QFileInfo& entry : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
    paths << entry.filePath();
  std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
  return paths;
}

void removePiece(const QString& piece) {
  QFile::remove(piece);
  QFile::remove(piece + QStringLiteral(".idx"));
}

QCoro::Task<bool> anyPieceLeft(QString folder) {
  auto looking = onWorker([folder] { return !piecesIn(folder).isEmpty(); });
  co_return co_await std::move(looking);
}

// The lock file does not count, because taking the lock creates it even in a folder that holds
// nothing of a recording.
bool holdsARecording(const QString& folder) {
  const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
  return std::any_of(entries.begin(), entries.end(), [](const QFileInfo& entry) {
    return isRecordingFile(entry) && entry.fileName() != RecordingLock::kName;
  });
}

// Removes what the recording made in `folder`; answers the names of what
// it did not make, which stay there with the folder.
QCoro::Task<QStringList> removeFolder(QString folder, std::shared_ptr<RecordingLock> lock) {
  auto removing = onWorker([folder, lock]() mutable {
    QStringList notMade;
    RecordingLock::removeFolder(folder, std::move(lock), &notMade);
    return notMade;
  });
  co_return co_await std::move(removing);
}

// What a recording's folder kept that the program did not make is told
// once: at the start that removes the recording from around it. A folder
// that holds nothing of a recording any more is only left alone.
void keepNotMade(RecoveryResult& result, const Folder& folder, const QStringList& notMade) {
  if (notMade.isEmpty()) return;
  note(folder.path + QStringLiteral(" holds what the program did not make, left there: ") + notMade.join(QStringLiteral(", ")));
  if (folder.recorded) result.notMadeIn << folder.path;
}

void removeTemporary(const QString& path) {
  // A file that is already gone counts as deleted. One that stays is only logged, so a leftover
  // temporary file does not stop the recovery.
  if (!QFile::remove(path) && QFileInfo::exists(path)) note(QStringLiteral("could not delete ") + path);
}

QCoro::Task<QString> copyToTemporary(QString piece) {
  auto copying = onWorker([piece] {
    const QString target = AppFolders::temporary() + QStringLiteral("/video_%1.mp4").arg(Clock::nowMicros());
    // QFile::copy() does not overwrite, so a name already taken ends up here too; joinChecked()
    // turns the exception into a failed join.
    if (!QFile::copy(piece, target)) throw std::runtime_error(("could not copy " + piece + " to " + target).toStdString());
    return target;
  });
  co_return co_await std::move(copying);
}

// When the recording in `folder` started, for one whose session file does
// not say: the time its folder was named after ("recording_<microseconds>",
// numbered or not), else the earliest time its first piece's file gives.
std::optional<std::int64_t> startWithoutSession(const QString& folder, const QStringList& pieces) {
  // Eighteen digits at most, so that the number fits an int64: "recording_1700000000000000_2"
  // gives 1700000000000000, and a longer number falls through to the file times.
  static const QRegularExpression named(QStringLiteral("^recording_([0-9]{1,18})(_[0-9]+)?$"));
  const QRegularExpressionMatch match = named.match(QFileInfo(folder).fileName());
  if (match.hasMatch()) return match.captured(1).toLongLong();
  if (pieces.isEmpty()) return std::nullopt;
  const QFileInfo first(pieces.front());
  QDateTime at = first.lastModified();
  // Some file systems give no birth time, and a copied file can be born after its last change, so
  // the earlier of the valid times is taken.
  if (const QDateTime born = first.birthTime(); born.isValid() && (!at.isValid() || born < at)) at = born;
  if (!at.isValid()) return std::nullopt;
  return at.toMSecsSinceEpoch() * 1000;
}

// A piece that plays this much less than its headers state lost its end.
constexpr RecordingSession::Length kStatedSlack = std::chrono::milliseconds(500);

QString milliseconds(RecordingSession::Length length) { return QString::number(length.count() / 1000); }

}  // namespace

namespace {

std::optional<QString> notMadeNotice(const RecoveryResult& result) {
  if (result.notMadeIn.isEmpty()) return std::nullopt;
  if (result.notMadeIn.size() == 1)
    return QStringLiteral("Something this program did not make was found in a recording's folder. It is kept in \"%1\".")
        .arg(QDir::toNativeSeparators(result.notMadeIn.front()));
  return QStringLiteral("Things this program did not make were found in %1 recordings' folders. They are kept in \"%2\".")
      .arg(result.notMadeIn.size())
      .arg(QDir::toNativeSeparators(RecordingSession::root()));
}

// `unsaved` counts recordings without any playable piece, while `kept` counts pieces. With kept
// above zero and unsaved zero, every recording concerned had something that plays, so the sentence
// speaks of a part.
std::optional<QString> keptPiecesNotice(const RecoveryResult& result) {
  if (result.kept <= 0) return std::nullopt;
  QString sentence;
  if (result.unsaved == 1) {
    sentence = QStringLiteral("A recording could not be saved: nothing in it plays.");
  } else if (result.unsaved > 1) {
    sentence = QStringLiteral("%1 recordings could not be saved: nothing in them plays.").arg(result.unsaved);
  } else {
    sentence = QStringLiteral("Part of a recording could not be saved: nothing in that part plays.");
  }
  // keptIn has one entry for each folder, not for each piece: three kept pieces of one recording
  // give "They are kept in" with that folder's own path, while pieces from two folders give the
  // common root.
  const QString where = result.keptIn.size() == 1 ? result.keptIn.front() : RecordingSession::root();
  sentence += (result.kept == 1 ? QStringLiteral(" It is kept in \"%1\".") : QStringLiteral(" They are kept in \"%1\"."))
                  .arg(QDir::toNativeSeparators(where));
  return sentence;
}

}  // namespace

std::optional<QString> keptNotice(const RecoveryResult& result) {
  const std::optional<QString> pieces = keptPiecesNotice(result);
  const std::optional<QString> notMade = notMadeNotice(result);
  if (pieces && notMade) return *pieces + QLatin1Char(' ') + *notMade;
  return pieces ? pieces : notMade;
}

bool isRecordingPiece(const QFileInfo& entry) {
  return entry.isFile() && entry.filePath().endsWith(QStringLiteral(".mp4"));
}

bool isRecordingFile(const QFileInfo& entry) {
  // isFile() is also true for a link to a file, so links are ruled out separately.
  if (!entry.isFile() || entry.isSymLink()) return false;
  // What the atomic write of "session.json" leaves when a kill cuts it off.
  static const QRegularExpression writing(QStringLiteral("^session\\.json\\.[A-Za-z0-9]{6}$"));
  const QString name = entry.fileName();
  return isRecordingPiece(entry) || name.endsWith(QStringLiteral(".mp4.idx")) || name == QStringLiteral("session.json") ||
         name == RecordingLock::kName || writing.match(name).hasMatch();
}

// The start in microseconds, which recoverAll() divides by 1000 for Qt. Nothing for a session file
// that is missing, broken or without the key, in which case recoverAll() goes on to
// startWithoutSession().
std::optional<std::int64_t> startOf(const QString& folder) {
  const JsonRead read = readJsonFile(folder + QStringLiteral("/session.json"), 1 << 20);
  if (read.status != JsonReadStatus::ok || !read.value.is_object()) return std::nullopt;
  const auto found = read.value.find("startedAt");
  if (found == read.value.end()) return std::nullopt;
  // Reading a value of another type as a string would throw, so its JSON text is given to the
  // parser, which decides whether it is a time.
  const QString text = QString::fromStdString(found->is_string() ? found->get<std::string>() : found->dump());
  return parseIsoTime(text);
}

// One table for the whole process, made at first use. The functions are looked up at each call, so
// a MediaOverride has to live until the recovery it is meant for has ended.
RecordingSession::Media& RecordingSession::media() {
  static Media current{[](QString path) { return videoLength(std::move(path)); },
                       [](QStringList paths) { return joinAll(std::move(paths)); },
                       [](QString path) { return playingLength(std::move(path)); },
                       [](QString path) { return wholePacketsOf(std::move(path)); }};
  return current;
}

// The whole table is copied before any entry changes, and the destructor puts that copy back, so
// nested overrides must end in the reverse order of their making. A function left empty in `media`
// keeps the one in force.
RecordingSession::MediaOverride::MediaOverride(Media media) : previous_(RecordingSession::media()) {
  Media& current = RecordingSession::media();
  if (media.length) current.length = std::move(media.length);
  if (media.join) current.join = std::move(media.join);
  if (media.plays) current.plays = std::move(media.plays);
  if (media.wholePackets) current.wholePackets = std::move(media.wholePackets);
}
RecordingSession::MediaOverride::~MediaOverride() { RecordingSession::media() = std::move(previous_); }

QString RecordingSession::root() { return AppFolders::applicationSupportPath() + QStringLiteral("/recording_parts"); }

bool RecordingSession::withinTolerance(Length joined, Length summed) {
  const std::int64_t totalMs = summed.count() / 1000;
  // Five percent of the sum, but at least 1.5 seconds: pieces of 10 s together allow 1500 ms,
  // where five percent would be 500, and pieces of 60 s allow 3000 ms. A joined video that is too
  // long fails just like one that is too short.
  const std::int64_t tolerance = std::clamp<std::int64_t>(std::llround(double(totalMs) * 0.05), 1500, 1073741824);
  return std::llabs(joined.count() - summed.count()) <= tolerance * 1000;
}

// The joined video is read through as the pieces were: it passes only when
// all of it decodes, and then for as long as the pieces together play.
QCoro::Task<bool> RecordingSession::checks(QString joined, std::vector<Length> lengths) {
  // A missing or empty result is refused before any decoding is tried.
  if (sizeOf(joined) <= 0) co_return false;
  auto reading = media().plays(joined);
  const std::optional<Length> joinedLength = co_await std::move(reading);
  Length summed{0};
  for (const Length& length : lengths) summed += length;
  if (!joinedLength) {
    note(joined + QStringLiteral(" does not play to its end"));
    co_return false;
  }
  note(QStringLiteral("joined %1 ms, pieces %2 ms").arg(joinedLength->count() / 1000).arg(summed.count() / 1000));
  co_return withinTolerance(*joinedLength, summed);
}

// A piece plays as it is when all of it decodes and it lasts about as long
// as its headers state. Else its end was cut off (a full disk, a kill):
// a copy of its whole packets stands for it when all of that decodes.
QCoro::Task<std::optional<RecordingSession::Playable>> RecordingSession::playableOf(QString piece) {
  auto reading = media().plays(piece);
  const std::optional<Length> plays = co_await std::move(reading);
  if (plays) {
    auto asking = media().length(piece);
    const std::optional<Length> stated = co_await std::move(asking);
    // With 10000 ms stated, a piece that plays 9700 passes and one that plays 9400 goes on to the
    // copy. Playing longer than stated passes too, as the difference is then negative, and without
    // a stated length there is nothing to hold against the piece.
    if (!stated || *stated - *plays <= kStatedSlack) co_return Playable{piece, piece, *plays};
    note(QStringLiteral("%1 plays %2 ms of the %3 ms it states").arg(piece, milliseconds(*plays), milliseconds(*stated)));
  }
  // Declared outside the try, so that a copy already made can still be removed below when reading
  // it throws or finds that it does not play.
  std::optional<QString> copy;
  try {
    auto copying = media().wholePackets(piece);
    copy = co_await std::move(copying);
    auto rereading = media().plays(*copy);
    const std::optional<Length> copyPlays = co_await std::move(rereading);
    if (copyPlays) {
      note(QStringLiteral("%1 plays up to %2 ms: its whole packets stand for it").arg(piece, milliseconds(*copyPlays)));
      // The copy now belongs to the caller, which removes it after filing. The original path goes
      // along because that is the file to delete once the video is filed.
      co_return Playable{piece, *copy, *copyPlays};
    }
  } catch (const std::exception& error) {
    note(QStringLiteral("could not copy what plays of %1: %2").arg(piece, QString::fromUtf8(error.what())));
  }
  if (copy) removeTemporary(*copy);
  co_return std::nullopt;
}

// Gives a temporary video that the caller must remove, or nothing. A failed join and a failed
// check end the same way, so recoverAll() can fall back to filing the videos one by one.
QCoro::Task<std::optional<QString>> RecordingSession::joinChecked(QStringList videos, std::vector<Length> lengths) {
  try {
    QString joined;
    if (videos.size() == 1) {
      // A single video is copied and not handed on itself: the result is deleted as temporary
      // afterwards, while the piece must survive a filing that fails.
      auto copying = copyToTemporary(videos.front());
      joined = co_await std::move(copying);
    } else {
      auto joining = media().join(videos);
      joined = co_await std::move(joining);
    }
    auto checking = checks(joined, std::move(lengths));
    if (co_await std::move(checking)) {
      note(QStringLiteral("joined and checked, ") + joined);
      co_return joined;
    }
    note(QStringLiteral("the joined video did not check out, ") + joined);
    removeTemporary(joined);
  } catch (const std::exception& error) {
    note(QStringLiteral("join failed: ") + QString::fromUtf8(error.what()));
  }
  co_return std::nullopt;
}

// An error in filing one video is noted in the result and the loop goes on. Another exception that
// reaches the outer catch ends the loop, is logged, and leaves the caller with what was gathered
// up to then.
QCoro::Task<RecoveryResult> RecordingSession::recoverAll(FileVideo fileVideo) {
  RecoveryResult result;
  try {
    const QString folderRoot = root();
    if (!QFileInfo(folderRoot).isDir()) co_return result;
    auto listing = onWorker([folderRoot] { return foldersIn(folderRoot); });
    const QStringList paths = co_await std::move(listing);
    for (const QString& path : paths) {
      // A folder whose lock is held is being recorded into or handed over,
      // by this program or another one: it is not ours to take. Ours stays
      // locked while it is filed.
      auto locking = onWorker([path] { return std::shared_ptr<RecordingLock>(RecordingLock::take(path)); });
      std::shared_ptr<RecordingLock> lock = co_await std::move(locking);
      if (!lock) {
        note(path + QStringLiteral(" is in use: left alone"));
        continue;
      }
      // Read only once the lock is held, so that no recorder that respects the lock is still
      // adding pieces to the list.
      auto reading = onWorker([path] {
        const QStringList pieces = piecesIn(path);
        std::optional<std::int64_t> started = startOf(path);
        if (!started) started = startWithoutSession(path, pieces);
        return Folder{path, pieces, started, holdsARecording(path)};
      });
      const Folder folder = co_await std::move(reading);
      note(QStringLiteral("recovering ") + folder.path);
      // The present time is the last resort, for a folder that gives no start at all. A known
      // start is cut to milliseconds: 1700000000123456 becomes 1700000000123.
      QDateTime startedAt = Clock::now();
      if (folder.startedAt) startedAt = QDateTime::fromMSecsSinceEpoch(*folder.startedAt / 1000).toLocalTime();
      std::vector<Playable> good;
      int waiting = 0;
      for (const QString& piece : folder.pieces) {
        const std::int64_t size = sizeOf(piece);
        if (size <= 0) {
          // An empty piece holds nothing to save. Counted as waiting, it would keep the folder and
          // show up in the user's notice.
          QFile::remove(piece);
          continue;
        }
        auto judging = playableOf(piece);
        std::optional<Playable> playable = co_await std::move(judging);
        if (playable) {
          good.push_back(std::move(*playable));
        } else {
          ++waiting;
          const bool idx = QFileInfo::exists(piece + QStringLiteral(".idx"));
          note(piece + QStringLiteral(" has nothing that plays") + (idx ? QStringLiteral(" (its .idx left)") : QString()) +
               QStringLiteral(": kept"));
        }
      }
      result.kept += waiting;
      if (waiting > 0) result.keptIn << folder.path;
      // Only a recording without a single playable piece counts as unsaved; one with some good
      // pieces just adds its bad ones to `kept`.
      if (good.empty() && waiting > 0) ++result.unsaved;
      if (!good.empty()) {
        QStringList playing;
        std::vector<Length> lengths;
        QStringList sources;
        for (const Playable& playable : good) {
          playing << playable.video;
          lengths.push_back(playable.length);
          sources << playable.piece;
        }
        auto joining = joinChecked(playing, lengths);
        const std::optional<QString> joined = co_await std::move(joining);
        // Each video with the pieces it was made of.
        std::vector<std::pair<QString, QStringList>> videos;
        if (joined) {
          videos.emplace_back(*joined, sources);
        } else {
          // Each video carries only its own piece here, so when one cannot be filed, the pieces of
          // the others can still go. All of them are filed under the same start time.
          for (const Playable& playable : good) videos.emplace_back(playable.video, QStringList{playable.piece});
        }
        bool allFiled = true;
        for (const auto& [video, sources] : videos) {
          try {
            auto filing = fileVideo(video, startedAt);
            co_await std::move(filing);
          } catch (const std::exception& error) {
            // The pieces of this video stay on disk for the next recovery, and the remaining
            // videos are still tried. Only the first error is kept for the caller; later ones are
            // just logged.
            allFiled = false;
            if (!result.failure) result.failure = std::current_exception();
            note(QStringLiteral("could not file %1: %2").arg(video, QString::fromUtf8(error.what())));
            continue;
          }
          // Filed: its pieces go now, so no later failure files it twice.
          for (const QString& piece : sources) removePiece(piece);
        }
        // The roll keeps its own copy; the joined one and the copies of
        // whole packets were only on their way.
        if (joined) removeTemporary(*joined);
        // The copies go even when filing failed, because the original pieces are still in the
        // folder and the next recovery can make the copies again.
        for (const Playable& playable : good)
          if (playable.copied()) removeTemporary(playable.video);
        if (allFiled) {
          ++result.recovered;
          // RecordingLock::removeFolder() deletes pieces too, so calling it with an unplayable
          // piece still inside would lose that piece. The disk is asked, and not `waiting`,
          // because a filed piece that could not be deleted also shows up there.
          auto looking = anyPieceLeft(folder.path);
          if (!co_await std::move(looking)) {
            auto removing = removeFolder(folder.path, std::move(lock));
            keepNotMade(result, folder, co_await std::move(removing));
          }
          note(QStringLiteral("recovered ") + folder.path + (waiting > 0 ? QStringLiteral(", %1 kept").arg(waiting) : QString()));
        }
      } else if (waiting == 0) {
        // The folder had no pieces or only empty ones, so nothing of a recording is lost with it.
        // It counts neither as recovered nor as unsaved.
        auto removing = removeFolder(folder.path, std::move(lock));
        keepNotMade(result, folder, co_await std::move(removing));
      }
    }
  } catch (const std::exception& error) {
    note(QStringLiteral("recovery: ") + QString::fromUtf8(error.what()));
  }
  co_return result;
}

}  // namespace kelvo
