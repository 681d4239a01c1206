/*
 * Maps entry ids to raw place keys and turns a key into a city or square only when asked, so the
 * stored keys do not depend on the city list. A locate first waits for the cache file, then has a
 * worker read the JPEGs still unknown, records an empty key for entries without a position and
 * schedules a save. The worker touches neither map: it gets copied paths and returns a map of its
 * own. After each wait locate checks that the service still exists and that no newer locate has
 * begun.
 */
#include "services/places/media_places.h"

#include "services/places/city_index.h"
#include "services/places/places.h"

#include "app_folders.h"
#include "debug_log.h"
#include "json_files.h"
#include "worker.h"

#include <QFile>
#include <QPointer>

#include <libexif/exif-data.h>

#include <set>

namespace kelvo {
namespace {

constexpr int kSaveDelayMs = 2000;

// Goes by the name alone; locate gives every other entry an empty key without opening its file.
bool isJpegPath(const QString& path) {
  const QString lower = path.toLower();
  return lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"));
}

// The first three rationals of a GPS entry (fewer when it holds fewer).
std::vector<double> rationalsOf(ExifContent* gps, int tag, ExifByteOrder order) {
  std::vector<double> values;
  ExifEntry* entry = exif_content_get_entry(gps, static_cast<ExifTag>(tag));
  if (entry == nullptr || entry->data == nullptr) return values;
  const unsigned step = exif_format_get_size(EXIF_FORMAT_RATIONAL);
  if (entry->format != EXIF_FORMAT_RATIONAL) return values;
  // The size check keeps the read inside the entry when its count claims more than its bytes hold:
  // at 8 bytes a rational, 20 bytes yield two values even if three are announced.
  for (unsigned long i = 0; i < entry->components && i < 3 && (i + 1) * step <= entry->size; ++i) {
    const ExifRational r = exif_get_rational(entry->data + i * step, order);
    // A zero denominator becomes NaN, which fromDms turns into no position instead of a wrong one.
    values.push_back(r.denominator == 0 ? std::nan("") : static_cast<double>(r.numerator) / r.denominator);
  }
  return values;
}

std::optional<QString> textOf(ExifContent* gps, int tag) {
  ExifEntry* entry = exif_content_get_entry(gps, static_cast<ExifTag>(tag));
  if (entry == nullptr || entry->data == nullptr || entry->size == 0) return std::nullopt;
  // The length stops at the first NUL or at the entry's size, since the bytes need not end in a
  // NUL; "N" followed by NUL gives "N".
  return QString::fromLatin1(reinterpret_cast<const char*>(entry->data),
                             static_cast<qsizetype>(qstrnlen(reinterpret_cast<const char*>(entry->data), entry->size)));
}

}  // namespace

MediaPlaces& MediaPlaces::instance() {
  // Allocated once and not deleted, so no static destructor tears down the timer at exit.
  static MediaPlaces* places = new MediaPlaces(
      AppFolders::join(AppFolders::applicationSupportPath(), QStringLiteral("camera_places_v2.json")));
  return *places;
}

MediaPlaces::MediaPlaces(QString cachePath) : cachePath_(std::move(cachePath)) {
  saveTimer_.setSingleShot(true);
  saveTimer_.setInterval(kSaveDelayMs);
  connect(&saveTimer_, &QTimer::timeout, this, &MediaPlaces::save);
}

QString MediaPlaces::placeInJpeg(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  ExifData* data = exif_data_new_from_data(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                           static_cast<unsigned int>(bytes.size()));
  if (data == nullptr) return {};
  QString key;
  ExifContent* gps = data->ifd[EXIF_IFD_GPS];
  if (gps != nullptr && gps->count > 0) {
    const ExifByteOrder order = exif_data_get_byte_order(data);
    const std::optional<double> latitude =
        Places::fromDms(rationalsOf(gps, EXIF_TAG_GPS_LATITUDE, order), textOf(gps, EXIF_TAG_GPS_LATITUDE_REF));
    const std::optional<double> longitude =
        Places::fromDms(rationalsOf(gps, EXIF_TAG_GPS_LONGITUDE, order), textOf(gps, EXIF_TAG_GPS_LONGITUDE_REF));
    // A missing coordinate makes keyOf return an empty key, so half a position counts as none.
    key = Places::keyOf(latitude, longitude);
  }
  // The GPS entries belong to this data, so it is released only after the key has been built from
  // them.
  exif_data_unref(data);
  return key;
}

std::map<QString, QString> MediaPlaces::placesInFiles(const QStringList& paths) {
  std::map<QString, QString> found;
  for (const QString& path : paths) {
    // A named pipe or a device under a photo's name is never waited on.
    const StoredRead head = readFileHead(path, kJpegHeadBytes);
    if (head.status != JsonReadStatus::ok) continue;
    const QString key = placeInJpeg(head.bytes);
    if (!key.isEmpty()) found[path] = key;
  }
  return found;
}

// The index wins over the files. An empty key in either map is returned as an empty place, meaning
// looked for without result, while no value means not known yet.
std::optional<QString> MediaPlaces::placeOf(const QString& id) const {
  auto found = fromIndex_.find(id);
  if (found == fromIndex_.end()) {
    found = fromFiles_.find(id);
    if (found == fromFiles_.end()) return std::nullopt;
  }
  return Places::resolve(found->second);
}

void MediaPlaces::takeIndexed(const std::map<QString, QString>& places) {
  if (places.empty()) return;
  // Merges: a key handed over again is replaced, and one absent from this batch keeps its earlier
  // place.
  for (const auto& [key, place] : places) fromIndex_[key] = place;
  if (!loaded_) (void)loadPlaces();
  emit changed();
}

namespace {

// Coroutines of their own, with their values as parameters: a lambda's
// captures would be gone by the time they resume.
QCoro::Task<void> notifyWhenCitiesLoad(QPointer<MediaPlaces> places) {
  auto loading = CityIndex::instance().ensureLoaded();
  co_await std::move(loading);
  // Places resolved before the list was there came out as squares; listeners must ask again to get
  // cities. The pointer is checked because the service may have gone during the wait.
  if (places) emit places->changed();
}

QCoro::Task<void> readCache(QPointer<MediaPlaces> places, QString path, std::map<QString, QString>* fromFiles) {
  try {
    auto read = onWorker([path] { return readJsonFile(path); });
    const JsonRead file = co_await std::move(read);
    // The map belongs to the service, so this check must come before any use of fromFiles.
    if (!places) co_return;
    // Thrown only to reach the log below; any other status without content ends quietly, leaving
    // the map as it is.
    if (file.status == JsonReadStatus::unreadable || file.status == JsonReadStatus::inaccessible) throw std::runtime_error(file.error.toStdString());
    if (file.status != JsonReadStatus::ok || !file.value.is_object()) co_return;
    for (const auto& [id, value] : file.value.items()) {
      const QString key = QString::fromStdString(id);
      // A locate that began while the first load was still reading may already have stored a
      // fresher key, which the cached one must not replace.
      if (fromFiles->count(key)) continue;
      (*fromFiles)[key] =
          value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
    }
  } catch (const std::exception& error) {
    debugLog("media places", error);
  }
}

}  // namespace

QCoro::Task<void> MediaPlaces::loadPlaces() {
  // Once a run; a later call returns at once, also while the first still reads.
  if (loaded_) co_return;
  // Set before the first wait, so that a second call cannot start another read.
  loaded_ = true;
  (void)notifyWhenCitiesLoad(this);
  auto reading = readCache(this, cachePath_, &fromFiles_);
  co_await std::move(reading);
}

QCoro::Task<void> MediaPlaces::locate(std::vector<std::pair<QString, QString>> items) {
  const int generation = ++generation_;
  QPointer<MediaPlaces> self(this);
  auto loading = loadPlaces();
  co_await std::move(loading);
  // Overtaken while the cache was read: the newer locate owns the progress.
  if (!self || generation_ != generation) co_return;
  std::vector<std::pair<QString, QString>> work;
  // An id with an empty key counts as known too, so a file without a position is not read again on
  // later runs.
  for (const auto& item : items)
    if (!fromFiles_.count(item.first)) work.push_back(item);
  if (work.empty()) {
    // An overtaken locate leaves its progress standing, so the newest one clears it even when it
    // has nothing to do.
    progress_.reset();
    emit changed();
    co_return;
  }
  progress_ = 0.0;
  emit changed();

  std::vector<std::pair<QString, QString>> jpegs;
  QStringList paths;
  // Two ids may share one path: the file is read once, and the loop over jpegs below gives both
  // ids its key.
  std::set<QString> distinct;
  for (const auto& item : work) {
    if (!isJpegPath(item.second)) continue;
    jpegs.push_back(item);
    if (distinct.insert(item.second).second) paths << item.second;
  }
  if (!jpegs.empty()) {
    std::map<QString, QString> found;
    try {
      auto reading = onWorker([paths] { return placesInFiles(paths); });
      found = co_await std::move(reading);
    } catch (const std::exception& error) {
      debugLog("media places", error);
    }
    // An overtaken run drops its results; the ids stay unknown, so a later locate that lists them
    // reads them again.
    if (!self || generation_ != generation) co_return;
    for (const auto& [id, path] : jpegs) {
      const auto key = found.find(path);
      fromFiles_[id] = key == found.end() ? QString() : key->second;
    }
    // With 10 entries of which 6 are JPEGs this gives 0.6; the rest need no reading and are
    // settled just below.
    progress_ = static_cast<double>(jpegs.size()) / static_cast<double>(work.size());
    emit changed();
  }
  for (const auto& item : work)
    if (!fromFiles_.count(item.first)) fromFiles_[item.first] = QString();
  // A slot connected to changed() may have called locate during the emit above; the progress then
  // belongs to that newer run.
  if (generation_ == generation) {
    progress_.reset();
    savePlacesSoon();
    emit changed();
  }
}

// Starting a running timer restarts it, so a burst of calls ends in one write, two seconds after
// the last.
void MediaPlaces::savePlacesSoon() { saveTimer_.start(); }

void MediaPlaces::save() {
  Json object = Json::object();
  // Writes the whole map with raw and empty keys; places from the index are not included.
  for (const auto& [id, key] : fromFiles_) object[id.toStdString()] = key.toStdString();
  try {
    writeJsonFileAtomic(cachePath_, object);
  } catch (const std::exception& error) {
    debugLog("media places", error);
  }
}

}  // namespace kelvo
