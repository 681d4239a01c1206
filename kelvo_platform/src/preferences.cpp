#include "preferences.h"

#include "json_integer.h"

#include "app_folders.h"
#include "debug_log.h"
#include "kept_aside.h"
#include "worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <set>
#include <utility>

namespace kelvo {

struct Preferences::Shared {
  QMutex lock;
  std::uint64_t latestGeneration = 0;  // the newest snapshot handed over
  std::string latestText;
  std::uint64_t writtenGeneration = 0;  // the newest snapshot tried on disk
  QString lastError;                    // its failure, empty when it worked
  bool lastDiskFull = false;            // that failure was a full disk
};

namespace {

constexpr char kArea[] = "preferences";

// The writers of every store, so that the application's end waits for
// the writes still under way or queued (a change made as the window
// closes is on disk when the process ends).
QMutex& writersLock() {
  static QMutex lock;
  return lock;
}
std::set<QThreadPool*>& liveWriters() {
  static std::set<QThreadPool*> writers;
  return writers;
}
void finishWrites() {
  QMutexLocker guard(&writersLock());
  for (QThreadPool* writer : liveWriters()) writer->waitForDone();
}
void watchWriter(QThreadPool* writer) {
  QMutexLocker guard(&writersLock());
  static const bool registered = [] {
    qAddPostRoutine(finishWrites);
    return true;
  }();
  (void)registered;
  liveWriters().insert(writer);
}
void forgetWriter(QThreadPool* writer) {
  QMutexLocker guard(&writersLock());
  liveWriters().erase(writer);
}
constexpr char kFileName[] = "preferences.json";

QString storePath() {
  try {
    return AppFolders::join(AppFolders::applicationSupport(), QString::fromLatin1(kFileName));
  } catch (const std::exception& error) {
    debugLog(kArea, error);
    // Reads still work from defaults; every write will report the failure.
    return AppFolders::join(AppFolders::applicationSupportPath(), QString::fromLatin1(kFileName));
  }
}

}  // namespace

// On the writer thread: writes the newest snapshot unless a write that
// already holds `generation` was tried; answers that write's failure.
WriteFailure Preferences::writeSnapshot(Shared& shared, const QString& path, std::uint64_t generation) {
  std::uint64_t taking = 0;
  std::string text;
  {
    QMutexLocker guard(&shared.lock);
    if (shared.writtenGeneration >= generation) return WriteFailure(shared.lastError.toStdString(), shared.lastDiskFull);
    taking = shared.latestGeneration;
    text = shared.latestText;
  }
  QString failure;
  bool diskFull = false;
  try {
    writeFileAtomic(path, QByteArray::fromStdString(text));
  } catch (const WriteFailure& e) {
    failure = QString::fromUtf8(e.what());
    diskFull = e.diskFull();
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  QMutexLocker guard(&shared.lock);
  shared.writtenGeneration = taking;
  shared.lastError = failure;
  shared.lastDiskFull = diskFull;
  return WriteFailure(failure.toStdString(), diskFull);
}

Preferences& Preferences::instance() {
  static Preferences* store = new Preferences(storePath());
  return *store;
}

Preferences::Preferences(QString filePath) : filePath_(std::move(filePath)), shared_(std::make_shared<Shared>()) {
  writer_.setMaxThreadCount(1);
  writer_.setExpiryTimeout(-1);
  watchWriter(&writer_);
  load();
}

Preferences::~Preferences() {
  forgetWriter(&writer_);
  writer_.waitForDone();
}

void Preferences::load() {
  JsonRead read = readJsonFile(filePath_);
  if (read.status == JsonReadStatus::ok && read.value.is_object()) {
    values_ = std::move(read.value);
    return;
  }
  if (read.status == JsonReadStatus::missing) return;
  if (read.status == JsonReadStatus::inaccessible) {
    // Not damaged, only out of reach: kept where it is, and not replaced by
    // this session's defaults.
    keepsFile_ = read.error;
    debugLog(kArea, QStringLiteral("%1; starting with defaults, and changes are not stored").arg(read.error));
    notices_ << QStringLiteral("The stored settings could not be opened: %1 may not be read. The defaults are used, "
                               "and changes are not stored.")
                    .arg(QDir::toNativeSeparators(filePath_));
    return;
  }
  if (read.error.isEmpty()) read.error = QStringLiteral("%1 does not hold a JSON object").arg(filePath_);
  // Never overwritten silently: the old file is kept beside the new one,
  // and one that cannot be moved aside is not written over at all.
  const QString aside = moveAside(filePath_).value_or(QString());
  debugLog(kArea, QStringLiteral("%1; starting with defaults%2")
                      .arg(read.error, aside.isEmpty() ? QStringLiteral(" (the file could not be moved aside)")
                                                       : QStringLiteral(", the old file is kept as ") + aside));
  if (aside.isEmpty()) {
    keepsFile_ = read.error + QStringLiteral(" and it could not be moved aside");
    notices_ << QStringLiteral("The stored settings could not be read, nor kept aside: %1 stays as it is, and "
                               "changes are not stored.")
                    .arg(QDir::toNativeSeparators(filePath_));
  } else {
    notices_ << QStringLiteral("The stored settings could not be read; they were kept aside as %1.")
                    .arg(QDir::toNativeSeparators(aside));
  }
}

QStringList Preferences::takeNotices() { return std::exchange(notices_, {}); }

void Preferences::addNotice(const QString& notice) { notices_ << notice; }

QCoro::Task<std::optional<QString>> Preferences::keepAside(QString key, QString what, QString more) {
  const QString ending = more.isEmpty() ? QString() : QLatin1Char(' ') + more;
  const Json* value = find(key);
  if (value == nullptr) co_return std::nullopt;
  // Text is kept as it was stored; any other value as its JSON.
  const QByteArray bytes = QByteArray::fromStdString(value->is_string() ? value->get<std::string>() : value->dump());
  // Not written over until the copy is on the disk; for good when it fails.
  heldKeys_.insert(key);
  const QString aside = keptAsideName(filePath_ + QLatin1Char('.') + key);
  QCoro::Task<QString> copying = onWorker(
      [aside, bytes]() -> QString {
        try {
          writeFileAtomic(aside, bytes);
          return {};
        } catch (const std::exception& error) {
          return QString::fromUtf8(error.what());
        }
      },
      &writer_);
  const QString failure = co_await std::move(copying);
  if (!failure.isEmpty()) {
    debugLog(kArea, QStringLiteral("%1 could not be kept aside (%2): it is not written over").arg(key, failure));
    notices_ << QStringLiteral("The stored %1 could not be read, nor kept aside: it is left as it is, and changes to "
                               "it are not stored.")
                    .arg(what) +
                ending;
    co_return std::nullopt;
  }
  heldKeys_.remove(key);
  debugLog(kArea, QStringLiteral("%1 could not be read; it is kept as %2").arg(key, aside));
  notices_ << QStringLiteral("The stored %1 could not be read; it was kept aside as %2.")
                      .arg(what, QDir::toNativeSeparators(aside)) +
                  ending;
  co_return aside;
}

const Json* Preferences::find(const QString& key) const {
  auto found = values_.find(key.toStdString());
  return found == values_.end() ? nullptr : &*found;
}

std::optional<bool> Preferences::getBool(const QString& key) const {
  const Json* value = find(key);
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

std::optional<std::int64_t> Preferences::getInt(const QString& key) const {
  const Json* value = find(key);
  if (value == nullptr) return std::nullopt;
  return asInteger(*value);
}

std::optional<double> Preferences::getDouble(const QString& key) const {
  const Json* value = find(key);
  if (value == nullptr || !value->is_number_float()) return std::nullopt;
  return value->get<double>();
}

std::optional<QString> Preferences::getString(const QString& key) const {
  const Json* value = find(key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

std::optional<QStringList> Preferences::getStringList(const QString& key) const {
  const Json* value = find(key);
  if (value == nullptr || !value->is_array()) return std::nullopt;
  QStringList list;
  for (const Json& item : *value) {
    if (!item.is_string()) return std::nullopt;
    list.append(QString::fromStdString(item.get<std::string>()));
  }
  return list;
}

bool Preferences::containsKey(const QString& key) const { return find(key) != nullptr; }

bool Preferences::holdsNull(const QString& key) const {
  const Json* value = find(key);
  return value != nullptr && value->is_null();
}

QStringList Preferences::keys() const {
  QStringList list;
  for (auto it = values_.begin(); it != values_.end(); ++it) list.append(QString::fromStdString(it.key()));
  return list;
}

QCoro::Task<void> Preferences::setBool(const QString& key, bool value) { return store(key, Json(value)); }
QCoro::Task<void> Preferences::setInt(const QString& key, std::int64_t value) { return store(key, Json(value)); }
QCoro::Task<void> Preferences::setDouble(const QString& key, double value) { return store(key, Json(value)); }
QCoro::Task<void> Preferences::setString(const QString& key, const QString& value) {
  return store(key, Json(value.toStdString()));
}
QCoro::Task<void> Preferences::setStringList(const QString& key, const QStringList& value) {
  Json list = Json::array();
  for (const QString& item : value) list.push_back(item.toStdString());
  return store(key, std::move(list));
}

QCoro::Task<void> Preferences::remove(const QString& key) {
  if (heldKeys_.contains(key)) return refuseHeld(key);
  values_.erase(key.toStdString());
  emit changed();
  return persist();
}

QCoro::Task<void> Preferences::refuseHeld(QString key) {
  throw std::runtime_error(
      QStringLiteral("%1 is not stored: its stored value could not be read nor kept aside").arg(key).toStdString());
  co_return;
}

QCoro::Task<void> Preferences::store(const QString& key, Json value) {
  if (heldKeys_.contains(key)) return refuseHeld(key);
  values_[key.toStdString()] = std::move(value);
  emit changed();
  return persist();
}

std::uint64_t Preferences::handOver() {
  QMutexLocker guard(&shared_->lock);
  shared_->latestText = values_.dump();
  return ++shared_->latestGeneration;
}

QCoro::Task<void> Preferences::persist() {
  if (!keepsFile_.isEmpty()) throw std::runtime_error(keepsFile_.toStdString());
  // No lock is held across a suspension point of this coroutine.
  const std::uint64_t generation = handOver();
  // One writer: a write that starts later takes the newest snapshot, so
  // writes queued behind it find their change already on disk.
  // The outcome's text is empty when the write worked.
  QCoro::Task<WriteFailure> write = onWorker(
      [shared = shared_, path = filePath_, generation] { return writeSnapshot(*shared, path, generation); },
      &writer_);
  const WriteFailure outcome = co_await std::move(write);
  if (*outcome.what() != '\0') throw outcome;
}

QCoro::Task<void> Preferences::flush() {
  co_await onWorker([] {}, &writer_);
}

}  // namespace kelvo
