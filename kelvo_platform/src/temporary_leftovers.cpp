#include "temporary_leftovers.h"

#include "debug_log.h"
#include "draft_source.h"
#include "json_files.h"
#include "kept_aside.h"
#include "kept_aside_drafts.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace kelvo {
namespace {

constexpr char kArea[] = "temporary leftovers";

bool matchesAny(const QString& name, std::initializer_list<const char*> patterns) {
  for (const char* pattern : patterns) {
    const QRegularExpression whole(QRegularExpression::anchoredPattern(QLatin1String(pattern)));
    if (whole.match(name).hasMatch()) return true;
  }
  return false;
}

bool isOwn(const QFileInfo& info) {
#if defined(Q_OS_UNIX)
  return info.ownerId() == ::geteuid();
#else
  (void)info;
  return true;
#endif
}

// The newest change of a folder and of everything in it.
QDateTime lastChange(const QFileInfo& info) {
  QDateTime newest = info.lastModified();
  if (!info.isDir()) return newest;
  QDirIterator inside(info.absoluteFilePath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
  while (inside.hasNext()) {
    inside.next();
    newest = std::max(newest, inside.fileInfo().lastModified());
  }
  return newest;
}

// Every text a stored draft holds, at any depth.
void collectTexts(const Json& value, QStringList& texts) {
  if (value.is_string()) texts << QString::fromStdString(value.get<std::string>());
  if (value.is_array() || value.is_object())
    for (const Json& inner : value) collectTexts(inner, texts);
}

#if defined(Q_OS_WIN)
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

// The paths that drafts name, each in one spelling ("/" between parts, no
// doubled or trailing separators), so that a folder given as "/tmp/" still
// finds the drafts that name "/tmp/layer_1.png".
class DraftNames {
 public:
  void add(const Json& draft) {
    QStringList texts;
    collectTexts(draft, texts);
    for (const QString& text : texts) paths_ << QDir::cleanPath(text);
  }

  // Whether a draft names `entry` or, for a folder, anything in it.
  bool name(const QFileInfo& entry) const {
    return names(QDir::cleanPath(entry.absoluteFilePath())) || names(entry.canonicalFilePath());
  }

 private:
  bool names(const QString& path) const {
    if (path.isEmpty()) return false;
    const QString inside = path + QLatin1Char('/');
    return std::any_of(paths_.cbegin(), paths_.cend(), [&](const QString& named) {
      return named.compare(path, kPathCase) == 0 || named.startsWith(inside, kPathCase);
    });
  }

  QStringList paths_;
};

struct StoredDraft {
  QFileInfo file;
  Json value;
};

// The stored drafts in `drafts` that read. One that does not is kept aside
// first, as the drafts store keeps it (its own names are not known; the
// others are judged by theirs); nothing when one can be neither read nor
// kept aside, since it might name anything.
std::optional<std::vector<StoredDraft>> readDrafts(const QString& drafts) {
  std::vector<StoredDraft> read;
  bool unknown = false;
  for (const QFileInfo& draft : QDir(drafts).entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
    JsonRead json = readJsonFile(draft.absoluteFilePath());
    if (json.status == JsonReadStatus::missing) continue;  // cleared meanwhile
    if (json.status == JsonReadStatus::ok) {
      read.push_back({draft, std::move(json.value)});
      continue;
    }
    // Out of reach is not damaged: left where it is, as the store leaves it.
    if (json.status == JsonReadStatus::unreadable &&
        (keepDraftAside(draft.absoluteFilePath()) || !QFileInfo::exists(draft.absoluteFilePath())))
      continue;
    debugLog(kArea, QStringLiteral("kept what drafts may name: %1 cannot be read").arg(draft.absoluteFilePath()));
    unknown = true;
  }
  if (unknown) return std::nullopt;
  return read;
}

// Whether a draft may name a file of this name, or a file in a folder of
// this name: what editors, slideshows, downloads and exports hand to the
// media editor as its tracks.
bool mayBeDrafted(const QString& name, bool isFolder, bool inCamera) {
  if (inCamera) return !isFolder && matchesAny(name, {R"(\d+-\d+\.[A-Za-z0-9]{1,5})"});
  if (isFolder) return matchesAny(name, {R"(edit_\d+)"});
  return matchesAny(name, {R"(edit_\d+\.[A-Za-z0-9]{1,5})", R"(layer_\d+\.[A-Za-z0-9]{1,5})", R"(video_\d+\.mp4)"});
}

bool removeEntry(const QFileInfo& entry) {
  const bool gone = entry.isDir() ? QDir(entry.absoluteFilePath()).removeRecursively()
                                  : QFile::remove(entry.absoluteFilePath());
  if (!gone) debugLog(kArea, QStringLiteral("could not remove %1").arg(entry.absoluteFilePath()));
  return gone;
}

// Whether `name` is the working file of a step only a running copy of the
// program uses while it runs (an export, a join, a conversion): one left
// from before this start was cut off, since only one copy runs at a time.
bool isRunsWork(const QString& name, bool isFolder, bool inCamera) {
  if (inCamera) return !isFolder && matchesAny(name, {R"(\d+-\d+\.[A-Za-z0-9]{1,5})"});
  return isFolder ? matchesAny(name, {R"(edit_\d+)"}) : matchesAny(name, {R"(video_\d+\.mp4)"});
}

// `names` is nothing when a draft could not be read: then nothing a draft
// may name goes.
int removeIn(const QString& folder, bool inCamera, const QDateTime& before, const QDateTime& started,
             const std::optional<DraftNames>& names) {
  int removed = 0;
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    if (entry.isSymLink()) continue;  // never followed, never ours
    if (!isOwnLeftoverName(entry.fileName(), entry.isDir(), inCamera) || !isOwn(entry)) continue;
    if (names ? names->name(entry) : mayBeDrafted(entry.fileName(), entry.isDir(), inCamera)) continue;
    if (lastChange(entry) >= (isRunsWork(entry.fileName(), entry.isDir(), inCamera) ? started : before)) continue;
    if (removeEntry(entry)) ++removed;
  }
  return removed;
}

}  // namespace

std::optional<QString> keepDraftAside(const QString& draft) {
  const std::optional<QString> aside = moveAside(draft);
  if (aside) {
    debugLog(kArea, QStringLiteral("%1 cannot be read; it is kept as %2").arg(draft, *aside));
    KeptAsideDrafts::instance().add(*aside);
  } else if (QFileInfo::exists(draft)) {
    debugLog(kArea, QStringLiteral("%1 cannot be read, and it could not be moved aside").arg(draft));
  }
  return aside;
}

QStringList keepUnreadableDraftsAside(const QString& drafts) {
  QStringList kept;
  for (const QFileInfo& draft : QDir(drafts).entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
    if (readJsonFile(draft.absoluteFilePath()).status != JsonReadStatus::unreadable) continue;
    if (const std::optional<QString> aside = keepDraftAside(draft.absoluteFilePath())) kept << *aside;
  }
  return kept;
}

int removeOldWorkFolders(const QString& workRoot, const QString& drafts, const QDateTime& now,
                         std::chrono::seconds age) {
  if (workRoot.isEmpty() || !QFileInfo(workRoot).isDir()) return 0;
  // A draft that can be neither read nor kept aside might name any folder:
  // none goes.
  const std::optional<std::vector<StoredDraft>> stored = readDrafts(drafts);
  if (!stored) return 0;
  int removed = 0;
  DraftNames live, orphaned;
  for (const StoredDraft& draft : *stored) {
    // The draft of a file deleted or replaced since belongs to nothing (a run
    // killed in the editor's Done): it goes, and its work folder with it. One
    // written since this start is an editor's at work.
    const std::optional<DraftSource> source = DraftSource::fromDraft(draft.value);
    if (source && source->outdated() && draft.file.lastModified() < now && removeEntry(draft.file)) {
      ++removed;
      orphaned.add(draft.value);
    } else {
      live.add(draft.value);
    }
  }
  const QDateTime before = now.addSecs(-age.count());
  for (const QFileInfo& entry : QDir(workRoot).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
    if (entry.isSymLink() || !isOwn(entry) || live.name(entry)) continue;
    if (lastChange(entry) >= (orphaned.name(entry) ? now : before)) continue;
    if (removeEntry(entry)) ++removed;
  }
  return removed;
}

bool isOwnLeftoverName(const QString& name, bool isFolder, bool inCamera) {
  if (inCamera) {
    // Kept photos, trims, sound edits and conversions: "<ms>.jpg", "<ms>-<n>.<ext>".
    return !isFolder && matchesAny(name, {R"(\d+\.jpg)", R"(\d+-\d+\.[A-Za-z0-9]{1,5})"});
  }
  if (isFolder) {
    // Exports, bursts being packed, files handed to another program.
    return matchesAny(name, {R"(edit_\d+)", R"(burst_\d+_[A-Za-z0-9]{6})", R"(kelvo_shared_[A-Za-z0-9]{6})"});
  }
  return matchesAny(name, {R"(edit_\d+\.[A-Za-z0-9]{1,5})", R"(piece_\d+_\d+\.wav)", R"(video_\d+\.mp4)",
                           R"(whisper_\d+_\d+\.wav)", R"(whisper_test_\d+\.wav)", R"(layer_\d+\.[A-Za-z0-9]{1,5})",
                           R"(kelvo_camera_\d+_\d+\.[A-Za-z0-9]{1,5})", R"(kelvo_wav_[A-Za-z0-9]{6}\.wav)"});
}

int removeOldLeftovers(const QString& folder, const QString& drafts, const QDateTime& now, std::chrono::seconds age) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return 0;
  // A stored project names its tracks, which may be files of these names:
  // whatever a draft names stays, however old.
  std::optional<DraftNames> names;
  if (const std::optional<std::vector<StoredDraft>> stored = readDrafts(drafts)) {
    names.emplace();
    for (const StoredDraft& draft : *stored) names->add(draft.value);
  }
  const QDateTime before = now.addSecs(-age.count());
  int removed = removeIn(folder, false, before, now, names);
  const QFileInfo camera(folder + QStringLiteral("/camera"));
  if (camera.isDir() && !camera.isSymLink()) removed += removeIn(camera.absoluteFilePath(), true, before, now, names);
  if (removed > 0) debugLog(kArea, QStringLiteral("removed %1 old working files from %2").arg(removed).arg(folder));
  return removed;
}

}  // namespace kelvo
