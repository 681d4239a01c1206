/*
 * Keeps the list of camera items in step with the stored JSON and the files on disk. A load reads
 * the stored text, settles file steps that a kill cut off, installs the items, rescans the folders
 * and only then starts the bin's purge. Adding waits for the load, takes the queue, copies the
 * file into its folder, installs a new list and stores it; when storing fails, both list and copy
 * are undone. File checks and copies run on a worker. readStored() and addQueued() take no lock
 * themselves, so their caller must hold the queue.
 */
#include "services/camera_roll.h"

#include "services/camera_folder.h"
#include "services/camera_media.h"
#include "services/camera_settings.h"
#include "services/media_drafts.h"
#include "services/media_library.h"
#include "services/media_names.h"
#include "services/roll_files.h"
#include "services/roll_scan.h"

#include "app_folders.h"
#include "background.h"
#include "clock.h"
#include "debug_log.h"
#include "file_digest.h"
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

// Takes the root by value, so it lives in the coroutine's own frame. A capturing lambda written as
// a coroutine would read its captures from the lambda object, which may be gone when the task
// resumes.
QCoro::Task<QStringList> rootsOf(QString root) { co_return QStringList{root}; }

// Where an item the bin holds without its entry goes back: camera media to
// the camera folder (and into the roll), anything else to the user's
// Pictures folder.
QCoro::Task<QString> homeOfLost(TrashEntry entry) {
  if (!mediaKindOf(entry.name())) co_return AppFolders::pictures();
  auto asking = CameraFolder::windows(true);
  co_return co_await std::move(asking);
}

// Sets `done` whether the purge succeeds or throws, because idle() waits for that answer and would
// otherwise never complete.
QCoro::Task<void> purgeQuietly(KelvoTrash* bin, std::shared_ptr<SharedAnswer<bool>> done) {
  try {
    auto purging = bin->purge();
    co_await std::move(purging);
  } catch (...) {
    // A purge that fails is tried again at the next start.
  }
  done->set(true);
}

// Answers a copy, so a caller may edit the JSON without touching the entry. The object checks come
// first because the extra data may be absent or of another shape.
std::optional<Json> storedItemOf(const TrashEntry& entry) {
  if (!entry.extra() || !entry.extra()->is_object()) return std::nullopt;
  auto found = entry.extra()->find("cameraItem");
  if (found == entry.extra()->end() || !found->is_object()) return std::nullopt;
  return *found;
}

bool addOnRestore(const TrashEntry& entry) {
  return entry.extra() && jsonBool(*entry.extra(), "addOnRestore").value_or(false);
}

// An entry without a stored item, or with a kind name that is not known, gets no icon from here.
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
  // A dot at position 0, as in ".hidden", begins a name and not an extension, so the kind decides
  // there. "a.b.JPG" gives "jpg", the text after the last dot.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) return name.mid(dot + 1).toLower();
  switch (kind) {
    case CameraKind::video: return QStringLiteral("mp4");
    case CameraKind::audio: return QStringLiteral("m4a");
    case CameraKind::photo: break;
  }
  return QStringLiteral("jpg");
}

// The division drops the microseconds: 1714558830123456 becomes 1714558830123 ms. Two taken times
// within one millisecond therefore give the same local time, and dated names made from them can
// coincide.
QDateTime localTimeOf(std::int64_t micros) { return QDateTime::fromMSecsSinceEpoch(micros / 1000).toLocalTime(); }

// In `folder`, the copy of `path` kept under the dated name of `at` (or a
// numbered one), if there is one: a file of such a name that holds the
// same bytes (its size, then the digest of its bytes); another file of one
// of those names is no copy, whatever its size. The ".part" files of those
// names, left by a copy cut off midway, are deleted. Blocks.
std::optional<QString> earlierCopy(const QString& folder, const QString& path, const QString& extension,
                                   const QDateTime& at) {
  const QString name = CameraFolder::datedName(at, extension);
  // Cuts the extension and its dot: with "S.jpg" and "jpg" the stem is the first 5 - 3 - 1 = 1
  // character, "S".
  const QString stem = name.left(name.size() - extension.size() - 1);
  const QString dotted = QLatin1Char('.') + extension;
  const auto isCopyName = [&](const QString& candidate) {
    if (candidate == name) return true;
    if (!candidate.startsWith(stem + QStringLiteral(" (")) || !candidate.endsWith(QLatin1Char(')') + dotted)) return false;
    bool number = false;
    // The text between the brackets must be a whole number. For "S (2).jpg" with stem "S" it
    // starts at 1 + 2 = 3 and is 9 - 1 - 3 - 4 = 1 character long, "2"; the 3 stands for the space
    // and both brackets.
    candidate.mid(stem.size() + 2, candidate.size() - stem.size() - 3 - dotted.size()).toInt(&number);
    return number;
  };
  const std::int64_t size = QFileInfo(path).size();
  std::optional<QString> digest;  // of `path`, read once a candidate has its size
  // Sizes are compared first because digests mean reading whole files. An empty digest never
  // matches, so two empty answers cannot pass for equal bytes.
  const auto sameBytes = [&](const QString& candidate) {
    if (QFileInfo(candidate).size() != size) return false;
    if (!digest) digest = digestOf(path);
    return !digest->isEmpty() && digestOf(candidate) == *digest;
  };
  std::optional<QString> copy;
  // The pattern is wider than the names wanted, so isCopyName() decides on each entry before it is
  // deleted or taken as the copy.
  const QStringList names = QDir(folder).entryList({stem + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
  // Does not stop at the first copy found, since ".part" files may still follow it in the listing;
  // later copies are merely passed over.
  for (const QString& entry : names) {
    const QString full = AppFolders::join(folder, entry);
    if (entry.endsWith(QStringLiteral(".part"))) {
      // Cuts the entry after its first extension: "S.jpg.7.part" gives "S.jpg". When the extension
      // is not found, indexOf gives -1 and the cut text is shorter than any dated name, so
      // isCopyName() refuses it and the file stays.
      const QString target = entry.left(entry.indexOf(dotted + QLatin1Char('.')) + dotted.size());
      if (isCopyName(target) && !QFile::remove(full)) debugLog(kArea, QStringLiteral("could not delete ") + full);
    } else if (!copy && isCopyName(entry) && sameBytes(full)) {
      copy = full;
    }
  }
  return copy;
}

}  // namespace

// The path is replaced before parsing, so an entry whose own "path" is outdated or missing can
// still give an item. The entry keeps its old JSON, since storedItemOf() answered a copy.
std::optional<CameraItem> trashedItem(const TrashEntry& entry, const QString& path) {
  std::optional<Json> stored = storedItemOf(entry);
  if (!stored) return std::nullopt;
  (*stored)["path"] = kelvo::toJson(path);
  return CameraItem::fromJson(*stored);
}

// Made on first use and never deleted, so no destructor of the roll runs at exit, when the store
// and settings it refers to might be gone already.
CameraRoll& CameraRoll::instance() {
  static CameraRoll* roll = [] {
    QString root;
    try {
      root = AppFolders::applicationSupport();
    } catch (const std::exception& error) {
      // An exception let out here would leave the static unset and reach whoever asked for the
      // roll first, so the failure is logged and the other path used.
      debugLog(kArea, error);
      root = AppFolders::applicationSupportPath();
    }
    return new CameraRoll(Preferences::instance(), CameraSettings::instance(), root);
  }();
  return *roll;
}

// The list starts empty but never null, so `*items_` may be read before any load.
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
    // The restorer holds `this`. The bin belongs to the roll and goes with it, but a restore under
    // way still needs the roll alive until it ends.
    bin_->setRestorer([this](TrashEntry entry) -> QCoro::Task<std::optional<QString>> {
      auto restoring = restoreWhole(std::move(entry));
      const Restored restored = co_await std::move(restoring);
      co_return restored.path;
    });
    // The drafts an item kept in the bin go with it for good.
    bin_->setOnErased([](TrashEntry entry) { return MediaDrafts::instance().clearAll(entry.bin()); });
  }
  return *bin_;
}

// ---- the list --------------------------------------------------------------

void CameraRoll::install(std::vector<CameraItem> items, bool sort) {
  // Sorting is skipped for the stored list, which is shown in the order it was read.
  if (sort) sortNewestFirst(items);
  // Builds a new list and swaps the pointer, so a reader or an undo that still holds the old
  // pointer sees it unchanged.
  items_ = std::make_shared<const std::vector<CameraItem>>(std::move(items));
  // Slots connected directly run inside this call, after the swap, so items() gives them the new
  // list. The callers in this file hold the queue here, so a slot must not block waiting for it.
  emit changed();
}

// ---- load and rescan -------------------------------------------------------

QCoro::Task<void> CameraRoll::load() {
  if (loaded_) co_return;
  // Set before the first suspension, so a second call made while the first still reads returns at
  // once and does not read the list twice. Code that needs the finished list awaits settled().
  loaded_ = true;
  const std::shared_ptr<SharedAnswer<bool>> settled = std::make_shared<SharedAnswer<bool>>();
  settled_ = settled;
  std::vector<UnreadElement> unread;
  {
    // The guard's scope ends before rescan() is called, because rescan() takes the same lock and
    // would wait for itself.
    AsyncLock::Guard guard{co_await queue_.lock()};
    auto reading = readStored();
    unread = co_await std::move(reading);
  }
  auto rescanning = rescan();
  co_await std::move(rescanning);
  // The stored elements that gave no item are named once this start's
  // rescan has had its look: those whose file it listed again are not.
  if (const QString unlisted = unreadSentence(unread, *items_); !unlisted.isEmpty()) store_.addNotice(unlisted);
  // Answered before the purge begins: readers of the list need not wait for the bin.
  settled->set(true);
  // Made before the purge starts, so idle() can wait for it; the purge itself is not awaited here.
  purged_ = std::make_shared<SharedAnswer<bool>>();
  startLogged(purgeQuietly(&bin(), purged_), kArea);
}

QCoro::Task<void> CameraRoll::settled() {
  // The local pointer keeps the answer alive while waiting. It is null before any load, and then
  // this completes at once.
  if (std::shared_ptr<SharedAnswer<bool>> settled = settled_) co_await settled->wait();
}

QCoro::Task<void> CameraRoll::idle() {
  // A change queued while this waits (a rename's last store, a load's
  // rescan) is waited for too: the roll is idle only once the queue is free
  // with no load under way and the purge done.
  while (true) {
    if (std::shared_ptr<SharedAnswer<bool>> settled = settled_) co_await settled->wait();
    if (std::shared_ptr<SharedAnswer<bool>> purged = purged_) co_await purged->wait();
    // Everything is tested again because new work may have begun during the waits above. Nothing
    // suspends between this test and the return, so the answer still holds when it is given.
    if (!queue_.held() && (!settled_ || settled_->ready()) && (!purged_ || purged_->ready())) co_return;
    // Waits for a turn on the queue and gives it back at the end of the pass; then the loop looks
    // again.
    AsyncLock::Guard guard{co_await queue_.lock()};
  }
}

QCoro::Task<std::vector<UnreadElement>> CameraRoll::readStored() {
  std::vector<UnreadElement> unread;
  try {
    if (!store_.containsKey(kRollKey)) co_return unread;
    // The raw text is needed besides the parsed items: the steps of cut-off replacements, renames,
    // restores and deletes are read from it below.
    const QString text = store_.getString(kRollKey).value_or(QString());
    StoredRoll read = readStoredRoll(store_.getString(kRollKey));
    // Kept aside whole before a save writes over it (the elements that gave
    // no item are told by the load); what did read is listed, and stored at
    // once so that the copy is made only once.
    bool keptAside = false;
    if (read.damaged) {
      unread = std::move(read.unread);
      auto keeping = store_.keepAside(kRollKey, QStringLiteral("camera roll"));
      keptAside = (co_await std::move(keeping)).has_value();
    }
    std::vector<CameraItem> stored = std::move(read.items);
    // Counted before the list is moved into the worker's closure, where the steps may still alter
    // it.
    const std::size_t count = stored.size();
    auto asking = rollFolders();
    const QStringList folders = co_await std::move(asking);
    // A replacement a kill cut off is finished or undone before anything
    // lists the folders its files lie in.
    std::vector<RollTrash> deletes = RollTrash::allIn(text);
    auto checking = onWorker([stored = std::move(stored), steps = RollReplacement::allIn(text),
                              renames = RollRename::allIn(text), restores = RollRestore::allIn(text), deletes,
                              count, folders]() mutable {
      // The four kinds of step work on the same list in turn and pass `finished` along, which
      // later decides whether to save. The scan comes last, so it tests the paths the steps
      // settled on.
      std::vector<RollReplacement> replaced;
      bool finished = RollReplacement::finishAll(stored, steps, replaced);
      std::vector<RollRename> moved = RollRename::finishAll(stored, renames, finished);
      std::vector<RollRestore> back;
      std::vector<TrashEntry> restored = RollRestore::finishAll(stored, restores, finished, back);
      RollTrash::finishAll(stored, deletes, finished);
      return std::make_tuple(RollScan::of(std::move(stored), count, {}, folders), finished, std::move(moved),
                             std::move(replaced), std::move(restored), std::move(back));
    });
    std::tuple<RollScan, bool, std::vector<RollRename>, std::vector<RollReplacement>, std::vector<TrashEntry>,
               std::vector<RollRestore>>
        checked = co_await std::move(checking);
    // The tuple is read by position: 2 holds the renames and 3 the replacements, the reverse of
    // the order they ran in. Adding an element means checking each index below.
    RollScan& scan = std::get<0>(checked);
    const bool finished = std::get<1>(checked);
    // Set before install() emits changed(), so a slot that asks for hiddenItems() gets those
    // matching the new list.
    unreachable_ = std::move(scan.unreachable);
    install(std::move(scan.shown), false);
    auto following = finishDrafts(std::move(std::get<2>(checked)), std::move(std::get<3>(checked)));
    co_await std::move(following);
    auto forgetting = forgetRestored(std::move(std::get<4>(checked)), std::move(std::get<5>(checked)));
    co_await std::move(forgetting);
    auto claiming = claimTrashed(std::move(deletes));
    co_await std::move(claiming);
    // Saving comes after the follow-up work on drafts and bin entries. Until then the stored text
    // still names the steps, so a kill in between lets the next load take them up again.
    if (finished || keptAside) {
      auto storing = save();
      (void)co_await std::move(storing);
    }
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
  co_return unread;
}

QCoro::Task<void> CameraRoll::rescan() {
  AsyncLock::Guard guard{co_await queue_.lock()};
  try {
    auto asking = windowsFolders();
    std::vector<std::pair<QString, bool>> folders = co_await std::move(asking);
    auto namingFolders = rollFolders();
    const QStringList rolls = co_await std::move(namingFolders);
    std::vector<CameraItem> listed = *items_;
    // Marks where the shown items end in the joined list: with 5 shown and 2 hidden, the positions
    // from 5 on are the hidden ones.
    const std::size_t shownBefore = listed.size();
    listed.insert(listed.end(), unreachable_.begin(), unreachable_.end());
    auto scanning = onWorker([listed = std::move(listed), shownBefore, folders = std::move(folders), rolls]() mutable {
      return RollScan::of(std::move(listed), shownBefore, std::move(folders), rolls);
    });
    RollScan scan = co_await std::move(scanning);
    // Without a change there is no signal and no write to the store.
    if (!scan.changed) co_return;
    // Hidden items count too; otherwise a new file could take the time of an item that shows again
    // later.
    std::set<std::int64_t> taken;
    for (const auto* list : {&scan.shown, &scan.unreachable})
      for (const CameraItem& item : *list) taken.insert(item.takenAtMicros());
    std::vector<CameraItem> items = std::move(scan.shown);
    for (CameraItem& file : scan.found) {
      CameraItem item = freeTime(std::move(file), taken);
      // Recorded at once so that found files do not clash with each other: with 100 taken, two
      // files of time 100 become 101 and 102.
      taken.insert(item.takenAtMicros());
      items.push_back(std::move(item));
    }
    unreachable_ = std::move(scan.unreachable);
    install(std::move(items));
    // A failed store is not undone here, unlike in addQueued(): the list mirrors what lies on
    // disk, and the sentence save() answers is dropped.
    auto storing = save();
    co_await std::move(storing);
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
}

// ---- adding ----------------------------------------------------------------

QCoro::Task<CameraItem> CameraRoll::add(QString path, CameraKind kind, QString mime, std::optional<QString> name,
                                        std::optional<std::int64_t> takenAtMicros) {
  // Must come before the lock: a first load takes the queue itself and would wait forever for a
  // caller that held it.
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
  // The default name comes from the kept path, not the source, because the copy may have been
  // given another name.
  CameraItem item(kept, name.value_or(lastComponent(kept)), mime, kind, takenAtMicros.value_or(Clock::nowMicros()),
                  std::move(words));
  item = freeTime(std::move(item), takenTimes(kept));
  // Shares the old list and copies nothing; storeOrUndo() puts it back if the store fails, so
  // listeners then hear of two changes.
  const Items before = items_;
  install(withFirst(item));
  auto storing = storeOrUndo(before);
  const std::optional<CameraRollNotKept> failed = co_await std::move(storing);
  if (failed) {
    // Equal paths mean the file lay in the folder already and no copy was made, so deleting it
    // would destroy the user's only file.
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
  // Held across both the search and the adding, so no other change can slip in between. That is
  // why addQueued() is called below and not add(), which would wait for this same lock.
  AsyncLock::Guard guard{co_await queue_.lock()};
  auto finding = folderFor(kind);
  const QString folder = co_await std::move(finding);
  // Only dated names can be worked out again from the taken time. Sounds in the default folder
  // keep their own names, so no search is made for them.
  if (inPictures(kind)) {
    // Extension and time are derived just as targetIn() derives them, so the names searched are
    // those a first copy would have been given.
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
  // If `path` was pointed at the earlier copy, keep() finds it in the target folder and returns it
  // uncopied, and addQueued() then lists it under the given time.
  auto adding = addQueued(std::move(path), kind, std::move(mime), std::nullopt, takenAtMicros);
  co_return co_await std::move(adding);
}

// ---- folders ---------------------------------------------------------------

bool CameraRoll::inPictures(CameraKind kind) const {
  // Decides between dated names and the file's own name. Sounds count as pictures here only while
  // the user has set a folder for them.
  return kind != CameraKind::audio || !settings_.audioFolder().isEmpty();
}

QCoro::Task<QString> CameraRoll::soundFolder() {
  auto making = onWorker([] {
    const QString folder = CameraFolder::defaultSoundFolder();
    if (!QDir().mkpath(folder)) throw std::runtime_error(QStringLiteral("Could not make the folder %1").arg(folder).toStdString());
    return folder;
  });
  co_return co_await std::move(making);
}

QCoro::Task<QString> CameraRoll::folderFor(CameraKind kind) {
  // The settings must be loaded before any folder is read from them.
  auto settingsLoad = settings_.load();
  co_await std::move(settingsLoad);
  const QString set = kind == CameraKind::photo   ? settings_.photoFolder()
                      : kind == CameraKind::video ? settings_.videoFolder()
                                                  : settings_.audioFolder();
  if (!set.isEmpty()) {
    // A set folder that cannot be made or is no directory, such as one on an unplugged drive, is
    // logged and the default used. A sound kept in the default folder this way still gets a dated
    // name, because inPictures() looks only at the setting.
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
                      CameraFolder::defaultSoundFolder()};
  // Settings left unset are empty and drop out here. The same folder can still appear twice, when
  // a setting names a default one.
  folders.removeAll(QString());
  co_return folders;
}

QCoro::Task<std::vector<std::pair<QString, bool>>> CameraRoll::windowsFolders() {
  auto settingsLoad = settings_.load();
  co_await std::move(settingsLoad);
  auto asking = CameraFolder::windows(false);
  const QString camera = co_await std::move(asking);
  // Unset folders stay in as empty texts, unlike in rollFolders(), and are handed on as they are.
  const QStringList set{settings_.photoFolder(), settings_.videoFolder(), settings_.audioFolder()};
  auto testing = onWorker([camera, set] { return RollScan::foldersToList(camera, CameraFolder::defaultSoundFolder(), set); });
  co_return co_await std::move(testing);
}

std::function<QString()> CameraRoll::targetIn(const QString& folder, CameraKind kind, const QString& name,
                                              std::optional<std::int64_t> atMicros) const {
  // Fixed once, so asking the returned function again varies only the free name and not the date.
  // Its captures are copies because it runs on the worker after this method has returned.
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
  // Answering the very same path is also the sign addQueued() relies on to know that no copy was
  // made.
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
    // A folder named twice does not raise the count: what the first pass deleted is no longer
    // there for the second.
    for (const QString& folder : folders) removed += RollFiles::removeLeftoverParts(folder);
    return removed;
  });
  const int removed = co_await std::move(removing);
  if (removed > 0) debugLog(kArea, QStringLiteral("deleted %1 copies cut off midway").arg(removed));
}

}  // namespace kelvo
