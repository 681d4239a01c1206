#include "services/camera_roll.h"

#include "services/camera_folder.h"
#include "services/camera_media.h"
#include "services/camera_settings.h"
#include "services/media_drafts.h"
#include "services/media_library.h"
#include "services/media_names.h"
#include "services/file_steps.h"
#include "services/roll_files.h"
#include "services/roll_scan.h"

#include "app_folders.h"
#include "background.h"
#include "clock.h"
#include "debug_log.h"
#include "preferences.h"
#include "worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>

#include <algorithm>
#include <tuple>

namespace kelvo {
namespace {

constexpr char kArea[] = "camera roll";

QCoro::Task<QStringList> rootsOf(QString root) { co_return QStringList{root}; }

// Where an item the bin holds without its entry goes back: camera media to
// the camera folder (and into the roll), anything else to the user's
// Pictures folder.
QCoro::Task<QString> homeOfLost(TrashEntry entry) {
  if (!mediaKindOf(entry.name())) co_return AppFolders::pictures();
  auto asking = CameraFolder::windows(true);
  co_return co_await std::move(asking);
}

QCoro::Task<void> purgeQuietly(KelvoTrash* bin, std::shared_ptr<SharedAnswer<bool>> done) {
  try {
    auto purging = bin->purge();
    co_await std::move(purging);
  } catch (...) {
    // A purge that fails is tried again at the next start.
  }
  done->set(true);
}

std::optional<Json> storedItemOf(const TrashEntry& entry) {
  if (!entry.extra() || !entry.extra()->is_object()) return std::nullopt;
  auto found = entry.extra()->find("cameraItem");
  if (found == entry.extra()->end() || !found->is_object()) return std::nullopt;
  return *found;
}

bool addOnRestore(const TrashEntry& entry) {
  return entry.extra() && jsonBool(*entry.extra(), "addOnRestore").value_or(false);
}

std::optional<QIcon> iconOf(const TrashEntry& entry) {
  const auto stored = storedItemOf(entry);
  if (!stored) return std::nullopt;
  const auto kind = kCameraKindNames.find(jsonString(*stored, "kind").value_or(QString()).toStdString());
  if (!kind) return std::nullopt;
  switch (*kind) {
    case CameraKind::photo: return QIcon::fromTheme(QStringLiteral("image-x-generic"));
    case CameraKind::video: return QIcon::fromTheme(QStringLiteral("camera-video"));
    case CameraKind::audio: return QIcon::fromTheme(QStringLiteral("audio-input-microphone"));
  }
  return std::nullopt;
}

// The extension a dated name gets: the name's own, lower-cased, else the kind's.
QString datedExtension(const QString& name, CameraKind kind) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) return name.mid(dot + 1).toLower();
  switch (kind) {
    case CameraKind::video: return QStringLiteral("mp4");
    case CameraKind::audio: return QStringLiteral("m4a");
    case CameraKind::photo: break;
  }
  return QStringLiteral("jpg");
}

// Why the roll could not be stored, as a sentence to show.
QString notStoredSentence(const std::exception& error) {
  if (QString::fromUtf8(error.what()).contains(QStringLiteral("No space left"), Qt::CaseInsensitive))
    return QString::fromLatin1(kDiskFullSentence);
  return QStringLiteral("The camera roll could not be written to the disk.");
}

QDateTime localTimeOf(std::int64_t micros) { return QDateTime::fromMSecsSinceEpoch(micros / 1000).toLocalTime(); }

// In `folder`, the copy of `path` kept under the dated name of `at` (or a
// numbered one), if there is one; the ".part" files of those names, left
// by a copy cut off midway, are deleted. Blocks.
std::optional<QString> earlierCopy(const QString& folder, const QString& path, const QString& extension,
                                   const QDateTime& at) {
  const QString name = CameraFolder::datedName(at, extension);
  const QString stem = name.left(name.size() - extension.size() - 1);
  const QString dotted = QLatin1Char('.') + extension;
  const auto isCopyName = [&](const QString& candidate) {
    if (candidate == name) return true;
    if (!candidate.startsWith(stem + QStringLiteral(" (")) || !candidate.endsWith(QLatin1Char(')') + dotted)) return false;
    bool number = false;
    candidate.mid(stem.size() + 2, candidate.size() - stem.size() - 3 - dotted.size()).toInt(&number);
    return number;
  };
  const std::int64_t size = QFileInfo(path).size();
  std::optional<QString> copy;
  const QStringList names = QDir(folder).entryList({stem + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
  for (const QString& entry : names) {
    const QString full = AppFolders::join(folder, entry);
    if (entry.endsWith(QStringLiteral(".part"))) {
      const QString target = entry.left(entry.indexOf(dotted + QLatin1Char('.')) + dotted.size());
      if (isCopyName(target) && !QFile::remove(full)) debugLog(kArea, QStringLiteral("could not delete ") + full);
    } else if (!copy && isCopyName(entry) && QFileInfo(full).size() == size) {
      copy = full;
    }
  }
  return copy;
}

}  // namespace

std::optional<CameraItem> trashedItem(const TrashEntry& entry, const QString& path) {
  std::optional<Json> stored = storedItemOf(entry);
  if (!stored) return std::nullopt;
  (*stored)["path"] = kelvo::toJson(path);
  return CameraItem::fromJson(*stored);
}

CameraRoll& CameraRoll::instance() {
  static CameraRoll* roll = [] {
    QString root;
    try {
      root = AppFolders::applicationSupport();
    } catch (const std::exception& error) {
      debugLog(kArea, error);
      root = AppFolders::applicationSupportPath();
    }
    return new CameraRoll(Preferences::instance(), CameraSettings::instance(), root);
  }();
  return *roll;
}

CameraRoll::CameraRoll(Preferences& store, CameraSettings& settings, QString binRoot, QObject* parent)
    : QObject(parent),
      store_(store),
      settings_(settings),
      binRoot_(std::move(binRoot)),
      items_(std::make_shared<const std::vector<CameraItem>>()) {}

CameraRoll::~CameraRoll() = default;

KelvoTrash& CameraRoll::bin() {
  if (!bin_) {
    // Put back runs whole through the roll (see restoreWhole), listing included.
    bin_ = std::make_unique<KelvoTrash>(
        [](TrashEntry, QString) -> QCoro::Task<void> { co_return; },
        [](const TrashEntry& entry) -> std::optional<QString> {
          if (addOnRestore(entry)) return QStringLiteral("Camera, not kept");
          return std::nullopt;
        },
        iconOf, [root = binRoot_] { return rootsOf(root); }, homeOfLost);
    bin_->setRestorer([this](TrashEntry entry) -> QCoro::Task<std::optional<QString>> {
      auto restoring = restoreWhole(std::move(entry));
      const Restored restored = co_await std::move(restoring);
      co_return restored.path;
    });
  }
  return *bin_;
}

// ---- the list --------------------------------------------------------------

void CameraRoll::install(std::vector<CameraItem> items, bool sort) {
  if (sort) sortNewestFirst(items);
  items_ = std::make_shared<const std::vector<CameraItem>>(std::move(items));
  emit changed();
}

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
  // A replacement, rename or Put back under way is given up with it.
  replacing_.reset();
  renaming_.reset();
  restoring_.reset();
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
  std::int64_t at = item.takenAtMicros();
  while (taken.count(at) != 0) ++at;
  return at == item.takenAtMicros() ? item : item.withTakenAt(at);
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

// ---- load and rescan -------------------------------------------------------

QCoro::Task<void> CameraRoll::load() {
  if (loaded_) co_return;
  loaded_ = true;
  const std::shared_ptr<SharedAnswer<bool>> settled = std::make_shared<SharedAnswer<bool>>();
  settled_ = settled;
  {
    AsyncLock::Guard guard{co_await queue_.lock()};
    auto reading = readStored();
    co_await std::move(reading);
  }
  auto rescanning = rescan();
  co_await std::move(rescanning);
  settled->set(true);
  purged_ = std::make_shared<SharedAnswer<bool>>();
  startLogged(purgeQuietly(&bin(), purged_), kArea);
}

QCoro::Task<void> CameraRoll::settled() {
  if (std::shared_ptr<SharedAnswer<bool>> settled = settled_) co_await settled->wait();
}

QCoro::Task<void> CameraRoll::idle() {
  if (std::shared_ptr<SharedAnswer<bool>> purged = purged_) co_await purged->wait();
}

QCoro::Task<void> CameraRoll::readStored() {
  try {
    if (!store_.containsKey(kRollKey)) co_return;
    const QString text = store_.getString(kRollKey).value_or(QString());
    StoredRoll read = readStoredRoll(store_.getString(kRollKey));
    // Kept aside whole before a save writes over it; what did read is
    // listed, and stored at once so that the copy is made only once.
    bool keptAside = false;
    if (read.damaged) {
      auto keeping = store_.keepAside(kRollKey, QStringLiteral("camera roll"));
      keptAside = (co_await std::move(keeping)).has_value();
    }
    std::vector<CameraItem> stored = std::move(read.items);
    const std::size_t count = stored.size();
    auto asking = rollFolders();
    const QStringList folders = co_await std::move(asking);
    // A replacement a kill cut off is finished or undone before anything
    // lists the folders its files lie in.
    auto checking = onWorker([stored = std::move(stored), steps = RollReplacement::allIn(text),
                              renames = RollRename::allIn(text), restores = RollRestore::allIn(text), count,
                              folders]() mutable {
      std::vector<QString> replaced;
      bool finished = RollReplacement::finishAll(stored, steps, replaced);
      std::vector<RollRename> moved = RollRename::finishAll(stored, renames, finished);
      std::vector<TrashEntry> restored = RollRestore::finishAll(stored, restores, finished);
      return std::make_tuple(RollScan::of(std::move(stored), count, {}, folders), finished, std::move(moved),
                             std::move(replaced), std::move(restored));
    });
    std::tuple<RollScan, bool, std::vector<RollRename>, std::vector<QString>, std::vector<TrashEntry>> checked =
        co_await std::move(checking);
    RollScan& scan = std::get<0>(checked);
    const bool finished = std::get<1>(checked);
    unreachable_ = std::move(scan.unreachable);
    install(std::move(scan.shown), false);
    auto following = finishDrafts(std::move(std::get<2>(checked)), std::move(std::get<3>(checked)));
    co_await std::move(following);
    auto forgetting = forgetRestored(std::move(std::get<4>(checked)));
    co_await std::move(forgetting);
    if (finished || keptAside) {
      auto storing = save();
      (void)co_await std::move(storing);
    }
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
}

QCoro::Task<void> CameraRoll::rescan() {
  AsyncLock::Guard guard{co_await queue_.lock()};
  try {
    auto asking = windowsFolders();
    std::vector<std::pair<QString, bool>> folders = co_await std::move(asking);
    auto namingFolders = rollFolders();
    const QStringList rolls = co_await std::move(namingFolders);
    std::vector<CameraItem> listed = *items_;
    const std::size_t shownBefore = listed.size();
    listed.insert(listed.end(), unreachable_.begin(), unreachable_.end());
    auto scanning = onWorker([listed = std::move(listed), shownBefore, folders = std::move(folders), rolls]() mutable {
      return RollScan::of(std::move(listed), shownBefore, std::move(folders), rolls);
    });
    RollScan scan = co_await std::move(scanning);
    if (!scan.changed) co_return;
    std::set<std::int64_t> taken;
    for (const auto* list : {&scan.shown, &scan.unreachable})
      for (const CameraItem& item : *list) taken.insert(item.takenAtMicros());
    std::vector<CameraItem> items = std::move(scan.shown);
    for (CameraItem& file : scan.found) {
      CameraItem item = freeTime(std::move(file), taken);
      taken.insert(item.takenAtMicros());
      items.push_back(std::move(item));
    }
    unreachable_ = std::move(scan.unreachable);
    install(std::move(items));
    auto storing = save();
    co_await std::move(storing);
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
}

// ---- changes ---------------------------------------------------------------

QCoro::Task<CameraItem> CameraRoll::add(QString path, CameraKind kind, QString mime, std::optional<QString> name,
                                        std::optional<std::int64_t> takenAtMicros) {
  auto loading = load();
  co_await std::move(loading);
  AsyncLock::Guard guard{co_await queue_.lock()};
  auto adding = addQueued(std::move(path), kind, std::move(mime), std::move(name), takenAtMicros);
  co_return co_await std::move(adding);
}

QCoro::Task<CameraItem> CameraRoll::addQueued(QString path, CameraKind kind, QString mime, std::optional<QString> name,
                                              std::optional<std::int64_t> takenAtMicros) {
  auto keeping = keep(path, kind, takenAtMicros);
  const QString kept = co_await std::move(keeping);
  std::vector<TimedWords> words;
  // A file that is listed already (it lay in the roll folder) keeps its
  // spoken words.
  for (const CameraItem& item : *items_)
    if (CameraFolder::samePath(item.path(), kept)) words = item.words();
  CameraItem item(kept, name.value_or(lastComponent(kept)), mime, kind, takenAtMicros.value_or(Clock::nowMicros()),
                  std::move(words));
  item = freeTime(std::move(item), takenTimes(kept));
  const Items before = items_;
  install(withFirst(item));
  auto storing = storeOrUndo(before);
  const std::optional<CameraRollNotKept> failed = co_await std::move(storing);
  if (failed) {
    if (!CameraFolder::samePath(kept, path)) {
      auto removing = onWorker([kept] { deleteMade(kept); });
      co_await std::move(removing);
    }
    throw *failed;
  }
  co_return item;
}

QCoro::Task<CameraItem> CameraRoll::addOnce(QString path, CameraKind kind, QString mime, std::int64_t takenAtMicros) {
  auto loading = load();
  co_await std::move(loading);
  AsyncLock::Guard guard{co_await queue_.lock()};
  auto finding = folderFor(kind);
  const QString folder = co_await std::move(finding);
  if (inPictures(kind)) {
    auto looking = onWorker([folder, path, extension = datedExtension(lastComponent(path), kind),
                             at = localTimeOf(takenAtMicros)] { return earlierCopy(folder, path, extension, at); });
    const std::optional<QString> copy = co_await std::move(looking);
    if (copy) {
      std::optional<CameraItem> listedCopy;
      for (const CameraItem& item : *items_)
        if (CameraFolder::samePath(item.path(), *copy)) listedCopy = item;
      if (listedCopy && listedCopy->takenAtMicros() == takenAtMicros) co_return *listedCopy;
      // Not listed yet, or taken in by a rescan under its file's time:
      // listed where it lies, under the recording's time, copied no more.
      path = *copy;
    }
  }
  auto adding = addQueued(std::move(path), kind, std::move(mime), std::nullopt, takenAtMicros);
  co_return co_await std::move(adding);
}

QCoro::Task<CameraItem> CameraRoll::replace(CameraItem item, QString path, QString mime) {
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
  replacing_ = RollReplacement{item.path(), kept, mime, keepName};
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
  // The old file's drafts belong to nothing now; the mark stays stored
  // until they have gone, so a kill before finds them at the next load.
  std::vector<QString> replaced;
  if (!CameraFolder::samePath(now, step.from)) replaced.push_back(step.from);
  auto clearing = finishDrafts({}, std::move(replaced));
  co_await std::move(clearing);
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
  Json extra = Json::object();
  extra["cameraItem"] = item.toJson();
  auto putting = bin().put(item.path(), std::move(extra));
  std::optional<TrashEntry> entry = co_await std::move(putting);
  std::vector<CameraItem> items;
  for (const CameraItem& other : *items_)
    if (!CameraFolder::samePath(other.path(), item.path())) items.push_back(other);
  install(std::move(items), false);
  auto storing = save();
  co_await std::move(storing);
  co_return entry;
}

// ---- folders ---------------------------------------------------------------

bool CameraRoll::inPictures(CameraKind kind) const {
  return kind != CameraKind::audio || !settings_.audioFolder().isEmpty();
}

QCoro::Task<QString> CameraRoll::soundFolder() {
  auto making = onWorker([] {
    const QString folder = AppFolders::documents() + QStringLiteral("/camera_roll");
    if (!QDir().mkpath(folder)) throw std::runtime_error(QStringLiteral("Could not make the folder %1").arg(folder).toStdString());
    return folder;
  });
  co_return co_await std::move(making);
}

QCoro::Task<QString> CameraRoll::folderFor(CameraKind kind) {
  auto settingsLoad = settings_.load();
  co_await std::move(settingsLoad);
  const QString set = kind == CameraKind::photo   ? settings_.photoFolder()
                      : kind == CameraKind::video ? settings_.videoFolder()
                                                  : settings_.audioFolder();
  if (!set.isEmpty()) {
    auto making = onWorker([set] { return QDir().mkpath(set) && QFileInfo(set).isDir(); });
    if (co_await std::move(making)) co_return set;
    debugLog(kArea, QStringLiteral("could not make the folder %1").arg(set));
  }
  if (kind == CameraKind::audio) {
    auto making = soundFolder();
    co_return co_await std::move(making);
  }
  auto making = CameraFolder::windows(true);
  co_return co_await std::move(making);
}

QCoro::Task<QStringList> CameraRoll::rollFolders() {
  auto settingsLoad = settings_.load();
  co_await std::move(settingsLoad);
  auto asking = CameraFolder::windows(false);
  const QString camera = co_await std::move(asking);
  QStringList folders{camera, settings_.photoFolder(), settings_.videoFolder(), settings_.audioFolder(),
                      AppFolders::documents() + QStringLiteral("/camera_roll")};
  folders.removeAll(QString());
  co_return folders;
}

QCoro::Task<std::vector<std::pair<QString, bool>>> CameraRoll::windowsFolders() {
  auto settingsLoad = settings_.load();
  co_await std::move(settingsLoad);
  auto asking = CameraFolder::windows(false);
  const QString camera = co_await std::move(asking);
  const QStringList set{settings_.photoFolder(), settings_.videoFolder(), settings_.audioFolder()};
  auto testing = onWorker([camera, set] { return RollScan::foldersToList(camera, set); });
  co_return co_await std::move(testing);
}

std::function<QString()> CameraRoll::targetIn(const QString& folder, CameraKind kind, const QString& name,
                                              std::optional<std::int64_t> atMicros) const {
  const QDateTime at = atMicros ? localTimeOf(*atMicros) : Clock::now();
  if (inPictures(kind))
    return [folder, extension = datedExtension(name, kind), at] { return CameraFolder::freeName(folder, extension, at); };
  return [folder, cleaned = MediaNames::clean(name, QStringLiteral("audio"), at)] {
    const QString free = MediaNames::free(
        cleaned, [&folder](const QString& candidate) { return CameraFolder::occupied(folder + QLatin1Char('/') + candidate); });
    return folder + QLatin1Char('/') + free;
  };
}

QCoro::Task<QString> CameraRoll::keep(QString path, CameraKind kind, std::optional<std::int64_t> atMicros,
                                      std::optional<QString> keptName) {
  auto finding = folderFor(kind);
  const QString folder = co_await std::move(finding);
  if (CameraFolder::folderOf(path) == folder) co_return path;
  std::function<QString()> target = targetIn(folder, kind, keptName.value_or(lastComponent(path)), atMicros);
  auto copying = onWorker([path, target = std::move(target)] { return RollFiles::copyIn(path, target); });
  co_return co_await std::move(copying);
}

QCoro::Task<void> CameraRoll::removeLeftovers() {
  auto asking = rollFolders();
  const QStringList folders = co_await std::move(asking);
  auto removing = onWorker([folders] {
    int removed = 0;
    for (const QString& folder : folders) removed += RollFiles::removeLeftoverParts(folder);
    return removed;
  });
  const int removed = co_await std::move(removing);
  if (removed > 0) debugLog(kArea, QStringLiteral("deleted %1 copies cut off midway").arg(removed));
}

}  // namespace kelvo
