#include "services/roll_replacement.h"

#include "services/roll_marks.h"

#include "services/camera_folder.h"
#include "services/camera_roll.h"
#include "services/file_steps.h"
#include "services/media_names.h"
#include "services/roll_files.h"

#include "clock.h"
#include "debug_log.h"
#include "worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kelvo {
namespace {

constexpr char kArea[] = "camera roll";
constexpr char kKey[] = "replacing";

void removeQuietly(const QString& path) {
  if (QFile::exists(path) && !QFile::remove(path)) debugLog(kArea, QStringLiteral("could not delete ") + path);
}

// The ".part" twins a copy to `target` cut off midway left.
void removePartsOf(const QString& target) {
  const QString name = lastComponent(target);
  const QString folder = CameraFolder::folderOf(target);
  const QStringList parts = QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
  for (const QString& part : parts)
    if (part.startsWith(name + QLatin1Char('.'))) removeQuietly(folder + target.at(folder.size()) + part);
}

bool listedElsewhere(const std::vector<CameraItem>& items, std::size_t besides, const QString& path) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (i != besides && CameraFolder::samePath(items[i].path(), path)) return true;
  return false;
}

}  // namespace

Json RollReplacement::toJson() const {
  Json step = {{"from", from.toStdString()}, {"to", to.toStdString()}, {"mime", mime.toStdString()}};
  if (keepName) step["keepName"] = keepName->toStdString();
  if (editor) step["editor"] = editor->toStdString();
  return step;
}

std::optional<RollReplacement> RollReplacement::of(const Json& element) {
  const Json* found = markOf(element, kKey);
  if (!found) return std::nullopt;
  const std::optional<QString> from = jsonString(*found, "from");
  const std::optional<QString> to = jsonString(*found, "to");
  if (!from || !to || from->isEmpty() || to->isEmpty()) return std::nullopt;
  return RollReplacement{*from, *to, jsonString(*found, "mime").value_or(QString()), jsonString(*found, "keepName"),
                         jsonString(*found, "editor")};
}

std::vector<RollReplacement> RollReplacement::allIn(const QString& text) { return marksIn<RollReplacement>(text); }

QString RollReplacement::takeOwnName() const {
  if (!keepName || CameraFolder::samePath(*keepName, to) || CameraFolder::occupied(*keepName)) return to;
  if (QFile::rename(to, *keepName)) return *keepName;
  debugLog(kArea, QStringLiteral("could not rename %1 to %2").arg(to, *keepName));
  return to;
}

bool RollReplacement::finishAll(std::vector<CameraItem>& items, const std::vector<RollReplacement>& steps,
                                std::vector<RollReplacement>& replaced) {
  bool changed = false;
  for (const RollReplacement& step : steps) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const CameraItem& item = items[i];
      const bool old = CameraFolder::samePath(item.path(), step.from);
      if (!old && !CameraFolder::samePath(item.path(), step.to)) continue;
      changed = true;
      if (old && !QFileInfo(step.to).isFile()) {
        // Cut off before the copy carried its name: the old item stays.
        removePartsOf(step.to);
        debugLog(kArea, QStringLiteral("an edit of %1 was cut off before its copy was made: undone").arg(step.from));
        break;
      }
      QString now = step.to;
      if (QFileInfo(step.to).isFile()) {
        if (!CameraFolder::samePath(step.from, step.to) && !listedElsewhere(items, i, step.from))
          removeQuietly(step.from);
        now = step.takeOwnName();
      } else if (step.keepName && QFileInfo(*step.keepName).isFile()) {
        now = *step.keepName;  // cut off after it took its own name
      }
      debugLog(kArea, QStringLiteral("an edit of %1 that was cut off is finished as %2").arg(step.from, now));
      if (!CameraFolder::samePath(now, step.from)) {
        RollReplacement finished = step;
        finished.to = now;
        replaced.push_back(std::move(finished));
      }
      items[i] = CameraItem(now, lastComponent(now), step.mime, item.kind(), item.takenAtMicros());
      break;
    }
  }
  return changed;
}

QCoro::Task<CameraItem> CameraRoll::replace(CameraItem item, QString path, QString mime, QString editor) {
  AsyncLock::Guard guard{co_await queue_.lock()};
  // An editor's file has a name of its own making: where names are not
  // dated, the result takes the item's name with the new file's extension.
  const QString own = item.name();
  const qsizetype ownDot = own.lastIndexOf(QLatin1Char('.'));
  const QString edited = lastComponent(path);
  const qsizetype editedDot = edited.lastIndexOf(QLatin1Char('.'));
  const QString name = (ownDot > 0 ? own.left(ownDot) : own) + (editedDot > 0 ? edited.mid(editedDot) : QString());
  auto finding = folderFor(item.kind());
  const QString folder = co_await std::move(finding);
  const bool copying = CameraFolder::folderOf(path) != folder;
  const std::function<QString()> target = targetIn(folder, item.kind(), name, std::nullopt);
  QString kept = path;
  if (copying) {
    if (!QFileInfo(path).isFile()) throw CameraRollError(QStringLiteral("There is no file at %1").arg(path));
    auto choosing = onWorker([target] { return target(); });
    kept = co_await std::move(choosing);
  }
  const Items before = items_;
  const CameraItem fresh(kept, lastComponent(kept), mime, item.kind(), item.takenAtMicros());
  const auto listing = [this, &item, &fresh, &kept] {
    if (listed(item.path())) return swapped(item.path(), fresh);
    // The item left the roll meanwhile: the edited file is listed all the same.
    std::vector<CameraItem> items = *items_;
    items.push_back(freeTime(fresh, takenTimes(kept)));
    return items;
  };
  if (CameraFolder::samePath(kept, item.path())) {
    // The editor wrote onto the item's own file: only the list changes.
    install(listing());
    auto storing = storeOrUndo(before);
    const std::optional<CameraRollNotKept> failed = co_await std::move(storing);
    if (failed) throw *failed;
    co_return fresh;
  }
  // Where names are not dated the copy is made free beside the old file,
  // and takes the item's own name once that has gone.
  std::optional<QString> keepName;
  if (!inPictures(item.kind())) {
    const QString own = folder + QLatin1Char('/') + MediaNames::clean(name, QStringLiteral("audio"), Clock::now());
    if (!CameraFolder::samePath(own, kept)) keepName = own;
  }
  // 1. The list names the copy about to be made, on the old item.
  replacing_ = RollReplacement{item.path(), kept, mime, keepName,
                               editor.isEmpty() ? std::nullopt : std::optional<QString>(editor)};
  {
    auto storing = storeOrUndo(before);
    const std::optional<CameraRollNotKept> failed = co_await std::move(storing);
    if (failed) throw *failed;
  }
  FileSteps::reached("replace: about to copy");
  // 2. The copy, under the name the list holds.
  if (copying) {
    std::exception_ptr copyFailed;
    try {
      auto making = onWorker([path, kept] { return RollFiles::copyIn(path, [kept] { return kept; }); });
      co_await std::move(making);
    } catch (...) {
      copyFailed = std::current_exception();
    }
    if (copyFailed) {
      replacing_.reset();
      auto storing = save();
      (void)co_await std::move(storing);
      std::rethrow_exception(copyFailed);
    }
  }
  // 3. The new item in the old one's place, still naming the old file.
  install(listing());
  {
    auto storing = storeOrUndo(before);
    const std::optional<CameraRollNotKept> failed = co_await std::move(storing);
    if (failed) {
      if (copying) {
        auto removing = onWorker([kept] { deleteMade(kept); });
        co_await std::move(removing);
      }
      throw *failed;
    }
  }
  FileSteps::reached("replace: stored");
  // 4. The old file goes, and the copy takes its own name.
  const RollReplacement step = *replacing_;
  auto finishing = onWorker([step] {
    deleteMade(step.from);
    FileSteps::reached("replace: old file deleted");
    return step.takeOwnName();
  });
  const QString now = co_await std::move(finishing);
  // The old file's drafts follow the new one, but the editor's own; the
  // mark stays stored until they have, so a kill before finds them at the
  // next load.
  std::vector<RollReplacement> replaced;
  if (!CameraFolder::samePath(now, step.from)) {
    RollReplacement finished = step;
    finished.to = now;
    replaced.push_back(std::move(finished));
  }
  auto following = finishDrafts({}, std::move(replaced));
  co_await std::move(following);
  replacing_.reset();
  CameraItem result = fresh;
  for (const CameraItem& listedItem : *items_)
    if (CameraFolder::samePath(listedItem.path(), kept)) result = listedItem;
  if (!CameraFolder::samePath(now, kept)) {
    result = CameraItem(now, lastComponent(now), mime, result.kind(), result.takenAtMicros());
    install(swapped(kept, result));
  }
  // The change is kept: should this store fail, the next load finishes it
  // from the list stored in step 3.
  auto storing = save();
  (void)co_await std::move(storing);
  co_return result;
}

}  // namespace kelvo
