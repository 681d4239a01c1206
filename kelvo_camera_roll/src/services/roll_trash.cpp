#include "services/roll_trash.h"

#include "services/roll_marks.h"

#include "services/camera_folder.h"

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

}  // namespace kelvo
