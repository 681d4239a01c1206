/*
 * Renames a roll item and settles renames that a kill cut off. The rename stores a mark holding
 * both paths, moves the file, stores the item under its new path, moves its drafts and then drops
 * the mark, holding one lock throughout. After a cut, the mark is read back from the stored text
 * and the disk decides which of the two paths the item gets; drafts follow only where the file did
 * move. The mark has to be stored before the file moves, or a kill in between would leave the list
 * naming a missing file with no trace of its new name.
 */
#include "services/roll_rename.h"

#include "services/roll_marks.h"

#include "services/camera_folder.h"
#include "services/camera_roll.h"
#include "services/file_steps.h"
#include "services/media_drafts.h"
#include "services/roll_files.h"

#include "debug_log.h"
#include "file_names.h"
#include "worker.h"

#include <QFileInfo>

namespace kelvo {
namespace {

constexpr char kArea[] = "camera roll rename";
constexpr char kKey[] = "renaming";

// The item's extension with its dot ("" when its name has none).
QString extensionOf(const CameraItem& item) {
  // The last dot counts, so "a.b.jpg" gives ".jpg". A dot at position 0 does not, so ".jpg" alone
  // has no extension.
  const qsizetype dot = item.name().lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? item.name().mid(dot) : QString();
}

}  // namespace

Json RollRename::toJson() const { return {{"from", from.toStdString()}, {"to", to.toStdString()}}; }

// A mark lacking either path, or with an empty one, reads as no mark, so a step taken from stored
// text has two paths to compare.
std::optional<RollRename> RollRename::of(const Json& element) {
  const Json* found = markOf(element, kKey);
  if (!found) return std::nullopt;
  const std::optional<QString> from = jsonString(*found, "from");
  const std::optional<QString> to = jsonString(*found, "to");
  if (!from || !to || from->isEmpty() || to->isEmpty()) return std::nullopt;
  return RollRename{*from, *to};
}

std::vector<RollRename> RollRename::allIn(const QString& text) { return marksIn<RollRename>(text); }

// Either path matches because the mark is stored both with the item's old path, before the move,
// and with its new one, until the drafts have followed.
bool RollRename::marks(const QString& path) const {
  return CameraFolder::samePath(path, from) || CameraFolder::samePath(path, to);
}

std::vector<RollRename> RollRename::finishAll(std::vector<CameraItem>& items, const std::vector<RollRename>& steps,
                                              bool& changed) {
  std::vector<RollRename> moved;
  for (const RollRename& step : steps) {
    for (CameraItem& item : items) {
      if (!step.marks(item.path())) continue;
      // Set even when the item's path turns out right already: settling the step is itself a
      // change.
      changed = true;
      // The file was renamed when it lies under the new name and no longer
      // under the old one; else the rename never happened.
      const bool renamed = QFileInfo(step.to).isFile() && !QFileInfo(step.from).exists();
      // With a.jpg to b.jpg, only b.jpg on disk gives b.jpg; both files there, or neither, gives
      // a.jpg.
      const QString now = renamed ? step.to : step.from;
      if (!CameraFolder::samePath(item.path(), now))
        item = CameraItem(now, lastComponent(now), item.mime(), item.kind(), item.takenAtMicros(), item.words(),
                          item.pairId(), item.side());
      if (renamed) moved.push_back(step);
      debugLog(kArea, QStringLiteral("a rename of %1 that was cut off is %2").arg(step.from, renamed ? "finished" : "undone"));
      break;
    }
  }
  return moved;
}

QCoro::Task<void> CameraRoll::finishDrafts(std::vector<RollRename> moved, std::vector<RollReplacement> replaced) {
  MediaDrafts& drafts = MediaDrafts::instance();
  for (const RollRename& step : moved) {
    auto moving = drafts.moveAll(step.from, step.to);
    co_await std::move(moving);
  }
  for (const RollReplacement& step : replaced) {
    // The editor's own draft is of a file that is gone; the others' follow.
    QStringList own;
    if (step.editor) own << *step.editor;
    auto moving = drafts.moveAll(step.from, step.to, own);
    co_await std::move(moving);
    // Cleared under the old path, after the other drafts have moved. Without an editor the list is
    // empty and nothing is cleared.
    for (const QString& kind : own) {
      auto clearing = drafts.clear(kind, step.from);
      co_await std::move(clearing);
    }
  }
}

std::optional<QString> CameraRoll::renameRefusal(const CameraItem& item, const QString& newName) {
  if (newName.isEmpty()) return QStringLiteral("The new name is empty.");
  if (newName.contains(QLatin1Char('/')) || newName.contains(QLatin1Char('\\')))
    return QStringLiteral("A name cannot hold \"/\" or \"\\\".");
  if (newName == QStringLiteral(".") || newName == QStringLiteral(".."))
    return QStringLiteral("\"%1\" cannot be a file name.").arg(newName);
  // The new name comes without its extension, so the length is measured with it: "beach" for
  // "x.jpg" counts as "beach.jpg".
  const QString fileName = newName + extensionOf(item);
  if (fileNameLength(fileName) > kLongestFileName)
    return QStringLiteral("The name is too long for a file name. Try a shorter one.");
  return std::nullopt;
}

QCoro::Task<CameraItem> CameraRoll::rename(CameraItem item, QString newName) {
  // Held across every await below, so another task that takes this lock cannot change the items
  // between the steps.
  AsyncLock::Guard guard{co_await queue_.lock()};
  const auto refuse = [](const QString& message) {
    debugLog(kArea, message);
    return CameraRollError(message);
  };
  if (const std::optional<QString> refusal = renameRefusal(item, newName)) throw refuse(*refusal);
  const QChar separator = item.path().contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
  const QString extension = extensionOf(item);
  const QString newPath = CameraFolder::folderOf(item.path()) + separator + newName + extension;
  // Checked before the occupied test, which would otherwise find the item's own file and refuse.
  if (newPath == item.path()) co_return item;
  if (CameraFolder::occupied(newPath))
    throw refuse(QStringLiteral("There is already a file named \"%1\".").arg(newName + extension));
  const Items before = items_;
  // 1. The list names the rename before the file moves.
  renaming_ = RollRename{item.path(), newPath};
  {
    auto storing = storeOrUndo(before);
    const std::optional<CameraRollNotKept> failed = co_await std::move(storing);
    if (failed) throw *failed;
  }
  FileSteps::reached("rename: marked");
  // 2. The file moves.
  std::optional<QString> renameFailed;
  try {
    auto renaming = onWorker([from = item.path(), to = newPath] { RollFiles::renameFile(from, to); });
    co_await std::move(renaming);
  } catch (const std::exception& error) {
    // Only the text is kept here, because a catch block cannot await and the mark still has to be
    // taken out of the store.
    renameFailed = QString::fromUtf8(error.what());
  }
  if (renameFailed) {
    renaming_.reset();
    // The result is ignored: should the mark stay stored, finishAll finds the file under its old
    // name and keeps the item there.
    auto storing = save();
    (void)co_await std::move(storing);
    throw refuse(QStringLiteral("Could not rename \"%1\": %2").arg(item.name(), *renameFailed));
  }
  FileSteps::reached("rename: file renamed");
  // 3. The item under its new name, still marked until its drafts follow.
  const CameraItem renamed(newPath, newName + extension, item.mime(), item.kind(), item.takenAtMicros(), item.words(),
                           item.pairId(), item.side());
  install(swapped(item.path(), renamed));
  auto storing = storeOrUndo(before);
  const std::optional<CameraRollNotKept> failed = co_await std::move(storing);
  if (failed) {
    try {
      auto renamingBack = onWorker([from = newPath, to = item.path()] { RollFiles::renameFile(from, to); });
      co_await std::move(renamingBack);
    } catch (const std::exception& error) {
      // Only logged, so the caller gets the store's failure as the reason.
      debugLog(kArea, QStringLiteral("could not rename %1 back: %2").arg(newPath, QString::fromUtf8(error.what())));
    }
    throw *failed;
  }
  FileSteps::reached("rename: stored");
  // 4. Its unfinished edits follow it; then the mark goes.
  auto moving = MediaDrafts::instance().moveAll(item.path(), newPath);
  // Drafts move only after the new path is stored, so the failure branch above has none to move
  // back.
  co_await std::move(moving);
  FileSteps::reached("rename: drafts moved");
  renaming_.reset();
  // Should this store fail, the next load finds the drafts moved already.
  auto clearing = save();
  (void)co_await std::move(clearing);
  co_return renamed;
}

}  // namespace kelvo
