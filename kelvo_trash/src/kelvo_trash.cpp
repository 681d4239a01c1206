/*
 * Moves items into bin folders, keeps each bin's index in step with what lies there, and moves
 * items back or deletes them for good. An operation finds the bin, waits for that bin's queue, and
 * then loads the index, changes files and writes the index in one job on a worker. The steps are
 * ordered so that a failure leaves an item listed in the bin or back where it was, as far as the
 * file system allows. Signals, the count and the owner's callbacks are handled in the coroutines,
 * outside the worker jobs.
 */
#include "kelvo_trash.h"

#include "services/camera_media.h"

#include "clock.h"
#include "json_files.h"
#include "debug_log.h"
#include "trash_paths.h"
#include "worker.h"

#include <QSet>

#include <algorithm>
#include <exception>

namespace kelvo {
namespace {

constexpr std::string_view kArea = "trash";

// An entry is known by its path in the bin, which putItem keeps unique; its name and origin may
// occur more than once.
bool lists(const std::vector<TrashEntry>& entries, const TrashEntry& entry) {
  return std::any_of(entries.begin(), entries.end(), [&](const TrashEntry& e) { return e.bin() == entry.bin(); });
}

// Unlists `entry` from `bin`, writing the index when it was listed; answers
// how many entries went.
int unlist(const QString& bin, std::vector<TrashEntry> entries, const TrashEntry& entry, const IndexWriter& writer) {
  const auto before = entries.size();
  std::erase_if(entries, [&](const TrashEntry& e) { return e.bin() == entry.bin(); });
  const int removed = int(before - entries.size());
  // An entry that was not listed causes no write, so the index file is left untouched.
  if (removed > 0) writeIndex(bin, entries, writer);
  return removed;
}

// Lists what a root gives as its bin, once per bin.
QStringList binsOf(const QStringList& roots) {
  QStringList bins;
  QSet<QString> seen;
  for (const QString& root : roots) {
    const QString bin = TrashPaths::join(root, KelvoTrash::kBinName);
    // The key only decides whether two bins are the same; the list keeps the path as the first
    // root spells it.
    const QString key = TrashPaths::comparable(bin);
    if (seen.contains(key)) continue;
    seen.insert(key);
    bins << bin;
  }
  return bins;
}

// The bin among `bins` that holds `entry` directly.
std::optional<QString> binHolding(const QStringList& bins, const TrashEntry& entry) {
  for (const QString& bin : bins) {
    // Only an item lying directly in a bin counts, not one deeper inside a trashed folder. Erasing
    // and restoring both ask here first, so an entry from elsewhere is skipped and its file left
    // alone.
    if (TrashPaths::directlyIn(entry.bin(), bin)) return bin;
  }
  debugLog(kArea, QStringLiteral("skipped %1: it lies in no trash folder").arg(entry.bin()));
  return std::nullopt;
}

}  // namespace

KelvoTrash::KelvoTrash(OnRestored onRestored, LabelOf labelOf, IconOf iconOf, Roots roots, HomeOf homeOf,
                       QObject* parent)
    : TrashSource(parent),
      onRestored_(std::move(onRestored)),
      labelOf_(std::move(labelOf)),
      iconOf_(std::move(iconOf)),
      roots_(std::move(roots)),
      homeOf_(std::move(homeOf)) {}

void KelvoTrash::setRestorer(Restorer restorer) { restorer_ = std::move(restorer); }

void KelvoTrash::setOnErased(OnErased onErased) { onErased_ = std::move(onErased); }

void KelvoTrash::setIndexWriterForTesting(IndexWriter writer) {
  // An empty writer brings back the atomic one, so writer_ can be called at any time.
  writer_ = writer ? std::move(writer) : IndexWriter(writeIndexFileAtomic);
}

// Keyed by the comparable path, so two spellings of one bin share a queue. Queues are made on
// first use and kept as long as this object, since waiting coroutines hold references to them.
AsyncLock& KelvoTrash::queueOf(const QString& bin) {
  std::unique_ptr<AsyncLock>& queue = queues_[TrashPaths::comparable(bin)];
  if (!queue) queue = std::make_unique<AsyncLock>();
  return *queue;
}

void KelvoTrash::tellSetAside() {
  for (const QString& copy : takeSetAsideIndexes()) emit indexSetAside(copy);
  for (const QString& index : takeUnreadableIndexes()) emit indexUnreadable(index);
}

void KelvoTrash::forgotten(int removed) {
  // Before the first all() there is no count to lower, and it stays unset.
  if (count_) count_ = std::max(0, *count_ - removed);
}

QString KelvoTrash::binIn(const QString& path, const QStringList& roots) {
  std::optional<QString> best;
  for (const QString& root : roots) {
    // Of roots that all hold the path, the longest is the innermost: with /a and /a/b, the file
    // /a/b/c.jpg goes to the bin in /a/b. The strict comparison keeps the earlier of two equal
    // roots.
    if (TrashPaths::inside(path, root) && (!best || root.size() > best->size())) best = root;
  }
  const QString chosen = best ? *best : roots.isEmpty() ? TrashPaths::folderOf(path) : roots.first();
  return TrashPaths::join(chosen, kBinName);
}

QCoro::Task<QString> KelvoTrash::binFor(QString path) {
  // The roots are asked for on each call, so a changed set of roots counts from the next operation
  // on.
  const QStringList roots = co_await roots_();
  co_return binIn(path, roots);
}

QCoro::Task<std::optional<TrashEntry>> KelvoTrash::put(QString path, std::optional<Json> extra) {
  auto putting = putItem(std::move(path), std::move(extra));
  std::optional<TrashEntry> entry = co_await std::move(putting);
  // putItem has ended and let go of the bin's queue by now, so whoever hears changed() can start
  // another operation on the same bin.
  if (entry) {
    if (count_) ++*count_;
    emit changed();
  }
  co_return entry;
}

QCoro::Task<std::optional<TrashEntry>> KelvoTrash::putItem(QString path, std::optional<Json> extra) {
  auto finding = binFor(path);
  const QString bin = co_await std::move(finding);
  if (TrashPaths::inside(path, bin)) co_return std::nullopt;
  // Held until this coroutine ends, so no other operation on the bin comes between loading the
  // index and writing it.
  AsyncLock::Guard queued{co_await queueOf(bin).lock()};
  const std::int64_t now = Clock::nowMicros();
  // The job takes copies of what it needs, the writer included, and so uses no member of this
  // object from the worker thread.
  auto work = [path, extra, bin, now, writer = writer_] {
    const auto kind = TrashPaths::entity(path);
    if (!kind) throw TrashFileError(QStringLiteral("It is gone"), path);
    // A folder that holds the bin cannot be moved into it, as it would have to move into itself.
    if (TrashPaths::inside(bin, path)) throw TrashFileError(QStringLiteral("The trash folder lies inside it"), path);
    // Loaded before anything moves: when this throws, the item is still in its old place.
    std::vector<TrashEntry> entries = loadBin(bin, now, writer);

    // One name per item, also for two items trashed in one microsecond.
    std::int64_t at = now;
    QString target;
    // Counts up until the name is free: when the name for 1000 is taken, the item gets 1001. The
    // entry is stamped with the same number, and claim() relies on name and stamp agreeing.
    for (;; ++at) {
      target = TrashPaths::join(bin, TrashPaths::binName(at, TrashPaths::nameOf(path)));
      if (!TrashPaths::entity(target)) break;
    }
    const TrashEntry entry(target, path, at, *kind == TrashPaths::Kind::folder, extra);

    try {
      TrashPaths::relocate(path, target);
    } catch (...) {
      // Only a complete copy of a folder whose original could not be
      // deleted whole is left at the target: list it, so it can come back.
      if (TrashPaths::entity(target)) {
        entries.push_back(entry);
        writeIndex(bin, entries, writer);
      }
      throw;
    }
    entries.push_back(entry);
    // The item has moved but is not listed yet. When the write fails it goes back, and the caller
    // gets the write's error even if the way back fails too; that second failure is only logged.
    try {
      writeIndex(bin, entries, writer);
    } catch (...) {
      try {
        TrashPaths::relocate(target, path);
      } catch (const std::exception& error) {
        debugLog(kArea, QStringLiteral("%1 could not be moved back to %2: %3")
                            .arg(target, path, QString::fromUtf8(error.what())));
      }
      throw;
    }
    return entry;
  };
  auto moving = onWorker(std::move(work));
  TrashEntry entry = co_await std::move(moving);
  tellSetAside();
  co_return entry;
}

QCoro::Task<bool> KelvoTrash::claim(QString from, std::optional<Json> extra, std::int64_t sinceMicros) {
  auto finding = binFor(from);
  const QString bin = co_await std::move(finding);
  AsyncLock::Guard queued{co_await queueOf(bin).lock()};
  const std::int64_t now = Clock::nowMicros();
  auto work = [bin, from, extra, sinceMicros, now, writer = writer_] {
    std::vector<TrashEntry> entries = loadBin(bin, now, writer);
    const QString name = TrashPaths::nameOf(from);
    auto found = entries.end();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
      // Its name in the bin is the one put gives it, or the whole name
      // that earlier versions gave it.
      const QString inBin = TrashPaths::nameOf(entry->bin());
      // An entry with a known origin belongs to another item and must not be overwritten. For
      // b.jpg, an entry fits when its file is named as binName makes it from the entry's own stamp
      // and b.jpg, or when its name is plainly b.jpg.
      if (entry->originKnown() || entry->at() < sinceMicros ||
          (inBin != TrashPaths::binName(entry->at(), name) && entry->name() != name))
        continue;
      // The earliest wins, and the first listed when two have the same stamp.
      if (found == entries.end() || entry->at() < found->at()) found = entry;
    }
    if (found == entries.end()) return false;
    *found = TrashEntry(found->bin(), from, found->at(), found->folder(), extra);
    // The new entry keeps its stamp, so the time it may stay in the trash still runs from when it
    // was put there.
    writeIndex(bin, entries, writer);
    debugLog(kArea, QStringLiteral("listed %1 again as trashed from %2").arg(found->bin(), from));
    return true;
  };
  auto claiming = onWorker(std::move(work));
  const bool claimed = co_await std::move(claiming);
  tellSetAside();
  if (claimed) emit changed();
  co_return claimed;
}

QCoro::Task<std::vector<TrashEntry>> KelvoTrash::all() {
  std::vector<TrashEntry> list;
  const QStringList roots = co_await roots_();
  for (const QString& bin : binsOf(roots)) {
    // Released at the end of each turn, so one bin at a time is held and work on the others can go
    // on.
    AsyncLock::Guard queued{co_await queueOf(bin).lock()};
    const std::int64_t now = Clock::nowMicros();
    auto loading = onWorker([bin, now, writer = writer_] {
      // Loading may need to write the index. When it fails, the bin is read through peekBin, which
      // is given no writer; when that fails too, the bin counts as empty and the other bins are
      // still listed.
      try {
        return loadBin(bin, now, writer);
      } catch (const std::exception& error) {
        debugLog(kArea, error);
      }
      try {
        return peekBin(bin);
      } catch (const std::exception& error) {
        debugLog(kArea, error);
        return std::vector<TrashEntry>{};
      }
    });
    std::vector<TrashEntry> entries = co_await std::move(loading);
    tellSetAside();
    list.insert(list.end(), entries.begin(), entries.end());
  }
  std::sort(list.begin(), list.end(), [](const TrashEntry& a, const TrashEntry& b) { return a.at() > b.at(); });
  // changed() is sent only when the number differs, so a listener that answers it by calling all()
  // comes to rest. An unset count differs from every number, so the first call sends it even for
  // an empty trash.
  if (count_ != int(list.size())) {
    count_ = int(list.size());
    emit changed();
  }
  co_return list;
}

QCoro::Task<int> KelvoTrash::purge() {
  const std::int64_t cutoff = Clock::nowMicros() - kKeepMicros;
  std::vector<TrashEntry> old = co_await all();
  // An entry exactly as old as the limit stays; it goes once it is a microsecond older.
  std::erase_if(old, [cutoff](const TrashEntry& entry) { return entry.at() >= cutoff; });
  if (old.empty()) co_return 0;
  auto erasing = eraseEntries(std::move(old));
  const Erased outcome = co_await std::move(erasing);
  emit changed();
  for (const TrashEntry& entry : outcome.failed) {
    debugLog(kArea, QStringLiteral("%1 could not be deleted; it stays in the trash").arg(entry.bin()));
  }
  co_return outcome.erased;
}

QCoro::Task<KelvoTrash::Erased> KelvoTrash::eraseEntries(std::vector<TrashEntry> entries) {
  Erased outcome;
  const QStringList roots = co_await roots_();
  const QStringList bins = binsOf(roots);
  for (const TrashEntry& entry : entries) {
    const auto bin = binHolding(bins, entry);
    if (!bin) continue;
    // The queue is taken anew for each entry, so other operations on the bin may run between two
    // deletions.
    AsyncLock::Guard queued{co_await queueOf(*bin).lock()};
    const std::int64_t now = Clock::nowMicros();
    // Entries unlisted, or -1 when the item is still there.
    auto removing = onWorker([bin = *bin, entry, now, writer = writer_] {
      std::vector<TrashEntry> listed = loadBin(bin, now, writer);
      // Another operation may have taken the entry out since the caller listed it. It then counts
      // neither as erased nor as failed.
      if (!lists(listed, entry)) return 0;
      // The file goes before its entry, so an item that cannot be deleted is still listed and can
      // be tried again.
      if (!TrashPaths::removeItem(entry.bin())) return -1;
      return unlist(bin, std::move(listed), entry, writer);
    });
    const int removed = co_await std::move(removing);
    tellSetAside();
    if (removed < 0) {
      outcome.failed.push_back(entry);
    } else if (removed > 0) {
      ++outcome.erased;
      forgotten(removed);
      if (onErased_) {
        // Awaited while the bin's queue is held, so nothing else happens in that bin until the
        // owner has finished.
        auto telling = onErased_(entry);
        co_await std::move(telling);
      }
    }
  }
  co_return outcome;
}

QCoro::Task<void> KelvoTrash::erase(std::vector<TrashEntry> entries) {
  auto erasing = eraseEntries(std::move(entries));
  const Erased outcome = co_await std::move(erasing);
  // Sent before the failure is thrown, because other items may well have gone.
  emit changed();
  if (!outcome.failed.empty()) {
    throw TrashFileError(outcome.failed.size() == 1
                             ? QStringLiteral("It could not be deleted and stays in the trash")
                             : QStringLiteral("%1 items could not be deleted and stay in the trash")
                                   .arg(outcome.failed.size()),
                         outcome.failed.front().bin());
  }
}

QCoro::Task<std::optional<QString>> KelvoTrash::restoreEntry(TrashEntry entry, BeforeMove before) {
  const QStringList roots = co_await roots_();
  const auto bin = binHolding(binsOf(roots), entry);
  if (!bin) co_return std::nullopt;
  // An item whose origin is not known goes where its owner says.
  QString home = TrashPaths::folderOf(entry.originKnown() ? entry.from() : *bin);
  // The owner is asked before the queue is taken, so a slow answer does not hold up the bin.
  if (!entry.originKnown() && homeOf_) {
    auto asking = homeOf_(entry);
    home = co_await std::move(asking);
  }
  // One hold covers both jobs below, choosing the place and moving the item, so the entry cannot
  // be erased or restored by another operation in between.
  AsyncLock::Guard queued{co_await queueOf(*bin).lock()};
  const std::int64_t now = Clock::nowMicros();
  // No path means there is nothing to move; removed then tells how many stale entries were
  // unlisted.
  struct Target {
    std::optional<QString> path;
    int removed = 0;
  };
  auto choosing = onWorker([bin = *bin, entry, home, now, writer = writer_] {
    std::vector<TrashEntry> listed = loadBin(bin, now, writer);
    if (!lists(listed, entry)) return Target{};
    // Listed, but the file is gone from the bin: the entry is dropped, and the caller gets no
    // path.
    if (!TrashPaths::entity(entry.bin())) return Target{std::nullopt, unlist(bin, std::move(listed), entry, writer)};
    QString target = entry.originKnown() ? entry.from() : TrashPaths::join(home, entry.name());
    // What now lies at the old place is not overwritten: the item gets a free name in the same
    // folder.
    if (TrashPaths::entity(target)) target = TrashPaths::freeName(home, entry.name());
    return Target{target};
  });
  const Target target = co_await std::move(choosing);
  tellSetAside();
  forgotten(target.removed);
  if (!target.path) co_return std::nullopt;
  // The owner learns where the item goes before it moves; a failure there
  // leaves it in the bin.
  if (before) {
    auto telling = before(*target.path);
    co_await std::move(telling);
  }
  auto moving = onWorker([bin = *bin, entry, path = *target.path, now, writer = writer_] {
    // Loaded again before the move, so an index that cannot be read fails while the item is still
    // in the bin.
    std::vector<TrashEntry> listed = loadBin(bin, now, writer);
    TrashPaths::relocate(entry.bin(), path);
    try {
      return unlist(bin, std::move(listed), entry, writer);
    } catch (const std::exception& error) {
      // Still listed: the item goes back, so it is in the bin or out, never
      // out and listed.
      try {
        TrashPaths::relocate(path, entry.bin());
      } catch (const std::exception& back) {
        debugLog(kArea, QStringLiteral("%1 could not be moved back to %2: %3")
                            .arg(path, entry.bin(), QString::fromUtf8(back.what())));
      }
      debugLog(kArea, error);
      const auto* write = dynamic_cast<const WriteFailure*>(&error);
      // The file error is replaced by a sentence fit to show, naming the index as the file
      // concerned; the original was logged just before.
      throw TrashFileError(write && write->diskFull() ? QString::fromLatin1(kDiskFullSentence)
                               : QStringLiteral("The trash list could not be written to the disk."),
                           indexPathOf(bin));
    }
  });
  const int removed = co_await std::move(moving);
  forgotten(removed);
  co_return target.path;
}

QCoro::Task<std::optional<QString>> KelvoTrash::restoreOne(TrashEntry entry, BeforeMove before) {
  std::exception_ptr failed;
  std::optional<QString> path;
  try {
    auto restoring = restoreEntry(std::move(entry), std::move(before));
    path = co_await std::move(restoring);
  } catch (...) {
    // Kept until changed() has been sent, so listeners look again after a failure as well as after
    // a success.
    failed = std::current_exception();
  }
  emit changed();
  if (failed) std::rethrow_exception(failed);
  co_return path;
}

QCoro::Task<TrashPutBack> KelvoTrash::restore(std::vector<TrashEntry> entries) {
  TrashPutBack restored;
  std::exception_ptr failure;
  for (const TrashEntry& entry : entries) {
    std::optional<QString> path;
    try {
      // An owner that puts items back itself does it whole, listing included.
      if (restorer_) {
        auto restoring = restorer_(entry);
        path = co_await std::move(restoring);
      } else {
        auto restoring = restoreEntry(entry, {});
        path = co_await std::move(restoring);
      }
    } catch (...) {
      // The first failure is kept for the end, and the remaining items still get their turn.
      if (!failure) failure = std::current_exception();
      continue;
    }
    // An item that was already gone is neither counted nor told to the owner.
    if (!path) continue;
    if (!restorer_) {
      // Unlike the callback after erasing, this one runs when restoreEntry has ended and the bin's
      // queue is free again.
      auto telling = onRestored_(entry, *path);
      co_await std::move(telling);
    }
    ++restored.count;
    if (!entry.originKnown()) restored.placed << *path;
  }
  emit changed();
  if (failure) std::rethrow_exception(failure);
  co_return restored;
}

QCoro::Task<std::vector<TrashRow>> KelvoTrash::rows() {
  // A failed purge is only logged, so the trash can still be shown.
  try {
    co_await purge();
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
  std::vector<TrashRow> rows;
  const std::vector<TrashEntry> entries = co_await all();
  for (const TrashEntry& entry : entries) {
    // The path in the bin makes the row's id unique. The fourth value is when the item becomes
    // due, by the same limit purge() uses. Label and icon stay unset when the owner gave no
    // function for them.
    rows.push_back(TrashRow{QStringLiteral("trash:") + entry.bin(), entry.name(), entry.at(),
                            entry.at() + kKeepMicros, this, entry, labelOf_ ? labelOf_(entry) : std::nullopt,
                            iconOf_ ? iconOf_(entry) : std::nullopt});
  }
  co_return rows;
}

std::vector<TrashEntry> KelvoTrash::entriesOf(const std::vector<TrashRow>& rows) const {
  std::vector<TrashEntry> entries;
  for (const TrashRow& row : rows) {
    // Rows may come from several sources. Those of another are left out here, so erasing or
    // restoring a mixed selection touches this trash's items only.
    if (row.source == this) entries.push_back(row.entry);
  }
  return entries;
}

QCoro::Task<void> KelvoTrash::eraseRows(std::vector<TrashRow> rows) {
  std::vector<TrashEntry> entries = entriesOf(rows);
  // A failure in erase() passes on to the caller, after the other items have been tried.
  auto erasing = erase(std::move(entries));
  co_await std::move(erasing);
}

QCoro::Task<TrashPutBack> KelvoTrash::restoreRows(std::vector<TrashRow> rows) {
  std::vector<TrashEntry> entries = entriesOf(rows);
  auto restoring = restore(std::move(entries));
  // The answer counts only this source's rows, so for a mixed selection it can be less than the
  // number of rows given.
  TrashPutBack restored = co_await std::move(restoring);
  co_return restored;
}

}  // namespace kelvo
