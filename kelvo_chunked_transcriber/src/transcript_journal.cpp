#include "transcript_journal.h"

#include "app_folders.h"
#include "debug_log.h"
#include "json_files.h"
#include "kept_aside.h"
#include "micro_time.h"
#include "worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace kelvo {
namespace {

constexpr qint64 kLargestJournal = 64LL * 1024 * 1024;

// No piece's span says more than this: a longer text is not what the
// recogniser wrote, and laying it out would hold the screen up.
constexpr qsizetype kLongestSpanText = 4096;

std::int64_t wholeMs(std::chrono::microseconds duration) { return duration.count() / 1000; }

// Whether every span lies inside the piece its key names, in order (start
// before end) and of a sane length. Times are whole milliseconds, so an
// end may pass the piece's end by the one the key's rounding lost.
bool spansFit(const std::string& key, const std::vector<TimedWords>& words) {
  const QStringList parts = QString::fromStdString(key).split(QLatin1Char('-'));
  if (parts.size() != 2) return false;
  bool startOk = false, lengthOk = false;
  const qint64 start = parts[0].toLongLong(&startOk);
  const qint64 length = parts[1].toLongLong(&lengthOk);
  if (!startOk || !lengthOk || start < 0 || length <= 0 || start > kLongestMillis - length) return false;
  return std::all_of(words.begin(), words.end(), [&](const TimedWords& span) {
    const std::int64_t from = wholeMs(span.start()), to = wholeMs(span.end());
    return from >= start && from <= to && to <= start + length + 1 && span.text().size() <= kLongestSpanText;
  });
}

// The pieces stored in `file`; none when it is missing, out of reach or
// damaged. A damaged journal is kept aside first, so the next write starts
// a new one beside it; one that cannot be kept aside answers nothing.
std::optional<TranscriptJournal::Pieces> storedPieces(const QString& file) {
  StoredRead journal = readStoredFile(file, kLargestJournal);
  if (journal.status == JsonReadStatus::missing) return TranscriptJournal::Pieces{};
  if (journal.status == JsonReadStatus::inaccessible) {
    debugLog("transcript journal", QStringLiteral("%1: %2").arg(file, journal.error));
    return std::nullopt;
  }
  std::optional<TranscriptJournal::Pieces> read;
  if (journal.status == JsonReadStatus::ok) read = TranscriptJournal::readPieces(journal.bytes);
  if (read) return read;
  const QString why = journal.status == JsonReadStatus::ok ? QStringLiteral("the journal is not a JSON object") : journal.error;
  const std::optional<QString> aside = moveAside(file);
  if (!aside) {
    debugLog("transcript journal", QStringLiteral("%1: %2, and it could not be kept aside").arg(file, why));
    return std::nullopt;
  }
  debugLog("transcript journal", QStringLiteral("%1: %2; kept aside as %3, starting it again").arg(file, why, *aside));
  return TranscriptJournal::Pieces{};
}

// `own` followed by the stored pieces it lacks.
TranscriptJournal::Pieces withStored(TranscriptJournal::Pieces own, TranscriptJournal::Pieces stored) {
  for (auto& piece : stored) {
    const bool known = std::any_of(own.begin(), own.end(), [&](const auto& mine) { return mine.first == piece.first; });
    if (!known) own.push_back(std::move(piece));
  }
  return own;
}

}  // namespace

QString TranscriptJournal::keyOf(Duration start, Duration length) {
  return QStringLiteral("%1-%2").arg(wholeMs(start)).arg(wholeMs(length));
}

QString TranscriptJournal::hash(const QString& text) {
  std::uint64_t value = 0xcbf29ce484222325ULL;
  for (const char byte : text.toUtf8()) {
    value ^= static_cast<std::uint8_t>(byte);
    value *= 0x100000001b3ULL;
  }
  return QStringLiteral("%1").arg(value, 16, 16, QLatin1Char('0'));
}

std::optional<TranscriptJournal::Pieces> TranscriptJournal::readPieces(const QByteArray& text) {
  const std::optional<Json> parsed = parseJson(text.toStdString());
  if (!parsed || !parsed->is_object()) return std::nullopt;
  Pieces pieces;
  const auto found = parsed->find("pieces");
  if (found == parsed->end() || !found->is_object()) return pieces;
  for (auto member = found->begin(); member != found->end(); ++member) {
    std::optional<std::vector<TimedWords>> words = TimedWords::listFromJson(member.value());
    if (!words) continue;
    if (!spansFit(member.key(), *words)) {
      // Recognised again by the run that reads it.
      debugLog("transcript journal",
               QStringLiteral("a piece with spans outside it is not taken: ") + QString::fromStdString(member.key()));
      continue;
    }
    pieces.emplace_back(QString::fromStdString(member.key()), std::move(*words));
  }
  return pieces;
}

Json TranscriptJournal::toJson(const Pieces& pieces) {
  Json members = Json::object();
  for (const auto& [key, words] : pieces) members[key.toStdString()] = TimedWords::listToJson(words);
  Json journal = Json::object();
  journal["pieces"] = std::move(members);
  return journal;
}

std::optional<TranscriptJournal> TranscriptJournal::open(const QString& path, const QString& language,
                                                         const QString& model) {
  try {
    const QFileInfo recording(path);
    if (!recording.exists()) return std::nullopt;
    const std::int64_t modifiedMs = recording.lastModified().toMSecsSinceEpoch();
    // Joined, not substituted: a "%2" in the path stays as it is.
    const QString name = hash(QStringList{recording.absoluteFilePath(), QString::number(recording.size()),
                                          QString::number(modifiedMs), language, model}
                                  .join(QLatin1Char('|')));
    const QString file = AppFolders::join(AppFolders::join(AppFolders::applicationSupportPath(),
                                                           QStringLiteral("transcripts")),
                                          name + QStringLiteral(".json"));
    std::optional<Pieces> pieces = storedPieces(file);
    // A journal that can be neither read nor kept aside is not written over.
    if (!pieces) return std::nullopt;
    return TranscriptJournal(file, std::move(*pieces));
  } catch (const std::exception& error) {
    debugLog("transcript journal", error);
  }
  return std::nullopt;
}

const std::vector<TimedWords>* TranscriptJournal::find(Duration start, Duration length) const {
  const QString key = keyOf(start, length);
  for (const auto& [pieceKey, words] : pieces_) {
    if (pieceKey == key) return &words;
  }
  return nullptr;
}

QCoro::Task<void> TranscriptJournal::put(Duration start, Duration length, std::vector<TimedWords> words) {
  const QString key = keyOf(start, length);
  bool replaced = false;
  for (auto& [pieceKey, pieceWords] : pieces_) {
    if (pieceKey == key) {
      pieceWords = words;
      replaced = true;
    }
  }
  if (!replaced) pieces_.emplace_back(key, std::move(words));
  const QString file = file_;
  try {
    // Another run on the same recording may have stored pieces since this
    // one read the journal: they are kept beside this run's own.
    auto writing = onWorker([file, pieces = pieces_] {
      static QMutex writingJournals;  // this process's runs merge one at a time
      QMutexLocker guard(&writingJournals);
      if (!QDir().mkpath(QFileInfo(file).absolutePath())) throw std::runtime_error("cannot make the transcripts folder");
      std::optional<Pieces> stored = storedPieces(file);
      if (!stored) throw std::runtime_error("the stored journal can be neither read nor kept aside");
      writeFileAtomic(file, QByteArray::fromStdString(toJson(withStored(pieces, std::move(*stored))).dump()));
    });
    co_await std::move(writing);
  } catch (const std::exception& error) {
    debugLog("transcript journal save", error);
  }
}

}  // namespace kelvo
