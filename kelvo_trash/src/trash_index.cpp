/*
 * Reads, mends and writes the list of one bin. loadBin and peekBin both read the index, scan the
 * folder for stamped items that no entry names and append those; only loadBin sets a damaged index
 * aside and writes the result. The paths of set-aside and unopened indexes wait in static lists
 * behind one mutex until the take functions empty them.
 */
#include "trash_index.h"

#include "debug_log.h"
#include "trash_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

namespace kelvo {
namespace {

constexpr std::string_view kArea = "trash";
const QString kIndexName = QStringLiteral("index.json");

struct Stamped {
  std::int64_t micros;
  QString name;
};

// "<microseconds>_<name>", the name of every item the bin holds.
std::optional<Stamped> stampedName(const QString& fileName) {
  // The digits end at the first underscore: "12_a_b" gives 12 and "a_b". "index.json" does not
  // match, so the scan of the bin passes over the index itself.
  static const QRegularExpression pattern(QStringLiteral("^([0-9]+)_(.+)$"));
  // relocate writes its unfinished copies under ".part" names, and these must not be listed as
  // items.
  if (fileName.endsWith(QLatin1String(".part"))) return std::nullopt;
  const QRegularExpressionMatch match = pattern.match(fileName);
  if (!match.hasMatch()) return std::nullopt;
  bool ok = false;
  const std::int64_t micros = match.captured(1).toLongLong(&ok);
  // Digits too large for 64 bits fail here, so such a name counts as unstamped.
  if (!ok) return std::nullopt;
  return Stamped{micros, match.captured(2)};
}

// The set-aside copies not yet taken, filled on the workers.
QMutex& setAsideLock() {
  static QMutex lock;
  return lock;
}
QStringList& setAsideCopies() {
  static QStringList copies;
  return copies;
}

// The indexes that could not be opened: those not yet taken, and every one
// found this run, so each is told once.
QStringList& unreadableIndexes() {
  static QStringList indexes;
  return indexes;
}
QSet<QString>& unreadableFound() {
  static QSet<QString> found;
  return found;
}

std::vector<TrashEntry> merged(const IndexRead& read, const std::vector<TrashEntry>& unlisted) {
  std::vector<TrashEntry> entries = read.entries;
  entries.insert(entries.end(), unlisted.begin(), unlisted.end());
  return entries;
}

}  // namespace

void writeIndexFileAtomic(const QString& path, const QByteArray& bytes) { writeFileAtomic(path, bytes); }

QString indexPathOf(const QString& bin) { return TrashPaths::join(bin, kIndexName); }

IndexRead readIndex(const QString& bin) {
  IndexRead result;
  JsonRead read = readJsonFile(indexPathOf(bin));
  if (read.status == JsonReadStatus::missing) return result;
  // Damage is assumed from here on, so each early return below reports it; only a read without
  // problems lifts it at the end.
  result.state = IndexRead::State::damaged;
  if (read.status == JsonReadStatus::unreadable || read.status == JsonReadStatus::inaccessible) {
    // This flag makes loadBin throw and leave the file in place rather than rename it.
    result.outOfReach = read.status == JsonReadStatus::inaccessible;
    result.problems << read.error;
    return result;
  }
  if (!read.value.is_array()) {
    result.problems << QStringLiteral("%1 does not hold a list").arg(indexPathOf(bin));
    return result;
  }
  for (const Json& element : read.value) {
    auto entry = TrashEntry::fromJson(element);
    if (!entry) {
      result.problems << QStringLiteral("an element is not an entry");
    } else if (!TrashPaths::directlyIn(entry->bin(), bin) || !stampedName(TrashPaths::nameOf(entry->bin()))) {
      // One bad element does not cost the others: the good entries are kept, but the recorded
      // problem still marks the whole index as damaged.
      result.problems << QStringLiteral("skipped %1: it is not an item of the bin %2").arg(entry->bin(), bin);
    } else {
      result.entries.push_back(std::move(*entry));
    }
  }
  if (result.problems.isEmpty()) result.state = IndexRead::State::intact;
  return result;
}

std::vector<TrashEntry> unlistedItems(const QString& bin, const std::vector<TrashEntry>& listed) {
  QSet<QString> names;
  for (const TrashEntry& entry : listed) names.insert(TrashPaths::nameOf(entry.bin()));
  std::vector<std::pair<Stamped, TrashEntry>> found;
  QDirIterator children(bin, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (children.hasNext()) {
    children.next();
    const QString fileName = children.fileName();
    if (names.contains(fileName)) continue;
    const auto stamped = stampedName(fileName);
    if (!stamped) continue;
    const QString path = TrashPaths::join(bin, fileName);
    const auto kind = TrashPaths::entity(path);
    // The item can vanish between the listing and this look at it; it is then left out.
    if (!kind) continue;
    found.emplace_back(*stamped, TrashEntry(path, QString(), stamped->micros, *kind == TrashPaths::Kind::folder));
  }
  // Stamps are compared as numbers, since as text "10_a" would come before "9_b".
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first.micros < b.first.micros; });
  std::vector<TrashEntry> entries;
  for (auto& [stamped, entry] : found) entries.push_back(std::move(entry));
  return entries;
}

void writeIndex(const QString& bin, const std::vector<TrashEntry>& entries, const IndexWriter& writer) {
  if (!QDir().mkpath(bin)) throw TrashFileError(QStringLiteral("The trash folder cannot be made"), bin);
  Json array = Json::array();
  for (const TrashEntry& entry : entries) array.push_back(entry.toJson());
  // With the replace handler, invalid UTF-8 in a text is written as a replacement character; the
  // default handler would throw and the index could not be written.
  writer(indexPathOf(bin), QByteArray::fromStdString(array.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

QStringList takeSetAsideIndexes() {
  QMutexLocker guard(&setAsideLock());
  // The list is emptied in the same locked step that reads it, so two threads cannot both be given
  // the same path.
  return std::exchange(setAsideCopies(), {});
}

QStringList takeUnreadableIndexes() {
  QMutexLocker guard(&setAsideLock());
  return std::exchange(unreadableIndexes(), {});
}

std::vector<TrashEntry> peekBin(const QString& bin) {
  const IndexRead read = readIndex(bin);
  return merged(read, unlistedItems(bin, read.entries));
}

std::vector<TrashEntry> loadBin(const QString& bin, std::int64_t now, const IndexWriter& writer) {
  const IndexRead read = readIndex(bin);
  const std::vector<TrashEntry> unlisted = unlistedItems(bin, read.entries);
  // A missing index with nothing unlisted ends here too, so no index file is made for an empty
  // bin. A damaged one goes on even when no item is unlisted.
  if (read.state != IndexRead::State::damaged && unlisted.empty()) return read.entries;

  if (read.outOfReach) {
    const QString index = indexPathOf(bin);
    {
      QMutexLocker guard(&setAsideLock());
      // takeUnreadableIndexes empties the waiting list but not this set, so a later load of the
      // same index throws again without queueing its path again.
      if (!unreadableFound().contains(index)) {
        unreadableFound().insert(index);
        unreadableIndexes() << index;
      }
    }
    throw TrashFileError(QStringLiteral("The trash list cannot be read"), index);
  }
  if (read.state == IndexRead::State::damaged) {
    const QString index = indexPathOf(bin);
    // With `now` 5 the name is "index.json.damaged-5", which has no leading stamp, so later scans
    // do not list it as an item.
    const QString aside = TrashPaths::join(bin, QStringLiteral("index.json.damaged-%1").arg(now));
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(index.toStdU16String()), std::filesystem::path(aside.toStdU16String()),
                            error);
    // Throwing before writeIndex leaves the damaged file under its own name, not overwritten by
    // the shorter rebuilt list.
    if (error) throw TrashFileError(QStringLiteral("The damaged trash list cannot be set aside"), index);
    {
      QMutexLocker guard(&setAsideLock());
      setAsideCopies() << aside;
    }
    debugLog(kArea, QStringLiteral("%1 could not be used (%2); kept it as %3 and rebuilt the list")
                        .arg(index, read.problems.join(QStringLiteral("; ")), aside));
  }
  for (const TrashEntry& entry : unlisted) {
    debugLog(kArea, QStringLiteral("listed %1 again: no entry named it").arg(entry.bin()));
  }
  std::vector<TrashEntry> entries = merged(read, unlisted);
  writeIndex(bin, entries, writer);
  return entries;
}

}  // namespace kelvo
