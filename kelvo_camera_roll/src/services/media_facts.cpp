/*
 * Answers how large a media file is and how long a video plays. A request for a length looks in
 * the table in memory, then waits for the stored list, read at the first miss, and then joins or
 * starts a probe for that path and stamp. Probes take turns through a limited number of places,
 * and a measured length enters the table and restarts a timer that ends in writing the whole table
 * on a worker. The table, the queue and the map of probes are changed without a lock, so calls
 * belong on the object's own thread.
 */
#include "services/media_facts.h"

#include "services/ffmpeg_media_io.h"

#include "app_folders.h"
#include "background.h"
#include "debug_log.h"
#include "file_stamp.h"
#include "json_files.h"
#include "micro_time.h"
#include "worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <optional>

namespace kelvo {
namespace {

// A stored number as whole milliseconds (reals cut toward zero); nothing
// for one whose microseconds an int64 cannot hold.
std::optional<std::int64_t> storedMs(const Json& value) {
  // Unsigned is asked first because the signed test also holds for unsigned numbers, and one above
  // the int64 range would wrap when read as signed.
  if (value.is_number_unsigned()) {
    const std::uint64_t ms = value.get<std::uint64_t>();
    return ms <= std::uint64_t(kLongestMillis) ? std::optional<std::int64_t>(std::int64_t(ms)) : std::nullopt;
  }
  if (value.is_number_integer()) {
    const std::int64_t ms = value.get<std::int64_t>();
    return fitsAsMicros(ms) ? std::optional<std::int64_t>(ms) : std::nullopt;
  }
  const double ms = value.get<double>();
  // The negated range also refuses NaN, for which both comparisons are false; 1500.9 passes and
  // becomes 1500.
  if (!(ms > -double(kLongestMillis) && ms < double(kLongestMillis))) return std::nullopt;
  return std::int64_t(ms);
}

}  // namespace

QHash<QString, StoredLength> readLengths(const QString& file, std::vector<QString>* order) {
  QHash<QString, StoredLength> lengths;
  if (!QFileInfo::exists(file)) return lengths;
  JsonRead read = readJsonFile(file);
  if (read.status == JsonReadStatus::unreadable || read.status == JsonReadStatus::inaccessible) throw std::runtime_error(read.error.toStdString());
  if (read.status != JsonReadStatus::ok || !read.value.is_object()) return lengths;
  for (auto it = read.value.begin(); it != read.value.end(); ++it) {
    StoredLength stored;
    // Points at the bare number or at the object's "length", so that both stored forms pass the
    // same checks below.
    const Json* millis = &it.value();
    if (it.value().is_object()) {
      const auto length = it.value().find("length");
      const std::optional<QString> stamp = jsonString(it.value(), "stamp");
      if (length == it.value().end() || !stamp) continue;
      millis = &*length;
      stored.stamp = *stamp;
    }
    if (!millis->is_number()) continue;
    const std::optional<std::int64_t> ms = storedMs(*millis);
    if (!ms) continue;
    stored.millis = *ms;
    const QString name = QString::fromStdString(it.key());
    if (!lengths.contains(name)) order->push_back(name);
    lengths.insert(name, stored);
  }
  return lengths;
}

// Waits for one of the probe places; a woken waiter has been handed the
// place of the probe that finished.
class MediaFacts::Slot {
 public:
  explicit Slot(MediaFacts* facts) : facts_(facts) {}
  // A free place is counted here without suspending. A queued probe does not count itself on
  // waking, because release() left the count standing for it.
  bool await_ready() noexcept {
    if (facts_->running_ >= kMaxProbes) return false;
    ++facts_->running_;
    return true;
  }
  void await_suspend(std::coroutine_handle<> waiter) { facts_->waiting_.push_back(waiter); }
  void await_resume() noexcept {}

 private:
  MediaFacts* facts_;
};

MediaFacts& MediaFacts::instance() {
  static MediaFacts* facts = new MediaFacts(
      AppFolders::applicationSupportPath() + QLatin1Char('/') + kLengthsName,
      [](QString path) { return videoLength(std::move(path)); });
  return *facts;
}

MediaFacts::MediaFacts(QString lengthsFile, Prober prober, QObject* parent)
    : QObject(parent), lengthsFile_(std::move(lengthsFile)), prober_(std::move(prober)) {
  writer_.setMaxThreadCount(1);
  saveTimer_.setSingleShot(true);
  saveTimer_.setInterval(kSaveDelayMs);
  connect(&saveTimer_, &QTimer::timeout, this, [this] {
    Json object = Json::object();
    for (const QString& name : lengthOrder_) {
      const StoredLength stored = lengths_.value(name);
      // A length of unknown file stays as it was until it is measured again.
      object[name.toStdString()] =
          stored.stamp.isEmpty() ? Json(stored.millis)
                                 : Json{{"length", stored.millis}, {"stamp", stored.stamp.toStdString()}};
    }
    // The worker gets its own copy of the path and the finished object, so lengths learnt while it
    // writes do not disturb it.
    auto writing = onWorker([file = lengthsFile_, object = std::move(object)] {
      QDir().mkpath(QFileInfo(file).absolutePath());
      writeJsonFileAtomic(file, object);
    }, &writer_);
    startLogged(std::move(writing), "video lengths");
  });
}

std::optional<std::int64_t> MediaFacts::fileSize(const QString& path) const {
  const QFileInfo info(path);
  if (!info.isFile()) return std::nullopt;
  return info.size();
}

std::optional<MediaFacts::Length> MediaFacts::knownLength(const QString& path) const {
  const QFileInfo info(path);
  if (!info.isFile()) return std::nullopt;
  return knownLength(path, fileStamp(info));
}

std::optional<MediaFacts::Length> MediaFacts::knownLength(const QString& path, const QString& stamp) const {
  const auto found = lengths_.constFind(path);
  // A length of zero counts as unknown, and an empty stamp equals no file's stamp, so both lead to
  // a new probe.
  if (found == lengths_.constEnd() || found->millis <= 0 || found->stamp != stamp) return std::nullopt;
  return std::chrono::milliseconds(found->millis);
}

QCoro::Task<std::optional<MediaFacts::Length>> MediaFacts::length(QString path) {
  const QFileInfo info(path);
  if (!info.isFile()) co_return std::nullopt;
  // The file as it is now: a length measured from another at this path is not its own.
  const QString stamp = fileStamp(info);
  if (auto known = knownLength(path, stamp)) co_return known;
  if (!loading_) {
    // Assigned before the load starts, since loadLengths() answers through this member, and kept
    // afterwards, so the list is read once per object.
    loading_ = std::make_shared<SharedAnswer<bool>>();
    startLogged(loadLengths(), "video lengths");
  }
  std::shared_ptr<SharedAnswer<bool>> loading = loading_;
  co_await loading->wait();
  // The load may have brought this length in, so the table is asked again before a probe is spent
  // on it.
  if (auto known = knownLength(path, stamp)) co_return known;
  const QString key = path + QLatin1Char('\n') + stamp;
  std::shared_ptr<Answer> answer = probes_.value(key);
  if (!answer) {
    answer = std::make_shared<Answer>();
    // Entered before the probe starts: probe() takes the key out when it ends, and an entry made
    // after that would stay.
    probes_.insert(key, answer);
    startLogged(probe(path, stamp, key, answer), "video length");
  }
  co_return co_await answer->wait();
}

QCoro::Task<void> MediaFacts::loadLengths() {
  try {
    auto reading = onWorker([file = lengthsFile_] {
      std::vector<QString> order;
      QHash<QString, StoredLength> lengths = readLengths(file, &order);
      return std::make_pair(std::move(lengths), std::move(order));
    });
    auto [lengths, order] = co_await std::move(reading);
    // Lengths probed meanwhile stay.
    for (const QString& name : order)
      if (!lengths_.contains(name)) {
        lengths_.insert(name, lengths.value(name));
        lengthOrder_.push_back(name);
      }
  } catch (const std::exception& error) {
    debugLog("video lengths", error);
  }
  // Set after a failed read too; otherwise the requests waiting for the list would never go on to
  // their probes.
  loading_->set(true);
}

QCoro::Task<void> MediaFacts::probe(QString path, QString stamp, QString key, std::shared_ptr<Answer> answer) {
  co_await Slot(this);
  std::optional<Length> length;
  try {
    auto asking = prober_(path);
    std::optional<Length> probed = co_await std::move(asking);
    if (probed && probed->count() > 0) {
      // The table keeps whole milliseconds while this caller gets the full value: 2500700
      // microseconds are answered as they are and kept as 2500 ms.
      remember(path, stamp, probed->count() / 1000);
      length = probed;
    }
  } catch (const std::exception& error) {
    debugLog("video length", error);
  }
  // Reached after a failed probe as well, since the exception was caught above; a place not given
  // back would lower the limit for good.
  release();
  // Taken out before the answer is set, so that a later request finds the kept length or, after a
  // failure, starts a new probe.
  probes_.remove(key);
  answer->set(length);
}

void MediaFacts::release() {
  if (waiting_.empty()) {
    --running_;
    return;
  }
  // The place passes straight to the first waiter.
  const std::coroutine_handle<> next = waiting_.front();
  waiting_.pop_front();
  // Resumed from the event loop and not from here, so the finished probe first removes its key and
  // sets its answer. running_ stays as it is, because the place is still taken.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}

void MediaFacts::remember(const QString& path, const QString& stamp, std::int64_t millis) {
  if (!lengths_.contains(path)) lengthOrder_.push_back(path);
  lengths_.insert(path, StoredLength{millis, stamp});
  saveSoon();
}

// Starting a running timer begins its interval again, so a burst of new lengths is written once,
// two seconds after the last.
void MediaFacts::saveSoon() { saveTimer_.start(); }

}  // namespace kelvo
