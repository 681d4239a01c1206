/*
 * Keeps an index of photos and videos filled in the background and answers text searches from it.
 * open() reads the settings and runs start(), which gets the index worker, scans for files and
 * lets work() turn pending rows into vectors and places, batch by batch, until none is left or the
 * work is paused, hidden or switched off. search() embeds the words with the same model and sends
 * the vector to the same index worker. The object can be destroyed during a co_await, so a
 * QPointer to it is carried along and tested before its members are used again.
 */
#include "services/photo_search/photo_search.h"

#include "services/camera_folder.h"
#include "services/camera_roll.h"
#include "services/ffmpeg_media_io.h"
#include "services/photo_search/clip_model.h"
#include "services/photo_search/prepared_ahead.h"
#include "services/places/city_index.h"
#include "services/places/media_places.h"
#include "services/places/places.h"

#include "app_folders.h"
#include "background.h"
#include "clock.h"
#include "debug_log.h"
#include "json_files.h"
#include "preferences.h"
#include "window_lifecycle.h"
#include "worker.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <stdexcept>

namespace kelvo {
namespace {

// Thirty seconds in microseconds. Between two full counts workSteps() adjusts counts_ by
// arithmetic, which spares the index a counting request after each batch.
constexpr std::int64_t kRecountAfterMicros = 30'000'000;

// What a worker makes ready for one pending photo: whether its file is
// gone, the raw place of a JPEG and the model's input.
struct Prepared {
  // Set only when the file is missing, which has its row removed; a file that is there but
  // unreadable leaves this false and ends as a failed row instead.
  bool gone = false;
  // Tells the consumer in workSteps() to fetch a still frame itself, since prepare() makes no
  // pixels for a video.
  bool video = false;
  // Still unresolved: resolvedPlace() turns it into a place name. Empty when the file is no JPEG,
  // or its head could not be read.
  QString rawPlace;
  // Empty for a video until its frame is decoded, and for a picture that could not be read or
  // decoded.
  std::optional<std::vector<float>> pixels;
};

// Judged by kind and file ending, without regard to case: "IMG_1.JPG" passes, "IMG_1.png" does
// not, and a video row never does.
bool isJpeg(const PendingPhoto& photo) {
  const QString lower = photo.uri.toLower();
  return photo.kind == kIndexKindPhoto && (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")));
}

// The raw place of a pending photo's file; "" for every other kind of file.
QString rawPlaceOf(const PendingPhoto& photo) {
  if (!isJpeg(photo)) return {};
  const StoredRead head = readFileHead(photo.uri, MediaPlaces::kJpegHeadBytes);
  // Throws where prepare() only logs; placeOf() catches it and answers an empty place.
  if (head.status != JsonReadStatus::ok) throw std::runtime_error(head.error.toStdString());
  return MediaPlaces::placeInJpeg(head.bytes);
}

// The bytes of a picture file; throws when it cannot be read or is larger
// than any picture the model is given.
QByteArray pictureBytes(const QString& path) {
  // The size limit is given to the read itself, so an oversized file comes back as a failed status
  // and not as a huge buffer.
  StoredRead read = readStoredFile(path, PhotoSearch::kPictureBytesLimit);
  if (read.status == JsonReadStatus::missing) throw std::runtime_error(path.toStdString() + " is gone");
  if (read.status != JsonReadStatus::ok) throw std::runtime_error(read.error.toStdString());
  return std::move(read.bytes);
}

// Runs on a worker: the file's bytes, its place and the model's input. It
// never throws and never waits on a file that is no regular file (a named
// pipe in a photo's place): a photo that cannot be prepared has no input
// and is marked failed, and the photos after it are still indexed.
Prepared prepare(const PendingPhoto& photo) {
  // The result starts out as "cannot be prepared": no flag set and no pixels. Each early return
  // below hands back what has been learned so far, and workSteps() decides from that between
  // removing, failing and storing the row.
  Prepared ready;
  // One opening serves the place and the picture.
  OpenedFile opened = openRegularFile(photo.uri);
  if (opened.status == JsonReadStatus::missing) {
    ready.gone = true;
    return ready;
  }
  const std::string area = ("photo search " + photo.key).toStdString();
  if (opened.status != JsonReadStatus::ok) {
    debugLog(area, opened.error);
    return ready;
  }
  // Leaves before the picture is read, as the bytes of a video are nothing pixelsOf() could be
  // given.
  if (photo.kind == kIndexKindVideo) {
    ready.video = true;
    return ready;
  }
  if (isJpeg(photo)) {
    const StoredRead head = readOpenedHead(opened, photo.uri, MediaPlaces::kJpegHeadBytes);
    // A head that cannot be read costs the photo its place but not its vector: the picture is
    // still read below.
    if (head.status == JsonReadStatus::ok) ready.rawPlace = MediaPlaces::placeInJpeg(head.bytes);
    else debugLog("photo search place " + photo.key.toStdString(), head.error);
  }
  const StoredRead picture = readOpenedFile(opened, photo.uri, PhotoSearch::kPictureBytesLimit);
  if (picture.status != JsonReadStatus::ok) {
    debugLog(area, picture.error);
    return ready;
  }
  try {
    // An empty file skips decoding and so ends with no pixels, which marks the row failed.
    if (!picture.bytes.isEmpty()) ready.pixels = ClipModel::pixelsOf(picture.bytes);
  } catch (const std::exception& error) {
    debugLog(area, error);
    ready.pixels.reset();
  }
  return ready;
}

// Whether a hit's file is gone for good: its folder is there and the file
// is not. A file whose folder is away (an unplugged drive) may come back.
bool goneForGood(const QString& path) {
  // For D:/trip/a.jpg: with D:/trip present and the file absent this is true; with the drive
  // unplugged D:/trip is no folder either, so it is false and the row is kept.
  const QFileInfo file(path);
  return !file.exists() && QFileInfo(file.absolutePath()).isDir();
}

// A time far in the past to start countedAtMicros_ from, so that the first finished batch is over
// the recount interval unless a count has been made before it.
std::int64_t newYear2000Micros() {
  return QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
}

}  // namespace

PhotoSearchParts PhotoSearchParts::standard() {
  PhotoSearchParts parts;
  parts.model = &ClipModel::instance();
  parts.roll = &CameraRoll::instance();
  parts.preferences = &Preferences::instance();
  parts.places = &MediaPlaces::instance();
  parts.indexFolder = QDir(AppFolders::applicationSupportPath()).filePath(QStringLiteral("photo_search"));
  // A failed lookup becomes an empty string here, so callers of cameraFolder need no handler for
  // std::exception.
  parts.cameraFolder = [] {
    try {
      return CameraFolder::windowsNow(false);
    } catch (const std::exception&) {
      return QString();
    }
  };
  return parts;
}

PhotoSearch& PhotoSearch::instance() {
  // Made on first use and never deleted, so no destructor runs during the teardown of other
  // statics at exit.
  static PhotoSearch* search = new PhotoSearch(PhotoSearchParts::standard());
  return *search;
}

PhotoSearch::PhotoSearch(PhotoSearchParts parts) : parts_(std::move(parts)), countedAtMicros_(newYear2000Micros()) {
  // Single shot with a fixed delay: each refresh() starts the wait anew, so a burst of calls leads
  // to one rescan after the last of them.
  refreshTimer_.setSingleShot(true);
  refreshTimer_.setInterval(kRefreshDelayMs);
  connect(&refreshTimer_, &QTimer::timeout, this, [this] {
    if (!worker_) return;
    QPointer<PhotoSearch> self(this);
    // The pointer is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures live in the lambda object, which is gone once this handler returns and
    // the scan is still waiting.
    auto rescan = [](QPointer<PhotoSearch> search) -> QCoro::Task<void> {
      auto scanning = search->scan(false);
      co_await std::move(scanning);
      if (search) (void)search->work();
    };
    (void)rescan(self);
  });
}

PhotoSearch::~PhotoSearch() = default;

SearchFilter PhotoSearch::filter(std::optional<std::set<int>> kinds, std::optional<std::int64_t> from,
                                 std::optional<std::int64_t> until) const {
  SearchFilter f;
  // No kinds given means both kinds; an empty set that is given is kept as it is.
  f.kinds = kinds.value_or(std::set<int>{kIndexKindPhoto, kIndexKindVideo});
  f.sources.insert(PhotoSources::roll);
  // The sources come from the folders chosen now, so rows of a folder no longer in folders_ are
  // left out of searches, counts and batches even if they are still in the index.
  for (const QString& folder : folders_) f.sources.insert(PhotoSources::folder(folder));
  f.from = from;
  f.until = until;
  return f;
}

QCoro::Task<void> PhotoSearch::load() {
  // The first caller makes the slot and reads the settings; later callers find the slot and wait
  // on it, or go straight on when it is already fulfilled. The slot is never cleared, so the
  // settings are read and the signals connected once.
  std::shared_ptr<OutcomeSlot<bool>> loading = loading_;
  if (!loading) {
    loading = std::make_shared<OutcomeSlot<bool>>();
    loading_ = loading;
    auto reading = readSettings();
    co_await std::move(reading);
    loading->succeed(true);
    co_return;
  }
  auto waiting = loading->wait();
  co_await waiting;
}

QCoro::Task<void> PhotoSearch::readSettings() {
  // Each value falls back to its default when the key is absent: on, not paused, no folders. If a
  // read throws, the members not yet reached keep what they had, and loading still counts as done
  // so that waiting callers are released.
  try {
    Preferences& prefs = *parts_.preferences;
    enabled_ = prefs.getBool(kOnKey).value_or(true);
    paused_ = prefs.getBool(kPausedKey).value_or(false);
    folders_ = prefs.getStringList(kFoldersKey).value_or(QStringList());
  } catch (const std::exception& error) {
    debugLog("photo search", error);
  }
  loaded_ = true;
  connect(parts_.model, &ClipModel::changed, this, &PhotoSearch::changed);
  // Model files put in place while the program runs load at the next try
  // (a search, or the next indexing round): the index then fills.
  connect(parts_.model, &ClipModel::changed, this, [this] {
    // Both conditions matter: the signal also comes while the model is not loaded, and work should
    // not begin before open() was called.
    if (opened_ && parts_.model->loaded()) (void)work();
  });
  emit changed();
  co_return;
}

QCoro::Task<void> PhotoSearch::open() {
  QPointer<PhotoSearch> self(this);
  auto loading = load();
  co_await std::move(loading);
  if (!self) co_return;
  opened_ = true;
  // open() may be called more than once; a second connection would run the window handlers twice
  // for each signal.
  if (!listening_) {
    listening_ = true;
    WindowLifecycle& lifecycle = WindowLifecycle::instance();
    connect(&lifecycle, &WindowLifecycle::hidden, this, &PhotoSearch::windowHidden);
    connect(&lifecycle, &WindowLifecycle::shown, this, &PhotoSearch::windowShown);
    // A window hidden before the connection was made sends no signal now, so its state is read
    // once here.
    if (lifecycle.isHidden()) shown_ = false;
  }
  auto starting = start();
  co_await std::move(starting);
}

void PhotoSearch::windowHidden() { shown_ = false; }

void PhotoSearch::windowShown() {
  // Set before work() is called, since shouldWork() refuses while shown_ is false. Work stopped by
  // hiding is not resumed but begun again, from whatever rows the index still lists as pending.
  shown_ = true;
  (void)work();
}

QCoro::Task<void> PhotoSearch::start() {
  // Can be called again at any time: the worker is shared, the places are taken once, and the
  // first scans run once; a later call just recounts and resumes the work.
  if (!opened_ || !enabled_) co_return;
  QPointer<PhotoSearch> self(this);
  auto ensuring = ensureWorker();
  std::shared_ptr<PhotoIndexWorker> worker = co_await std::move(ensuring);
  if (!self || !worker) co_return;
  // Not waited for. The index thread handles requests in order, so the ones below queue behind it.
  startLogged(worker->warm(), "photo search warm");
  if (!placesTaken_) {
    // Set before the wait, so that a second start() running meanwhile does not ask for the same
    // places.
    placesTaken_ = true;
    try {
      auto asking = worker->places();
      const std::map<QString, QString> places = co_await std::move(asking);
      if (!self) co_return;
      parts_.places->takeIndexed(places);
    } catch (const std::exception& error) {
      debugLog("photo search places", error);
    }
  }
  auto counting = recount();
  co_await std::move(counting);
  if (!self) co_return;
  if (started_) {
    (void)work();
    co_return;
  }
  // Also set before the first wait, for the same reason; buildAgain() reads it to tell whether
  // these scans are already under way.
  started_ = true;
  // The smaller scan goes first, and work() is started without waiting, so its photos are being
  // indexed while the full scan runs. The last work() picks up what that scan added, or returns at
  // once if the earlier round is still going.
  auto rollScan = scan(false);
  co_await std::move(rollScan);
  if (!self) co_return;
  (void)work();
  auto fullScan = scan(true);
  co_await std::move(fullScan);
  if (self) (void)work();
}

// Makes sure there is one index worker however many callers ask at once. The first starts it and
// the others wait on workerStart_; the answer is null, not an exception, when it could not be
// started.
QCoro::Task<std::shared_ptr<PhotoIndexWorker>> PhotoSearch::ensureWorker() {
  if (worker_) {
    // A copy: g++ 12 moves from a member named in co_return, which would
    // leave the service without its worker after the first search.
    std::shared_ptr<PhotoIndexWorker> running = worker_;
    co_return running;
  }
  std::shared_ptr<OutcomeSlot<std::shared_ptr<PhotoIndexWorker>>> starting = workerStart_;
  if (!starting) {
    starting = std::make_shared<OutcomeSlot<std::shared_ptr<PhotoIndexWorker>>>();
    workerStart_ = starting;
    QPointer<PhotoSearch> self(this);
    std::shared_ptr<PhotoIndexWorker> made;
    try {
      // Made beforehand because mkpath() also creates missing parent folders and succeeds when the
      // folder exists.
      if (!QDir().mkpath(parts_.indexFolder))
        throw std::runtime_error(QStringLiteral("the folder %1 cannot be made").arg(parts_.indexFolder).toStdString());
      auto startingWorker = PhotoIndexWorker::start(parts_.indexFolder + QStringLiteral("/index.db"),
                                                    [self](const QString& copy) {
                                                      if (!self) return;
                                                      emit self->indexKeptAside(copy);
                                                      startLogged(self->buildAgain(), "photo search");
                                                    });
      made = co_await std::move(startingWorker);
    } catch (const std::exception& error) {
      debugLog("photo search index", error);
      if (self) {
        problem_ = kIndexNotOpened + QString::fromUtf8(error.what());
        emit changed();
      }
    }
    if (self) {
      worker_ = made;
      // A failed start clears the slot so that the next call tries again; callers already waiting
      // hold their own pointer to it and are answered below with null.
      if (!made) workerStart_.reset();
    }
    starting->succeed(made);
    co_return made;
  }
  auto waiting = starting->wait();
  std::shared_ptr<PhotoIndexWorker> worker = co_await waiting;
  co_return worker;
}

QCoro::Task<void> PhotoSearch::buildAgain() {
  // Kept aside at the worker's start: the start's own scans fill it.
  if (!started_) co_return;
  QPointer<PhotoSearch> self(this);
  auto scanning = scan(true);
  co_await std::move(scanning);
  if (self) (void)work();
}

void PhotoSearch::refresh() {
  // Calls before open() or while the search is off are dropped, not remembered; start() does its
  // own scans later.
  if (!opened_ || !enabled_) return;
  refreshTimer_.start();
}

void PhotoSearch::setPaused(bool paused) {
  // Changed at once, ahead of the saved preference, because a running round tests it through
  // mayGoOn() and stops at its next check.
  paused_ = paused;
  startLogged(parts_.preferences->setBool(kPausedKey, paused), "photo search");
  emit changed();
  if (!paused) (void)work();
}

std::optional<QString> PhotoSearch::modelProblem() const { return parts_.model->problem(); }

bool PhotoSearch::shouldWork() const { return enabled_ && !paused_ && shown_ && worker_; }
bool PhotoSearch::mayGoOn() const { return shouldWork(); }

QCoro::Task<void> PhotoSearch::work() {
  // Only one round runs at a time. The flag is needed because the model's changed signal can call
  // work() again while this round is waiting for that very model.
  if (working_ || !shouldWork()) co_return;
  QPointer<PhotoSearch> self(this);
  working_ = true;
  emit changed();
  try {
    auto steps = workSteps();
    co_await std::move(steps);
  } catch (const std::exception& error) {
    // Caught here so that working_ is cleared below even after a failed request; otherwise no
    // later round could begin.
    debugLog("photo search indexing", error);
  }
  if (!self) co_return;
  working_ = false;
  auto counting = recount();
  co_await std::move(counting);
}

QCoro::Task<void> PhotoSearch::workSteps() {
  QPointer<PhotoSearch> self(this);
  auto ensuring = parts_.model->ensure();
  // Not ready skips the vector loop alone: places need no model and are still filled in by the
  // second loop.
  const bool ready = co_await std::move(ensuring);
  if (!self) co_return;
  // Vector batches, newest photos first.
  while (ready && mayGoOn()) {
    // A local copy keeps the handle, and with it the index thread, alive through the waits of this
    // batch.
    std::shared_ptr<PhotoIndexWorker> worker = worker_;
    auto asking = worker->ask<std::vector<PendingPhoto>>(QStringLiteral("pending"), ListRequest{kVectorBatch, filter()});
    const std::vector<PendingPhoto> batch = co_await std::move(asking);
    // With the object gone, break is enough: the next loop tests self before it touches a member.
    if (!self || batch.empty()) break;
    StoredVectors stored;
    std::vector<IndexRow> removed;
    PlacePairs places;
    ClipModel* model = parts_.model;
    // Handles one prepared photo: true once it is dealt with, false when the round must stop. It
    // captures the locals above by reference, which holds because this frame waits for the walk to
    // end before they go out of scope.
    auto consume = [&](const PendingPhoto& photo, Prepared made) -> QCoro::Task<bool> {
      if (!self || !mayGoOn()) co_return false;
      if (made.gone) {
        removed.push_back(photo.row());
        co_return true;
      }
      auto resolving = resolvedPlace(made.rawPlace);
      const std::optional<QString> place = co_await std::move(resolving);
      if (!self) co_return false;
      // An empty place is an answer too and is stored; nullopt means the lookup failed, and the
      // row is left for the place loop.
      if (place) places.emplace_back(photo.row(), *place);
      if (made.video) {
        auto frame = videoLastFrame(photo.uri);
        const std::optional<QString> still = co_await std::move(frame);
        if (still) {
          // The media service keeps the frame for the whole run: it stays.
          const QString path = *still;
          const std::string area = ("photo search " + photo.key).toStdString();
          // Reading and decoding the still are heavy, so they leave the application thread. An
          // error becomes nullopt here, and one bad frame fails its own row, not the batch.
          auto decoding = onWorker([path, area]() -> std::optional<std::vector<float>> {
            try {
              return ClipModel::pixelsOf(pictureBytes(path));
            } catch (const std::exception& error) {
              debugLog(area, error);
              return std::nullopt;
            }
          });
          made.pixels = co_await std::move(decoding);
        }
      }
      std::optional<std::vector<float>> unit;
      if (made.pixels) {
        auto embedding = model->embedPicture(std::move(*made.pixels));
        unit = co_await std::move(embedding);
      }
      // Covers an unreadable file, a video without a frame and a model that gave no vector. The
      // row is marked failed at once, so that it is not handed out as pending again and again.
      if (!unit) {
        auto failing = worker->ask<NoResult>(QStringLiteral("fail"), photo.row());
        co_await std::move(failing);
      } else {
        stored.push_back({photo.row(), std::move(*unit)});
      }
      co_return true;
    };
    auto walking = preparedAhead(batch, prepare, consume);
    co_await std::move(walking);
    if (!self) co_return;
    // Taken before the vector is moved into the request, after which its size no longer tells
    // anything.
    const int storedCount = static_cast<int>(stored.size());
    auto storing = worker->ask<NoResult>(QStringLiteral("store"), std::move(stored));
    co_await std::move(storing);
    if (!self) co_return;
    auto keeping = keepPlaces(std::move(places));
    co_await std::move(keeping);
    if (!removed.empty()) {
      auto removing = worker->removeGone(removed);
      co_await std::move(removing);
    }
    if (!self) co_return;
    // An estimate until the next recount. With 100 done of 1000, a batch that stores 30 and
    // removes 2 gives 130 of 998; the failed count stays as it was.
    counts_ = {counts_.done + storedCount, counts_.total - static_cast<int>(removed.size()), counts_.failed};
    if (Clock::nowMicros() - countedAtMicros_ > kRecountAfterMicros) {
      auto counting = recount();
      co_await std::move(counting);
    } else {
      emit changed();
    }
  }
  // Place batches; the model need not be ready.
  while (self && enabled_ && !paused_ && shown_) {
    std::shared_ptr<PhotoIndexWorker> worker = worker_;
    if (!worker) break;
    auto asking = worker->ask<std::vector<PendingPhoto>>(QStringLiteral("placeless"), ListRequest{kPlaceBatch, filter()});
    const std::vector<PendingPhoto> batch = co_await std::move(asking);
    if (!self || batch.empty()) break;
    PlacePairs pairs;
    for (const PendingPhoto& photo : batch) {
      // Stops taking more photos, but places found so far are still stored below.
      if (!mayGoOn()) break;
      auto placing = placeOf(photo);
      const std::optional<QString> place = co_await std::move(placing);
      if (!self) co_return;
      if (place) pairs.emplace_back(photo.row(), *place);
    }
    // Without this, a batch in which no place could be looked up would leave its rows unchanged,
    // and the same batch would be asked for without end.
    if (pairs.empty()) break;
    auto keeping = keepPlaces(std::move(pairs));
    co_await std::move(keeping);
  }
}

QCoro::Task<void> PhotoSearch::keepPlaces(PlacePairs pairs) {
  if (pairs.empty() || !worker_) co_return;
  QPointer<PhotoSearch> self(this);
  std::map<QString, QString> places;
  // Filled before the pairs are moved away; for a key that comes twice the later place wins.
  // MediaPlaces hears of the places only after the index has stored them, so a failed request,
  // which throws, leaves it unchanged.
  for (const auto& [row, place] : pairs) places[row.key] = place;
  auto setting = worker_->setPlaces(std::move(pairs));
  co_await std::move(setting);
  if (self) parts_.places->takeIndexed(places);
}

QCoro::Task<std::optional<QString>> PhotoSearch::placeOf(PendingPhoto photo) {
  QPointer<PhotoSearch> self(this);
  QString raw;
  try {
    auto reading = onWorker([photo] { return rawPlaceOf(photo); });
    raw = co_await std::move(reading);
  } catch (const std::exception& error) {
    debugLog(("photo search place " + photo.key).toStdString(), error);
    // An unreadable file answers an empty place, not nullopt, so workSteps() stores it like a
    // photo that has none.
    co_return QString();
  }
  if (!self) co_return QString();
  auto resolving = resolvedPlace(raw);
  std::optional<QString> place = co_await std::move(resolving);
  co_return place;
}

QCoro::Task<std::optional<QString>> PhotoSearch::resolvedPlace(QString raw) {
  // No place to look up, so the city list is not loaded for it.
  if (raw.isEmpty()) co_return QString();
  QPointer<PhotoSearch> self(this);
  CityIndex& cities = CityIndex::instance();
  if (!citiesReady_) {
    auto loading = cities.ensureLoaded();
    co_await std::move(loading);
    if (!self) co_return std::nullopt;
    citiesReady_ = true;
  }
  // A lookup the city list could not answer has it put together again;
  // the photo is placed by the new list, or stays placeless for a later
  // round when that fails too.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // An empty answer alone cannot tell "no city" from "lookup failed", so the failure counter is
    // compared before and after: unchanged means the answer stands, even if empty.
    const int failures = cities.failures();
    QString place = Places::resolve(raw);
    if (cities.failures() == failures) co_return place;
    auto reopening = cities.ensureLoaded();
    co_await std::move(reopening);
    if (!self) co_return std::nullopt;
  }
  co_return std::nullopt;
}

QCoro::Task<void> PhotoSearch::recount() {
  // If the request fails, the old counts and their time are kept, so the next finished batch past
  // the interval tries again.
  if (!worker_) co_return;
  QPointer<PhotoSearch> self(this);
  try {
    auto asking = worker_->counts(filter());
    const IndexCounts counts = co_await std::move(asking);
    if (!self) co_return;
    counts_ = counts;
    counted_ = true;
    countedAtMicros_ = Clock::nowMicros();
    emit changed();
  } catch (const std::exception& error) {
    debugLog("photo search count", error);
  }
}

QCoro::Task<std::vector<PhotoHit>> PhotoSearch::search(QString text, std::optional<std::set<int>> kinds) {
  const YearSplit split = yearIn(text);
  // Nothing to search for. Words that hold just a year go on, as the year alone narrows the hits.
  if (split.rest.isEmpty() && !split.from) co_return std::vector<PhotoHit>{};
  QPointer<PhotoSearch> self(this);
  ClipModel* model = parts_.model;
  auto ensuring = model->ensure();
  const bool ready = co_await std::move(ensuring);
  if (!self) co_return std::vector<PhotoHit>{};
  if (!ready)
    throw std::runtime_error(
        model->problem().value_or(problem_.value_or(QStringLiteral("Photo search could not be set up."))).toStdString());
  auto starting = ensureWorker();
  std::shared_ptr<PhotoIndexWorker> worker = co_await std::move(starting);
  if (!self) co_return std::vector<PhotoHit>{};
  if (!worker)
    throw std::runtime_error(
        model->problem().value_or(problem_.value_or(QStringLiteral("The photo search index could not open."))).toStdString());
  QString query = split.rest.isEmpty() ? QStringLiteral("a photo") : split.rest;
  const QString lower = query.toLower();
  // Puts the words in the form of a caption: "beach" becomes "a photo of beach", while "Photos of
  // a beach" stays as typed. A search by year alone uses "a photo".
  if (!lower.startsWith(QLatin1String("a photo")) && !lower.startsWith(QLatin1String("photo")))
    query = QStringLiteral("a photo of ") + query;
  auto embedding = model->embedWords(query);
  const std::optional<std::vector<float>> vector = co_await std::move(embedding);
  if (!vector || !self) co_return std::vector<PhotoHit>{};
  std::vector<PhotoHit> hits;
  try {
    auto asking = worker->search(*vector, filter(kinds, split.from, split.until));
    hits = co_await std::move(asking);
  } catch (const PhotoIndexError& error) {
    // A damaged index has been built again by now; what is left (a disk
    // that cannot be read) is said in a sentence.
    const QString why = QString::fromUtf8(error.what());
    // This text is already a full sentence for the user; other errors are wrapped in one below.
    if (why.startsWith(kIndexNotOpened)) throw;
    throw std::runtime_error(QStringLiteral("Photo search could not read its index: %1.").arg(why).toStdString());
  }
  if (!self) co_return std::vector<PhotoHit>{};
  // A hit whose file is missing is not shown; its row goes only when the
  // file is gone for good, not while its folder is away.
  enum class Found { present, away, gone };
  // Takes a copy of the hits and checks the files off the application thread, since a slow or
  // sleeping drive can hold up each check. The answers come in the order of the hits, which lets
  // the loop below pair them by index.
  auto checking = onWorker([hits] {
    std::vector<Found> found;
    for (const PhotoHit& hit : hits)
      found.push_back(QFileInfo::exists(hit.uri) ? Found::present : goneForGood(hit.uri) ? Found::gone : Found::away);
    return found;
  });
  const std::vector<Found> found = co_await std::move(checking);
  std::vector<PhotoHit> kept;
  std::vector<QString> gone;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    if (found[i] == Found::present) kept.push_back(hits[i]);
    else if (found[i] == Found::gone) gone.push_back(hits[i].key);
  }
  // Not waited for, so that tidying the index does not delay the answer; an empty list sends no
  // request.
  if (!gone.empty()) startLogged(worker->remove(gone), "photo search");
  co_return kept;
}

}  // namespace kelvo
