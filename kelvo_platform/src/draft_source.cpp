/*
 * Records which file a draft was made from, by path, size, change time and content digest, and
 * tells later whether that file has changed. Size and time are compared first because they need no
 * reading; the digest is worked out only when they leave the answer open. putInto() and
 * fromDraft() carry the record through the draft's JSON.
 */
#include "draft_source.h"

#include "file_digest.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace kelvo {
namespace {

std::optional<DraftSource> stat(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  const QFileInfo file(path);
  if (!file.isFile()) return std::nullopt;
  // The content stays empty here; callers add the digest when they need it.
  return DraftSource{path, file.size(), file.lastModified().toMSecsSinceEpoch(), {}};
}

}  // namespace

std::optional<DraftSource> DraftSource::of(const QString& path) {
  std::optional<DraftSource> found = stat(path);
  if (!found) return std::nullopt;
  found->content = digestOf(path);
  if (found->content.isEmpty()) return std::nullopt;
  return found;
}

std::optional<DraftSource> DraftSource::now(const QString& path, const std::optional<DraftSource>& known) {
  std::optional<DraftSource> found = stat(path);
  // With another size the content must differ, so the file is not read and the digest stays empty.
  if (!found || !known || known->size != found->size) return found;
  if (known->changedMs == found->changedMs) {
    // Same size and time: the known digest is carried over without reading the file, even if it is
    // empty.
    found->content = known->content;
    return found;
  }
  found->content = digestOf(path);
  if (found->content.isEmpty()) return std::nullopt;
  return found;
}

std::optional<DraftSource> DraftSource::fingerprint() const {
  // The bytes read are those of this size and time only if neither moved.
  const auto unchanged = [this] {
    const std::optional<DraftSource> found = stat(path);
    return found && found->size == size && found->changedMs == changedMs;
  };
  if (!unchanged()) return std::nullopt;
  DraftSource marked = *this;
  marked.content = digestOf(path);
  // The second check catches a file that changed while it was being read, whose digest would not
  // belong to the recorded size and time.
  if (marked.content.isEmpty() || !unchanged()) return std::nullopt;
  return marked;
}

std::optional<DraftSource> DraftSource::fromDraft(const Json& draft) {
  if (!draft.is_object()) return std::nullopt;
  const auto found = draft.find("source");
  if (found == draft.end() || !found->is_object()) return std::nullopt;
  const std::optional<QString> path = jsonString(*found, "path");
  const std::optional<std::int64_t> size = jsonInteger(*found, "size");
  const std::optional<std::int64_t> changed = jsonInteger(*found, "changed");
  if (!path || !QDir::isAbsolutePath(*path) || !size || !changed) return std::nullopt;
  // A missing digest is accepted, as putInto() leaves out an empty one.
  return DraftSource{*path, *size, *changed, jsonString(*found, "content").value_or(QString())};
}

void DraftSource::putInto(Json& draft) const {
  Json mark = Json::object();
  mark["path"] = toJson(path);
  mark["size"] = size;
  mark["changed"] = changedMs;
  if (!content.isEmpty()) mark["content"] = toJson(content);
  draft["source"] = std::move(mark);
}

bool DraftSource::sameContent(const DraftSource& now) const {
  if (size != now.size) return false;
  if (changedMs == now.changedMs) return true;
  // Two empty digests prove nothing, so they do not count as equal.
  return !content.isEmpty() && content == now.content;
}

bool DraftSource::outdated() const {
  const QFileInfo file(path);
  // A missing file counts as outdated only while its folder is still there; if the folder is gone
  // too, as with an unmounted disk, the answer is false.
  if (!file.exists()) return QFileInfo(file.absolutePath()).isDir();
  std::optional<DraftSource> now = stat(path);
  if (!now || now->size != size) return true;
  if (now->changedMs == changedMs) return false;
  now->content = digestOf(path);
  return !sameContent(*now);
}

}  // namespace kelvo
