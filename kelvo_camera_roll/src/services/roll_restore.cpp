#include "services/roll_restore.h"

#include "services/roll_marks.h"

#include "services/camera_folder.h"
#include "services/camera_roll.h"
#include "services/file_steps.h"
#include "services/media_drafts.h"
#include "services/media_library.h"

#include "debug_log.h"
#include "worker.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kelvo {
namespace {

constexpr char kArea[] = "camera roll";
constexpr char kKey[] = "restoring";

bool addOnRestore(const TrashEntry& entry) {
  return entry.extra() && jsonBool(*entry.extra(), "addOnRestore").value_or(false);
}

// The item a trashed file is listed as once it lies at `path`: the one its
// entry keeps, else for camera media of unknown origin one dated by the
// file's time in the bin.
std::optional<CameraItem> itemFor(const TrashEntry& entry, const QString& path) {
  std::optional<CameraItem> item = trashedItem(entry, path);
  if (!item && !entry.originKnown()) {
    const auto type = mediaKindOf(path);
    if (!type) return std::nullopt;
    item = CameraItem(path, lastComponent(path), type->mime, type->kind,
                      QFileInfo(entry.bin()).lastModified().toMSecsSinceEpoch() * 1000);
  }
  if (item && path != entry.from())
    item = CameraItem(path, lastComponent(path), item->mime(), item->kind(), item->takenAtMicros(), item->words());
  return item;
}

}  // namespace

std::optional<RollRestore> RollRestore::of(const Json& element) {
  const Json* found = markOf(element, kKey);
  if (!found) return std::nullopt;
  std::optional<TrashEntry> entry = TrashEntry::fromJson(*found);
  const std::optional<QString> path = jsonString(element, "path");
  if (!entry || !path || path->isEmpty()) return std::nullopt;
  return RollRestore{std::move(*entry), *path};
}

std::vector<RollRestore> RollRestore::allIn(const QString& text) { return marksIn<RollRestore>(text); }

std::vector<TrashEntry> RollRestore::finishAll(std::vector<CameraItem>& items, const std::vector<RollRestore>& steps,
                                               bool& changed, std::vector<RollRestore>& cameBack) {
  std::vector<TrashEntry> left;
  for (const RollRestore& step : steps) {
    const auto marked = std::find_if(items.begin(), items.end(),
                                     [&](const CameraItem& item) { return CameraFolder::samePath(item.path(), step.to); });
    if (marked == items.end()) continue;
    changed = true;
    const QFileInfo back(step.to);
    const QFileInfo binned(step.entry.bin());
    if (back.isFile() && (!binned.exists() || binned.size() == back.size())) {
      // Back in place; a copy across drives named only once whole may have
      // left its original in the bin.
      if (binned.exists() && !QFile::remove(step.entry.bin()))
        debugLog(kArea, QStringLiteral("could not delete ") + step.entry.bin());
      // Its entry is unlisted only once nothing is left for it to put back.
      if (!QFileInfo::exists(step.entry.bin())) left.push_back(step.entry);
      cameBack.push_back(step);
      debugLog(kArea, QStringLiteral("a Put back of %1 that was cut off is finished").arg(step.to));
    } else {
      items.erase(marked);
      debugLog(kArea, QStringLiteral("a Put back of %1 that was cut off is undone: it stays in the bin").arg(step.to));
    }
  }
  return left;
}

QCoro::Task<void> CameraRoll::forgetRestored(std::vector<TrashEntry> entries, std::vector<RollRestore> back) {
  for (const RollRestore& step : back) {
    auto following = MediaDrafts::instance().moveAll(step.entry.bin(), step.to);
    co_await std::move(following);
  }
  for (TrashEntry& entry : entries) {
    try {
      // The file is gone from the bin: this only unlists its entry.
      auto unlisting = bin().restoreOne(std::move(entry));
      (void)co_await std::move(unlisting);
    } catch (const std::exception& error) {
      debugLog(kArea, error);
    }
  }
}

QCoro::Task<std::optional<CameraItem>> CameraRoll::restore(TrashEntry entry) {
  auto restoring = restoreWhole(std::move(entry));
  const Restored restored = co_await std::move(restoring);
  co_return restored.item;
}

QCoro::Task<CameraRoll::Restored> CameraRoll::restoreWhole(TrashEntry entry) {
  auto loading = load();
  co_await std::move(loading);
  AsyncLock::Guard guard{co_await queue_.lock()};
  const Items before = items_;
  std::optional<CameraItem> listedItem;
  // 1. The list names the item where it goes, before the file leaves the bin.
  KelvoTrash::BeforeMove marking = [this, entry, before, &listedItem](QString target) -> QCoro::Task<void> {
    std::optional<CameraItem> item = itemFor(entry, target);
    if (!item || addOnRestore(entry)) co_return;
    item = freeTime(std::move(*item), takenTimes(target));
    // Stored, not shown: its file is still in the bin.
    restoring_ = RollRestore{entry, target};
    restoringItem_ = item;
    auto storing = storeOrUndo(before);
    const std::optional<CameraRollNotKept> failed = co_await std::move(storing);
    if (failed) throw *failed;
    listedItem = item;
    FileSteps::reached("put back: marked");
  };
  std::optional<QString> path;
  std::exception_ptr failed;
  try {
    auto moving = bin().restoreOne(entry, std::move(marking));
    path = co_await std::move(moving);
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed) {
    // The bin keeps the item: so does the list, as before.
    if (listedItem) {
      restoring_.reset();
      restoringItem_.reset();
      auto storing = save();
      (void)co_await std::move(storing);
    }
    std::rethrow_exception(failed);
  }
  if (!path) co_return Restored{};
  FileSteps::reached("put back: moved");
  if (addOnRestore(entry)) {
    auto adding = relistCopy(entry, *path);
    std::optional<CameraItem> added = co_await std::move(adding);
    auto following = MediaDrafts::instance().moveAll(entry.bin(), added ? added->path() : *path);
    co_await std::move(following);
    co_return Restored{path, std::move(added)};
  }
  // 2. Its unfinished edits come back with it, under whatever name it has
  // now; a kill before they have finds the mark at the next load.
  auto following = MediaDrafts::instance().moveAll(entry.bin(), *path);
  co_await std::move(following);
  FileSteps::reached("put back: drafts moved");
  // 3. Out of the bin: the item is shown and the mark goes. Should this store fail, the next load
  // finds the file back and keeps the item stored in step 1.
  restoring_.reset();
  restoringItem_.reset();
  if (listedItem) {
    install(withFirst(*listedItem));
    auto storing = save();
    (void)co_await std::move(storing);
  }
  co_return Restored{path, listedItem};
}

QCoro::Task<std::optional<CameraItem>> CameraRoll::relistCopy(TrashEntry entry, QString path) {
  const std::optional<CameraItem> item = itemFor(entry, path);
  if (!item) co_return std::nullopt;
  std::exception_ptr failed;
  try {
    auto adding = addQueued(path, item->kind(), item->mime(), item->name(), item->takenAtMicros());
    const CameraItem added = co_await std::move(adding);
    if (!CameraFolder::samePath(added.path(), path)) deleteMade(path);
    co_return added;
  } catch (const CameraRollNotKept&) {
    failed = std::current_exception();
  }
  auto puttingBack = putBack(entry, path);
  co_await std::move(puttingBack);
  std::rethrow_exception(failed);
}

QCoro::Task<void> CameraRoll::putBack(TrashEntry entry, QString path) {
  try {
    auto putting = bin().put(path, entry.extra());
    const std::optional<TrashEntry> again = co_await std::move(putting);
    // Its drafts, still kept under its old place in the bin, go with it.
    if (again) {
      auto following = MediaDrafts::instance().moveAll(entry.bin(), again->bin());
      co_await std::move(following);
    }
  } catch (const std::exception& error) {
    debugLog(kArea, QStringLiteral("could not put %1 back in the bin: %2").arg(path, QString::fromUtf8(error.what())));
  }
}

}  // namespace kelvo
