// The camera roll's changes that store the list and undo themselves when
// it cannot be stored: the save, the list's small edits, the words and the
// trash.
#include "services/camera_roll.h"

#include "services/camera_folder.h"
#include "services/file_steps.h"
#include "services/media_drafts.h"

#include "clock.h"
#include "debug_log.h"
#include "preferences.h"
#include "worker.h"

#include <QFile>

#include <algorithm>

namespace kelvo {
namespace {

constexpr char kArea[] = "camera roll";

// Why the roll could not be stored, as a sentence to show.
QString notStoredSentence(const std::exception& error) {
  if (QString::fromUtf8(error.what()).contains(QStringLiteral("No space left"), Qt::CaseInsensitive))
    return QString::fromLatin1(kDiskFullSentence);
  return QStringLiteral("The camera roll could not be written to the disk.");
}

}  // namespace

QCoro::Task<std::optional<QString>> CameraRoll::save() {
  try {
    std::vector<CameraItem> all = *items_;
    all.insert(all.end(), unreachable_.begin(), unreachable_.end());
    if (restoringItem_) all.push_back(*restoringItem_);
    sortNewestFirst(all);
    Json list = Json::array();
    for (const CameraItem& item : all) {
      Json stored = item.toJson();
      if (replacing_ && (CameraFolder::samePath(item.path(), replacing_->from) ||
                         CameraFolder::samePath(item.path(), replacing_->to)))
        stored["replacing"] = replacing_->toJson();
      if (renaming_ && renaming_->marks(item.path())) stored["renaming"] = renaming_->toJson();
      if (restoring_ && CameraFolder::samePath(item.path(), restoring_->to)) stored["restoring"] = restoring_->entry.toJson();
      if (trashing_ && CameraFolder::samePath(item.path(), trashing_->from)) stored["trashing"] = trashing_->toJson();
      list.push_back(std::move(stored));
    }
    auto write = store_.setString(kRollKey, QString::fromStdString(list.dump()));
    co_await std::move(write);
    co_return std::nullopt;
  } catch (const std::exception& error) {
    debugLog(kArea, error);
    co_return notStoredSentence(error);
  }
}

QCoro::Task<std::optional<CameraRollNotKept>> CameraRoll::storeOrUndo(Items before) {
  auto storing = save();
  const std::optional<QString> failure = co_await std::move(storing);
  if (!failure) co_return std::nullopt;
  // A replacement, rename, Put back or Delete under way is given up with it.
  replacing_.reset();
  renaming_.reset();
  restoring_.reset();
  trashing_.reset();
  restoringItem_.reset();
  install(*before, false);
  // The store's own copy goes back to the old list too, and the disk gets
  // it when it can.
  auto restoring = save();
  (void)co_await std::move(restoring);
  co_return CameraRollNotKept(*failure);
}

std::set<std::int64_t> CameraRoll::takenTimes(const QString& besides) const {
  std::set<std::int64_t> times;
  for (const auto* list : {items_.get(), &unreachable_})
    for (const CameraItem& item : *list)
      if (besides.isEmpty() || !CameraFolder::samePath(item.path(), besides)) times.insert(item.takenAtMicros());
  return times;
}

CameraItem CameraRoll::freeTime(CameraItem item, const std::set<std::int64_t>& taken) {
  return item.withFreeTime(taken);
}

std::vector<CameraItem> CameraRoll::swapped(const QString& path, const CameraItem& replacement) const {
  std::vector<CameraItem> items = *items_;
  for (CameraItem& item : items)
    if (CameraFolder::samePath(item.path(), path)) item = replacement;
  return items;
}

std::vector<CameraItem> CameraRoll::withFirst(const CameraItem& first) const {
  std::vector<CameraItem> items{first};
  for (const CameraItem& other : *items_)
    if (!CameraFolder::samePath(other.path(), first.path())) items.push_back(other);
  return items;
}

bool CameraRoll::listed(const QString& path) const {
  return std::any_of(items_->begin(), items_->end(),
                     [&path](const CameraItem& item) { return CameraFolder::samePath(item.path(), path); });
}

void CameraRoll::deleteMade(const QString& path) {
  QFile file(path);
  if (file.exists() && !file.remove()) debugLog(kArea, QStringLiteral("could not delete %1: %2").arg(path, file.errorString()));
}

std::optional<CameraItem> CameraRoll::pairOf(const CameraItem& item) const {
  if (!item.pairId()) return std::nullopt;
  for (const CameraItem& other : *items_)
    if (other.pairId() == item.pairId() && other.path() != item.path()) return other;
  return std::nullopt;
}

QCoro::Task<CameraItem> CameraRoll::setWords(CameraItem item, std::vector<TimedWords> words) {
  AsyncLock::Guard guard{co_await queue_.lock()};
  const CameraItem changed = item.withWords(std::move(words));
  const Items before = items_;
  install(swapped(item.path(), changed));
  auto storing = storeOrUndo(before);
  const std::optional<CameraRollNotKept> failed = co_await std::move(storing);
  if (failed) throw *failed;
  co_return changed;
}

QCoro::Task<std::optional<TrashEntry>> CameraRoll::trash(CameraItem item) {
  AsyncLock::Guard guard{co_await queue_.lock()};
  // 1. The list names the Delete before the file moves; a list that
  // cannot be stored keeps the file where it is.
  const Items before = items_;
  trashing_ = RollTrash{item.path(), Clock::nowMicros(), Json()};
  auto marking = storeOrUndo(before);
  if (const std::optional<CameraRollNotKept> failed = co_await std::move(marking)) throw *failed;
  FileSteps::reached("trash: marked");
  Json extra = Json::object();
  extra["cameraItem"] = item.toJson();
  std::optional<TrashEntry> entry;
  std::exception_ptr failed;
  try {
    auto putting = bin().put(item.path(), std::move(extra));
    entry = co_await std::move(putting);
  } catch (...) {
    failed = std::current_exception();
  }
  trashing_.reset();
  if (failed) {
    // The file stays where it was, listed: the mark goes.
    auto storing = save();
    (void)co_await std::move(storing);
    std::rethrow_exception(failed);
  }
  FileSteps::reached("trash: moved");
  // 2. Its unfinished edits stay with it in the bin, under its path there,
  // moved while the mark still names the Delete: a kill before they have
  // moved is finished by the next load.
  if (entry) {
    auto moving = MediaDrafts::instance().moveAll(item.path(), entry->bin());
    co_await std::move(moving);
  }
  // 3. In the bin: the item goes with its mark. Should this store fail, the
  // next load finds the file gone and drops the item still marked.
  std::vector<CameraItem> items;
  for (const CameraItem& other : *items_)
    if (!CameraFolder::samePath(other.path(), item.path())) items.push_back(other);
  install(std::move(items), false);
  auto storing = save();
  (void)co_await std::move(storing);
  co_return entry;
}

}  // namespace kelvo
