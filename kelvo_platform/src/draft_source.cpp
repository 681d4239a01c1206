#include "draft_source.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace kelvo {

std::optional<DraftSource> DraftSource::of(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  const QFileInfo file(path);
  if (!file.isFile()) return std::nullopt;
  return DraftSource{path, file.size(), file.lastModified().toMSecsSinceEpoch()};
}

std::optional<DraftSource> DraftSource::fromDraft(const Json& draft) {
  if (!draft.is_object()) return std::nullopt;
  const auto found = draft.find("source");
  if (found == draft.end() || !found->is_object()) return std::nullopt;
  const std::optional<QString> path = jsonString(*found, "path");
  const std::optional<std::int64_t> size = jsonInteger(*found, "size");
  const std::optional<std::int64_t> changed = jsonInteger(*found, "changed");
  if (!path || !QDir::isAbsolutePath(*path) || !size || !changed) return std::nullopt;
  return DraftSource{*path, *size, *changed};
}

void DraftSource::putInto(Json& draft) const {
  Json mark = Json::object();
  mark["path"] = toJson(path);
  mark["size"] = size;
  mark["changed"] = changedMs;
  draft["source"] = std::move(mark);
}

bool DraftSource::outdated() const {
  const QFileInfo file(path);
  if (!file.exists()) return QFileInfo(file.absolutePath()).isDir();
  return of(path) != *this;
}

}  // namespace kelvo
