/*
 * Reads the Delete marks out of the stored roll and settles those that were cut off. Each mark
 * becomes a step with the path, the start time and the unmarked item. finishAll only reports that
 * the list must be stored again, while claimTrashed works on the bin: it claims the file together
 * with its stored item, then moves the drafts after it. Standard exceptions there are logged and
 * go no further.
 */
#include "services/roll_trash.h"

#include "services/roll_marks.h"

#include "services/camera_folder.h"
#include "services/camera_roll.h"
#include "services/roll_files.h"
#include "services/media_drafts.h"

#include "debug_log.h"
#include "worker.h"

#include <QFileInfo>

#include <algorithm>

namespace kelvo {
namespace {

constexpr char kArea[] = "camera roll";
constexpr char kKey[] = "trashing";

}  // namespace

Json RollTrash::toJson() const { return {{"from", from.toStdString()}, {"at", at}}; }

std::optional<RollTrash> RollTrash::of(const Json& element) {
  const Json* mark = markOf(element, kKey);
  if (!mark) return std::nullopt;
  // The path is the element's own, not the mark's "from". A mark without a time counts as 0, so
  // the search for its bin entry then has no real lower bound.
  const std::optional<QString> path = jsonString(element, "path");
  if (!path || path->isEmpty()) return std::nullopt;
  Json item = element;
  item.erase(kKey);
  return RollTrash{*path, jsonInteger(*mark, "at").value_or(0), std::move(item)};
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

QCoro::Task<void> CameraRoll::claimTrashed(std::vector<RollTrash> steps) {
  std::vector<RollTrash> binned;
  for (RollTrash& step : steps) {
    try {
      // An unreachable file may still lie in its place, so only one found to be gone is claimed.
      auto looking = onWorker([from = step.from] { return RollFiles::presence(from) == RollFiles::Presence::gone; });
      if (!co_await std::move(looking)) continue;
      Json extra = Json::object();
      extra["cameraItem"] = step.item;
      auto claiming = bin().claim(step.from, std::move(extra), step.at);
      co_await std::move(claiming);
      // Reached only when the claim did not throw, so a failed step gets no draft move below.
      binned.push_back(std::move(step));
    } catch (const std::exception& error) {
      debugLog(kArea, error);
    }
  }
  if (binned.empty()) co_return;
  // Their drafts follow them into the bin, where a kill may have left them
  // behind: each to the earliest entry of it since its Delete began.
  try {
    auto listing = bin().all();
    const std::vector<TrashEntry> entries = co_await std::move(listing);
    for (const RollTrash& step : binned) {
      const TrashEntry* into = nullptr;
      // With a step at 100 and entries of its path at 90, 105 and 130, the one at 90 is too early
      // and 105 wins over 130.
      for (const TrashEntry& entry : entries) {
        if (entry.at() < step.at || !CameraFolder::samePath(entry.from(), step.from)) continue;
        if (into == nullptr || entry.at() < into->at()) into = &entry;
      }
      if (into == nullptr) continue;
      auto moving = MediaDrafts::instance().moveAll(step.from, into->bin());
      co_await std::move(moving);
    }
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
}

}  // namespace kelvo
