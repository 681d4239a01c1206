/*
 * Keeps the camera's settings in three places in step: the fields in memory, the preferences
 * store, and a snapshot exchanged through SharedCameraSettings. Loading reads the store into the
 * fields, then takes over a shared snapshot if its stamp is newer, and asks again when the
 * application becomes active. Setters that go through change() set the field at once and write it
 * afterwards; if the latest write for a key fails, the field goes back to what is stored and the
 * user is told. The stamp in sharedAt_ decides which snapshot wins, so a change to a shared key
 * moves it, and the snapshot is published after a delay.
 */
#include "services/camera_settings.h"

#include "services/shared_camera_settings.h"

#include "background.h"
#include "clock.h"
#include "debug_log.h"
#include "preferences.h"

#include "kelvo/engine/disk_full.h"

#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <string_view>

namespace kelvo {
namespace {

constexpr char kArea[] = "camera settings";

// Keys whose changes stay on this device and never set the stamp.
constexpr std::array<std::string_view, 9> kUnstamped{
    "camera.onOpen",       "camera.openCountdownOn",   "camera.openCountdown",
    "camera.frameColour",  "camera.frameTransparency", "camera.interfaceStyle",
    "camera.secondIconBy", "camera.dualVideo",         "camera.checked"};

// The match is on the whole key: "camera.dualVideo" is in the list and gives false,
// "camera.compact" is not and gives true. A key left out of the list therefore moves the stamp
// when change() sets it.
bool stamps(std::string_view key) { return std::find(kUnstamped.begin(), kUnstamped.end(), key) == kUnstamped.end(); }

// Text comes back without its JSON quotes; other values come back as their JSON text, so 5 gives
// "5" and true gives "true". A value of an unexpected type thus still yields something the name
// lookups can turn down.
QString textOf(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump());
}

// Starts from an object so that an empty map is written as {} and not as null: applySnapshot()
// skips a "folders" that is no object, and an emptied map would then fail to clear the older one.
Json textMapJson(const OrderedMap<QString>& map) {
  Json object = Json::object();
  for (const auto& [key, value] : map) object[key.toStdString()] = value.toStdString();
  return object;
}

// Writes the names of kHiddenByNames, the same table hiddenFrom() looks them up in when the map is
// read back.
Json hiddenJson(const OrderedMap<HiddenBy>& map) {
  Json object = Json::object();
  for (const auto& [key, by] : map) object[key.toStdString()] = std::string(kHiddenByNames.name(by));
  return object;
}

// Reads one key of the store, skipping (and logging) a value of another type.
class KeyReader {
 public:
  explicit KeyReader(const Preferences& store) : store_(store) {}

  // Getter is a pointer to one of the Preferences getters, and an empty answer from it for a key
  // that exists counts as a value of another type.
  template <class T, class Getter>
  std::optional<T> read(const char* key, Getter get, const char* typeName) const {
    const QString name = QString::fromLatin1(key);
    // Asked first, so that a key never stored is passed over silently and only a value of the
    // wrong type reaches the log.
    if (!store_.containsKey(name)) return std::nullopt;
    std::optional<T> value = (store_.*get)(name);
    if (!value)
      debugLog(kArea, QStringLiteral("\"%1\" does not hold a %2; it keeps its default").arg(name, QLatin1String(typeName)));
    return value;
  }

  // An absent or mistyped key leaves the field alone, so the value the field had before the read
  // serves as its default. The other readers that take a field work the same way.
  void boolean(const char* key, bool& field) const {
    if (auto value = read<bool>(key, &Preferences::getBool, "bool")) field = *value;
  }
  std::optional<std::int64_t> integer(const char* key) const {
    return read<std::int64_t>(key, &Preferences::getInt, "integer");
  }
  void text(const char* key, QString& field) const {
    if (auto value = read<QString>(key, &Preferences::getString, "text")) field = *value;
  }
  std::optional<QString> text(const char* key) const { return read<QString>(key, &Preferences::getString, "text"); }
  void list(const char* key, QStringList& field) const {
    if (auto value = read<QStringList>(key, &Preferences::getStringList, "list of texts")) field = *value;
  }
  template <class Enum, std::size_t N>
  void member(const char* key, const EnumNames<Enum, N>& names, Enum& field) const {
    if (auto value = text(key)) field = names.from(*value, field);
  }

 private:
  // Held by reference: the store has to outlive the reader, which is why readers are made as
  // short-lived locals.
  const Preferences& store_;
};

}  // namespace

// Anything but an object gives an empty map. Values that are not text are kept as text, so {"a":
// 1} gives "a" with "1".
OrderedMap<QString> readTextMap(const Json& object) {
  OrderedMap<QString> map;
  if (!object.is_object()) return map;
  for (auto it = object.begin(); it != object.end(); ++it) map.emplace_back(QString::fromStdString(it.key()), textOf(it.value()));
  return map;
}

// Empty text and text that does not parse both give an empty map, so the caller cannot tell them
// apart.
OrderedMap<QString> parseTextMap(const QString& text) {
  if (text.isEmpty()) return {};
  const auto parsed = parseJson(text.toStdString());
  return parsed ? readTextMap(*parsed) : OrderedMap<QString>{};
}

// An entry whose name is not in kHiddenByNames is dropped, so that id is no longer hidden, and the
// next writeShared() stores the map without it.
OrderedMap<HiddenBy> hiddenFrom(const OrderedMap<QString>& texts) {
  OrderedMap<HiddenBy> hidden;
  for (const auto& [id, name] : texts)
    if (auto by = kHiddenByNames.find(name.toStdString())) hidden.emplace_back(id, *by);
  return hidden;
}

// Made on the first call and never deleted, so no destructor of it runs while the program exits.
CameraSettings& CameraSettings::instance() {
  static CameraSettings* settings = new CameraSettings(Preferences::instance());
  return *settings;
}

CameraSettings::CameraSettings(Preferences& store, QObject* parent) : QObject(parent), store_(store) {
}

QCoro::Task<void> CameraSettings::load() {
  // The first caller starts the load and later callers wait for the same answer. loading_ has to
  // be set before runLoad() starts, since runLoad() ends by answering through it.
  if (!loading_) {
    loading_ = std::make_shared<SharedAnswer<bool>>();
    startLogged(runLoad(), kArea);
  }
  // A copy of the pointer keeps the answer alive for as long as this caller is suspended on it.
  std::shared_ptr<SharedAnswer<bool>> loading = loading_;
  co_await loading->wait();
}

// Reading and pulling each have their own try block: a failure in the first still lets the second
// run, and neither can keep the end from being reached, where the callers waiting in load() are
// released.
QCoro::Task<void> CameraSettings::runLoad() {
  try {
    readAll();
    readStamp();
    // No stamp yet, though camera settings may already be stored. They get stamp 1, the lowest
    // that counts as set, so they are published but lose to a snapshot stamped from the clock.
    // "camera.checked" alone does not count as having settings.
    if (sharedAt_ == 0) {
      const QStringList keys = store_.keys();
      const bool anyCamera = std::any_of(keys.begin(), keys.end(), [](const QString& key) {
        return key.startsWith(QStringLiteral("camera.")) && key != QStringLiteral("camera.checked");
      });
      if (anyCamera) {
        sharedAt_ = 1;
        auto write = store_.setInt(QStringLiteral("camera.sharedAt"), 1);
        co_await std::move(write);
        startLogged(SharedCameraSettings::publish(1, snapshot()), kArea);
      }
    }
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
  try {
    auto pulling = pull();
    co_await std::move(pulling);
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
  // Set before the signal, so that a slot run by changed() already finds the settings loaded. The
  // waiting callers are released last.
  loaded_ = true;
  emit changed();
  listenForResume();
  loading_->set(true);
}

void CameraSettings::readAll() {
  const KeyReader read(store_);
  read.boolean("camera.external", external_);
  read.boolean("camera.autoFolders", autoFolders_);
  read.boolean("camera.compact", compact_);
  read.boolean("camera.showHidden", showHidden_);
  read.boolean("camera.tapToShow", tapToShow_);
  read.boolean("camera.autoHideSensitive", autoHideSensitive_);
  read.boolean("camera.autoSave", autoSave_);
  read.member("camera.afterPhoto", kAfterPhotoNames, afterPhoto_);
  read.boolean("camera.confirmDiscard", confirmDiscard_);
  read.boolean("camera.showElectricEye", showElectricEye_);
  read.boolean("camera.faceFilters", faceFilters_);
  read.boolean("camera.captureOpen", captureOpen_);
  read.member("camera.onOpen", kCameraOnOpenNames, onOpen_);
  read.boolean("camera.openCountdownOn", openCountdownOn_);
  // Clamped while still 64 bits wide, then narrowed: 0 becomes 1 and 4294967297 becomes 10, where
  // narrowing first would have turned the latter into 1.
  if (auto value = read.integer("camera.openCountdown")) openCountdown_ = int(std::clamp<std::int64_t>(*value, 1, 10));
  // Keeps the low 32 bits, so 4278190080 and -16777216 both read as 0xFF000000.
  if (auto value = read.integer("camera.frameColour")) frameColour_ = std::uint32_t(*value & 0xFFFFFFFF);
  read.boolean("camera.dualVideo", dualVideo_);
  if (auto value = read.integer("camera.frameTransparency"))
    frameTransparency_ = int(std::clamp<std::int64_t>(*value, 0, 90));
  read.member("camera.interfaceStyle", kCameraInterfaceStyleNames, interfaceStyle_);
  read.member("camera.secondIconBy", kCameraSecondIconNames, secondIconBy_);
  read.member("camera.sortBy", kCameraSortByNames, sortBy_);
  read.boolean("camera.sortAscending", sortAscending_);
  read.text("camera.photoFolder", photoFolder_);
  read.text("camera.videoFolder", videoFolder_);
  read.text("camera.audioFolder", audioFolder_);
  // Once the key holds text the map is replaced, even by an empty one when that text does not
  // parse.
  if (auto text = read.text("camera.folders")) folders_ = parseTextMap(*text);
  if (auto text = read.text("camera.hidden")) setHidden(hiddenFrom(parseTextMap(*text)));
  read.list("camera.kept", kept_);
  kept_.removeDuplicates();
  read.list("camera.checked", checked_);
}

void CameraSettings::readStamp() {
  if (auto value = KeyReader(store_).integer("camera.sharedAt")) sharedAt_ = *value;
}

// The flag keeps a second call from connecting twice, which would pull twice on each activation.
// Without a QGuiApplication it stays unset, so a later call can still connect.
void CameraSettings::listenForResume() {
  if (resumeListener_) return;
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (application == nullptr) return;
  resumeListener_ = true;
  connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) startLogged(pull(), kArea);
  });
}

// Only a strictly newer stamp is taken over. With sharedAt_ at 1, a snapshot stamped 1 changes
// nothing and one stamped 2 is applied.
QCoro::Task<void> CameraSettings::pull() {
  auto asking = SharedCameraSettings::newest();
  const std::optional<SharedSnapshot> newest = co_await std::move(asking);
  if (!newest || newest->at <= sharedAt_) co_return;
  applySnapshot(newest->settings);
  // Has to come before writeShared(), which stores sharedAt_ as its last value. A failed write is
  // logged, while the fields keep the values taken over.
  sharedAt_ = newest->at;
  try {
    auto writing = writeShared();
    co_await std::move(writing);
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
  // Published under the stamp it came with and not a fresh one, so the next pull() here finds an
  // equal stamp and stops.
  startLogged(SharedCameraSettings::publish(sharedAt_, snapshot()), kArea);
  emit changed();
}

// Only sets fields; storing them and telling listeners is left to pull(). A key that is missing or
// of the wrong type keeps the field's present value, so a partial snapshot merges into the
// settings.
void CameraSettings::applySnapshot(const Json& settings) {
  if (!settings.is_object()) return;
  const auto flag = [&settings](const char* key, bool& field) {
    if (auto value = jsonBool(settings, key)) field = *value;
  };
  const auto text = [&settings](const char* key, QString& field) {
    if (auto value = jsonString(settings, key)) field = *value;
  };
  flag("external", external_);
  flag("autoFolders", autoFolders_);
  flag("compact", compact_);
  flag("showHidden", showHidden_);
  flag("tapToShow", tapToShow_);
  flag("autoHideSensitive", autoHideSensitive_);
  flag("autoSave", autoSave_);
  flag("confirmDiscard", confirmDiscard_);
  flag("captureOpen", captureOpen_);
  flag("sortAscending", sortAscending_);
  if (auto found = settings.find("afterPhoto"); found != settings.end())
    afterPhoto_ = kAfterPhotoNames.from(textOf(*found), afterPhoto_);
  if (auto found = settings.find("sortBy"); found != settings.end())
    sortBy_ = kCameraSortByNames.from(textOf(*found), sortBy_);
  text("photoFolder", photoFolder_);
  text("videoFolder", videoFolder_);
  text("audioFolder", audioFolder_);
  // The is_object() test matters because readTextMap() answers an empty map for anything else,
  // which would wipe the folders.
  if (auto found = settings.find("folders"); found != settings.end() && found->is_object()) folders_ = readTextMap(*found);
  if (auto found = settings.find("hidden"); found != settings.end() && found->is_object())
    setHidden(hiddenFrom(readTextMap(*found)));
  if (auto found = settings.find("kept"); found != settings.end() && found->is_array()) {
    kept_.clear();
    for (const Json& item : *found) kept_.append(textOf(item));
    kept_.removeDuplicates();
  }
}

// The writes are started one after another without waiting, each logging its own failure; only the
// failure of the stamp's write reaches the caller. The keys listed in kUnstamped are left out, as
// they belong to this device.
QCoro::Task<void> CameraSettings::writeShared() {
  Preferences& store = store_;
  const std::pair<const char*, bool> flags[] = {
      {"camera.external", external_},           {"camera.autoFolders", autoFolders_},
      {"camera.compact", compact_},             {"camera.showHidden", showHidden_},
      {"camera.tapToShow", tapToShow_},         {"camera.autoHideSensitive", autoHideSensitive_},
      {"camera.autoSave", autoSave_},           {"camera.confirmDiscard", confirmDiscard_},
      {"camera.captureOpen", captureOpen_},     {"camera.sortAscending", sortAscending_}};
  for (const auto& [key, value] : flags) startLogged(store.setBool(QString::fromLatin1(key), value), kArea);
  startLogged(store.setString(QStringLiteral("camera.afterPhoto"), kAfterPhotoNames.qname(afterPhoto_)), kArea);
  startLogged(store.setString(QStringLiteral("camera.sortBy"), kCameraSortByNames.qname(sortBy_)), kArea);
  startLogged(store.setString(QStringLiteral("camera.photoFolder"), photoFolder_), kArea);
  startLogged(store.setString(QStringLiteral("camera.videoFolder"), videoFolder_), kArea);
  startLogged(store.setString(QStringLiteral("camera.audioFolder"), audioFolder_), kArea);
  startLogged(store.setString(QStringLiteral("camera.folders"), QString::fromStdString(textMapJson(folders_).dump())), kArea);
  startLogged(store.setString(QStringLiteral("camera.hidden"), QString::fromStdString(hiddenJson(hidden_).dump())), kArea);
  startLogged(store.setStringList(QStringLiteral("camera.kept"), kept_), kArea);
  // The last write holds every change above.
  auto last = store.setInt(QStringLiteral("camera.sharedAt"), sharedAt_);
  co_await std::move(last);
}

// The names here are the store's keys without "camera." and must match those applySnapshot()
// reads. A new shared setting needs a line here, in applySnapshot(), in writeShared() and in
// readAll(). The stamp is not part of the map; it is passed to publish() beside it.
Json CameraSettings::snapshot() const {
  Json map = Json::object();
  map["external"] = external_;
  map["autoFolders"] = autoFolders_;
  map["folders"] = textMapJson(folders_);
  map["compact"] = compact_;
  map["showHidden"] = showHidden_;
  map["tapToShow"] = tapToShow_;
  map["autoHideSensitive"] = autoHideSensitive_;
  map["autoSave"] = autoSave_;
  map["afterPhoto"] = std::string(kAfterPhotoNames.name(afterPhoto_));
  map["confirmDiscard"] = confirmDiscard_;
  map["captureOpen"] = captureOpen_;
  map["sortBy"] = std::string(kCameraSortByNames.name(sortBy_));
  map["sortAscending"] = sortAscending_;
  map["photoFolder"] = photoFolder_.toStdString();
  map["videoFolder"] = videoFolder_.toStdString();
  map["audioFolder"] = audioFolder_.toStdString();
  map["hidden"] = hiddenJson(hidden_);
  Json kept = Json::array();
  for (const QString& item : kept_) kept.push_back(item.toStdString());
  map["kept"] = std::move(kept);
  return map;
}

// Replaces the map and its set of ids together; assigning hidden_ alone would leave hiddenIds_
// answering for the old map.
void CameraSettings::setHidden(OrderedMap<HiddenBy> hidden) {
  hidden_ = std::move(hidden);
  hiddenIds_.clear();
  for (const auto& [id, by] : hidden_) hiddenIds_.insert(id);
}

// Turns microseconds into milliseconds: 1700000000123456 becomes 1700000000123. The stamp moves at
// once, not after the delay, so that a pull() in between does not put an older snapshot over the
// change just made.
void CameraSettings::stamp() {
  sharedAt_ = Clock::nowMicros() / 1000;
  startLogged(stampAfterDelay(QPointer<CameraSettings>(this), ++stampGeneration_), kArea);
}

// Takes a QPointer because the settings may be destroyed during the pause. With two quick changes
// of generations 4 and 5, the first wait wakes to find 5 and leaves, so one write and one publish
// cover both.
QCoro::Task<void> CameraSettings::stampAfterDelay(QPointer<CameraSettings> self, std::uint64_t generation) {
  auto waiting = Clock::pause(std::chrono::milliseconds(kStampDelayMs));
  co_await std::move(waiting);
  if (!self || self->stampGeneration_ != generation) co_return;  // gone, or a later change waits its own delay
  auto writing = self->writeStamp();
  co_await std::move(writing);
}

QCoro::Task<void> CameraSettings::writeStamp() {
  // Copied so that the stored and the published stamp agree even if another change moves sharedAt_
  // during the write. A failed write is logged and the snapshot is still published.
  const std::int64_t at = sharedAt_;
  try {
    auto write = store_.setInt(QStringLiteral("camera.sharedAt"), at);
    co_await std::move(write);
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
  auto publishing = SharedCameraSettings::publish(at, snapshot());
  co_await std::move(publishing);
}

namespace {

// Stores `value` under `key` by its type; none removes the key.
QCoro::Task<void> storeValue(Preferences& store, const QString& key, const std::optional<Json>& value) {
  if (!value) return store.remove(key);
  if (value->is_boolean()) return store.setBool(key, value->get<bool>());
  if (value->is_string()) return store.setString(key, QString::fromStdString(value->get<std::string>()));
  // What is left must be a number; get() throws for a list or an object.
  return store.setInt(key, value->get<std::int64_t>());
}

// Why a change was not stored, for the user.
QString notStoredSentence(const std::exception& error) {
  // The type of the exception chooses the sentence: a WriteFailure means the disk, and anything
  // else is told as stored settings that could not be read.
  const auto* write = dynamic_cast<const WriteFailure*>(&error);
  if (write && write->diskFull()) return QStringLiteral("The setting could not be stored. ") + QString::fromLatin1(kDiskFullSentence);
  if (write) return QStringLiteral("The setting could not be stored: it could not be written to the disk.");
  return QStringLiteral("The setting could not be stored: the stored settings could not be read, so they are not "
                        "written over.");
}

}  // namespace

// `stored` turns a value of the field into the JSON to write. `tell` false holds back changed()
// for a caller that sets several fields and wants a single signal at the end.
template <class T, class Stored>
void CameraSettings::change(const char* key, T CameraSettings::*field, T value, Stored stored, bool tell) {
  const QString name = QString::fromLatin1(key);
  if (!unstored_.contains(name)) {
    // Nothing on its way for the key: the store holds what the field holds.
    const T now = this->*field;
    // Taken before the field is set, as this is what a failed write goes back to. A key the store
    // lacks is remembered as none, so that undoing removes it again instead of writing the
    // default.
    unstored_[name] = Unstored{0, store_.containsKey(name) ? std::optional<Json>(stored(now)) : std::nullopt,
                               [field, now](CameraSettings& settings) { settings.*field = now; }};
  }
  // Numbers the changes of one key while writes are under way, so that storeChange() can tell
  // whether its own is still the latest.
  const std::uint64_t turn = ++unstored_[name].turn;
  this->*field = value;
  if (tell) emit changed();
  if (stamps(key)) stamp();
  startLogged(storeChange(QPointer<CameraSettings>(this), name, turn, std::optional<Json>(stored(value)),
                          [field, value](CameraSettings& settings) { settings.*field = value; }),
              kArea);
}

// Runs once per change, so several may be under way for one key. `self` is used unchecked only up
// to the first wait, while the caller's object still exists; after it both the object and the
// key's entry are looked up anew.
QCoro::Task<void> CameraSettings::storeChange(QPointer<CameraSettings> self, QString key, std::uint64_t turn,
                                              std::optional<Json> value, std::function<void(CameraSettings&)> apply) {
  QString failure;
  try {
    auto writing = storeValue(self->store_, key, value);
    co_await std::move(writing);
  } catch (const std::exception& error) {
    debugLog(kArea, error);
    failure = notStoredSentence(error);
  }
  if (!self) co_return;
  const auto found = self->unstored_.find(key);
  if (found == self->unstored_.end()) co_return;
  Unstored& unstored = found->second;
  // A stored value becomes the new one to go back to, even if a later change is waiting. Say the
  // store holds false, turn 1 sets true and turn 2 sets false: if turn 1 is stored and turn 2
  // fails, the field returns to true. The entry goes only with the latest turn, as a later one
  // still needs it.
  if (failure.isEmpty()) {
    unstored.stored = std::move(value);
    unstored.apply = std::move(apply);
    if (unstored.turn == turn) self->unstored_.erase(found);
    co_return;
  }
  if (unstored.turn != turn) co_return;  // a later change of the key is told by its own store
  // The field and the store's memory go back to what is stored, so that no
  // later write stores the change after all.
  const Unstored back = std::move(unstored);
  // Erased before the signals below, so that a slot setting the same key again starts a new entry
  // from the restored field. The entry was moved into `back` first because erasing ends the
  // reference to it.
  self->unstored_.erase(found);
  back.apply(*self);
  startLogged(storeValue(self->store_, key, back.stored), kArea);
  // The field is already restored here, so listeners show the stored value again before they are
  // given the reason.
  emit self->changed();
  emit self->notStored(failure);
}

namespace {
Json boolJson(bool on) { return Json(on); }
}  // namespace

// The first change is silent so that listeners get one changed() with both fields set, never the
// new order with the old direction. The two keys are still stored, and undone, separately.
void CameraSettings::setSort(CameraSortBy by, bool ascending) {
  change("camera.sortBy", &CameraSettings::sortBy_, by,
         [](CameraSortBy member) { return Json(kCameraSortByNames.qname(member).toStdString()); }, false);
  change("camera.sortAscending", &CameraSettings::sortAscending_, ascending, boolJson);
}

// The key given here must be the one readAll() reads into the same field, or the setting is lost
// at the next start.
#define KELVO_BOOL_SETTER(Setter, field, key) \
  void CameraSettings::Setter(bool on) { change(key, &CameraSettings::field, on, boolJson); }
KELVO_BOOL_SETTER(setCompact, compact_, "camera.compact")
KELVO_BOOL_SETTER(setCaptureOpen, captureOpen_, "camera.captureOpen")
KELVO_BOOL_SETTER(setConfirmDiscard, confirmDiscard_, "camera.confirmDiscard")
KELVO_BOOL_SETTER(setShowElectricEye, showElectricEye_, "camera.showElectricEye")
KELVO_BOOL_SETTER(setFaceFilters, faceFilters_, "camera.faceFilters")
KELVO_BOOL_SETTER(setDualVideo, dualVideo_, "camera.dualVideo")
KELVO_BOOL_SETTER(setOpenCountdownOn, openCountdownOn_, "camera.openCountdownOn")
#undef KELVO_BOOL_SETTER

void CameraSettings::setAfterPhoto(AfterPhoto value) {
  // Stored by its name in kAfterPhotoNames, the table readAll() and applySnapshot() read it back
  // with.
  change("camera.afterPhoto", &CameraSettings::afterPhoto_, value,
         [](AfterPhoto member) { return Json(kAfterPhotoNames.qname(member).toStdString()); });
}

void CameraSettings::setInterfaceStyle(CameraInterfaceStyle value) {
  change("camera.interfaceStyle", &CameraSettings::interfaceStyle_, value,
         [](CameraInterfaceStyle member) { return Json(kCameraInterfaceStyleNames.qname(member).toStdString()); });
}

void CameraSettings::setSecondIconBy(CameraSecondIcon value) {
  change("camera.secondIconBy", &CameraSettings::secondIconBy_, value,
         [](CameraSecondIcon member) { return Json(kCameraSecondIconNames.qname(member).toStdString()); });
}

// Held to the range readAll() accepts, so 120 is kept and stored as 90.
void CameraSettings::setFrameTransparency(int percent) {
  change("camera.frameTransparency", &CameraSettings::frameTransparency_, std::clamp(percent, 0, 90),
         [](int value) { return Json(std::int64_t(value)); });
}

// Does not go through change(): a failed write is only logged, and the field keeps the new colour.
// No colour removes the key, which readAll() then passes over. The colour is widened unsigned, so
// 0xFF000000 is stored as 4278190080.
QCoro::Task<void> CameraSettings::setFrameColour(std::optional<std::uint32_t> argb) {
  frameColour_ = argb;
  emit changed();
  try {
    auto write = argb ? store_.setInt(QStringLiteral("camera.frameColour"), std::int64_t(*argb))
                      : store_.remove(QStringLiteral("camera.frameColour"));
    co_await std::move(write);
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
}

}  // namespace kelvo
