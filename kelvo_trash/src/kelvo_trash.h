// The trash bin service: deletes files and folders softly by moving them
// into a bin folder ("camera_roll_trash" in the root that holds them) and
// listing them in the bin's "index.json", from where they can be put back,
// deleted for good, or are deleted once they have been there 30 days.
//
// Its owner gives the roots, what to do when an item comes back, and the
// label and icon of an entry; each entry carries the owner's extra map.
// File work runs on worker threads; every read-change-write of one bin runs
// through that bin's queue, so overlapping operations lose nothing.
// Failures of the file system are TrashFileError.
#pragma once

#include "async_lock.h"
#include "trash_entry.h"
#include "trash_index.h"
#include "trash_row.h"

#include <QIcon>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

class KelvoTrash : public TrashSource {
  Q_OBJECT
 public:
  using OnRestored = std::function<QCoro::Task<void>(TrashEntry entry, QString path)>;
  using LabelOf = std::function<std::optional<QString>(const TrashEntry&)>;
  using IconOf = std::function<std::optional<QIcon>(const TrashEntry&)>;
  using Roots = std::function<QCoro::Task<QStringList>()>;
  // The folder an item whose origin is not known goes back to.
  using HomeOf = std::function<QCoro::Task<QString>(TrashEntry entry)>;

  static inline const QString kBinName = QStringLiteral("camera_roll_trash");
  static inline const QString kIndexName = QStringLiteral("index.json");
  static constexpr std::int64_t kKeepMicros = 2'592'000LL * 1'000'000;

  // Without `homeOf`, an item whose origin is not known goes back to the
  // folder that holds its bin.
  KelvoTrash(OnRestored onRestored, LabelOf labelOf, IconOf iconOf, Roots roots, HomeOf homeOf = {},
             QObject* parent = nullptr);

  // The number of entries last found by all(), kept up by put and removals;
  // nothing before the first all().
  std::optional<int> count() const { return count_; }

  // Moves the file or folder at `path` into its bin and lists it. Nothing
  // when `path` is its bin or lies in it. When the move succeeds but the
  // index cannot be written, the item is moved back before this fails.
  QCoro::Task<std::optional<TrashEntry>> put(QString path, std::optional<Json> extra = std::nullopt);
  // Gives back its origin and extra map to an item that a put cut off
  // (a kill between the move and the index write) left in the bin of
  // `from` without its entry: the earliest stamped at or after
  // `sinceMicros` under the bin name a put gives `from`, among those whose origin is
  // not known. Whether one was found.
  QCoro::Task<bool> claim(QString from, std::optional<Json> extra, std::int64_t sinceMicros);
  // Every bin's entries, newest first.
  QCoro::Task<std::vector<TrashEntry>> all();
  // Deletes every entry trashed more than 30 days ago; answers how many
  // were deleted. Items that could not be deleted stay listed (and are
  // tried again next time); they are logged, not thrown.
  QCoro::Task<int> purge();
  // Deletes the items for good and unlists them. An item that could not be
  // deleted stays listed; after the others, this fails naming it.
  QCoro::Task<void> erase(std::vector<TrashEntry> entries);
  // Told where an item goes back, before it moves there.
  using BeforeMove = std::function<QCoro::Task<void>(QString target)>;
  // Puts an item back whole, its listing included: answers its path, or
  // nothing when it was gone from the bin.
  using Restorer = std::function<QCoro::Task<std::optional<QString>>(TrashEntry entry)>;

  // Moves one item back; answers its new path, or nothing when it was gone
  // from the bin. `before` is awaited with the path before the item moves;
  // when it fails the item stays in the bin. Fails when the item is there
  // but could not be moved, and when the index cannot be written without
  // it: the item is then moved back into the bin, still listed, and the
  // error says why (the disk-full sentence for a full disk).
  QCoro::Task<std::optional<QString>> restoreOne(TrashEntry entry, BeforeMove before = {});
  // From now on restore() puts each item back through `restorer` (which
  // does its own listing) in place of a move and onRestored.
  void setRestorer(Restorer restorer);
  // Awaited after each item erase() or purge() deleted for good and
  // unlisted: what the owner kept for it may go.
  using OnErased = std::function<QCoro::Task<void>(TrashEntry entry)>;
  void setOnErased(OnErased onErased);
  // Moves items back, waiting for onRestored after each; answers how many
  // came back, and where those of unknown origin went. After the others,
  // fails with the first that could not move.
  QCoro::Task<TrashPutBack> restore(std::vector<TrashEntry> entries);

  QCoro::Task<std::vector<TrashRow>> rows() override;
  QCoro::Task<void> eraseRows(std::vector<TrashRow> rows) override;
  QCoro::Task<TrashPutBack> restoreRows(std::vector<TrashRow> rows) override;

  // The bin of `path` among the current roots.
  QCoro::Task<QString> binFor(QString path);
  // The bin of the longest root holding `path` (the earlier of equal ones),
  // else of the first root, else of the folder holding `path`.
  static QString binIn(const QString& path, const QStringList& roots);

  // Tests: what writes the index files.
  void setIndexWriterForTesting(IndexWriter writer);

 signals:
  // A damaged index was set aside as `copy` and its bin listed again from
  // what it holds; each copy is told once.
  void indexSetAside(QString copy);
  // The index at `index` is there but could not be opened (no permission):
  // it is left as it is, and nothing is put into or back from its bin until
  // it can be read. Told once a run.
  void indexUnreadable(QString index);

 private:
  struct Erased {
    int erased = 0;
    std::vector<TrashEntry> failed;
  };

  QCoro::Task<std::optional<TrashEntry>> putItem(QString path, std::optional<Json> extra);
  QCoro::Task<Erased> eraseEntries(std::vector<TrashEntry> entries);
  QCoro::Task<std::optional<QString>> restoreEntry(TrashEntry entry, BeforeMove before);
  std::vector<TrashEntry> entriesOf(const std::vector<TrashRow>& rows) const;
  void forgotten(int removed);
  // Emits indexSetAside for each copy set aside since it last ran, and
  // indexUnreadable for each index newly found out of reach.
  void tellSetAside();
  AsyncLock& queueOf(const QString& bin);

  OnRestored onRestored_;
  LabelOf labelOf_;
  IconOf iconOf_;
  Roots roots_;
  HomeOf homeOf_;
  Restorer restorer_;
  OnErased onErased_;
  std::optional<int> count_;
  IndexWriter writer_ = writeIndexFileAtomic;
  std::map<QString, std::unique_ptr<AsyncLock>> queues_;
};

}  // namespace kelvo
