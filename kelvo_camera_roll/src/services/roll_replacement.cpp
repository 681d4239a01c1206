#include "services/roll_replacement.h"

#include "services/roll_marks.h"

#include "services/camera_folder.h"

#include "debug_log.h"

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
  return step;
}

std::optional<RollReplacement> RollReplacement::of(const Json& element) {
  const Json* found = markOf(element, kKey);
  if (!found) return std::nullopt;
  const std::optional<QString> from = jsonString(*found, "from");
  const std::optional<QString> to = jsonString(*found, "to");
  if (!from || !to || from->isEmpty() || to->isEmpty()) return std::nullopt;
  return RollReplacement{*from, *to, jsonString(*found, "mime").value_or(QString()), jsonString(*found, "keepName")};
}

std::vector<RollReplacement> RollReplacement::allIn(const QString& text) { return marksIn<RollReplacement>(text); }

QString RollReplacement::takeOwnName() const {
  if (!keepName || CameraFolder::samePath(*keepName, to) || CameraFolder::occupied(*keepName)) return to;
  if (QFile::rename(to, *keepName)) return *keepName;
  debugLog(kArea, QStringLiteral("could not rename %1 to %2").arg(to, *keepName));
  return to;
}

bool RollReplacement::finishAll(std::vector<CameraItem>& items, const std::vector<RollReplacement>& steps,
                                std::vector<QString>& replaced) {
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
      if (!CameraFolder::samePath(now, step.from)) replaced.push_back(step.from);
      items[i] = CameraItem(now, lastComponent(now), step.mime, item.kind(), item.takenAtMicros());
      break;
    }
  }
  return changed;
}

}  // namespace kelvo
