// The photo search service's scans: the camera roll's photos and the
// searched folders' pictures merged into the index, and the folder walk.
#include "services/photo_search/photo_search.h"

#include "services/camera_roll.h"

#include "clock.h"
#include "debug_log.h"
#include "worker.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <stdexcept>

namespace kelvo {
namespace {

// The text after / before the last separator of a path.
qsizetype lastSeparator(const QString& path) {
  return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

QString rollKey(std::int64_t takenMicros) { return QStringLiteral("roll:") + QString::number(takenMicros); }

// Whether a folder's entries can be listed and looked at: one that can be
// read but not entered lists names whose files cannot be looked at, and
// would seem empty.
bool canList(const QFileInfo& folder) {
#if defined(Q_OS_UNIX)
  return folder.isReadable() && folder.isExecutable();
#else
  return folder.isReadable();
#endif
}

}  // namespace

QCoro::Task<void> PhotoSearch::scan(bool full) {
  if (!worker_) co_return;
  QPointer<PhotoSearch> self(this);
  ++scans_;
  emit changed();
  try {
    auto rolling = scanRoll();
    co_await std::move(rolling);
    if (!self) co_return;
    if (full) {
      const QStringList folders = folders_;
      for (const QString& folder : folders) {
        if (!self) co_return;
        // One folder that fails (unplugged, unreadable) stops only itself.
        try {
          auto scanning = scanFolder(folder);
          co_await std::move(scanning);
        } catch (const std::exception& error) {
          debugLog("photo search scan", error);
        }
      }
    }
  } catch (const std::exception& error) {
    debugLog("photo search scan", error);
  }
  if (!self) co_return;
  auto counting = recount();
  co_await std::move(counting);
  if (!self) co_return;
  --scans_;
  emit changed();
}

QCoro::Task<void> PhotoSearch::scanRoll() {
  QPointer<PhotoSearch> self(this);
  auto loading = parts_.roll->load();
  co_await std::move(loading);
  if (!self) co_return;
  // Another caller may have begun the load: until it has read the stored
  // list, the roll is empty, and a sweep would empty the index.
  auto settling = parts_.roll->settled();
  co_await std::move(settling);
  if (!self || !worker_) co_return;
  const std::int64_t stamp = Clock::nowMicros();
  struct RollPhoto {
    QString path;
    QString name;
    std::int64_t takenMicros;
  };
  std::vector<RollPhoto> photos;
  for (const CameraItem& item : *parts_.roll->items())
    if (item.kind() == CameraKind::photo) photos.push_back({item.path(), item.name(), item.takenAtMicros()});
  // Photos the roll keeps while their folder is away keep their rows (and
  // vectors) for when it returns.
  PhotoIndexStore::Kept kept;
  for (const CameraItem& item : parts_.roll->hiddenItems())
    if (item.kind() == CameraKind::photo) kept.keys.push_back(rollKey(item.takenAtMicros()));
  auto listing = onWorker([photos] {
    std::vector<IndexItem> items;
    for (const RollPhoto& photo : photos) {
      const QFileInfo info(photo.path);
      if (!info.exists()) continue;
      const QDateTime modified = info.lastModified();
      if (!modified.isValid()) continue;
      IndexItem item;
      item.key = rollKey(photo.takenMicros);
      item.uri = photo.path;
      item.kind = kIndexKindPhoto;
      item.taken = photo.takenMicros >= 0 ? photo.takenMicros / 1000 : -((-photo.takenMicros + 999) / 1000);
      item.modified = modified.toMSecsSinceEpoch();
      item.name = photo.name;
      items.push_back(item);
    }
    return items;
  });
  std::vector<IndexItem> items = co_await std::move(listing);
  if (!self || !worker_) co_return;
  std::shared_ptr<PhotoIndexWorker> worker = worker_;
  auto merging = worker->merge(PhotoSources::roll, stamp, std::move(items));
  co_await std::move(merging);
  auto sweeping = worker->sweep(PhotoSources::roll, stamp, std::move(kept));
  co_await std::move(sweeping);
}

QCoro::Task<void> PhotoSearch::scanFolder(QString folder) {
  const QString source = PhotoSources::folder(folder);
  const std::int64_t stamp = Clock::nowMicros();
  const QString skip = parts_.cameraFolder ? parts_.cameraFolder().toLower() : QString();
  QPointer<PhotoSearch> self(this);
  auto walking = onWorker([folder, skip] { return walk(folder, skip); });
  const FolderWalk walked = co_await std::move(walking);
  const std::vector<std::pair<QString, std::int64_t>>& found = walked.found;
  if (!self || !worker_) co_return;
  std::shared_ptr<PhotoIndexWorker> worker = worker_;
  for (std::size_t start = 0; start < found.size(); start += kMergeSlice) {
    std::vector<IndexItem> items;
    for (std::size_t i = start; i < std::min(found.size(), start + kMergeSlice); ++i) {
      const auto& [path, modified] = found[i];
      const qsizetype cut = lastSeparator(path);
      IndexItem item;
      item.key = QStringLiteral("file:") + path;
      item.uri = path;
      item.kind = kIndexKindPhoto;
      item.taken = modified;
      item.modified = modified;
      item.name = cut < 0 ? path : path.mid(cut + 1);
      item.folder = cut < 0 ? QString() : path.left(cut);
      items.push_back(item);
    }
    auto merging = worker->merge(source, stamp, std::move(items));
    co_await std::move(merging);
  }
  // What lies below a folder that could not be listed stays as it was.
  auto sweeping = worker->sweep(source, stamp, PhotoIndexStore::Kept{{}, walked.unlisted});
  co_await std::move(sweeping);
}

bool PhotoSearch::isPictureName(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return false;
  static const QStringList kinds{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                 QStringLiteral("webp"), QStringLiteral("bmp"),  QStringLiteral("gif"),
                                 QStringLiteral("heic"), QStringLiteral("heif")};
  return kinds.contains(path.mid(dot + 1).toLower());
}

PhotoSearch::FolderWalk PhotoSearch::walk(const QString& root, const QString& skip) {
  // The root may be a link to a folder (the user chose it); links below it
  // are never followed.
  const QFileInfo rootInfo(root);
  if (!rootInfo.isDir() || !canList(rootInfo))
    throw std::runtime_error(QStringLiteral("the folder %1 cannot be read").arg(root).toStdString());
  FolderWalk walked;
  std::vector<std::pair<QString, std::int64_t>>& found = walked.found;
  std::vector<QString> stack{rootInfo.absoluteFilePath()};
  while (!stack.empty()) {
    const QString folder = stack.back();
    stack.pop_back();
    if (!skip.isEmpty() && folder.toLower() == skip) continue;
    if (!canList(QFileInfo(folder))) {
      walked.unlisted.push_back(folder);
      continue;
    }
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
      // A link is never followed, whatever it points at.
      if (entry.isSymLink()) continue;
      const QString path = entry.absoluteFilePath();
      if (entry.isDir()) {
        const QString name = entry.fileName();
        if (!name.startsWith(QLatin1Char('$')) && !name.startsWith(QLatin1Char('.'))) stack.push_back(path);
        continue;
      }
      if (!entry.isFile() || !isPictureName(path)) continue;
      const QDateTime modified = entry.lastModified();
      if (!modified.isValid()) continue;
      found.emplace_back(path, modified.toMSecsSinceEpoch());
    }
  }
  return walked;
}

}  // namespace kelvo
