#include "services/roll_trash.h"

#include "services/roll_marks.h"

#include "services/camera_folder.h"
#include "services/camera_roll.h"
#include "services/file_steps.h"

#include "debug_log.h"

#include <QFileInfo>

#include <algorithm>

namespace kelvo {
namespace {

constexpr char kArea[] = "camera roll";
constexpr char kKey[] = "trashing";

}  // namespace

Json RollTrash::toJson() const { return {{"from", from.toStdString()}}; }

std::optional<RollTrash> RollTrash::of(const Json& element) {
  if (!markOf(element, kKey)) return std::nullopt;
  const std::optional<QString> path = jsonString(element, "path");
  if (!path || path->isEmpty()) return std::nullopt;
  return RollTrash{*path};
}

std::vector<RollTrash> RollTrash::allIn(const QString& text) { return marksIn<RollTrash>(text); }

void RollTrash::finishAll(const std::vector<CameraItem>& items, const std::vector<RollTrash>& steps, bool& changed) {
  for (const RollTrash& step : steps) {
    const bool marked = std::any_of(items.begin(), items.end(),
                                    [&](const CameraItem& item) { return CameraFolder::samePath(item.path(), step.from); });
    if (!marked) continue;
    changed = true;
    debugLog(kArea, QStringLiteral("a Delete of %1 that was cut off is %2")
                        .arg(step.from, QFileInfo::exists(step.from) ? QStringLiteral("undone: the file stays listed")
                                                                     : QStringLiteral("finished")));
  }
}

QCoro::Task<std::optional<TrashEntry>> CameraRoll::trash(CameraItem item) {
  AsyncLock::Guard guard{co_await queue_.lock()};
  // 1. The list names the Delete before the file moves; a list that
  // cannot be stored keeps the file where it is.
  const Items before = items_;
  trashing_ = RollTrash{item.path()};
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
  // 2. In the bin: the item goes with its mark. Should this store fail, the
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
