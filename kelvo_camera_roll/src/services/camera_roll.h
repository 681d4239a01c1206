// The camera roll: every photo, video and sound the user keeps, newest
// first, stored as the JSON list "camera.roll" in the preferences store.
// It copies new files into the roll folders, takes in files that appeared
// in the camera folder, moves items to its trash bin and back, and emits
// changed() after every change, right after the new list is installed and
// before it is stored.
//
// Every change runs through one queue, so overlapping operations never
// build on an outdated list. No two items share a taken time (the entry id
// is made from it): a file coming in at a time already taken moves on by
// one microsecond until the time is free. A stored item whose whole folder
// is unreachable (an unplugged drive) stays stored but hidden; an item whose
// folder is there and whose file is gone is dropped.
#pragma once

#include "services/camera_item.h"
#include "services/roll_rename.h"
#include "services/roll_replacement.h"
#include "services/roll_restore.h"
#include "services/roll_trash.h"
#include "services/shared_answer.h"
#include "services/stored_roll.h"

#include "async_lock.h"
#include "kelvo_trash.h"
#include "kelvo/engine/sentence_error.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace kelvo {

class CameraSettings;
class Preferences;

// A change refused or failed; its message is the sentence to show.
class CameraRollError : public SentenceError {
 public:
  using SentenceError::SentenceError;
};

// A change whose list could not be stored: it was undone, and its message
// says why ("The disk is full. Make room on it and try again.").
class CameraRollNotKept : public CameraRollError {
 public:
  using CameraRollError::CameraRollError;
};

// The item a trash entry keeps in its "cameraItem", at `path`; nothing when
// the entry keeps none that reads.
std::optional<CameraItem> trashedItem(const TrashEntry& entry, const QString& path);

class CameraRoll : public QObject {
  Q_OBJECT
 public:
  using Items = std::shared_ptr<const std::vector<CameraItem>>;

  static inline const QString kRollKey = QStringLiteral("camera.roll");

  // The roll of the application's preferences store and camera settings.
  static CameraRoll& instance();

  // A roll over another store and settings; its bin lies in `binRoot`
  // (tests, benchmarks).
  CameraRoll(Preferences& store, CameraSettings& settings, QString binRoot, QObject* parent = nullptr);
  ~CameraRoll() override;

  // The shown items, newest first. Never changed in place: a reader may
  // keep the list it was given.
  Items items() const { return items_; }
  // The stored items not shown because their folder cannot be reached now
  // (an unplugged drive); they show again when it returns.
  std::vector<CameraItem> hiddenItems() const { return unreachable_; }
  bool loaded() const { return loaded_; }

  // Reads the stored list (once per run), then rescans. Only the first call
  // waits for that; `loaded` is set at once.
  QCoro::Task<void> load();
  // Completes once the first load has read the stored list and rescanned
  // (at once when no load has begun): what a reader that must see the
  // whole roll, not the empty list it starts with, waits for.
  QCoro::Task<void> settled();
  // Brings the roll in line with the disk.
  QCoro::Task<void> rescan();
  // Every change below is stored before it answers; one that cannot be
  // stored is undone (the copy it made deleted, the file renamed back) and
  // throws CameraRollNotKept.

  // Keeps a copy of `path` in the roll folder of `kind` and lists it first.
  // Throws the error of the folder or the copy.
  QCoro::Task<CameraItem> add(QString path, CameraKind kind, QString mime, std::optional<QString> name = std::nullopt,
                              std::optional<std::int64_t> takenAtMicros = std::nullopt);
  // Adds a recovered recording taken at `takenAtMicros` once: when the roll
  // lists a copy of it already (a file of the dated name of that time,
  // numbered or not, and of the same size: a filing that a kill cut off
  // before the recovery learnt of it), answers that item and copies
  // nothing. The ".part" leftovers of an earlier copy of it cut off
  // midway are deleted first.
  QCoro::Task<CameraItem> addOnce(QString path, CameraKind kind, QString mime, std::int64_t takenAtMicros);
  // Puts an editor's result in place of `item`, keeping its taken time; the
  // old file is deleted once the new list is stored, and where names are
  // not dated the copy then takes the item's own name. The old file's
  // drafts follow the new one, but those of kind `editor` (the editor
  // whose result it is: its draft was of the old file), which go. The
  // stored list names each step before its file work (see
  // RollReplacement), so the next load finishes or undoes one a kill cut
  // off. Throws the copy's error or CameraRollNotKept with the item and its
  // file unchanged.
  QCoro::Task<CameraItem> replace(CameraItem item, QString path, QString mime, QString editor = {});
  // Renames the file within its folder, its drafts following it; the
  // stored list names the rename before the file moves (see RollRename).
  // Throws CameraRollError saying why when the name is refused or the file
  // system fails; the roll is then unchanged.
  QCoro::Task<CameraItem> rename(CameraItem item, QString newName);
  // Why `newName` (without the extension) cannot be `item`'s new name by
  // its characters or its length, in plain words; nothing when it can.
  // Looks at no file, so a dialog may ask it at every key.
  static std::optional<QString> renameRefusal(const CameraItem& item, const QString& newName);
  QCoro::Task<CameraItem> setWords(CameraItem item, std::vector<TimedWords> words);
  // Moves the file into the bin; the entry for Undo, or nothing when it lay
  // in the bin already. The stored list names the Delete before the file
  // moves (see RollTrash). Throws the bin's error, or CameraRollNotKept
  // when the list cannot be stored, the item staying listed.
  QCoro::Task<std::optional<TrashEntry>> trash(CameraItem item);
  // Undo of trash: the item as listed again, or nothing. The item is
  // listed with a mark before the file leaves the bin (see RollRestore); a
  // listing that cannot be stored leaves the file in the bin and throws
  // CameraRollNotKept saying why.
  QCoro::Task<std::optional<CameraItem>> restore(TrashEntry entry);
  // The other half of the item's pair, or nothing.
  std::optional<CameraItem> pairOf(const CameraItem& item) const;

  // Deletes the ".part" files of dated names that copies cut off midway
  // left in the folders the roll names files in (the start-up's clean-up).
  QCoro::Task<void> removeLeftovers();

  // Completes once nothing of the roll is under way: the first load, every
  // change queued (also those queued while it waits) and the bin's purge
  // that load started. A roll that is destroyed (tests, tools) waits for it
  // first.
  QCoro::Task<void> idle();

  // The roll's trash bin, made on first use.
  KelvoTrash& bin();

 signals:
  void changed();

 private:
  // The folder the files of `kind` are kept in, made when missing.
  QCoro::Task<QString> folderFor(CameraKind kind);
  // The folders a rescan lists, the camera folder first; the roll's own
  // folders (the camera folder, the default sound folder) flagged true.
  QCoro::Task<std::vector<std::pair<QString, bool>>> windowsFolders();
  // Every folder the roll keeps or takes files in (it may not exist).
  QCoro::Task<QStringList> rollFolders();

  // Answers the stored elements that gave no item, to be named once the
  // rescan has listed what it finds.
  QCoro::Task<std::vector<UnreadElement>> readStored();
  // The drafts of renames whose file moved follow it; those of files a
  // kept edit replaced under another path follow the edit, but the
  // editor's own, which goes.
  QCoro::Task<void> finishDrafts(std::vector<RollRename> moved, std::vector<RollReplacement> replaced);
  QCoro::Task<void> rescanQueued();
  QCoro::Task<CameraItem> addQueued(QString path, CameraKind kind, QString mime, std::optional<QString> name,
                                    std::optional<std::int64_t> takenAtMicros);
  struct Restored {
    std::optional<QString> path;     // where the file went back
    std::optional<CameraItem> item;  // the item listed for it
  };
  // Put back from the bin whole (see RollRestore): the item listed in the
  // roll or kept in the bin. A listing that cannot be stored leaves the
  // file in the bin and throws CameraRollNotKept; a bin that cannot let it
  // go throws its error, the roll unchanged.
  QCoro::Task<Restored> restoreWhole(TrashEntry entry);
  // A restored recording that was never kept is copied into the roll.
  QCoro::Task<std::optional<CameraItem>> relistCopy(TrashEntry entry, QString path);
  // The Put backs that a kill cut off after the file came back: their
  // drafts follow the file (`back`), and the bin's entries are unlisted.
  QCoro::Task<void> forgetRestored(std::vector<TrashEntry> entries, std::vector<RollRestore> back);
  // The files that Deletes a kill cut off left in the bin unlisted get
  // their stored items back as their entries' "cameraItem".
  QCoro::Task<void> claimTrashed(std::vector<RollTrash> steps);
  // A restored file whose listing could not be stored goes back into the
  // bin, its drafts with it.
  QCoro::Task<void> putBack(TrashEntry entry, QString path);
  // Copies `path` into the folder of `kind` (unless it lies there) and
  // answers the copy's path: under a dated name in the picture folders,
  // else under `name` (the file's own name when none), cleaned and made free.
  QCoro::Task<QString> keep(QString path, CameraKind kind, std::optional<std::int64_t> atMicros,
                            std::optional<QString> name = std::nullopt);
  QCoro::Task<QString> soundFolder();
  bool inPictures(CameraKind kind) const;

  // Installs a new list (and the stored-but-hidden items), then notifies.
  void install(std::vector<CameraItem> items, bool sort = true);
  // Stores the roll; the sentence saying why it failed (logged), or
  // nothing when it is stored.
  QCoro::Task<std::optional<QString>> save();
  // Stores the roll; when that fails, installs `before` again and answers
  // the error to throw once the caller has undone its file work.
  QCoro::Task<std::optional<CameraRollNotKept>> storeOrUndo(Items before);
  // Where a file named `name` of `kind` is kept in `folder`: a function
  // answering a free name there (asked again should it be taken meanwhile).
  std::function<QString()> targetIn(const QString& folder, CameraKind kind, const QString& name,
                                    std::optional<std::int64_t> atMicros) const;
  bool listed(const QString& path) const;
  // `first`, then every current item at another path.
  std::vector<CameraItem> withFirst(const CameraItem& first) const;
  // `item` with its taken time moved on past every time in `taken`.
  static CameraItem freeTime(CameraItem item, const std::set<std::int64_t>& taken);
  std::set<std::int64_t> takenTimes(const QString& besides = QString()) const;
  std::vector<CameraItem> swapped(const QString& path, const CameraItem& replacement) const;
  static void deleteMade(const QString& path);

  Preferences& store_;
  CameraSettings& settings_;
  QString binRoot_;
  AsyncLock queue_;
  Items items_;
  // Stored items whose folder cannot be reached now: kept in the stored
  // list, not shown.
  std::vector<CameraItem> unreachable_;
  bool loaded_ = false;
  // The replacement under way, stored with its item (see RollReplacement).
  std::optional<RollReplacement> replacing_;
  // The rename under way, stored with its item (see RollRename).
  std::optional<RollRename> renaming_;
  // The Put back under way, stored with its item (see RollRestore).
  std::optional<RollRestore> restoring_;
  // Its item: stored, not shown, until its file has left the bin.
  std::optional<CameraItem> restoringItem_;
  // The Delete under way, stored with its item (see RollTrash).
  std::optional<RollTrash> trashing_;
  std::unique_ptr<KelvoTrash> bin_;
  std::shared_ptr<SharedAnswer<bool>> purged_;
  std::shared_ptr<SharedAnswer<bool>> settled_;
};

}  // namespace kelvo
